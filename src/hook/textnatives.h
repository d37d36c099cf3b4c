// The game's text natives that the feed and the panel both use. A text command is begun with a
// label and takes one text component for each "~a~" slot of the label; the game keeps 99 bytes
// of a component. A text of one piece goes under "STRING", one slot; a longer one, in the pieces
// textPieces cuts it into, under "CELL_EMAIL_BCON", whose ten slots hold ten.
#pragma once

#include "hook/nativecall.h"
#include "text/pieces.h"

inline constexpr char textLabel[] = "STRING";
inline constexpr char piecesLabel[] = "CELL_EMAIL_BCON";
static_assert(mostPieces == 10, "the slots of piecesLabel");

inline constexpr native::Native<void(const char*)> addTextComponentSubstringPlayerName{
    0x6C188BE134E074AA};

inline const char* labelFor(const TextPieces& pieces) {
    return pieces.count == 1 ? textLabel : piecesLabel;
}

// Adds the pieces, in order, to the text command begun with labelFor(pieces). The game reads them
// when the command ends: `pieces` must live until then.
inline void addTextPieces(const TextPieces& pieces) {
    for (std::size_t i = 0; i < pieces.count; ++i) {
        native::call(addTextComponentSubstringPlayerName, pieces[i]);
    }
}
