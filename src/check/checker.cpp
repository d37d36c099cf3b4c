#include "check/checker.h"

#include <algorithm>
#include <optional>

#include "check/inifile.h"
#include "plugin/keynames.h"
#include "plugin/keystate.h"
#include "reload/namecheck.h"
#include "reload/stepfiles.h"
#include "reload/text.h"
#include "reload/xmlcheck.h"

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
    listing.listed = platform.list(folder, listing.entries);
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

class Judge {
  public:
    Judge(const std::string& gameFolder, const CheckerPlatform& host)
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

    Verdict judgeFile(const std::string& path, std::size_t step) const {
        std::string bytes;
        const FileState state = platform.read(path, bytes, xmlCheckSizeLimit + 1);
        if (state != FileState::readable) {
            return {false, "cannot be read (in use by another program?): not reloaded"};
        }
        const DataFileCheck check = checkDataFile(step, bytes.data(), bytes.size());
        switch (check.verdict) {
        case DataFileVerdict::ok:
            break;
        case DataFileVerdict::tooLarge:
            return {false, std::string("too large to check (over ") + xmlCheckSizeLimitText + ")"};
        case DataFileVerdict::notValidXml:
            return {false, "not valid XML at line " + std::to_string(check.xml.position.line) +
                               ", column " + std::to_string(check.xml.position.column) + ": " +
                               check.xml.description};
        }
        return {true, "reload"};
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

// Texts for the console: the feed's colour codes taken out.
std::string withoutColourCodes(std::string text) {
    for (const char* code : {"~y~", "~w~", "~r~", "~g~"}) {
        for (std::size_t at; (at = text.find(code)) != std::string::npos;) {
            text.erase(at, 3);
        }
    }
    return text;
}

std::string keyText(std::uint32_t code, bool offWhenZero, bool& wrong) {
    if (code == 0 && offWhenZero) {
        return "off";
    }
    if (const char* name = keyNameOfCode(code)) {
        return std::string(name) + " (" + std::to_string(code) + ")";
    }
    if (code == 0 || code >= keySlotCount) {
        wrong = true;
        return std::to_string(code) + " (no key sends this code: it never fires)";
    }
    return "key code " + std::to_string(code);
}

} // namespace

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

int checkGameFolder(const std::string& gameFolder, const CheckerPlatform& platform,
                    std::string& out) {
    const Judge judge(gameFolder, platform);
    out += "Glowmender check of " + judge.pluginFolder + "\n";
    if (!judge.plugin.listed) {
        out += "\nThere is no Glowmender folder here: the plugin has nothing to reload.\n";
        return 1;
    }
    unsigned problems = 0;

    out += "\nFiles the plugin reloads, in its order:\n";
    bool anyFile = false;
    for (std::size_t step = 0; step < reloadStepCount; ++step) {
        const StepFileList& files = reloadStepFiles[step];
        if (files.rule != StepFileRule::allInOrder) {
            for (std::size_t i = 0; i < files.count; ++i) {
                if (const auto path = judge.locate(files.files[i].path)) {
                    const Verdict verdict = judge.judgeFile(*path, step);
                    line(out, files.files[i].shown, verdict.text);
                    problems += verdict.good ? 0 : 1;
                    anyFile = true;
                }
            }
            continue;
        }
        // All or nothing: name what is missing, or the first file that spoils the set.
        std::string missing;
        std::vector<std::pair<const StepFile*, Verdict>> present;
        for (std::size_t i = 0; i < files.count; ++i) {
            if (const auto path = judge.locate(files.files[i].path)) {
                present.emplace_back(&files.files[i], judge.judgeFile(*path, step));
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
        if (!present.empty() && (!missing.empty() || bad != present.end())) {
            ++problems;
        }
    }
    if (!anyFile) {
        out += "  (none)\n";
    }

    const std::vector<std::string> unknown = unknownDataFiles(judge.presentPaths(), passFilePaths);
    if (!unknown.empty()) {
        out += "\nFiles the plugin does not reload:\n";
        for (const std::string& path : unknown) {
            const std::string suggestion = suggestionFor(path, passFilePaths);
            line(out, displayPath(path),
                 suggestion.empty() ? "no name the plugin reloads is close"
                                    : "did you mean " + suggestion + "?");
            ++problems;
        }
    }

    const FolderEntry* ini = judge.plugin.find("Glowmender.ini", false);
    const std::string iniPath =
        judge.pluginFolder + platform.separator + (ini != nullptr ? ini->name : "Glowmender.ini");
    const Settings settings = platform.settings(iniPath);
    out += ini != nullptr ? "\nSettings in Glowmender\\" + ini->name + ":\n"
                          : "\nSettings: no Glowmender\\Glowmender.ini, so the defaults:\n";
    bool keyWrong = false;
    line(out, "reload_key", keyText(settings.reloadKey, false, keyWrong));
    line(out, "compare_key", keyText(settings.compareKey, true, keyWrong));
    const std::pair<const char*, bool> switches[] = {
        {"check_files", settings.checkFiles},
        {"log_reloads", settings.logReloads},
        {"show_problems", settings.showProblems},
        {"reload_on_save", settings.reloadOnSave},
    };
    for (const auto& [name, on] : switches) {
        line(out, name, on ? "on" : "off");
    }
    for (const std::string& problem : settings.problems) {
        out += "  " + withoutColourCodes(problem) + "\n";
    }
    problems += static_cast<unsigned>(settings.problems.size()) + (keyWrong ? 1 : 0);

    if (problems == 0) {
        out += "\nNo problems found.\n";
    } else {
        out += "\n";
        out += std::to_string(problems);
        out += problems == 1 ? " problem found.\n" : " problems found.\n";
    }
    return problems == 0 ? 0 : 1;
}
