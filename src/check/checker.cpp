#include "check/checker.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>

#include "check/copyfolders.h"
#include "check/peversion.h"
#include "reload/filecheck.h"
#include "reload/namecheck.h"
#include "reload/shapes.h"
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

// The game folder as the plugin would find it, listed, with its plugin and timecycle folders.
struct GameFolder {
    GameFolder(const std::string& gameFolder, const CheckerPlatform& host)
        : platform(host), folder(gameFolder), game(listFolder(host, gameFolder)),
          pluginFolder(gameFolder + host.separator + "Glowmender") {
        // Found as Windows finds it, in any case, also where names have case.
        if (const FolderEntry* entry = game.find("Glowmender", true)) {
            pluginFolder = gameFolder + host.separator + entry->name;
        }
        plugin = listFolder(platform, pluginFolder);
        if (const FolderEntry* entry = plugin.find("timecycle", true)) {
            timecycleFolder = pluginFolder + platform.separator + entry->name;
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
    std::string folder;
    Listing game;
    std::string pluginFolder;
    std::string timecycleFolder;
    Listing plugin;
    Listing timecycle;
};

// What the pass would do with one file of the listing: read it as the plugin reads it and check
// it. None when it is absent after all, as the pass finds a file gone since the listing.
std::optional<Verdict> judgeFile(const GameFolder& game, const StepFile& file) {
    const auto path = game.locate(file.path);
    if (!path) {
        return std::nullopt;
    }
    std::string bytes;
    const FileState state = game.platform.folder.readFile(path->c_str(), bytes, fileSizeLimit + 1);
    if (state == FileState::absent) {
        return std::nullopt;
    }
    if (state != FileState::readable) {
        return Verdict{false, "cannot be read (in use by another program?): not reloaded"};
    }
    const DataFileCheck check = checkDataFile(file.xmlChecked, bytes.data(), bytes.size());
    switch (check.verdict) {
    case DataFileVerdict::ok:
        break;
    case DataFileVerdict::tooLarge:
        return Verdict{false, "too large to check (over " + fileSizeLimitText() + ")"};
    case DataFileVerdict::notValidXml:
        return Verdict{false, "not valid XML at line " + std::to_string(check.xml.position.line) +
                                  ", column " + std::to_string(check.xml.position.column) + ": " +
                                  check.xml.description};
    }
    return Verdict{true, "reload"};
}

// The files of a step that reloads each on its own: one line each. Answers the problems.
unsigned reportEachFile(const GameFolder& game, const StepFileList& files, bool& anyFile,
                        std::string& out) {
    unsigned problems = 0;
    for (std::size_t i = 0; i < files.count; ++i) {
        if (const auto verdict = judgeFile(game, files.files[i])) {
            line(out, files.files[i].shown, verdict->text);
            problems += verdict->good ? 0 : 1;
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
        if (auto verdict = judgeFile(game, files.files[i])) {
            present.emplace_back(&files.files[i], std::move(*verdict));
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

// Answers the problems; `anyFile` tells whether the folder holds a file the plugin reloads.
unsigned reportReloadedFiles(const GameFolder& game, bool& anyFile, std::string& out) {
    out += "\nFiles the plugin reloads, in its order:\n";
    unsigned problems = 0;
    anyFile = false;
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
    // The settings file too, for a name with a hidden ".txt": the plugin reads no other.
    std::vector<const char*> known(std::begin(passFilePaths), std::end(passFilePaths));
    known.push_back("Glowmender/Glowmender.ini");
    const std::vector<NameNotReloaded> names = namesNotReloaded(game.presentPaths(), known);
    if (names.empty()) {
        return 0;
    }
    out += "\nFiles the plugin does not reload:\n";
    for (const NameNotReloaded& name : names) {
        line(out, displayPath(name.path),
             name.suggestion.empty() ? "no name the plugin reloads is close"
             : name.hiddenTxt
                 ? "did you mean " + name.suggestion + "? (Windows may be hiding the .txt)"
                 : "did you mean " + name.suggestion + "?");
    }
    return static_cast<unsigned>(names.size());
}

bool endsWith(std::string_view name, std::string_view ending) {
    return name.size() > ending.size() &&
           sameName(name.substr(name.size() - ending.size()), ending);
}

// The files beside the plugin that it cannot work without, and what each missing one means.
struct InstallFile {
    const char* name;
    const char* missing;
};
constexpr InstallFile installFiles[] = {
    {"GTA5.exe", "missing: this is not the game folder; Glowmender goes next to GTA5.exe"},
    {"ScriptHookV.dll", "missing: the script hook, which runs the plugin; Glowmender does not "
                        "ship it"},
    {"dinput8.dll", "missing: the ASI loader, which loads the plugin; it comes with the script "
                    "hook"},
};

// The most of a file read to find its version resource: far above any plugin's size.
constexpr std::size_t programFileLimit = std::size_t{64} << 20;

// The plugin among the game folder's .asi files, told by its version resource, whatever its name:
// one is right, none or two are a problem. Answers the problems.
unsigned reportPlugin(const GameFolder& game, std::string& out) {
    std::vector<const FolderEntry*> entries;
    for (const FolderEntry& entry : game.game.entries) {
        if (!entry.directory) {
            entries.push_back(&entry);
        }
    }
    // In name order, so nothing depends on how the folder is listed.
    std::sort(entries.begin(), entries.end(), [](const FolderEntry* a, const FolderEntry* b) {
        return lowered(a->name) < lowered(b->name);
    });
    std::vector<std::pair<std::string, std::string>> plugins; // name and version
    std::vector<std::string> clues;                           // why none is, when none is
    for (const FolderEntry* entry : entries) {
        const bool asi = endsWith(entry->name, ".asi");
        // A plugin file renamed so that the loader passes it by ("Glowmender.asi.bak").
        const bool renamed = !asi && lowered(entry->name).starts_with("glowmender");
        if (!asi && !renamed) {
            continue;
        }
        std::string bytes;
        const std::string path = game.folder + game.platform.separator + entry->name;
        const FileState state =
            game.platform.folder.readFile(path.c_str(), bytes, programFileLimit);
        if (state == FileState::absent) {
            continue;
        }
        if (state == FileState::unreadable) {
            if (asi) {
                clues.push_back(entry->name + " cannot be read");
            }
            continue;
        }
        const auto strings = versionStringsOf(bytes);
        if (strings && namesThePlugin(*strings)) {
            if (asi) {
                const std::string* version = strings->find("ProductVersion");
                plugins.emplace_back(entry->name, version != nullptr ? *version : "");
            } else {
                clues.push_back(entry->name +
                                " is the plugin, but the loader loads only names ending in .asi");
            }
        } else if (sameName(entry->name, "Glowmender.asi")) {
            clues.push_back(entry->name + " is another program's file");
        }
    }
    if (plugins.size() == 1) {
        const auto& [name, version] = plugins[0];
        std::string verdict = sameName(name, "Glowmender.asi") ? "found" : "found as " + name;
        line(out, "Glowmender.asi", version.empty() ? verdict : verdict + ", version " + version);
        return 0;
    }
    if (plugins.size() > 1) {
        std::string names;
        for (const auto& plugin : plugins) {
            names += (names.empty() ? "" : ", ") + plugin.first;
        }
        line(out, "Glowmender.asi",
             "found " + std::to_string(plugins.size()) + " times: " + names +
                 "; the game loads each, and each reloads the files: keep one");
        return 1;
    }
    std::string verdict = "missing: no .asi file here is the plugin";
    for (std::size_t i = 0; i < clues.size(); ++i) {
        verdict += (i == 0 ? " (" : "; ") + clues[i];
    }
    line(out, "Glowmender.asi", clues.empty() ? verdict : verdict + ")");
    return 1;
}

// The game folder: the files the plugin needs beside it, the plugin's own file and its folder.
// Answers the problems.
unsigned reportInstall(const GameFolder& game, bool anyFile, std::string& out) {
    out += "\nThe game folder:\n";
    unsigned problems = 0;
    for (const InstallFile& file : installFiles) {
        const bool found = game.game.find(file.name, false) != nullptr;
        line(out, file.name, found ? "found" : file.missing);
        problems += found ? 0 : 1;
    }
    problems += reportPlugin(game, out);
    if (!game.plugin.listed) {
        line(out, "Glowmender\\", "missing: the folder of the files the plugin reloads");
        ++problems;
    } else if (!anyFile) {
        line(out, "Glowmender\\",
             "holds no file the plugin reloads: copy there the game files you edit");
        ++problems;
    } else {
        line(out, "Glowmender\\", "found");
    }
    return problems;
}

// The shape of a file the report reads, or why there is none: its bytes are not well-formed
// XML, or could not be read.
std::optional<XmlShape> shapeOfFile(const CheckerPlatform& platform, const std::string& path,
                                    std::string& why) {
    std::string bytes;
    if (platform.folder.readFile(path.c_str(), bytes, fileSizeLimit + 1) != FileState::readable) {
        why = "cannot be read";
        return std::nullopt;
    }
    XmlShape shape;
    const DataFileCheck check = checkDataFile(true, bytes.data(), bytes.size(), &shape);
    switch (check.verdict) {
    case DataFileVerdict::ok:
        return shape;
    case DataFileVerdict::tooLarge:
        why = "is too large to check";
        break;
    case DataFileVerdict::notValidXml:
        why = "is not valid XML at line " + std::to_string(check.xml.position.line) + ", column " +
              std::to_string(check.xml.position.column) + ": " + check.xml.description;
        break;
    }
    return std::nullopt;
}

// The shape notes the plugin would post with check_files, against the game's own copies the
// modder put in the originals folder (the checker has no session, so no other reference): one
// line per well-formed XML file there whose shape differs from its copy's. They are notes, not
// problems: the plugin reloads the files all the same. Nothing is said without an originals
// folder.
void reportShapeNotes(const GameFolder& game, std::string& out) {
    const FolderEntry* folder = game.plugin.find(originalsFolder, true);
    if (folder == nullptr) {
        return;
    }
    const char separator = game.platform.separator;
    const std::string originals = game.pluginFolder + separator + folder->name;
    const Listing top = listFolder(game.platform, originals);
    std::string timecycleFolder;
    Listing timecycle;
    if (const FolderEntry* sub = top.find("timecycle", true)) {
        timecycleFolder = originals + separator + sub->name;
        timecycle = listFolder(game.platform, timecycleFolder);
    }
    out += "\nShapes against the game's copies in Glowmender\\" + folder->name +
           "\\ (notes with check_files, not problems):\n";
    bool any = false;
    for (const StepFile& file : passFiles) {
        const auto path = game.locate(file.path);
        const std::string_view whole(file.path);
        const std::string_view rest = whole.substr(whole.find('/') + 1);
        const bool inTimecycle = rest.find('/') != std::string_view::npos;
        const FolderEntry* copy = (inTimecycle ? timecycle : top).find(fileNameOf(rest), false);
        if (!file.xmlChecked || !path || copy == nullptr) {
            continue;
        }
        std::string why;
        const std::optional<XmlShape> mine = shapeOfFile(game.platform, *path, why);
        if (!mine) {
            continue; // the file's own verdict above says why
        }
        const std::string copyPath =
            (inTimecycle ? timecycleFolder : originals) + separator + copy->name;
        const std::optional<XmlShape> reference = shapeOfFile(game.platform, copyPath, why);
        if (!reference) {
            line(out, file.shown, "not compared: its copy " + why);
            any = true;
            continue;
        }
        const std::string note = shapeNoteText(file.shown, shapeDifferences(*reference, *mine));
        if (!note.empty()) {
            // The note without the file's name, which the line shows first.
            line(out, file.shown, std::string_view(note).substr(std::strlen(file.shown) + 1));
            any = true;
        }
    }
    if (!any) {
        out += "  (every file has its copy's shape)\n";
    }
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
    out += "Glowmender check of " + gameFolder + "\n";
    // The plugin folder's sections first, as the install section tells whether it holds a file.
    std::string folderReport;
    bool anyFile = false;
    unsigned problems = 0;
    if (game.plugin.listed) {
        problems += reportReloadedFiles(game, anyFile, folderReport);
        problems += reportOtherNames(game, folderReport);
        reportShapeNotes(game, folderReport);
        problems += reportSettings(game, folderReport);
    }
    problems += reportInstall(game, anyFile, out);
    out += copyFolderNotes(platform, gameFolder, game.game.entries);
    out += folderReport;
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
