// A second plugin for the stand-in game, as players combine several: from inside its own script
// tick it unloads another plugin, as a plugin manager or a crashing plugin's cleanup might.
// "AUnloader.ini" beside it, section "unload": `target` (a module name, default Glowmender.asi),
// `tick` (the tick on which it unloads, counted from 1; default 3). Its name sorts before the
// others', so in each frame its script runs first. Test equipment only.
#include <windows.h>

#include "hook/scripthook.h"

namespace {

HMODULE self;

void unloaderMain() {
    char target[MAX_PATH] = {};
    GetPrivateProfileStringA("unload", "target", "Glowmender.asi", target, sizeof target,
                             ".\\AUnloader.ini");
    const UINT unloadTick = GetPrivateProfileIntA("unload", "tick", 3, ".\\AUnloader.ini");
    for (UINT tick = 1;; ++tick) {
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
        scriptRegister(self, unloaderMain);
    } else if (reason == DLL_PROCESS_DETACH) {
        scriptUnregister(self);
    }
    return TRUE;
}
