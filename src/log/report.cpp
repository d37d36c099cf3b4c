// Placeholder until the start-up report lands.
#include "log/report.h"

void writeStartupReport() {}
std::wstring windowsProductName() { return L"<Unknown Windows Version>"; }
std::wstring kernelBaseVersion() { return L"<unknown>"; }
std::string fileVersionText(const char*) { return "UNKNOWN"; }
std::wstring registryProductName(HKEY, const wchar_t*, const wchar_t*) { return L"<Unknown Windows Version>"; }
std::wstring productVersionText(const char*, const wchar_t* fallback) { return fallback; }
