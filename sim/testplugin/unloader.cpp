// A second plugin for the stand-in game, as players combine several: from inside its own script
// tick it unloads another plugin, as a plugin manager or a crashing plugin's cleanup might.
// "AUnloader.ini" beside it, section "unload": `target` (a module name, default Glowmender.asi),
// `tick` (the tick on which it unloads, counted from 1; default 3; 0 never). Section "crash", to
// read a page it may not, as a faulty plugin does: `tick` (in its script, on that tick; default 0,
// never), `attach` and `detach` (1: in its DllMain then), `guard` (1: a guard page rather than a
// no-access one). Its name sorts before the others', so in each frame its script runs first.
// Test equipment only.
#include <windows.h>

#include "hook/scripthook.h"

namespace {

HMODULE self;

UINT crashSetting(const char* key) {
    return GetPrivateProfileIntA("crash", key, 0, ".\\AUnloader.ini");
}

void crash() {
    const DWORD protection =
        crashSetting("guard") != 0 ? PAGE_READWRITE | PAGE_GUARD : PAGE_NOACCESS;
    const auto* page = static_cast<volatile const char*>(
        VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, protection));
    static_cast<void>(page[0]);
}

void unloaderMain() {
    char target[MAX_PATH] = {};
    GetPrivateProfileStringA("unload", "target", "Glowmender.asi", target, sizeof target,
                             ".\\AUnloader.ini");
    const UINT unloadTick = GetPrivateProfileIntA("unload", "tick", 3, ".\\AUnloader.ini");
    const UINT crashTick = crashSetting("tick");
    for (UINT tick = 1;; ++tick) {
        if (tick == crashTick) {
            crash();
        }
        if (tick == unloadTick) {
            HMODULE other = GetModuleHandleA(target);
            if (other != nullptr) {
                FreeLibrary(other);
            }
        }
        scriptWait(0);
    }
}

} // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        self = instance;
        if (crashSetting("attach") != 0) {
            crash();
        }
        scriptRegister(self, unloaderMain);
    } else if (reason == DLL_PROCESS_DETACH) {
        scriptUnregister(self);
        if (crashSetting("detach") != 0) {
            crash();
        }
    }
    return TRUE;
}
