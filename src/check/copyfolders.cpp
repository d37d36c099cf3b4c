#include "check/copyfolders.h"

#include <algorithm>

#include "reload/copyfolders.h"
#include "text/names.h"

std::string copyFolderNotes(const CheckerPlatform& platform, const std::string& gameFolder,
                            const std::vector<FolderEntry>& entries) {
    std::vector<std::string> foreign;
    for (const FolderEntry& entry : entries) {
        if (!entry.directory || !isCopyFolderName(entry.name)) {
            continue;
        }
        std::vector<FolderEntry> inside;
        platform.folder.listFolder((gameFolder + platform.separator + entry.name).c_str(), inside);
        const bool marked = std::any_of(inside.begin(), inside.end(), [](const FolderEntry& file) {
            return !file.directory && sameName(file.name, copiesMarkerName);
        });
        if (!marked) {
            foreign.push_back(entry.name);
        }
    }
    std::sort(foreign.begin(), foreign.end(),
              [](const std::string& a, const std::string& b) { return lowered(a) < lowered(b); });
    std::string notes;
    for (const std::string& name : foreign) {
        notes += "  Note: " + name + "\\ is not Glowmender's (it holds no " + copiesMarkerName +
                 "), so Glowmender leaves it alone; if Glowmender 1.1.0 made it, you may delete it "
                 "while the game is closed\n";
    }
    return notes;
}
