#include "settings/inifile.h"

#include "settings/keynames.h"
#include "text/names.h"

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

} // namespace

std::optional<std::string> iniValue(std::string_view bytes, std::string_view section,
                                    std::string_view key, std::size_t room) {
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        bytes.remove_prefix(3);
    }
    bool inSection = false;
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        std::string_view line = trimmed(bytes.substr(0, end));
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
        if (line.empty()) {
            continue;
        }
        const std::size_t close = line.rfind(']');
        if (line.front() == '[' && close != std::string_view::npos) {
            // The first section of the name holds the answer; a later one of the same name is
            // not looked at.
            if (inSection) {
                return std::nullopt;
            }
            inSection = sameName(trimmed(line.substr(1, close - 1)), section);
            continue;
        }
        if (!inSection) {
            continue;
        }
        // A line without "=" names no value: the INI function answers as for a missing key.
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos || !sameName(trimmed(line.substr(0, equals)), key)) {
            continue;
        }
        std::string_view value = trimmed(line.substr(equals + 1));
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front()) {
            value = value.substr(1, value.size() - 2);
        }
        if (room == 0) {
            return std::string();
        }
        return std::string(value.substr(0, room - 1));
    }
    return std::nullopt;
}

Settings settingsFromIniText(std::string_view bytes) {
    const SettingsSource source{
        [](const void* user, const char* key) {
            return iniValue(*static_cast<const std::string_view*>(user), "GLOBAL", key)
                .value_or("");
        },
        [](const void* user, const char* key, std::uint32_t fallback) {
            const std::optional<std::string> value =
                iniValue(*static_cast<const std::string_view*>(user), "GLOBAL", key);
            return value ? iniIntegerOf(*value, fallback) : fallback;
        },
        &bytes,
    };
    return settingsFrom(source);
}
