// An INI file read by the rules of the Windows INI functions: its text in any encoding they read,
// its lines, sections and keys. For the checker program off Windows, and for the notes on how a
// file is laid out, which the INI functions cannot tell.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"
#include "settings/settings.h"

// The file's text as UTF-8, as the INI functions read it: UTF-16 in either byte order with its
// byte-order mark, UTF-8 with or without one; other bytes are taken as they are.
std::string iniText(std::string_view bytes);

// One key line of an INI text ("key = value"), in file order.
struct IniEntry {
    std::string section;       // the name of the section it lies in, blanks removed; "" before any
    unsigned sectionCount = 0; // how many earlier sections bear the same name (case-blind)
    std::string key;           // blanks around it removed
    // Blanks around it removed, then cut at a NUL byte, then one pair of enclosing quotes removed.
    std::string value;
    unsigned line = 0; // its line in the file, from 1
};

// The key lines of an INI text (already iniText's UTF-8), lines ending at LF, CR LF or CR; a line
// without "=" names no key and is left out.
std::vector<IniEntry> iniEntries(std::string_view text);

// The value of `key` in `section` of the INI text `bytes`, as GetPrivateProfileStringA returns it
// into a buffer of `room` characters: sections and keys found without regard to case, the first
// of each that matches; blanks around names and values removed; one pair of enclosing quotes
// removed; cut to room - 1 characters. None when the section or the key is missing.
std::optional<std::string> iniValue(std::string_view bytes, std::string_view section,
                                    std::string_view key, std::size_t room = 256);

// Every setting read from the INI file bytes `bytes` by the rules of the Windows INI functions, as
// the plugin would read them from a file holding these bytes; `unreadable` for a file that is
// there but could not be read.
Settings settingsFromIniText(std::string_view bytes, bool unreadable = false);

// The values of a settings file's keys as the Windows INI functions answer them, which the plugin
// reads its settings with: `user` is handed to both, and names the file in their form.
struct IniFunctions {
    std::string (*text)(const void* user, const char* key) = nullptr;
    std::uint32_t (*integer)(const void* user, const char* key, std::uint32_t fallback) = nullptr;
    const void* user = nullptr;
};

// Every setting of the file at `path`, read through `folder`: the notes on its layout from its
// bytes, its values from `ini`, or without it from the bytes by the INI functions' rules. The one
// way the plugin and the checker, on either platform, read the settings.
Settings settingsOfFile(const FolderAccess& folder, const char* path,
                        const IniFunctions* ini = nullptr);
