#include "reload/copyfolders.h"

#include <string>
#include <vector>

#include "text/names.h"

namespace {

static_assert(sizeof "Glowmend.1" == sizeof "Glowmender",
              "copy folders are named as long as the plugin's");

enum class FolderClaim {
    absent,  // nothing of that name
    marked,  // a folder with the plugin's marker
    foreign, // a folder without it, or a file of that name: never touched
};

FolderClaim claimOf(const FolderAccess& folder, const char* name) {
    std::vector<FolderEntry> entries;
    if (!folder.listFolder(name, entries)) {
        return folder.factsOf(name).present ? FolderClaim::foreign : FolderClaim::absent;
    }
    return folder.factsOf(copiesMarkerPath(name).c_str()).present ? FolderClaim::marked
                                                                  : FolderClaim::foreign;
}

} // namespace

bool isCopyFolderName(std::string_view name) {
    for (const char* copyFolder : copyFolderNames) {
        if (sameName(name, copyFolder)) {
            return true;
        }
    }
    return false;
}

std::string copiesMarkerPath(const char* folder) {
    return std::string(folder) + "/" + copiesMarkerName;
}

CopyFolderPair takeCopyFolders(const FolderAccess& folder) {
    const std::string text = copiesMarkerText;
    bool freeButUnwritable = false;
    for (std::size_t first = 0; first < copyFolderCount; first += 2) {
        const FolderClaim claims[2] = {claimOf(folder, copyFolderNames[first]),
                                       claimOf(folder, copyFolderNames[first + 1])};
        if (claims[0] == FolderClaim::foreign || claims[1] == FolderClaim::foreign) {
            continue;
        }
        CopyFolderPair pair;
        pair.first = first;
        bool held = true;
        for (std::size_t i = 0; i < 2 && held; ++i) {
            // A folder made here gets its marker before anything else is put in it.
            const bool make = claims[i] == FolderClaim::absent;
            pair.markers[i] = folder.holdFile(copiesMarkerPath(copyFolderNames[first + i]).c_str(),
                                              make ? &text : nullptr);
            held = static_cast<bool>(pair.markers[i]);
            freeButUnwritable = freeButUnwritable || (!held && make);
        }
        if (held) {
            return pair;
        }
    }
    CopyFolderPair none;
    none.freeButUnwritable = freeButUnwritable;
    return none;
}
