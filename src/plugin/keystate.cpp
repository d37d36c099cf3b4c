#include "plugin/keystate.h"

void storeKeyMessage(KeySlot* slots, std::uint32_t key, std::uint32_t now, std::int32_t fifth,
                     std::int32_t sixth, std::int32_t seventh) {
    if (key >= keySlotCount) {
        return;
    }
    KeySlot& slot = slots[key];
    slot.tickCount.store(now, std::memory_order_relaxed);
    slot.fifthArg.store(fifth, std::memory_order_relaxed);
    slot.sixthArg.store(sixth, std::memory_order_relaxed);
    // Release order: whoever sees this flag also sees the tick stored with it.
    slot.upFlag.store(seventh, std::memory_order_release);
}

bool takeKeyRelease(KeySlot* slots, std::uint32_t key, std::uint32_t now, bool consume,
                    std::optional<std::uint32_t> previousPoll) {
    if (key >= keySlotCount) {
        return false;
    }
    KeySlot& slot = slots[key];
    // The flag first: the tick read after it is the one stored with that flag or a newer one, so a
    // fresh release is never judged by a stale tick.
    std::int32_t up = slot.upFlag.load(std::memory_order_acquire);
    if (up == 0) {
        return false;
    }
    std::uint32_t tick = slot.tickCount.load(std::memory_order_relaxed);
    const std::uint32_t age = now - tick;
    const bool sincePreviousPoll = previousPoll.has_value() && age <= now - *previousPoll;
    if (age >= keyReleaseWindowMs && !sincePreviousPoll) {
        return false;
    }
    if (consume) {
        std::int32_t fifth = slot.fifthArg.load(std::memory_order_relaxed);
        std::int32_t sixth = slot.sixthArg.load(std::memory_order_relaxed);
        // The handler stores the flag last, so the flag is taken first, by exchange: a message
        // stored meanwhile either lands its flag after this (and stays to be judged by the next
        // query) or was whole before it (and is consumed with the one judged here, as two releases
        // between two queries give one answer). The other fields are cleared only while the tick
        // is still the judged one; clearing the flag last, by a plain store, would wipe a release
        // stored in between.
        if (slot.upFlag.compare_exchange_strong(up, 0, std::memory_order_acq_rel) &&
            slot.tickCount.compare_exchange_strong(tick, 0, std::memory_order_acq_rel)) {
            slot.fifthArg.compare_exchange_strong(fifth, 0, std::memory_order_relaxed);
            slot.sixthArg.compare_exchange_strong(sixth, 0, std::memory_order_relaxed);
        }
    }
    return true;
}
