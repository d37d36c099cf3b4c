// An INI file read by the rules of the Windows INI functions, for the checker program off Windows.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "settings/settings.h"

// The value of `key` in `section` of the INI text `bytes`, as GetPrivateProfileStringA returns it
// into a buffer of `room` characters: sections and keys found without regard to case, the first
// of each that matches; blanks around names and values removed; one pair of enclosing quotes
// removed; cut to room - 1 characters. None when the section or the key is missing.
std::optional<std::string> iniValue(std::string_view bytes, std::string_view section,
                                    std::string_view key, std::size_t room = 256);

// Every setting read from the INI text `bytes` by the rules of the Windows INI functions, as the
// plugin would read them from a file holding these bytes.
Settings settingsFromIniText(std::string_view bytes);
