#include "reload/foldernames.h"

#include "text/names.h"

namespace {

void listFolder(FolderNames& names, const FolderAccess& folder, const char* path) {
    std::vector<FolderEntry> entries;
    folder.listFolder(path, entries);
    for (const FolderEntry& entry : entries) {
        if (!entry.directory) {
            const std::string file = std::string(path) + "/" + entry.name;
            names.paths[lowered(file)] = file;
            names.fresh.push_back(file);
        }
    }
}

} // namespace

void listFolderNames(FolderNames& names, const FolderAccess& folder) {
    names = FolderNames{};
    names.listed = true;
    listFolder(names, folder, "Glowmender");
    listFolder(names, folder, "Glowmender/timecycle");
}

void noticeName(FolderNames& names, const FolderAccess& folder, const std::string& path) {
    const std::string key = lowered(path);
    if (!folder.factsOf(path.c_str()).present) {
        names.paths.erase(key);
        return;
    }
    const auto known = names.paths.find(key);
    if (known == names.paths.end() || known->second != path) {
        names.paths[key] = path;
        names.fresh.push_back(path);
    }
}

bool namePresent(const FolderNames& names, const std::string& path) {
    return names.paths.count(lowered(path)) != 0;
}
