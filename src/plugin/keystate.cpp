#include "plugin/keystate.h"

// A slot's tick is the one word that both sides write, and it says whose turn it is: zero while
// the handler writes the other fields, and after a query consumed the message; the message's tick
// once the handler has published it. So a query judges a tick and a flag of one message, and
// consumes by one compare-exchange of the tick, which fails when a newer message has begun.

void storeKeyMessage(KeySlot* slots, std::uint32_t key, std::uint32_t now, std::int32_t fifth,
                     std::int32_t sixth, std::int32_t seventh) {
    if (key >= keySlotCount) {
        return;
    }
    KeySlot& slot = slots[key];
    slot.tickCount.store(0, std::memory_order_relaxed);
    slot.fifthArg.store(fifth, std::memory_order_relaxed);
    slot.sixthArg.store(sixth, std::memory_order_relaxed);
    // Release order: a query that sees this flag also sees the zero tick stored before it.
    slot.upFlag.store(seventh, std::memory_order_release);
    // Zero means "no message": a message stored at tick 0 (once in 49.7 days) is stored at 1.
    slot.tickCount.store(now != 0 ? now : 1, std::memory_order_release);
}

bool takeKeyRelease(KeySlot* slots, std::uint32_t key, std::uint32_t now, bool consume,
                    std::optional<std::uint32_t> previousPoll) {
    if (key >= keySlotCount) {
        return false;
    }
    KeySlot& slot = slots[key];
    std::uint32_t tick = slot.tickCount.load(std::memory_order_acquire);
    if (tick == 0) {
        return false; // empty, consumed, or being written: the next query judges it
    }
    const std::int32_t up = slot.upFlag.load(std::memory_order_acquire);
    // The tick again: unchanged, the flag is the one stored with it (or with a newer message of
    // the same millisecond); changed, a newer message is on its way, for the next query.
    if (slot.tickCount.load(std::memory_order_acquire) != tick || up == 0) {
        return false;
    }
    const std::uint32_t age = now - tick;
    const bool sincePreviousPoll = previousPoll.has_value() && age <= now - *previousPoll;
    if (age >= keyReleaseWindowMs && !sincePreviousPoll) {
        return false;
    }
    if (!consume) {
        return true;
    }
    // Consumed only if no newer message has begun since it was judged; if one has, it is judged
    // by the next query instead, so a release is served once and a press never.
    if (!slot.tickCount.compare_exchange_strong(tick, 0, std::memory_order_acq_rel)) {
        return false;
    }
    // The slot reads empty. A message the handler begins now lands over these stores or under
    // them; either way it began while this query ran, and the pass it gives serves it.
    slot.fifthArg.store(0, std::memory_order_relaxed);
    slot.sixthArg.store(0, std::memory_order_relaxed);
    slot.upFlag.store(0, std::memory_order_relaxed);
    return true;
}

KeyPoll nextKeyPoll(const std::optional<KeyPoll>& previous, std::uint32_t now) {
    KeyPoll poll{now, std::nullopt};
    if (previous.has_value()) {
        poll.previousStart = previous->now;
    }
    return poll;
}

bool wasKeyReleased(KeySlot* slots, std::uint32_t key, bool consume, const KeyPoll& poll) {
    return takeKeyRelease(slots, key, poll.now, consume, poll.previousStart);
}
