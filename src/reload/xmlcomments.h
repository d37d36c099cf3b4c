// Comments the game's XML reader takes though XML 1.0 does not: one that holds "--", or ends in
// "--->" (modders' files have "<!----" and "<!--- Big Blue Flare --->"). Expat refuses them, so
// the check judges a scratch copy in which each hyphen that breaks the rule is a blank: every
// other byte stays where it was, and so does every other fault, at its line and column. Free of
// any platform.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "reload/xmlcheck.h"

// The byte offsets, in order, of the hyphens that break XML's rule for comments: in each comment,
// every '-' followed by another before the comment's end, and a '-' just before its "-->". A
// comment runs from "<!--" to the first "-->" after it, and is looked for only where markup may
// stand: not in a CDATA section, a processing instruction or a quoted value (of an attribute or a
// DOCTYPE's declarations), but in a DOCTYPE's internal subset too. One that never ends is left
// alone, as no comment. `bytes` are in `encoding` (an 8-bit one, or UTF-16 in either order, in
// which each hyphen is one unit), from byte `start` on (past a byte-order mark). Never throws
// but for memory.
std::vector<std::size_t> commentHyphens(const unsigned char* bytes, std::size_t size,
                                        XmlEncoding encoding, std::size_t start);

// Makes a blank of each hyphen commentHyphens found, in place: the same number of bytes.
void blankCommentHyphens(unsigned char* bytes, XmlEncoding encoding,
                         const std::vector<std::size_t>& hyphens);

// The note on a file whose comments the game reads though XML does not, at the first such
// hyphen's line: "clouds.xml line 980: -- inside a comment; the game reads it".
std::string commentNoteText(std::string_view shown, unsigned line);
