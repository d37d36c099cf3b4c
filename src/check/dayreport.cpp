#include "check/dayreport.h"

#include <optional>
#include <utility>
#include <vector>

#include "check/daypage.h"
#include "reload/filecheck.h"
#include "reload/namecheck.h"
#include "reload/stepfiles.h"
#include "reload/timecyclerows.h"
#include "reload/xmlcheck.h"
#include "text/names.h"

namespace {

// A folder's entry of a name, found as Windows finds it: without regard to case; of names that
// differ only in case (possible off Windows), the first in byte order, as the report takes it.
std::optional<std::string> entryIn(const CheckerPlatform& platform, const std::string& folder,
                                   std::string_view name, bool directory) {
    std::vector<FolderEntry> entries;
    if (folder.empty() || !platform.folder.listFolder(folder.c_str(), entries)) {
        return std::nullopt;
    }
    const FolderEntry* found = nullptr;
    for (const FolderEntry& entry : entries) {
        if (entry.directory == directory && sameName(entry.name, name) &&
            (found == nullptr || entry.name < found->name)) {
            found = &entry;
        }
    }
    if (found == nullptr) {
        return std::nullopt;
    }
    return folder + platform.separator + found->name;
}

// A file read and checked as the plugin would check it: its bytes, or the check's words on why
// the plugin would not reload it, as the report's verdicts put them.
struct Checked {
    bool absent = false; // gone since the folder was listed
    std::string bytes;
    std::string refusal; // empty when the check passes it
};

Checked readChecked(const CheckerPlatform& platform, const std::string& path) {
    Checked file;
    const FileState state = platform.folder.readFile(path.c_str(), file.bytes, fileSizeLimit + 1);
    if (state != FileState::readable) {
        file.absent = state == FileState::absent;
        file.refusal = "cannot be read (in use by another program?)";
        return file;
    }
    const DataFileCheck check = checkDataFile(true, file.bytes.data(), file.bytes.size());
    switch (check.verdict) {
    case DataFileVerdict::ok:
        break;
    case DataFileVerdict::tooLarge:
        file.refusal = "too large to check (over " + fileSizeLimitText() + ")";
        break;
    case DataFileVerdict::notValidXml:
        file.refusal = "not valid XML at line " + std::to_string(check.xml.position.line) +
                       ", column " + std::to_string(check.xml.position.column) + ": " +
                       check.xml.description;
        break;
    }
    return file;
}

// None for a file gone since the listing, as the pass finds it gone.
std::optional<DayFile> judged(const CheckerPlatform& platform, const StepFile& step,
                              const std::string& path,
                              const std::optional<std::string>& originals) {
    DayFile file;
    file.shown = step.shown;
    const std::string_view name = fileNameOf(step.path);
    const std::string copyPlace = "Glowmender\\" + std::string(originalsFolder) + "\\timecycle\\";
    const Checked mine = readChecked(platform, path);
    if (mine.absent) {
        return std::nullopt;
    }
    if (!mine.refusal.empty()) {
        file.state = DayFileState::refused;
        file.words = mine.refusal;
        return file;
    }
    const std::optional<std::string> copyPath =
        originals ? entryIn(platform, *originals, name, false) : std::nullopt;
    if (!copyPath) {
        file.state = DayFileState::noReference;
        file.words = copyPlace + std::string(name);
        return file;
    }
    const Checked copy = readChecked(platform, *copyPath);
    if (copy.absent) {
        file.state = DayFileState::noReference;
        file.words = copyPlace + std::string(name);
        return file;
    }
    std::vector<TimecycleRegion> mineRegions;
    std::vector<TimecycleRegion> copyRegions;
    if (!copy.refusal.empty()) {
        file.state = DayFileState::referenceRefused;
        file.words = "the game's copy in " + copyPlace + std::string(name) + " is " + copy.refusal;
        return file;
    }
    if (!readTimecycleRows(mine.bytes.data(), mine.bytes.size(), mineRegions) ||
        !readTimecycleRows(copy.bytes.data(), copy.bytes.size(), copyRegions)) {
        file.state = DayFileState::referenceRefused;
        file.words = "out of memory while reading it";
        return file;
    }
    file.comparison = compareDay(std::move(copyRegions), std::move(mineRegions));
    return file;
}

} // namespace

DayReport dayReport(const std::string& gameFolder, const CheckerPlatform& platform) {
    const std::optional<std::string> plugin = entryIn(platform, gameFolder, "Glowmender", true);
    const std::optional<std::string> timecycles =
        plugin ? entryIn(platform, *plugin, "timecycle", true) : std::nullopt;
    const std::optional<std::string> originals =
        plugin ? entryIn(platform, *plugin, originalsFolder, true) : std::nullopt;
    const std::optional<std::string> originalTimecycles =
        originals ? entryIn(platform, *originals, "timecycle", true) : std::nullopt;

    std::vector<DayFile> files;
    const StepFileList& step = reloadStepFiles[timecycleStep];
    for (std::size_t i = 0; timecycles && i < step.count; ++i) {
        const StepFile& file = step.files[i];
        if (const auto path = entryIn(platform, *timecycles, fileNameOf(file.path), false)) {
            if (auto judgement = judged(platform, file, *path, originalTimecycles)) {
                files.push_back(std::move(*judgement));
            }
        }
    }
    DayReport report;
    report.files = files.size();
    for (const DayFile& file : files) {
        report.charts += file.comparison.charts.size();
    }
    report.page = dayPage(gameFolder, files);
    return report;
}
