#include "check/report.h"

#include <algorithm>

#include "reload/filecheck.h"
#include "reload/namecheck.h"
#include "text/names.h"

const FolderEntry* Listing::find(std::string_view name, bool directory) const {
    const FolderEntry* first = nullptr;
    const FolderEntry* only = nullptr;
    std::size_t count = 0;
    for (const FolderEntry& entry : entries) {
        if (entry.directory != directory || !sameName(entry.name, name)) {
            continue;
        }
        if (entry.name == name) {
            return &entry;
        }
        only = &entry;
        ++count;
        first = first == nullptr || entry.name < first->name ? &entry : first;
    }
    return count == 1 ? only : first;
}

std::vector<std::string> Listing::sameNamed(std::string_view name, bool directory) const {
    std::vector<std::string> names;
    for (const FolderEntry& entry : entries) {
        if (entry.directory == directory && sameName(entry.name, name)) {
            names.push_back(entry.name);
        }
    }
    return names;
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
    if (const FolderEntry* entry = plugin.find(originalsFolder, true)) {
        originalsName = entry->name;
        originalsPath = pluginFolder + platform.separator + entry->name;
        originals = listFolder(platform, originalsPath);
        if (const FolderEntry* sub = originals.find("timecycle", true)) {
            originalsTimecyclePath = originalsPath + platform.separator + sub->name;
            originalsTimecycle = listFolder(platform, originalsTimecyclePath);
        }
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

std::optional<std::string> GameFolder::locateOriginal(std::string_view relativePath) const {
    const bool inTimecycle = inTimecycleFolder(relativePath);
    const FolderEntry* entry =
        (inTimecycle ? originalsTimecycle : originals).find(fileNameOf(relativePath), false);
    if (entry == nullptr) {
        return std::nullopt;
    }
    return (inTimecycle ? originalsTimecyclePath : originalsPath) + platform.separator +
           entry->name;
}

std::vector<std::string> GameFolder::caseClash(std::string_view relativePath) const {
    const Listing& listing = inTimecycleFolder(relativePath) ? timecycle : plugin;
    const std::string_view name = fileNameOf(relativePath);
    std::vector<std::string> names = listing.sameNamed(name, false);
    return chooseSpelling(name, names).clash ? names : std::vector<std::string>{};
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

namespace {

void writeLine(std::string& out, std::string_view lead, std::string_view name,
               std::string_view verdict) {
    std::string text = std::string(lead) + std::string(name);
    // Names are UTF-8: the padding counts characters, not the bytes that continue one.
    const auto width = static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
    text.append(width < 29 ? 30 - width : 1, ' ');
    out += text + std::string(verdict) + "\n";
}

} // namespace

std::vector<std::string> GameFolder::gameTreePaths() const {
    constexpr std::string_view pluginPrefix = "Glowmender/";
    std::vector<std::string> paths;
    for (const std::string_view tree : gameTreeFolders) {
        std::string where = pluginFolder;
        std::string relative = "Glowmender";
        Listing listing = plugin;
        std::string_view rest = tree.substr(pluginPrefix.size());
        bool found = true;
        while (found && !rest.empty()) {
            const std::size_t slash = rest.find('/');
            const FolderEntry* entry = listing.find(rest.substr(0, slash), true);
            found = entry != nullptr;
            if (found) {
                where += platform.separator + entry->name;
                relative += "/" + entry->name;
                listing = listFolder(platform, where);
            }
            rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        }
        for (const FolderEntry& entry : found ? listing.entries : std::vector<FolderEntry>{}) {
            if (!entry.directory) {
                paths.push_back(relative + "/" + entry.name);
            }
        }
    }
    return paths;
}

void reportLine(std::string& out, std::string_view name, std::string_view verdict) {
    writeLine(out, "  ", name, verdict);
}

void reportProblem(std::string& out, std::string_view name, std::string_view verdict) {
    writeLine(out, problemMark, name, verdict);
}

void reportNote(std::string& out, std::string_view text, bool problem) {
    out += std::string(problem ? problemMark : "  ") + std::string(text) + "\n";
}

CheckedFile readChecked(const CheckerPlatform& platform, const std::string& path, bool xmlChecked) {
    CheckedFile file;
    file.state = platform.folder.readFile(path.c_str(), file.bytes, fileSizeLimit + 1);
    if (file.state == FileState::readable) {
        file.check = checkDataFile(xmlChecked, file.bytes.data(), file.bytes.size());
    }
    return file;
}

std::string refusalText(const CheckedFile& file) {
    if (file.state != FileState::readable) {
        return "cannot be read (in use by another program?)";
    }
    switch (file.check.verdict) {
    case DataFileVerdict::ok:
        break;
    case DataFileVerdict::tooLarge:
        return "too large to check (over " + fileSizeLimitText() + ")";
    case DataFileVerdict::notValidXml:
        return notValidXmlText(file.check);
    }
    return {};
}

std::string notValidXmlText(const DataFileCheck& check) {
    return "not valid XML at line " + std::to_string(check.xml.position.line) + ", column " +
           std::to_string(check.xml.position.column) + ": " + check.xml.description;
}
