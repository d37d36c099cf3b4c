// The hotkey's key state: the 100 ms release window, consumption, the key range and the wrap of
// the tick counter, with the tick passed in; and the handler racing the script loop.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <random>

#include "plugin/keystate.h"
#include "test_thread.h"

namespace {

struct Slots {
    KeySlot slots[keySlotCount] = {};
    void release(std::uint32_t key, std::uint32_t tick) {
        storeKeyMessage(slots, key, tick, 0, 1, 1);
    }
    void press(std::uint32_t key, std::uint32_t tick) {
        storeKeyMessage(slots, key, tick, 0, 0, 0);
    }
    bool take(std::uint32_t key, std::uint32_t now, bool consume = true) {
        return takeKeyRelease(slots, key, now, consume);
    }
    bool empty(std::uint32_t key) const {
        const KeySlot& s = slots[key];
        return s.tickCount == 0 && s.fifthArg == 0 && s.sixthArg == 0 && s.upFlag == 0;
    }
};

struct WindowCase {
    const char* name;
    std::uint32_t releasedAt;
    std::uint32_t queriedAt;
    bool fires;
};

TEST(KeyState, ReleaseWindowIsHundredMillisecondsExclusiveAcrossTheWrap) {
    const WindowCase cases[] = {
        {"same tick", 5000, 5000, true},
        {"99 ms later", 5000, 5099, true},
        {"100 ms later", 5000, 5100, false},
        {"long after", 5000, 90000, false},
        {"query before the release tick", 5000, 4999, false},
        // A release in the last 100 ms before the counter wraps is still seen after the wrap.
        {"before the wrap, queried before it", 0xFFFFFFC0u, 0xFFFFFFF0u, true},
        {"before the wrap, queried after it", 0xFFFFFFC0u, 0x00000010u, true},
        {"before the wrap, 100 ms after it", 0xFFFFFFC0u, 0x00000024u, false},
        // An old release still in its slot must not come back when the counter wraps.
        {"expired long before the wrap", 0x10000000u, 0x00000010u, false},
        {"stored at the very last tick", 0xFFFFFFFFu, 0x00000062u, true},
        {"stored at the very last tick, 100 ms on", 0xFFFFFFFFu, 0x00000063u, false},
        // Tick 0 marks an empty slot: a message of tick 0 is kept, as of tick 1.
        {"stored at tick 0", 0x00000000u, 0x00000050u, true},
        {"stored at tick 0, 100 ms after tick 1", 0x00000000u, 0x00000065u, false},
    };
    for (const WindowCase& c : cases) {
        Slots s;
        s.release(121, c.releasedAt);
        EXPECT_EQ(s.take(121, c.queriedAt), c.fires) << c.name;
        // Consumed when it fired; untouched otherwise.
        EXPECT_EQ(s.empty(121), c.fires) << c.name;
    }
}

TEST(KeyState, ReleaseSinceThePreviousPollCountsHoweverOld) {
    const struct {
        const char* name;
        std::uint32_t previousPoll;
        std::uint32_t releasedAt;
        std::uint32_t queriedAt;
        bool fires;
    } cases[] = {
        {"a slow frame of 110 ms", 5000, 5010, 5120, true},
        {"during a pass of 150 ms", 5000, 5001, 5150, true},
        {"at the very start of the previous poll", 5000, 5000, 9000, true},
        {"just before the previous poll, long ago", 5000, 4999, 9000, false},
        {"before the previous poll, still in the window", 5000, 4950, 5040, true},
        {"stored after the query began", 5000, 5041, 5040, false},
        {"across the wrap of the counter", 0xFFFFFF00u, 0xFFFFFF10u, 0x00000100u, true},
        {"before the previous poll, across the wrap", 0xFFFFFF00u, 0xFFFFFEFFu, 0x00000100u, false},
    };
    for (const auto& c : cases) {
        Slots s;
        s.release(121, c.releasedAt);
        EXPECT_EQ(takeKeyRelease(s.slots, 121, c.queriedAt, true, c.previousPoll), c.fires)
            << c.name;
        EXPECT_EQ(s.empty(121), c.fires) << c.name;
        // However it was judged, one release gives at most one answer.
        EXPECT_FALSE(takeKeyRelease(s.slots, 121, c.queriedAt, true, c.previousPoll) && c.fires)
            << c.name;
    }
}

TEST(KeyState, OnTheFirstPollAnOldReleaseExpires) {
    Slots s;
    s.release(121, 1000);
    EXPECT_FALSE(takeKeyRelease(s.slots, 121, 1150, true, std::nullopt));
    s.release(121, 1100);
    EXPECT_TRUE(takeKeyRelease(s.slots, 121, 1150, true, std::nullopt));
}

TEST(KeyState, EmptySlotNeverFiresEvenAtTheStartOfTheCounter) {
    Slots s;
    EXPECT_FALSE(s.take(121, 0));
    EXPECT_FALSE(s.take(121, 50));
    EXPECT_TRUE(s.empty(121));
}

TEST(KeyState, KeyRangeEndsAt254) {
    Slots s;
    s.release(254, 1000);
    EXPECT_TRUE(s.take(254, 1010));

    for (std::uint32_t key : {255u, 256u, 0xFFFFFFFFu}) {
        storeKeyMessage(s.slots, key, 1000, 1, 1, 1);
        EXPECT_FALSE(s.take(key, 1010)) << key;
    }
    for (std::uint32_t key = 0; key < keySlotCount; ++key) {
        EXPECT_TRUE(s.empty(key)) << "a message for 255 or above changed slot " << key;
    }
}

TEST(KeyState, HandlerStoresItsArgumentsUnchanged) {
    Slots s;
    storeKeyMessage(s.slots, 65, 1234, -7, 9, 3);
    EXPECT_EQ(s.slots[65].tickCount, 1234u);
    EXPECT_EQ(s.slots[65].fifthArg, -7);
    EXPECT_EQ(s.slots[65].sixthArg, 9);
    EXPECT_EQ(s.slots[65].upFlag, 3);
    EXPECT_TRUE(s.take(65, 1234)); // any non-zero seventh argument is a release
}

TEST(KeyState, ConsumingQueryFiresOncePeekingLeavesTheSlot) {
    Slots s;
    s.release(121, 1000);
    EXPECT_TRUE(s.take(121, 1010, false));
    EXPECT_TRUE(s.take(121, 1020, false));
    EXPECT_FALSE(s.empty(121));
    EXPECT_TRUE(s.take(121, 1030, true));
    EXPECT_TRUE(s.empty(121));
    EXPECT_FALSE(s.take(121, 1040, true));
}

TEST(KeyState, LaterMessageReplacesTheWholeSlot) {
    Slots s;
    s.release(121, 1000);
    s.press(121, 1010); // a key-down before the query: the release is lost
    EXPECT_FALSE(s.take(121, 1020));

    s.release(121, 1000);
    s.release(121, 1090); // a second release restarts the window at its own tick
    EXPECT_TRUE(s.take(121, 1150));
    EXPECT_FALSE(s.take(121, 1151)); // two releases, one query: one answer
}

TEST(KeyState, ExpiredReleaseStaysUntilReplaced) {
    Slots s;
    s.release(121, 1000);
    EXPECT_FALSE(s.take(121, 1200));
    EXPECT_FALSE(s.empty(121));
    s.release(121, 1300);
    EXPECT_TRUE(s.take(121, 1301));
}

// The keyboard callback runs on the game's window thread while the script loop polls, and neither
// waits for the other within a burst: the handler stores a burst of presses as fast as it can,
// with random pauses, so its stores land before, during and after each consuming query. Between
// bursts it lets the poller finish two whole queries, so every pass of a burst is counted to it.
// A release stored while a query runs may be served by that query's pass, which comes after it:
// two releases, one pass, as for two releases between two queries.
TEST(KeyState, PressesRacingThePollAreServedAtMostOnceAndNoneIsLost) {
    constexpr int bursts = 10000;
    constexpr std::uint32_t now = 500000;
    auto owned = std::make_unique<Slots>();
    Slots& s = *owned;
    std::atomic<bool> writing{true};
    std::atomic<int> passes{0};
    std::atomic<int> queries{0};
    TestThread poller([&] {
        while (writing.load()) {
            if (s.take(121, now)) {
                passes.fetch_add(1);
            }
            queries.fetch_add(1);
        }
    });

    std::mt19937 random(7);
    const auto pause = [&] {
        for (std::uint32_t spin = random() % 64; spin > 0; --spin) {
            std::atomic_signal_fence(std::memory_order_seq_cst);
        }
    };
    const auto fresh = [&] { return now - static_cast<std::uint32_t>(random() % 100); };
    int presses = 0;
    int doubled = 0;
    int lost = 0;
    for (int burst = 0; burst < bursts; ++burst) {
        const int before = passes.load();
        const int size = 1 + static_cast<int>(random() % 4);
        for (int press = 0; press < size; ++press) {
            // Noise on other keys, then the key going up; half the time after an expired
            // release, which must not count, and the key going down, both within the window.
            storeKeyMessage(s.slots, static_cast<std::uint32_t>(random() % 120), now, 0, 1, 1);
            if (random() % 2 == 0) {
                storeKeyMessage(s.slots, 121, now - 1000, 0, 1, 1);
                pause();
                s.press(121, fresh());
            }
            pause();
            s.release(121, fresh());
        }
        presses += size;
        // Two queries that start after the burst: the first sees its last message whole (the
        // read-modify-write waits for the handler's stores to leave its core's store buffer).
        const int started = queries.fetch_add(0) + 1;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The poller runs on another processor, or, on a busy machine, waits for one: a short
        // sleep lets it have this one. A yield would hand it to another program's thread for
        // a whole time slice, over and over.
        for (int round = 0;
             queries.load() <= started && std::chrono::steady_clock::now() < deadline; ++round) {
            if (round >= 1000) {
                sleepForOtherThreads();
            }
        }
        ASSERT_GT(queries.load(), started) << "the poller stopped";
        // Later messages replace a release not yet served, so fewer passes than presses is
        // right. None is a lost release: the burst ends with one; more than its presses is a
        // release served twice, or a press or an expired release served.
        const int served = passes.load() - before;
        lost += served == 0 ? 1 : 0;
        doubled += served > size ? 1 : 0;
    }
    writing = false;
    poller.join();
    EXPECT_EQ(lost, 0) << "bursts whose last release was never served, of " << bursts;
    EXPECT_EQ(doubled, 0) << "bursts served more passes than presses, of " << bursts;
    EXPECT_LE(passes.load(), presses);
}

} // namespace
