#include "game/image.h"

#include <psapi.h>

ModuleImage moduleImage(HMODULE module) {
    MODULEINFO info{};
    K32GetModuleInformation(GetCurrentProcess(), module, &info, sizeof info);
    return {static_cast<const std::uint8_t*>(info.lpBaseOfDll), info.SizeOfImage};
}
