#include "check/checker.h"

#include <algorithm>
#include <optional>

#include "reload/namecheck.h"
#include "reload/stepfiles.h"
#include "reload/xmlcheck.h"
#include "settings/keynames.h"
#include "settings/settings.h"
#include "text/feedtext.h"
#include "text/names.h"

namespace {

// A folder's entries by name, found as Windows finds them: without regard to case.
struct Listing {
    bool listed = false;
    std::vector<FolderEntry> entries;

    const FolderEntry* find(std::string_view name, bool directory) const {
        const FolderEntry* found = nullptr;
        for (const FolderEntry& entry : entries) {
            // Of names differing only in case (possible off Windows), the first in byte order.
            if (entry.directory == directory && sameName(entry.name, name) &&
                (found == nullptr || entry.name < found->name)) {
                found = &entry;
            }
        }
        return found;
    }
};

Listing listFolder(const CheckerPlatform& platform, const std::string& folder) {
    Listing listing;
    listing.listed = platform.folder.listFolder(folder.c_str(), listing.entries);
    return listing;
}

// One line of the report: a name, padded so the verdicts line up, and what becomes of it.
void line(std::string& out, std::string_view name, std::string_view verdict) {
    std::string text = "  " + std::string(name);
    // Names are UTF-8: the padding counts characters, not the bytes that continue one.
    const auto width = static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
    text.append(width < 29 ? 30 - width : 1, ' ');
    out += text + std::string(verdict) + "\n";
}

struct Verdict {
    bool good;
    std::string text;
};

// The game folder as the plugin would find it: its plugin folder and timecycle folder, listed.
struct GameFolder {
    GameFolder(const std::string& gameFolder, const CheckerPlatform& host)
        : platform(host), pluginFolder(gameFolder + host.separator + "Glowmender") {
        // Found as Windows finds it, in any case, also where names have case.
        const Listing game = listFolder(platform, gameFolder);
        if (const FolderEntry* folder = game.find("Glowmender", true)) {
            pluginFolder = gameFolder + host.separator + folder->name;
        }
        plugin = listFolder(platform, pluginFolder);
        if (const FolderEntry* folder = plugin.find("timecycle", true)) {
            timecycleFolder = pluginFolder + platform.separator + folder->name;
            timecycle = listFolder(platform, timecycleFolder);
        }
    }

    // The platform path of a plugin-relative path the pass tests, when such a file is there.
    std::optional<std::string> locate(std::string_view relativePath) const {
        std::string_view rest = relativePath.substr(relativePath.find('/') + 1);
        const bool inTimecycle = rest.find('/') != std::string_view::npos;
        const Listing& listing = inTimecycle ? timecycle : plugin;
        const FolderEntry* entry = listing.find(fileNameOf(relativePath), false);
        if (entry == nullptr) {
            return std::nullopt;
        }
        return (inTimecycle ? timecycleFolder : pluginFolder) + platform.separator + entry->name;
    }

    // The settings file, found as Windows finds it: its entry, or null when it is not there.
    const FolderEntry* iniEntry() const { return plugin.find("Glowmender.ini", false); }

    // The path the plugin reads its settings from, whether or not the file is there.
    std::string iniPath() const {
        const FolderEntry* ini = iniEntry();
        return pluginFolder + platform.separator + (ini != nullptr ? ini->name : "Glowmender.ini");
    }

    // The plugin-relative paths of every file in the two folders, for the name notes.
    std::vector<std::string> presentPaths() const {
        std::vector<std::string> paths;
        for (const FolderEntry& entry : plugin.entries) {
            if (!entry.directory) {
                paths.push_back("Glowmender/" + entry.name);
            }
        }
        for (const FolderEntry& entry : timecycle.entries) {
            if (!entry.directory) {
                paths.push_back("Glowmender/timecycle/" + entry.name);
            }
        }
        return paths;
    }

