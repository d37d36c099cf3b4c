// The problems panel: while any problem is open, a small block drawn on the game screen every
// frame with the game's text natives, one row per problem (an XML refusal's line in a row of its
// own), at most eight rows. Nothing is drawn, and no native called, while none is open.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "reload/problems.h"
#include "text/pieces.h"

struct Panel {
    std::uint64_t laidOut = ~std::uint64_t{0}; // the problems' version the rows were made from
    std::vector<PanelRow> rows;
    // Each row's text in the pieces the game keeps whole (a row too long for ten of them ends
    // in "..."), kept here so that each stays valid until its row's drawing has ended.
    std::vector<TextPieces> texts;
};

// Draws the open problems for this frame. Script context, once per tick.
void drawPanel(Panel& panel, const Problems& problems);
