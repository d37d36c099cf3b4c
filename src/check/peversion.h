// The version resource of a Windows program file (a PE image: .exe, .dll, .asi), read from its
// bytes without the system's help, so that the checker tells the plugin's file by it on any
// platform and both builds of the checker agree on every file.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The string values of a version resource's first string table ("ProductName", "Glowmender"),
// in UTF-8 and in the resource's order.
struct VersionStrings {
    std::vector<std::pair<std::string, std::string>> values;

    // The value of `name` (compared as Windows compares it, without regard to case); null when
    // the table has none.
    const std::string* find(std::string_view name) const;
};

// The string table of the version resource (type RT_VERSION, preferably ID 1, its first
// language) of the PE image `bytes`, as the Windows version functions would answer it; nullopt
// when the bytes are no PE image or it has no version resource with a string table. Any bytes
// may be handed in: nothing outside them is read, whatever the offsets in them say.
std::optional<VersionStrings> versionStringsOf(std::string_view bytes);

// Whether the version strings are those of the plugin: its ProductName is "Glowmender" (in any
// case). Programs that only mention it, such as the stand-ins, are not.
bool namesThePlugin(const VersionStrings& strings);
