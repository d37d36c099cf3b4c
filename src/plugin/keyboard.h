// The hotkeys' state: written by the hook's keyboard callback, read by the script loop
// (plugin/keystate.h: wasKeyReleased on this table).
#pragma once

#include <windows.h>

#include "plugin/keystate.h"

// One slot per key code 0 to 254, zero at load and never cleared as a whole.
extern KeySlot keySlots[keySlotCount];

// Registered with keyboardHandlerRegister at attach; the hook calls it for every keyboard message,
// on a thread of its choosing. Only the key, the fifth, sixth and seventh arguments are kept.
void handleKeyMessage(DWORD key, WORD repeats, BYTE scanCode, BOOL isExtended, BOOL isWithAlt,
                      BOOL wasDownBefore, BOOL isUpNow);
