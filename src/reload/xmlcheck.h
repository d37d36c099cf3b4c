// Well-formedness of a data file's bytes, judged before the game's loader is handed the file.
#pragma once

#include <cstddef>

#include "host/host.h"

// Text encodings the parser reads; positions are counted in the file's own characters.
enum class XmlEncoding { utf8, utf16le, utf16be, utf32le, utf32be, latin1 };

struct TextPosition {
    unsigned line;   // from 1
    unsigned column; // from 1, in characters
};

struct XmlCheck {
    bool wellFormed;
    TextPosition position;   // where the parser stopped; {0, 0} when well-formed
    const char* description; // the parser's words, static text; "" when well-formed
};

// Parses `size` bytes (with or without a byte-order mark, in any encoding the parser detects)
// and answers whether they form one XML document: one root element, nothing but markup and
// blanks around it. The bytes are not changed. Never throws; a parser out of memory is a refusal.
XmlCheck checkXml(const void* bytes, std::size_t size);

// Whether the reload pass hands a file to the game's loader, as the plugin and the checker both
// judge it: a file that is not XML-checked (the visual settings, the game's own text format)
// passes unchecked; any other file over fileSizeLimit is refused unparsed; the rest must be
// well-formed XML.
enum class DataFileVerdict { ok, tooLarge, notValidXml };

struct DataFileCheck {
    DataFileVerdict verdict;
    XmlCheck xml; // checkXml's answer when notValidXml; well-formed otherwise
};

DataFileCheck checkDataFile(bool xmlChecked, const void* bytes, std::size_t size);

// The line and column of the character that begins at `offset` of the text decoded to UTF-8,
// which is how the parser counts its error offset, in bytes of `encoding`. An offset at or past
// the end gives the position just after the last character. A line ends at LF, CR LF or CR.
TextPosition textPositionOf(const unsigned char* bytes, std::size_t size, XmlEncoding encoding,
                            std::size_t offset);
