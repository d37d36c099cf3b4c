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
    why = unusableCopyText(checkDataFile(true, bytes.data(), bytes.size(), &shape));
    if (why.empty()) {
        return shape;
    }
    return std::nullopt;
}

} // namespace

// The checker has no session, so the originals folder's copies are the only reference: one line
// per well-formed XML file there whose shape differs from its copy's. They are notes, not
// problems: the plugin reloads the files all the same. Nothing is said without an originals
// folder.
void reportShapeNotes(const GameFolder& game, std::string& out) {
    if (game.originalsName.empty()) {
        return;
    }
    out += "\nShapes against the game's copies in Glowmender\\" + game.originalsName +
           "\\ (notes with check_files, not problems):\n";
    bool any = false;
    for (const StepFile& file : passFiles) {
        const auto path = game.locate(file.path);
        const auto copyPath = game.locateOriginal(file.path);
        if (!file.xmlChecked || !path || !copyPath || !game.caseClash(file.path).empty()) {
            continue;
        }
        std::string why;
        const std::optional<XmlShape> mine = shapeOfFile(game.platform, *path, why);
        if (!mine) {
            continue; // the file's own verdict above says why
        }
        const std::optional<XmlShape> reference = shapeOfFile(game.platform, *copyPath, why);
        // The note as the plugin tells it, without the file's name, which the line shows first.
        const std::string note =
            reference ? shapeNoteText(file.shown, shapeDifferences(*reference, *mine))
                      : notComparedText(file.shown, why);
        if (!note.empty()) {
            reportLine(out, file.shown, std::string_view(note).substr(std::strlen(file.shown) + 1));
            any = true;
        }
    }
    if (!any) {
        out += "  (every file has its copy's shape)\n";
    }
}