    const CheckerPlatform& platform;
    std::string pluginFolder;
    std::string timecycleFolder;
    Listing plugin;
    Listing timecycle;
};

// What the pass would do with one present file: read it as the plugin reads it and check it.
Verdict judgeFile(const CheckerPlatform& platform, const std::string& path, const StepFile& file) {
    std::string bytes;
    const FileState state = platform.folder.readFile(path.c_str(), bytes, fileSizeLimit + 1);
    if (state != FileState::readable) {
        return {false, "cannot be read (in use by another program?): not reloaded"};
    }
    const DataFileCheck check = checkDataFile(file.xmlChecked, bytes.data(), bytes.size());
    switch (check.verdict) {
    case DataFileVerdict::ok:
        break;
    case DataFileVerdict::tooLarge:
        return {false, "too large to check (over " + fileSizeLimitText() + ")"};
    case DataFileVerdict::notValidXml:
        return {false, "not valid XML at line " + std::to_string(check.xml.position.line) +
                           ", column " + std::to_string(check.xml.position.column) + ": " +
                           check.xml.description};
    }
    return {true, "reload"};
}

// The files of a step that reloads each on its own: one line each. Answers the problems.
unsigned reportEachFile(const GameFolder& game, const StepFileList& files, bool& anyFile,
                        std::string& out) {
    unsigned problems = 0;
    for (std::size_t i = 0; i < files.count; ++i) {
        if (const auto path = game.locate(files.files[i].path)) {
            const Verdict verdict = judgeFile(game.platform, *path, files.files[i]);
            line(out, files.files[i].shown, verdict.text);
            problems += verdict.good ? 0 : 1;
            anyFile = true;
        }
    }
    return problems;
}

// The lens flares, all or nothing: what is missing, or the first file that spoils the set. Answers
// the problems: one for a spoilt set.
unsigned reportFileSet(const GameFolder& game, const StepFileList& files, bool& anyFile,
                       std::string& out) {
    std::string missing;
    std::vector<std::pair<const StepFile*, Verdict>> present;
    for (std::size_t i = 0; i < files.count; ++i) {
        if (const auto path = game.locate(files.files[i].path)) {
            present.emplace_back(&files.files[i], judgeFile(game.platform, *path, files.files[i]));
        } else {
            missing += (missing.empty() ? "" : ", ") + std::string(files.files[i].shown);
        }
    }
    const auto bad = std::find_if(present.begin(), present.end(),
                                  [](const auto& file) { return !file.second.good; });
    for (const auto& [file, verdict] : present) {
        anyFile = true;
        if (!missing.empty()) {
            line(out, file->shown, "not reloaded: lens flares incomplete, missing " + missing);
        } else if (!verdict.good || bad == present.end()) {
            line(out, file->shown, verdict.text);
        } else {
            line(out, file->shown,
                 std::string("not reloaded: ") + bad->first->shown + " cannot be reloaded");
        }
    }
    return !present.empty() && (!missing.empty() || bad != present.end()) ? 1 : 0;
}

unsigned reportReloadedFiles(const GameFolder& game, std::string& out) {
    out += "\nFiles the plugin reloads, in its order:\n";
    unsigned problems = 0;
    bool anyFile = false;
    for (const StepFileList& files : reloadStepFiles) {
        problems += files.rule == StepFileRule::allInOrder
                        ? reportFileSet(game, files, anyFile, out)
                        : reportEachFile(game, files, anyFile, out);
    }
    if (!anyFile) {
        out += "  (none)\n";
    }
    return problems;
}

unsigned reportOtherNames(const GameFolder& game, std::string& out) {
    const std::vector<std::string> unknown = unknownDataFiles(game.presentPaths(), passFilePaths);
    if (unknown.empty()) {
        return 0;
    }
    out += "\nFiles the plugin does not reload:\n";
    for (const std::string& path : unknown) {
        const std::string suggestion = suggestionFor(path, passFilePaths);
        line(out, displayPath(path),
             suggestion.empty() ? "no name the plugin reloads is close"
                                : "did you mean " + suggestion + "?");
    }
    return static_cast<unsigned>(unknown.size());
}

std::string keyText(std::uint32_t code, bool offWhenZero) {
    if (code == 0 && offWhenZero) {
        return "off";
    }
    if (code >= keyCodeLimit) {
        return "off (a code of 255 or more)";
    }
    if (const char* name = keyNameOfCode(code)) {
        return std::string(name) + " (" + std::to_string(code) + ")";
    }
    if (code == 0 || !isKeyboardKey(code)) {
        return std::to_string(code) + " (no keyboard key sends this code: it never fires)";
    }
    return "key code " + std::to_string(code);
}

// How the settings section shows a setting's value.
enum class SettingKind {
    key,      // a key's name and code
    keyOrOff, // as a key, but 0 is "off"
    onOff,    // a switch
};

struct SettingRow {
    const char* name;
    SettingKind kind;
    std::uint32_t (*value)(const Settings&);
};

// Every setting, in the order the report and the machine-readable form give them: a new setting
// is one row here.
constexpr SettingRow settingRows[] = {
    {"reload_key", SettingKind::key, [](auto& s) { return std::uint32_t{s.reloadKey}; }},
    {"compare_key", SettingKind::keyOrOff, [](auto& s) { return std::uint32_t{s.compareKey}; }},
    {"previous_key", SettingKind::keyOrOff, [](auto& s) { return std::uint32_t{s.previousKey}; }},
    {"hour_key", SettingKind::keyOrOff, [](auto& s) { return std::uint32_t{s.hourKey}; }},
    {"hour_back_key", SettingKind::keyOrOff, [](auto& s) { return std::uint32_t{s.hourBackKey}; }},
    {"release_key", SettingKind::keyOrOff, [](auto& s) { return std::uint32_t{s.releaseKey}; }},
    {"check_files", SettingKind::onOff, [](auto& s) { return std::uint32_t{s.checkFiles}; }},
    {"log_reloads", SettingKind::onOff, [](auto& s) { return std::uint32_t{s.logReloads}; }},
    {"show_problems", SettingKind::onOff, [](auto& s) { return std::uint32_t{s.showProblems}; }},
    {"reload_on_save", SettingKind::onOff, [](auto& s) { return std::uint32_t{s.reloadOnSave}; }},
    {"show_panel", SettingKind::onOff, [](auto& s) { return std::uint32_t{s.showPanel}; }},
    {"follow_weather", SettingKind::onOff, [](auto& s) { return std::uint32_t{s.followWeather}; }},
};

std::string shownValue(const SettingRow& row, std::uint32_t value) {
    if (row.kind == SettingKind::onOff) {
        return value != 0 ? "on" : "off";
    }
    return keyText(value, row.kind == SettingKind::keyOrOff);
}

// Every note is listed; only those of a setting that does not do what the file says count as
// problems.
unsigned reportSettings(const GameFolder& game, std::string& out) {
    const FolderEntry* ini = game.iniEntry();
    const Settings settings = game.platform.settings(game.iniPath());
    out += ini != nullptr ? "\nSettings in Glowmender\\" + ini->name + ":\n"
                          : "\nSettings: no Glowmender\\Glowmender.ini, so the defaults:\n";
    for (const SettingRow& row : settingRows) {
        line(out, row.name, shownValue(row, row.value(settings)));
    }
    unsigned problems = 0;
    for (const SettingNote& note : settings.notes) {
        out += "  " + withoutColourCodes(note.text) + "\n";
        problems += note.changesSetting ? 1 : 0;
    }
    return problems;
}

} // namespace

