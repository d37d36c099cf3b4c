#include "settings/inifile.h"

#include "settings/keynames.h"
#include "text/encoding.h"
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

std::string iniText(std::string_view bytes) {
    return textAsUtf8(bytes);
}

std::vector<IniEntry> iniEntries(std::string_view text) {
    std::vector<IniEntry> entries;
    std::vector<std::string> sections; // every section met so far, for the repeat counts
    std::string section;
    unsigned sectionCount = 0;
    unsigned lineNumber = 0;
    for (const std::string_view raw : linesOf(text)) {
        ++lineNumber;
        const std::string_view line = trimmed(raw);
        if (line.empty()) {
            continue;
        }
        const std::size_t close = line.rfind(']');
        if (line.front() == '[' && close != std::string_view::npos) {
            section = std::string(trimmed(line.substr(1, close - 1)));
            sectionCount = 0;
            for (const std::string& earlier : sections) {
                sectionCount += sameName(earlier, section) ? 1 : 0;
            }
            sections.push_back(section);
            continue;
        }
        // A line without "=" names no value: the INI function answers as for a missing key.
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            continue;
        }
        std::string_view value = trimmed(line.substr(equals + 1));
        // The INI functions hand the value on as a zero-terminated text: a NUL byte ends it
        // there, after the blanks around the whole were taken off and before the quotes are.
        value = value.substr(0, value.find('\0'));
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front()) {
            value = value.substr(1, value.size() - 2);
        }
        entries.push_back({section, sectionCount, std::string(trimmed(line.substr(0, equals))),
                           std::string(value), lineNumber});
    }
    return entries;
}

std::optional<std::string> iniValue(std::string_view bytes, std::string_view section,
                                    std::string_view key, std::size_t room) {
    const std::string text = iniText(bytes);
    for (const IniEntry& entry : iniEntries(text)) {
        // The first section of the name holds the answer; a later one of the same name is not
        // looked at.
        if (entry.sectionCount == 0 && sameName(entry.section, section) &&
            sameName(entry.key, key)) {
            return room == 0 ? std::string() : entry.value.substr(0, room - 1);
        }
    }
    return std::nullopt;
}

namespace {

// The first key line of `key` in the first section GLOBAL, as the INI functions find it.
const IniEntry* globalEntry(const void* entries, const char* key) {
    for (const IniEntry& entry : *static_cast<const std::vector<IniEntry>*>(entries)) {
        if (entry.sectionCount == 0 && sameName(entry.section, "GLOBAL") &&
            sameName(entry.key, key)) {
            return &entry;
        }
    }
    return nullptr;
}

// The INI functions' answers by their rules, from the file's key lines; cut to the 255
// characters their buffer takes.
std::string entryText(const void* entries, const char* key) {
    const IniEntry* entry = globalEntry(entries, key);
    return entry != nullptr ? entry->value.substr(0, 255) : std::string();
}

std::uint32_t entryInteger(const void* entries, const char* key, std::uint32_t fallback) {
    const IniEntry* entry = globalEntry(entries, key);
    return entry != nullptr ? iniIntegerOf(entry->value.substr(0, 255), fallback) : fallback;
}

// The settings from the file's bytes: its layout always, its values from `ini`, else from the
// bytes by the INI functions' rules.
Settings settingsOfBytes(std::string_view bytes, bool unreadable, const IniFunctions* ini) {
    const std::vector<IniEntry> entries = iniEntries(iniText(bytes));
    const IniFunctions byRules{entryText, entryInteger, &entries};
    const IniFunctions& values = ini != nullptr ? *ini : byRules;
    SettingsSource source;
    source.entries = &entries;
    source.text = values.text;
    source.integer = values.integer;
    source.user = values.user;
    source.unreadable = unreadable;
    return settingsFrom(source);
}

} // namespace

Settings settingsFromIniText(std::string_view bytes, bool unreadable) {
    return settingsOfBytes(bytes, unreadable, nullptr);
}

Settings settingsOfFile(const FolderAccess& folder, const char* path, const IniFunctions* ini) {
    std::string bytes;
    const FileState state = folder.readFile(path, bytes, fileSizeLimit);
    return settingsOfBytes(bytes, state == FileState::unreadable, ini);
}
