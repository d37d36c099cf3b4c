#include "plugin/keyboard.h"

KeySlot keySlots[keySlotCount];

void handleKeyMessage(DWORD key, WORD, BYTE, BOOL, BOOL isWithAlt, BOOL wasDownBefore,
                      BOOL isUpNow) {
    if (key >= keySlotCount) {
        return;
    }
    storeKeyMessage(keySlots, key, GetTickCount(), isWithAlt, wasDownBefore, isUpNow);
}

KeyPoll nextKeyPoll(const std::optional<KeyPoll>& previous) {
    KeyPoll poll{GetTickCount(), std::nullopt};
    if (previous.has_value()) {
        poll.previousStart = previous->now;
    }
    return poll;
}

bool wasKeyReleased(DWORD key, bool consume, const KeyPoll& poll) {
    if (key >= keySlotCount) {
        return false;
    }
    std::optional<std::uint32_t> previousStart;
    if (poll.previousStart.has_value()) {
        previousStart = *poll.previousStart;
    }
    return takeKeyRelease(keySlots, key, poll.now, consume, previousStart);
}
