// Text files as the game's tools write them, read as UTF-8: UTF-16 in either byte order with its
// byte-order mark, UTF-8 with or without one; other bytes are taken as they are.
#pragma once

#include <string>
#include <string_view>
#include <vector>

std::string textAsUtf8(std::string_view bytes);

// The text's lines, each ending at LF, CR LF or CR, without their ends.
std::vector<std::string_view> linesOf(std::string_view text);

// The text's characters (UTF-8 sequences; a stray byte is one character of its own).
std::vector<std::string_view> charactersOf(std::string_view text);
