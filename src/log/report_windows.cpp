#include "log/report.h"

#include <cstdio>
#include <cwchar>
#include <memory>
#include <new>

#include "log/log.h"

namespace {

constexpr wchar_t unknownWindows[] = L"<Unknown Windows Version>";
constexpr wchar_t unknownKernelBase[] = L"<unknown>";
constexpr char unknownFile[] = "UNKNOWN";

constexpr DWORD productNameUnits = 104;
constexpr DWORD productNameMostBytes = 4096;

enum class VersionKind { File, Product };

struct FixedVersion {
    DWORD most;
    DWORD least;
};

// The chosen version from the root block of `path`'s version information; false when the file
// has none or it cannot be read. The block is released on every path.
bool readFixedVersion(const char* path, VersionKind kind, FixedVersion& version) {
    const DWORD size = GetFileVersionInfoSizeA(path, nullptr);
    if (size == 0) {
        return false;
    }
    std::unique_ptr<BYTE[]> block(new (std::nothrow) BYTE[size]);
    if (block == nullptr || GetFileVersionInfoA(path, 0, size, block.get()) == 0) {
        return false;
    }
    void* root = nullptr;
    UINT rootSize = 0;
    if (VerQueryValueA(block.get(), "\\", &root, &rootSize) == 0 || root == nullptr ||
        rootSize < sizeof(VS_FIXEDFILEINFO)) {
        return false;
    }
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(root);
    version = kind == VersionKind::File
                  ? FixedVersion{fixed->dwFileVersionMS, fixed->dwFileVersionLS}
                  : FixedVersion{fixed->dwProductVersionMS, fixed->dwProductVersionLS};
    return true;
}

} // namespace

std::string versionText(DWORD most, DWORD least) {
    char text[512];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", HIWORD(most), LOWORD(most), HIWORD(least),
                  LOWORD(least));
    return text;
}

std::wstring productNameAt(HKEY root, const wchar_t* subKey, RegistryQuery query) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, subKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
        return unknownWindows;
    }
    // A name too long for the first buffer comes with the size it needs: a second query with a
    // buffer of that size, within a bound, and never more than two in all.
    wchar_t shortName[productNameUnits];
    std::unique_ptr<wchar_t[]> longName;
    wchar_t* name = shortName;
    DWORD capacity = sizeof shortName;
    DWORD size = capacity;
    LSTATUS status =
        query(key, L"ProductName", nullptr, nullptr, reinterpret_cast<BYTE*>(name), &size);
    if (status == ERROR_MORE_DATA && size > capacity && size <= productNameMostBytes) {
        capacity = size;
        longName.reset(new (std::nothrow) wchar_t[(capacity + 1) / sizeof(wchar_t)]);
        if (longName != nullptr) {
            name = longName.get();
            status =
                query(key, L"ProductName", nullptr, nullptr, reinterpret_cast<BYTE*>(name), &size);
        }
    }
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || size > capacity) {
        return unknownWindows;
    }
    return std::wstring(name, wcsnlen(name, size / sizeof(wchar_t)));
}

std::wstring windowsProductName() {
    return productNameAt(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion");
}

std::wstring productVersionOf(const char* path) {
    FixedVersion version{};
    if (!readFixedVersion(path, VersionKind::Product, version)) {
        return unknownKernelBase;
    }
    wchar_t text[512];
    std::swprintf(text, 512, L"%d.%d.%d.%d", HIWORD(version.most), LOWORD(version.most),
                  HIWORD(version.least), LOWORD(version.least));
    return text;
}

std::wstring kernelBaseVersion() {
    char windowsDirectory[260];
    const UINT length = GetWindowsDirectoryA(windowsDirectory, sizeof windowsDirectory);
    if (length == 0 || length >= sizeof windowsDirectory) {
        return unknownKernelBase;
    }
    char path[260];
    const int pathLength =
        std::snprintf(path, sizeof path, "%s\\System32\\KernelBase.dll", windowsDirectory);
    if (pathLength < 0 || static_cast<std::size_t>(pathLength) >= sizeof path) {
        return unknownKernelBase;
    }
    return productVersionOf(path);
}

std::string fileVersionText(const char* path) {
    FixedVersion version{};
    if (!readFixedVersion(path, VersionKind::File, version)) {
        return unknownFile;
    }
    return versionText(version.most, version.least);
}

std::string writeStartupReport() {
    const std::wstring kernelBase = kernelBaseVersion();
    const std::wstring product = windowsProductName();
    logInfoWide((L"Detected " + product + L" (" + kernelBase + L")\n").c_str());
    const std::string game = fileVersionText("./GTA5.exe");
    logInfo(("Using game version " + game + "\n").c_str());
    return game;
}
