// The per-key record of the last keyboard message, shared by the keyboard callback (writer) and
// the script loop (reader). Free of Windows so that the arithmetic is tested natively; the tick
// count is passed in.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

#include "settings/keynames.h"

// The keyboard callback runs on the game's window thread and the query on the script thread, so
// every field is a separate 32-bit atomic. A slot whose four fields are zero is empty; a slot
// whose tick is zero holds no message to judge (it is empty, or the handler is writing it).
struct KeySlot {
    std::atomic<std::uint32_t> tickCount; // tick count when the message was stored, in ms; never 0
    std::atomic<std::int32_t> fifthArg;   // handler's fifth argument, kept unread
    std::atomic<std::int32_t> sixthArg;   // handler's sixth argument, kept unread
    std::atomic<std::int32_t> upFlag;     // handler's seventh argument; non-zero for a release
};

// Codes 0 to 254 have a slot; 255 and above are ignored by both operations.
inline constexpr std::uint32_t keySlotCount = keyCodeLimit;

// A release counts while fewer than this many milliseconds have passed since it was stored.
inline constexpr std::uint32_t keyReleaseWindowMs = 100;

// Stores one message in the slot of `key`: the tick to zero, the other fields, then the tick (1
// for a message at tick 0), so that no query judges a slot half written. Called for every
// keyboard message; never allocates.
void storeKeyMessage(KeySlot* slots, std::uint32_t key, std::uint32_t now, std::int32_t fifth,
                     std::int32_t sixth, std::int32_t seventh);

// Answers whether `key` was released less than keyReleaseWindowMs before `now`, or at or after
// `previousPoll`, however long ago: the start of the script loop's previous poll, which saw every
// release stored before it, so a release since then is one the loop has not yet served, however
// slow the frames. With no previous poll (the loop's first) only the window counts, so a release
// left over from before the loop expires. With `consume`, a release that answers true is cleared
// so it fires once; a release whose slot a newer message began to replace meanwhile answers false,
// and the next query judges that message. Times are taken modulo 2^32, so the answer is right
// across the wrap of the tick counter.
bool takeKeyRelease(KeySlot* slots, std::uint32_t key, std::uint32_t now, bool consume,
                    std::optional<std::uint32_t> previousPoll = std::nullopt);

// When the script loop's current poll began, and the one before it (none on its first poll).
struct KeyPoll {
    std::uint32_t now;
    std::optional<std::uint32_t> previousStart;
};

// The clock for the loop's next poll, begun `now`: the start of `previous` is the poll before.
KeyPoll nextKeyPoll(const std::optional<KeyPoll>& previous, std::uint32_t now);

// Asked once per script tick by the script loop: was `key` released less than 100 ms before the
// poll, or since the previous poll began? With `consume`, a release answers true only once.
bool wasKeyReleased(KeySlot* slots, std::uint32_t key, bool consume, const KeyPoll& poll);
