// The start-up report: the Windows product, the KernelBase.dll version and the game's file
// version, written as two INFO entries right after the log header. The probes never fail: what
// cannot be read becomes a fixed fallback text, and every registry key and version block they
// acquire is released before they return, on every path.
//
// Runs inside the loader's attach call, before anything is registered with the hook.
#pragma once

#include <windows.h>

#include <string>

// Writes "Detected <product> (<KernelBase.dll version>)\n" and "Using game version <version>\n";
// answers the game's version text as the second entry names it, fallback included.
std::string writeStartupReport();

// "ProductName" of HKLM\SOFTWARE\Microsoft\Windows NT\CurrentVersion, or
// "<Unknown Windows Version>".
std::wstring windowsProductName();

// Product version of <Windows directory>\System32\KernelBase.dll, or "<unknown>".
std::wstring kernelBaseVersion();

// File version of the file at `path` (relative to the current directory), or "UNKNOWN".
std::string fileVersionText(const char* path);

// The registry query as windowsProductName makes it; a test may pass a function that forwards
// to RegQueryValueExW, to count or refuse the attempts.
using RegistryQuery = LSTATUS(WINAPI*)(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type,
                                       LPBYTE data, LPDWORD size);

// The probes with the key and the file as parameters, so that tests can point them elsewhere;
// the probes above call them with the production values.
//
// "ProductName" of `subKey` under `root`, read into 104 UTF-16 units, or, when the value needs
// more, queried once again into a buffer of the size it needs, up to 4 KiB: at most two queries.
// "<Unknown Windows Version>" when the key cannot be opened, a query fails or the value needs more
// than 4 KiB.
std::wstring productNameAt(HKEY root, const wchar_t* subKey,
                           RegistryQuery query = RegQueryValueExW);

// Product version of the file at `path`, or "<unknown>".
std::wstring productVersionOf(const char* path);

// "%d.%d.%d.%d" of the four 16-bit halves, high half of `most` first.
std::string versionText(DWORD most, DWORD least);
