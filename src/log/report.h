// The start-up report: the Windows product, the KernelBase.dll version and the game's file
// version, written as two INFO entries right after the log header. The probes never fail: what
// cannot be read becomes a fixed fallback text, and every registry key and version block they
// acquire is released before they return.
#pragma once

#include <windows.h>

#include <string>

// Writes "Detected <product> (<KernelBase.dll version>)\n" and "Using game version <version>\n".
void writeStartupReport();

// "ProductName" of HKLM\SOFTWARE\Microsoft\Windows NT\CurrentVersion, or
// "<Unknown Windows Version>".
std::wstring windowsProductName();

// Product version of <Windows directory>\System32\KernelBase.dll, or "<unknown>".
std::wstring kernelBaseVersion();

// File version of the file at `path` (relative to the current directory), or "UNKNOWN".
std::string fileVersionText(const char* path);

// The probes with the registry key and the file as parameters, so that tests can point them
// elsewhere; the probes above call them with the production values.
std::wstring registryProductName(HKEY root, const wchar_t* subKey, const wchar_t* valueName);
std::wstring productVersionText(const char* path, const wchar_t* fallback);
