#include "reload/filecheck.h"

#include <algorithm>
#include <string>
#include <vector>

#include "reload/changes.h"
#include "reload/xmlcomments.h"

namespace {

// The reference of a file's shape as it stands now: the originals folder's copy, read again when
// its entry changed (a copy another program holds is tried again at the next check), else the
// session's first version handed over; null when there is neither yet.
const XmlShape* referenceShape(FileShapes& shapes, const ReloadPass& pass, const StepFile& file) {
    const FolderAccess& folder = pass.host->folder;
    const std::string path = originalCopyPath(file.path);
    // No look where there is surely no copy: no originals folder in a followed plugin folder.
    const FileFacts facts = pass.followed != nullptr && surelyAbsent(*pass.followed, path.c_str())
                                ? FileFacts{}
                                : folder.factsOf(path.c_str());
    if (facts != shapes.originalFacts) {
        shapes.originalKept = false;
        shapes.original = XmlShape{};
        std::string bytes;
        if (!facts.present) {
            shapes.originalFacts = facts;
        } else if (folder.readFile(path.c_str(), bytes, fileSizeLimit + 1) == FileState::readable) {
            shapes.originalFacts = facts;
            shapes.originalKept =
                checkDataFile(true, bytes.data(), bytes.size(), &shapes.original).verdict ==
                DataFileVerdict::ok;
        }
    }
    if (shapes.originalKept) {
        return &shapes.original;
    }
    return shapes.sessionKept ? &shapes.session : nullptr;
}

// A well-formed XML file's shape, held against its reference: the note it would get.
void compareShape(FileShapes& shapes, const ReloadPass& pass, FileHandOver& file, XmlShape&& shape,
                  const std::string& bytes) {
    shapes.checked = true;
    shapes.checkedShape = std::move(shape);
    shapes.checkedHash = contentHash(bytes.data(), bytes.size());
    shapes.note.clear();
    shapes.panelNote.clear();
    if (const XmlShape* reference = referenceShape(shapes, pass, *file.file)) {
        const std::vector<ShapeDifference> differences =
            shapeDifferences(*reference, shapes.checkedShape);
        shapes.note = shapeNoteText(file.file->shown, differences);
        shapes.panelNote = shapeNoteText(file.file->shown, differences, 1);
    }
}

// The notes a well-formed XML file gets, each left on it when it is one not told yet for these
// bytes: its comments the game reads, then its shape.
void noteFile(FileShapes& shapes, FileHandOver& file, TextPosition commentHyphen) {
    shapes.commentNote = commentHyphen.line == 0
                             ? std::string()
                             : commentNoteText(file.file->shown, commentHyphen.line);
    shapes.feedNotes.clear();
    if (!shapes.commentNote.empty() && shapes.checkedHash != shapes.commentToldHash) {
        shapes.feedNotes.push_back("~y~Note:~w~ " + shapes.commentNote);
    }
    if (!shapes.note.empty() &&
        (shapes.checkedHash != shapes.toldHash || shapes.note != shapes.toldNote)) {
        shapes.feedNotes.push_back("~y~Note:~w~ " + shapes.note);
    }
    file.notes = shapes.feedNotes;
}

bool checkFile(void* user, const ReloadPass& pass, FileHandOver& file) {
    FileShapes& shapes = static_cast<FileCheck*>(user)->shapes[file.file->index];
    shapes.checked = false;
    // A file over the limit was never read: refused by its size alone.
    const std::string empty;
    const std::string& bytes = file.bytes != nullptr ? *file.bytes : empty;
    // The shape comes from the same parse that judges the file.
    XmlShape shape;
    const DataFileCheck check =
        file.overLimit ? DataFileCheck{DataFileVerdict::tooLarge, XmlCheck{true, {0, 0}, ""}}
                       : checkDataFile(file.file->xmlChecked, bytes.data(), bytes.size(), &shape);
    switch (check.verdict) {
    case DataFileVerdict::ok:
        if (file.file->xmlChecked) {
            compareShape(shapes, pass, file, std::move(shape), bytes);
            noteFile(shapes, file, check.xml.commentHyphen);
        }
        return true;
    case DataFileVerdict::tooLarge:
        file.refusal.reason = RefusalReason::tooLarge;
        pass.host->postMessage(std::string("~r~Error:~w~ ") + file.file->shown +
                               " is too large to check (over " + fileSizeLimitText() +
                               "); it was not reloaded");
        return false;
    case DataFileVerdict::notValidXml:
        break;
    }
    file.refusal = Refusal{RefusalReason::notValidXml, check.xml.position, check.xml.description};
    pass.host->postMessage(std::string("~r~Error:~w~ ") + file.file->shown +
                           " is not valid XML (line " + std::to_string(check.xml.position.line) +
                           ", column " + std::to_string(check.xml.position.column) + ": " +
                           check.xml.description + ")");
    return false;
}

// The panel's rows of one file, as `rows` says.
void keepShapeNotes(FileCheck& check, std::size_t index, const std::vector<std::string>& rows) {
    const auto [first, last] = check.shapeNotes.equal_range(index);
    if (std::equal(first, last, rows.begin(), rows.end(),
                   [](const auto& kept, const std::string& row) { return kept.second == row; })) {
        return;
    }
    check.shapeNotes.erase(first, last);
    for (const std::string& row : rows) {
        check.shapeNotes.emplace(index, row); // after the file's rows before it
    }
    ++check.shapeNotesVersion;
}

// Once a file's fate is known: the first version handed over becomes the session's reference,
// and a note is told (and kept for the panel) only for a version the game was handed. A version
// refused, held back or left unread leaves what the game holds, and its note, as they were.
void fileTested(void* user, const ReloadPass& pass, const FileHandOver& file) {
    if (pass.mode != ReloadMode::pluginFiles) {
        return;
    }
    FileCheck& check = *static_cast<FileCheck*>(user);
    const std::size_t index = file.file->index;
    FileShapes& shapes = check.shapes[index];
    const bool checked = shapes.checked;
    shapes.checked = false;
    if (file.fate == FileFate::absent) {
        keepShapeNotes(check, index, {});
        shapes.toldHash = 0;
        shapes.toldNote.clear();
        shapes.commentToldHash = 0;
        return;
    }
    if (!checked || file.fate != FileFate::handedOver) {
        shapes.checkedShape = XmlShape{};
        return;
    }
    if (!shapes.sessionKept) {
        shapes.session = std::move(shapes.checkedShape);
        shapes.sessionKept = true;
    }
    shapes.checkedShape = XmlShape{};
    std::vector<std::string> rows;
    if (!shapes.commentNote.empty()) {
        rows.push_back(shapes.commentNote);
    }
    if (!shapes.note.empty()) {
        rows.push_back(shapes.panelNote);
    }
    keepShapeNotes(check, index, rows);
    for (const std::string& note : file.notes) {
        pass.host->postMessage(note);
    }
    // What was told, or was told before for these bytes; a version without a note forgets it, so
    // that the noted bytes saved again after it are noted again.
    shapes.commentToldHash = shapes.commentNote.empty() ? 0 : shapes.checkedHash;
    shapes.toldHash = shapes.note.empty() ? 0 : shapes.checkedHash;
    shapes.toldNote = shapes.note;
}

void passEnded(void* user, const ReloadPass& pass, FileMask) {
    if (pass.mode == ReloadMode::pluginFiles) {
        postNameNotes(*static_cast<FileCheck*>(user), *pass.host);
    }
}

} // namespace

