// Well-formedness of a data file's bytes, judged before the game's loader is handed the file.
#pragma once

#include <cstddef>

#include "host/host.h"

struct XmlShape;

// Text encodings the parser reads; positions are counted in the file's own characters.
enum class XmlEncoding { utf8, utf16le, utf16be, latin1 };

struct TextPosition {
    unsigned line;   // from 1
    unsigned column; // from 1, in characters
};

struct XmlCheck {
    bool wellFormed;
    TextPosition position;   // where the parser stopped; {0, 0} when well-formed
    const char* description; // the parser's words, static text; "" when well-formed
    // In a document well-formed but for comments the game reads ("--" inside one, "--->" at its
    // end), the first hyphen that breaks XML's rule; {0, 0} in any other.
    TextPosition commentHyphen{0, 0};
};

// Parses `size` bytes and answers whether they are one well-formed XML 1.0 document, as expat
// judges it: UTF-8 with or without a byte-order mark, UTF-16 (expat takes it without one too), or
// an encoding the XML declaration names and expat knows (ISO-8859-1, US-ASCII). Beyond expat,
// an unpaired surrogate in UTF-16 is refused, as it is no character (expat takes a lone high one).
// Nothing outside the bytes is read and no entity is expanded: a document that declares an
// entity, refers to an external DTD or uses a parameter entity is refused, since its meaning
// would rest on declarations the check does not follow. The position is expat's line and its
// column plus one, the byte-order mark not counted, as an editor shows them. The bytes are not
// changed. Never throws; a parser out of memory is a refusal.
//
// Beyond XML 1.0, as the game's reader: a comment that holds "--" or ends in "--->" is taken
// (reload/xmlcomments.h), and its place told in commentHyphen. Any other fault is found as in a
// document without it, at its own line and column.
//
// Given a shape, the same parse gathers the document's shape into it (reload/shapes.h): filled
// when the document is well-formed, empty otherwise, and empty too should memory for it run out
// (the verdict stands).
XmlCheck checkXml(const void* bytes, std::size_t size, XmlShape* shape = nullptr);

// Whether the reload pass hands a file to the game's loader, as the plugin and the checker both
// judge it: a file that is not XML-checked (the visual settings, the game's own text format)
// passes unchecked; any other file over fileSizeLimit is refused unparsed; the rest must be
// well-formed XML.
enum class DataFileVerdict { ok, tooLarge, notValidXml };

struct DataFileCheck {
    DataFileVerdict verdict;
    XmlCheck xml; // checkXml's answer when notValidXml; well-formed otherwise
};

// A shape is gathered as checkXml gathers it, for a file that is parsed; it is left empty for one
// that is not.
DataFileCheck checkDataFile(bool xmlChecked, const void* bytes, std::size_t size,
                            XmlShape* shape = nullptr);

// The line and column of the character that begins at byte `offset` of text in `encoding`, as an
// editor counts them: a byte-order mark at the start is not a character, an unpaired surrogate
// is one, a line ends at LF, CR LF or CR. An offset at or past the end gives the position just
// after the last character.
TextPosition textPositionOf(const unsigned char* bytes, std::size_t size, XmlEncoding encoding,
                            std::size_t offset);
