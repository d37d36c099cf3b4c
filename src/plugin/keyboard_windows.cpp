/*
 * Stamps keyboard messages with their arrival time and stores them by key.
 */
#include "plugin/keyboard.h"

KeySlot keySlots[keySlotCount];

void handleKeyMessage(DWORD key, WORD, BYTE, BOOL, BOOL isWithAlt, BOOL wasDownBefore,
                      BOOL isUpNow) {
    if (key >= keySlotCount) {
        return;
    }
    // Release ages are right only if queries use this clock.
    storeKeyMessage(keySlots, key, GetTickCount(), isWithAlt, wasDownBefore, isUpNow);
}
