#include "reload/foldernames.h"

#include <algorithm>

#include "text/names.h"

namespace {

constexpr std::string_view pluginFolder = "Glowmender/";

// Keeps `file` among the names, with its spelling beside the others of the same name.
void addSpelling(FolderNames& names, const std::string& file) {
    const std::string key = lowered(file);
    const auto known = names.paths.find(key);
    if (known == names.paths.end()) {
        names.paths[key] = file;
        return;
    }
    std::vector<std::string>& spellings = names.sameNamed[key];
    if (spellings.empty()) {
        spellings.push_back(known->second);
    }
    spellings.insert(std::upper_bound(spellings.begin(), spellings.end(), file), file);
}

void listFolder(FolderNames& names, const FolderAccess& folder, const char* path,
                bool keepFolders) {
    std::vector<FolderEntry> entries;
    folder.listFolder(path, entries);
    for (const FolderEntry& entry : entries) {
        if (entry.directory && keepFolders) {
            names.folders.insert(lowered(entry.name));
        } else if (!entry.directory) {
            const std::string file = std::string(path) + "/" + entry.name;
            addSpelling(names, file);
            names.fresh.push_back(file);
        }
    }
}

// The spellings of one name as its folder's listing has them now: the only way to tell them apart
// where a look for one finds any of them.
void respell(FolderNames& names, const FolderAccess& folder, const std::string& path) {
    const std::string key = lowered(path);
    std::vector<std::string> before;
    if (const auto many = names.sameNamed.find(key); many != names.sameNamed.end()) {
        before = many->second;
    } else if (const auto one = names.paths.find(key); one != names.paths.end()) {
        before.push_back(one->second);
    }
    names.paths.erase(key);
    names.sameNamed.erase(key);
    const std::size_t slash = path.rfind('/');
    const std::string within = path.substr(0, slash);
    std::vector<FolderEntry> entries;
    folder.listFolder(within.c_str(), entries);
    for (const FolderEntry& entry : entries) {
        const std::string file = within + "/" + entry.name;
        if (!entry.directory && sameName(file, path)) {
            addSpelling(names, file);
            if (std::find(before.begin(), before.end(), file) == before.end()) {
                names.fresh.push_back(file);
            }
        }
    }
    // The panel keys a name by its lower-case form: one look at it judges every spelling.
    if (names.keepsChanged) {
        names.changed.push_back(path);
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
    const auto known = names.paths.find(key);
    if (names.sameNamed.count(key) != 0 || (known != names.paths.end() && known->second != path)) {
        respell(names, folder, path);
        return;
    }
    if (!folder.factsOf(path.c_str()).present) {
        if (names.paths.erase(key) != 0 && names.keepsChanged) {
            names.changed.push_back(path);
        }
        names.sameNamed.erase(key);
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
    if (known == names.paths.end()) {
        names.paths[key] = path;
        names.fresh.push_back(path);
        if (names.keepsChanged) {
            names.changed.push_back(path);
        }
    }
}

std::span<const std::string> sameNamedOf(const FolderNames& names, const std::string& path) {
    const auto found = names.sameNamed.find(lowered(path));
    return found != names.sameNamed.end() ? std::span<const std::string>(found->second)
                                          : std::span<const std::string>();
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
