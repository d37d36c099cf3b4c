#include "plugin/activecopy.h"

#include <cstdio>
#include <cstring>

#include "plugin/modulepath.h"

namespace {

// Room for the active copy's file name in the named object.
constexpr DWORD claimBytes = 512;

// The claim of this copy, held until its detach; null when it holds none.
HANDLE claim;

// Named per process: copies in other game processes never see each other.
std::string claimName() {
    char name[64];
    std::snprintf(name, sizeof name, "Local\\Glowmender.active.%lu", GetCurrentProcessId());
    return name;
}

std::string fileNameOf(HMODULE module) {
    const std::string path = modulePath(module);
    return path.substr(path.find_last_of('\\') + 1);
}

} // namespace

bool claimActiveCopy(HMODULE self, std::string& activeName) {
    HANDLE object = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, claimBytes,
                                       claimName().c_str());
    if (object == nullptr) {
        // Without the object there is nothing to tell copies apart by: act as the only one.
        return true;
    }
    const bool another = GetLastError() == ERROR_ALREADY_EXISTS;
    char* text = static_cast<char*>(MapViewOfFile(object, FILE_MAP_WRITE, 0, 0, claimBytes));
    if (another) {
        activeName = text != nullptr ? std::string(text, strnlen(text, claimBytes)) : "";
        if (text != nullptr) {
            UnmapViewOfFile(text);
        }
        CloseHandle(object);
        return false;
    }
    if (text != nullptr) {
        const std::string name = fileNameOf(self);
        std::memcpy(text, name.c_str(), name.size() < claimBytes ? name.size() : claimBytes - 1);
        UnmapViewOfFile(text);
    }
    claim = object;
    return true;
}

void releaseActiveCopy() {
    if (claim != nullptr) {
        CloseHandle(claim);
        claim = nullptr;
    }
}
