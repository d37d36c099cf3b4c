// The report's section on shapes: the notes check_files would post, held against the game's own
// copies the modder put in the originals folder.
#include <cstring>
#include <optional>

#include "check/report.h"
#include "reload/filecheck.h"
#include "reload/namecheck.h"
#include "reload/shapes.h"
#include "reload/stepfiles.h"

namespace {

// The shape of a file the report reads, or why there is none: its bytes are not well-formed
// XML, or could not be read.
std::optional<XmlShape> shapeOfFile(const CheckerPlatform& platform, const std::string& path,
                                    std::string& why) {
    std::string bytes;
    if (platform.folder.readFile(path.c_str(), bytes, fileSizeLimit + 1) != FileState::readable) {
        why = "cannot be read";
        return std::nullopt;
    }
    XmlShape shape;
    const DataFileCheck check = checkDataFile(true, bytes.data(), bytes.size(), &shape);
    switch (check.verdict) {
    case DataFileVerdict::ok:
        return shape;
    case DataFileVerdict::tooLarge:
        why = "is too large to check";
        break;
    case DataFileVerdict::notValidXml:
        why = "is " + notValidXmlText(check);
        break;
    }
    return std::nullopt;
}

} // namespace

// The checker has no session, so the originals folder's copies are the only reference: one line
// per well-formed XML file there whose shape differs from its copy's. They are notes, not
// problems: the plugin reloads the files all the same. Nothing is said without an originals
// folder.
void reportShapeNotes(const GameFolder& game, std::string& out) {
    const FolderEntry* folder = game.plugin.find(originalsFolder, true);
    if (folder == nullptr) {
        return;
    }
    const char separator = game.platform.separator;
    const std::string originals = game.pluginFolder + separator + folder->name;
    const Listing top = listFolder(game.platform, originals);
    std::string timecycleFolder;
    Listing timecycle;
    if (const FolderEntry* sub = top.find("timecycle", true)) {
        timecycleFolder = originals + separator + sub->name;
        timecycle = listFolder(game.platform, timecycleFolder);
    }
    out += "\nShapes against the game's copies in Glowmender\\" + folder->name +
           "\\ (notes with check_files, not problems):\n";
    bool any = false;
    for (const StepFile& file : passFiles) {
        const auto path = game.locate(file.path);
        const bool inTimecycle = inTimecycleFolder(file.path);
        const FolderEntry* copy =
            (inTimecycle ? timecycle : top).find(fileNameOf(file.path), false);
        if (!file.xmlChecked || !path || copy == nullptr) {
            continue;
        }
        std::string why;
        const std::optional<XmlShape> mine = shapeOfFile(game.platform, *path, why);
        if (!mine) {
            continue; // the file's own verdict above says why
        }
        const std::string copyPath =
            (inTimecycle ? timecycleFolder : originals) + separator + copy->name;
        const std::optional<XmlShape> reference = shapeOfFile(game.platform, copyPath, why);
        if (!reference) {
            reportLine(out, file.shown, "not compared: its copy " + why);
            any = true;
            continue;
        }
        const std::string note = shapeNoteText(file.shown, shapeDifferences(*reference, *mine));
        if (!note.empty()) {
            // The note without the file's name, which the line shows first.
            reportLine(out, file.shown, std::string_view(note).substr(std::strlen(file.shown) + 1));
            any = true;
        }
    }
    if (!any) {
        out += "  (every file has its copy's shape)\n";
    }
}
