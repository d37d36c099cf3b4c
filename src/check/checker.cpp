#include "check/checker.h"

#include "check/copyfolders.h"
#include "check/report.h"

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
