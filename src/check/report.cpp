#include "check/report.h"

#include <algorithm>

#include "reload/namecheck.h"
#include "text/names.h"

const FolderEntry* Listing::find(std::string_view name, bool directory) const {
    const FolderEntry* found = nullptr;
    for (const FolderEntry& entry : entries) {
        if (entry.directory == directory && sameName(entry.name, name) &&
            (found == nullptr || entry.name < found->name)) {
            found = &entry;
        }
    }
    return found;
}

Listing listFolder(const CheckerPlatform& platform, const std::string& folder) {
    Listing listing;
    listing.listed = platform.folder.listFolder(folder.c_str(), listing.entries);
    return listing;
}

GameFolder::GameFolder(const std::string& gameFolder, const CheckerPlatform& host)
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

bool inTimecycleFolder(std::string_view relativePath) {
    const std::string_view rest = relativePath.substr(relativePath.find('/') + 1);
    return rest.find('/') != std::string_view::npos;
}

std::optional<std::string> GameFolder::locate(std::string_view relativePath) const {
    const bool inTimecycle = inTimecycleFolder(relativePath);
    const Listing& listing = inTimecycle ? timecycle : plugin;
    const FolderEntry* entry = listing.find(fileNameOf(relativePath), false);
    if (entry == nullptr) {
        return std::nullopt;
    }
    return (inTimecycle ? timecycleFolder : pluginFolder) + platform.separator + entry->name;
}

const FolderEntry* GameFolder::iniEntry() const {
    return plugin.find("Glowmender.ini", false);
}

std::string GameFolder::iniPath() const {
    const FolderEntry* ini = iniEntry();
    return pluginFolder + platform.separator + (ini != nullptr ? ini->name : "Glowmender.ini");
}

std::vector<std::string> GameFolder::presentPaths() const {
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

void reportLine(std::string& out, std::string_view name, std::string_view verdict) {
    std::string text = "  " + std::string(name);
    // Names are UTF-8: the padding counts characters, not the bytes that continue one.
    const auto width = static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
    text.append(width < 29 ? 30 - width : 1, ' ');
    out += text + std::string(verdict) + "\n";
}

std::string notValidXmlText(const DataFileCheck& check) {
    return "not valid XML at line " + std::to_string(check.xml.position.line) + ", column " +
           std::to_string(check.xml.position.column) + ": " + check.xml.description;
}
