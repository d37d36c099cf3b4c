// The report's section on the game folder: the files the plugin needs beside it, the plugin's own
// file, found by its version resource whatever its name, and the plugin folder.
#include <algorithm>
#include <utility>

#include "check/peversion.h"
#include "check/report.h"
#include "text/names.h"

namespace {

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

// The game folder's files, in name order, so nothing depends on how the folder is listed.
std::vector<const FolderEntry*> filesByName(const Listing& listing) {
    std::vector<const FolderEntry*> entries;
    for (const FolderEntry& entry : listing.entries) {
        if (!entry.directory) {
            entries.push_back(&entry);
        }
    }
    std::sort(entries.begin(), entries.end(), [](const FolderEntry* a, const FolderEntry* b) {
        return lowered(a->name) < lowered(b->name);
    });
    return entries;
}

// The game folder's files that are the plugin, told by their version resource.
struct PluginsFound {
    std::vector<std::pair<std::string, std::string>> plugins; // .asi files: name and version
    std::vector<std::string> clues;                           // why none is, when none is
};

PluginsFound findPlugins(const GameFolder& game) {
    PluginsFound found;
    for (const FolderEntry* entry : filesByName(game.game)) {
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
                found.clues.push_back(entry->name + " cannot be read");
            }
            continue;
        }
        const auto strings = versionStringsOf(bytes);
        if (strings && namesThePlugin(*strings)) {
            if (asi) {
                const std::string* version = strings->find("ProductVersion");
                found.plugins.emplace_back(entry->name, version != nullptr ? *version : "");
            } else {
                found.clues.push_back(
                    entry->name + " is the plugin, but the loader loads only names ending in .asi");
            }
        } else if (sameName(entry->name, "Glowmender.asi")) {
            found.clues.push_back(entry->name + " is another program's file");
        }
    }
    return found;
}

// The plugin's line: one plugin file is right, none or two are a problem.
void reportPlugin(const GameFolder& game, std::string& out) {
    const PluginsFound found = findPlugins(game);
    if (found.plugins.size() == 1) {
        const auto& [name, version] = found.plugins[0];
        std::string verdict = sameName(name, "Glowmender.asi") ? "found" : "found as " + name;
        reportLine(out, "Glowmender.asi",
                   version.empty() ? verdict : verdict + ", version " + version);
        return;
    }
    if (found.plugins.size() > 1) {
        std::string names;
        for (const auto& plugin : found.plugins) {
            names += (names.empty() ? "" : ", ") + plugin.first;
        }
        reportProblem(out, "Glowmender.asi",
                      "found " + std::to_string(found.plugins.size()) + " times: " + names +
                          "; the game loads each, and each reloads the files: keep one");
        return;
    }
    std::string verdict = "missing: no .asi file here is the plugin";
    for (std::size_t i = 0; i < found.clues.size(); ++i) {
        verdict += (i == 0 ? " (" : "; ") + found.clues[i];
    }
    reportProblem(out, "Glowmender.asi", found.clues.empty() ? verdict : verdict + ")");
}

} // namespace

void reportInstall(const GameFolder& game, bool anyFile, std::string& out) {
    out += "\nThe game folder:\n";
    for (const InstallFile& file : installFiles) {
        if (game.game.find(file.name, false) != nullptr) {
            reportLine(out, file.name, "found");
        } else {
            reportProblem(out, file.name, file.missing);
        }
    }
    reportPlugin(game, out);
    if (!game.plugin.listed) {
        reportProblem(out, "Glowmender\\", "missing: the folder of the files the plugin reloads");
    } else if (!anyFile) {
        // A fresh install: nothing is wrong with it, there is only nothing to reload yet.
        reportLine(out, "Glowmender\\",
                   "found, with no file to reload yet: copy there the game files you edit, "
                   "under their own names (clouds.xml, timecycle\\w_rain.xml, ...)");
    } else {
        reportLine(out, "Glowmender\\", "found");
    }
}
