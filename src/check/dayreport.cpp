/*
 * Judges the timecycle files one at a time against the game's own copies, then turns the results
 * into one page. dayReport walks the timecycle step's list and asks judged about each file. judged
 * leaves at the first obstacle with a state and the words that explain it, so a comparison is made
 * only when both sides have passed their checks. A file that is gone gets no entry. The finished
 * page goes back to the caller as text, along with the counts.
 */
#include "check/dayreport.h"

#include <optional>
#include <utility>
#include <vector>

#include "check/daypage.h"
#include "check/report.h"
#include "reload/filecheck.h"
#include "reload/namecheck.h"
#include "reload/stepfiles.h"
#include "reload/timecyclerows.h"
#include "reload/xmlcheck.h"
#include "text/names.h"

namespace {

// None for a file gone since the listing, as the pass finds it gone.
std::optional<DayFile> judged(const GameFolder& game, const StepFile& step) {
    DayFile file;
    file.shown = step.shown;
    // Asked before the file is located: with names that clash there is no telling which file is
    // meant, so nothing is read.
    const std::vector<std::string> clash = game.caseClash(step.path);
    if (!clash.empty()) {
        file.state = DayFileState::refused;
        file.words = "it " + caseClashText(clash);
        return file;
    }
    const std::optional<std::string> path = game.locate(step.path);
    if (!path) {
        return std::nullopt;
    }
    const CheckedFile mine = readChecked(game.platform, *path, true);
    // The file can vanish between being located and being read; that counts as gone too, not as
    // refused.
    if (mine.state == FileState::absent) {
        return std::nullopt;
    }
    if (std::string refusal = refusalText(mine); !refusal.empty()) {
        file.state = DayFileState::refused;
        file.words = std::move(refusal);
        return file;
    }
    const std::string name(fileNameOf(step.path));
    const std::string copyPlace = "Glowmender\\" + std::string(originalsFolder) + "\\timecycle\\";
    const std::optional<std::string> copyPath = game.locateOriginal(step.path);
    // A copy that was not located becomes a default CheckedFile, so one chain of tests serves both
    // cases.
    const CheckedFile copy = copyPath ? readChecked(game.platform, *copyPath, true) : CheckedFile{};
    if (copy.state == FileState::absent) {
        file.state = DayFileState::noReference;
        file.words = copyPlace + name;
        return file;
    }
    // In the words the shape notes give a copy that is no reference.
    const std::string unusable =
        copy.state == FileState::readable ? unusableCopyText(copy.check) : "cannot be read";
    // Empty words mean the copy can serve as the reference.
    if (!unusable.empty()) {
        file.state = DayFileState::referenceRefused;
        file.words = "the game's copy in " + copyPlace + name + " " + unusable;
        return file;
    }
    std::vector<TimecycleRegion> mineRegions;
    std::vector<TimecycleRegion> copyRegions;
    // Either side failing ends the comparison for this file alone; it still gets its entry, and
    // the files after it are judged as usual.
    if (!readTimecycleRows(mine.bytes.data(), mine.bytes.size(), mineRegions) ||
        !readTimecycleRows(copy.bytes.data(), copy.bytes.size(), copyRegions)) {
        file.state = DayFileState::referenceRefused;
        file.words = "out of memory while reading it";
        return file;
    }
    // The game's rows go first, yours second. Both lists are moved from and not to be used after
    // this.
    file.comparison = compareDay(std::move(copyRegions), std::move(mineRegions));
    return file;
}

} // namespace

DayReport dayReport(const std::string& gameFolder, const CheckerPlatform& platform) {
    const GameFolder game(gameFolder, platform);
    std::vector<DayFile> files;
    const StepFileList& step = reloadStepFiles[timecycleStep];
    for (std::size_t i = 0; i < step.count; ++i) {
        if (auto judgement = judged(game, step.files[i])) {
            files.push_back(std::move(*judgement));
        }
    }
    DayReport report;
    // Refused files and those without a reference count here too; only files gone are left out.
    report.files = files.size();
    for (const DayFile& file : files) {
        report.charts += file.comparison.charts.size();
    }
    report.page = dayPage(gameFolder, files);
    return report;
}
