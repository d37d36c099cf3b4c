// Finding the game's signatures in its main module and binding them: the Windows side of the game
// address table (game/addresses.h holds the pure binding).
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/addresses.h"
#include "game/signatures.h"

// What one pass over the main module found: where each signature first occurs (null when it does
// not) and what of the image may be trusted. Made once, when the script starts.
struct GameImageScan {
    ImageLayout layout;
    const std::uint8_t* matches[gameSignatureCount];
    const std::uint8_t* dataFileListMatch;
};
GameImageScan scanGameImage();

// Binds the signatures from number `first` + 1 on, in order, into gameAddresses; writes the DEBUG
// entry naming the lens-flare loader and its buffers once signature 6 is bound. Stops at the first
// signature that is missing or whose operands lead outside the image: logs "Unable to find address
// #N. Aborting..." and answers its index, N - 1. Answers gameSignatureCount once all are bound.
// The caller decides what to do about a missing one (the script parks). Script context only.
std::size_t resolveGameAddresses(const GameImageScan& scan, std::size_t first = 0);
