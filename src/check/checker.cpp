#include "check/checker.h"

#include "check/copyfolders.h"
#include "check/report.h"

namespace {

// The report's problems: its lines that are marked as one, so the total and the marks agree.
unsigned markedLines(const std::string& report) {
    unsigned count = 0;
    std::size_t at = 0;
    while (at < report.size()) {
        count += report.compare(at, problemMark.size(), problemMark) == 0 ? 1 : 0;
        const std::size_t end = report.find('\n', at);
        if (end == std::string::npos) {
            break;
        }
        at = end + 1;
    }
    return count;
}

} // namespace

int checkGameFolder(const std::string& gameFolder, const CheckerPlatform& platform,
                    std::string& out) {
    const GameFolder game(gameFolder, platform);
    out += "Glowmender check of " + gameFolder + "\n";
    // The plugin folder's sections first, as the install section tells whether it holds a file.
    std::string folderReport;
    bool anyFile = false;
    if (game.plugin.listed) {
        reportReloadedFiles(game, anyFile, folderReport);
        reportOtherNames(game, folderReport);
        reportShapeNotes(game, folderReport);
        reportSettings(game, folderReport);
    }
    reportInstall(game, anyFile, out);
    out += copyFolderNotes(platform, gameFolder, game.game.entries);
    out += folderReport;
    const unsigned problems = markedLines(out);
    if (problems == 0) {
        out += "\nNo problems found.\n";
    } else {
        // Appended piece by piece: GCC 12 warns, wrongly, of a literal put before a temporary.
        out += "\n";
        out += std::to_string(problems);
        out += problems == 1 ? " problem found (the line marked !).\n"
                             : " problems found (the lines marked !).\n";
    }
    return problems == 0 ? 0 : 1;
}
