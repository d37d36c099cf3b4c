#include "reload/foldernames.h"

#include "text/names.h"

namespace {

constexpr std::string_view pluginFolder = "Glowmender/";

void listFolder(FolderNames& names, const FolderAccess& folder, const char* path,
                bool keepFolders) {
    std::vector<FolderEntry> entries;
    folder.listFolder(path, entries);
    for (const FolderEntry& entry : entries) {
        if (entry.directory && keepFolders) {
            names.folders.insert(lowered(entry.name));
        } else if (!entry.directory) {
            const std::string file = std::string(path) + "/" + entry.name;
            names.paths[lowered(file)] = file;
            names.fresh.push_back(file);
        }
    }
}

} // namespace

void listFolderNames(FolderNames& names, const FolderAccess& folder) {
    const std::uint64_t listings = names.listings;
    const bool keepsChanged = names.keepsChanged;
    names = FolderNames{};
    names.listed = true;
    names.listings = listings + 1;
    names.keepsChanged = keepsChanged;
    listFolder(names, folder, "Glowmender", true);
    listFolder(names, folder, "Glowmender/timecycle", false);
}

void noticeName(FolderNames& names, const FolderAccess& folder, const std::string& path) {
    const std::string key = lowered(path);
    if (!folder.factsOf(path.c_str()).present) {
        if (names.paths.erase(key) != 0 && names.keepsChanged) {
            names.changed.push_back(path);
        }
        if (path.size() > pluginFolder.size() &&
            path.find('/', pluginFolder.size()) == std::string::npos) {
            // A name in the plugin folder that is no file: a folder come or gone.
            const std::string name = lowered(path.substr(pluginFolder.size()));
            std::vector<FolderEntry> entries;
            if (folder.listFolder(path.c_str(), entries)) {
                names.folders.insert(name);
            } else {
                names.folders.erase(name);
            }
        }
        return;
    }
    const auto known = names.paths.find(key);
    if (known == names.paths.end() || known->second != path) {
        names.paths[key] = path;
        names.fresh.push_back(path);
        if (names.keepsChanged) {
            names.changed.push_back(path);
        }
    }
}

bool namePresent(const FolderNames& names, const std::string& path) {
    return names.paths.count(lowered(path)) != 0;
}

bool surelyAbsent(const FollowedNames& followed, const char* path) {
    if (followed.names == nullptr || !followed.names->listed) {
        return false;
    }
    const FolderNames& names = *followed.names;
    const std::string_view text(path);
    if (text.size() <= pluginFolder.size() ||
        !sameName(text.substr(0, pluginFolder.size()), pluginFolder)) {
        return false;
    }
    const std::string_view rest = text.substr(pluginFolder.size());
    const std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos) {
        return followed.folder && !namePresent(names, path);
    }
    const std::string_view within = rest.substr(0, slash);
    if (followed.timecycle && sameName(within, "timecycle") &&
        rest.find('/', slash + 1) == std::string_view::npos) {
        return !namePresent(names, path);
    }
    // A folder no watch follows: surely empty only when the plugin folder holds none of its name.
    return followed.folder && names.folders.count(lowered(within)) == 0;
}
