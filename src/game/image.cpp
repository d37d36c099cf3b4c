#include "game/image.h"

#include <psapi.h>

#include "game/pattern.h"

ModuleImage moduleImage(HMODULE module) {
    MODULEINFO info{};
    K32GetModuleInformation(GetCurrentProcess(), module, &info, sizeof info);
    return {static_cast<const std::uint8_t*>(info.lpBaseOfDll), info.SizeOfImage};
}

const std::uint8_t* findPattern(const char* pattern, HMODULE module) {
    const ModuleImage image = moduleImage(module);
    return scanForPattern(image.base, image.size, pattern);
}