int checkGameFolder(const std::string& gameFolder, const CheckerPlatform& platform,
                    std::string& out) {
    const GameFolder game(gameFolder, platform);
    out += "Glowmender check of " + game.pluginFolder + "\n";
    if (!game.plugin.listed) {
        out += "\nThere is no Glowmender folder here: the plugin has nothing to reload.\n";
        return 1;
    }
    unsigned problems = reportReloadedFiles(game, out);
    problems += reportOtherNames(game, out);
    problems += reportSettings(game, out);
    if (problems == 0) {
        out += "\nNo problems found.\n";
    } else {
        // Appended piece by piece: GCC 12 warns, wrongly, of a literal put before a temporary.
        out += "\n";
        out += std::to_string(problems);
        out += problems == 1 ? " problem found.\n" : " problems found.\n";
    }
    return problems == 0 ? 0 : 1;
}

std::string settingsInEffect(const std::string& gameFolder, const CheckerPlatform& platform) {
    const Settings settings = platform.settings(GameFolder(gameFolder, platform).iniPath());
    std::string out;
    for (const SettingRow& row : settingRows) {
        out += std::string(row.name) + "=" + std::to_string(row.value(settings)) + "\n";
    }
    for (const SettingNote& note : settings.notes) {
        // The report's text of the note, without the label the report puts before it.
        std::string text = withoutColourCodes(note.text);
        if (text.starts_with("Note: ")) {
            text.erase(0, 6);
        }
        out += "note=" + text + "\n";
    }
    return out;
}