ReloadHooks fileCheckHooks(FileCheck& check) {
    ReloadHooks hooks;
    hooks.user = &check;
    hooks.readsBytes = true;
    hooks.checkFile = checkFile;
    hooks.fileTested = fileTested;
    hooks.passEnded = passEnded;
    return hooks;
}

std::string originalCopyPath(std::string_view pluginPath) {
    const std::size_t slash = pluginPath.find('/');
    return std::string(pluginPath.substr(0, slash + 1)) + std::string(originalsFolder) + "/" +
           std::string(pluginPath.substr(slash + 1));
}

void postNameNotes(FileCheck& check, const Host& host) {
    if (!check.names.listed) {
        listFolderNames(check.names, host.folder);
    }
    // The new names, and which of the lens flares are there: all the notes look at.
    std::vector<std::string> present = std::move(check.names.fresh);
    check.names.fresh.clear();
    const std::span<const char* const> lensFlares = stepFilePaths(lensFlareStep);
    for (const char* lensFlare : lensFlares) {
        if (namePresent(check.names, lensFlare)) {
            present.emplace_back(lensFlare);
        }
    }
    for (const std::string& note : nameNotes(present, passFilePaths, lensFlares, check.told)) {
        host.postMessage(note);
    }
}

void takeNameNotices(FileCheck& check, const FolderNotices& notices, const FolderAccess& folder) {
    if (notices.everything || !check.names.listed) {
        // Listed anew: a name already noted stays noted, as the memory says.
        listFolderNames(check.names, folder);
        return;
    }
    for (const std::string& path : notices.paths) {
        noticeName(check.names, folder, path);
    }
}
