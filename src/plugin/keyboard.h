// The hotkey's state: written by the hook's keyboard callback, read by the script loop.
#pragma once

#include <windows.h>

#include <optional>

#include "plugin/keystate.h"

// One slot per key code 0 to 254, zero at load and never cleared as a whole.
extern KeySlot keySlots[keySlotCount];

// Registered with keyboardHandlerRegister at attach; the hook calls it for every keyboard message,
// on a thread of its choosing. Only the key, the fifth, sixth and seventh arguments are kept.
void handleKeyMessage(DWORD key, WORD repeats, BYTE scanCode, BOOL isExtended, BOOL isWithAlt,
                      BOOL wasDownBefore, BOOL isUpNow);

// When the script loop's current poll began, and the one before it (none on its first poll).
struct KeyPoll {
    DWORD now;
    std::optional<DWORD> previousStart;
};

// The clock for the loop's next poll: now, and the start of `previous` as the poll before.
KeyPoll nextKeyPoll(const std::optional<KeyPoll>& previous);

// Asked once per script tick by the script loop: was `key` released less than 100 ms before the
// poll, or since the previous poll began? With `consume`, a release answers true only once.
bool wasKeyReleased(DWORD key, bool consume, const KeyPoll& poll);
