// The eight script-hook functions the plugin calls. ScriptHookV.dll exports them under their
// MSVC-decorated C++ names; ScriptHookV.def maps these plain C names onto those, so the import
// library made from it binds the declarations below to the real exports.
#pragma once

#include <windows.h>

#include <cstdint>

extern "C" {

// Entered by the hook in its own script context some time after registration; never returns.
using ScriptMainFunction = void (*)();

// Called by the hook for every keyboard message: key, repeat count, scan code, extended flag,
// with-alt flag, was-down-before flag, is-up-now flag (non-zero for a release).
using KeyboardHandler = void (*)(DWORD key, WORD repeats, BYTE scanCode, BOOL isExtended,
                                 BOOL isWithAlt, BOOL wasDownBefore, BOOL isUpNow);

// Registration, from the library's process attach only.
void scriptRegister(HMODULE module, ScriptMainFunction script);
void keyboardHandlerRegister(KeyboardHandler handler);

// Undone at process detach, whether or not the attach registered anything.
void scriptUnregister(HMODULE module);
void keyboardHandlerUnregister(KeyboardHandler handler);

// Yields the calling script until a later script tick; only valid inside the script context.
// All 32 bits set is the longest wait there is and parks the script.
void scriptWait(DWORD milliseconds);

// One native call: nativeInit with the hash, one nativePush64 per argument in order, then
// nativeCall, which answers the address of the call's result block.
void nativeInit(std::uint64_t hash);
void nativePush64(std::uint64_t value);
std::uint64_t* nativeCall();
}

// The longest wait scriptWait offers: the script stays suspended for good.
inline constexpr DWORD scriptWaitForever = 0xFFFFFFFFu;
