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
    if (slot.upFlag.load(std::memory_order_acquire) == 0) {
        return false;
    }
    std::uint32_t tick = slot.tickCount.load(std::memory_order_relaxed);
    const std::uint32_t age = now - tick;
    const bool sincePreviousPoll = previousPoll.has_value() && age <= now - *previousPoll;
    if (age >= keyReleaseWindowMs && !sincePreviousPoll) {
        return false;
    }
    if (consume) {
        // Only the message judged here is consumed: a newer message stored meanwhile has
        // replaced the tick, and then the slot is left to be judged by the next query.
        if (slot.tickCount.compare_exchange_strong(tick, 0, std::memory_order_acq_rel)) {
            slot.fifthArg.store(0, std::memory_order_relaxed);
            slot.sixthArg.store(0, std::memory_order_relaxed);
            slot.upFlag.store(0, std::memory_order_release);
        }
    }
    return true;
}
