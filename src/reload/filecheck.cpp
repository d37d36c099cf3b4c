#include "reload/filecheck.h"

#include <algorithm>
#include <string>
#include <vector>

#include "reload/changes.h"
#include "reload/xmlcomments.h"
#include "text/names.h"

namespace {

// The reference of a file's shape as it stands now: the originals folder's copy, read again when
// its entry changed (a copy another program holds is tried again at the next check), else the
// session's first version handed over; null when there is neither yet, or when the copy there is
// no reference (originalUnusable says why): the modder meant it to be one, so no other stands in.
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
        shapes.originalUnusable.clear();
        std::string bytes;
        if (!facts.present) {
            shapes.originalFacts = facts;
        } else if (folder.readFile(path.c_str(), bytes, fileSizeLimit + 1) == FileState::readable) {
            shapes.originalFacts = facts;
            shapes.originalUnusable =
                unusableCopyText(checkDataFile(true, bytes.data(), bytes.size(), &shapes.original));
            shapes.originalKept = shapes.originalUnusable.empty();
        } else {
            shapes.originalUnusable = "cannot be read";
        }
    }
    if (shapes.originalKept) {
        return &shapes.original;
    }
    if (!shapes.originalUnusable.empty()) {
        return nullptr;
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
    } else if (!shapes.originalUnusable.empty()) {
        // Told as a shape note is: once per version, kept for the panel while it holds.
        shapes.note = notComparedText(file.file->shown, shapes.originalUnusable);
        shapes.panelNote = shapes.note;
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

// Whether a refusal of these bytes is to be told: always where the player asked for a pass, and
// in a save pass for the files saved; for the others that pass reloads with them only when it
// was not told for these bytes yet.
bool tellsRefusal(FileCheck& check, const ReloadPass& pass, const FileHandOver& file,
                  const std::string& bytes) {
    const std::size_t index = file.file->index;
    FileCheck::ToldRefusal& told = check.toldRefusals[index];
    const std::uint64_t hash = file.overLimit ? 0 : contentHash(bytes.data(), bytes.size());
    const bool tell = pass.cause != ReloadCause::save || (pass.changed & fileBit(index)) != 0 ||
                      !told.told || told.hash != hash;
    told = {true, hash};
    return tell;
}

// Names that differ only in case, none in the file's own: neither is judged, as the checker judges
// neither, since the game would read either by chance.
bool refuseClash(FileCheck& check, const ReloadPass& pass, FileHandOver& file,
                 const std::string& bytes) {
    const std::span<const std::string> spellings = sameNamedOf(check.names, file.file->path);
    if (!chooseSpelling(file.file->path, spellings).clash) {
        return false;
    }
    std::string& text = check.clashes[file.file->index];
    text = caseClashText(spellings);
    file.refusal = Refusal{RefusalReason::nameClash, {0, 0}, text.c_str()};
    if (tellsRefusal(check, pass, file, bytes)) {
        pass.host->postMessage(std::string("~r~Error:~w~ ") + file.file->shown + " " + text +
                               "; it was not reloaded");
    }
    return true;
}

bool checkFile(void* user, const ReloadPass& pass, FileHandOver& file) {
    FileCheck& fileCheck = *static_cast<FileCheck*>(user);
    FileShapes& shapes = fileCheck.shapes[file.file->index];
    shapes.checked = false;
    // A file over the limit was never read: refused by its size alone.
    const std::string empty;
    const std::string& bytes = file.bytes != nullptr ? *file.bytes : empty;
    if (refuseClash(fileCheck, pass, file, bytes)) {
        return false;
    }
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
        if (tellsRefusal(fileCheck, pass, file, bytes)) {
            pass.host->postMessage(std::string("~r~Error:~w~ ") + file.file->shown +
                                   " is too large to check (over " + fileSizeLimitText() +
                                   "); it was not reloaded");
        }
        return false;
    case DataFileVerdict::notValidXml:
        break;
    }
    file.refusal = Refusal{RefusalReason::notValidXml, check.xml.position, check.xml.description};
    if (tellsRefusal(fileCheck, pass, file, bytes)) {
        pass.host->postMessage(
            std::string("~r~Error:~w~ ") + file.file->shown + " is not valid XML (line " +
            std::to_string(check.xml.position.line) + ", column " +
            std::to_string(check.xml.position.column) + ": " + check.xml.description + ")");
    }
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
    if (file.fate == FileFate::handedOver || file.fate == FileFate::absent) {
        check.toldRefusals[index] = {};
    }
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

// The names, which a clash is told by, are there before the first file is checked.
void passBegun(void* user, const ReloadPass& pass) {
    FileCheck& check = *static_cast<FileCheck*>(user);
    if (pass.mode == ReloadMode::pluginFiles && !check.names.listed) {
        listFolderNames(check.names, pass.host->folder);
    }
}

void passEnded(void* user, const ReloadPass& pass, FileMask) {
    if (pass.mode == ReloadMode::pluginFiles) {
        postNameNotes(*static_cast<FileCheck*>(user), *pass.host);
        if (pass.cause == ReloadCause::key) {
            postGameTreeNotes(*static_cast<FileCheck*>(user), *pass.host);
        }
    }
}

} // namespace

ReloadHooks fileCheckHooks(FileCheck& check) {
    ReloadHooks hooks;
    hooks.user = &check;
    hooks.readsBytes = true;
    hooks.passBegun = passBegun;
    hooks.checkFile = checkFile;
    hooks.fileTested = fileTested;
    hooks.passEnded = passEnded;
    return hooks;
}

std::string unusableCopyText(const DataFileCheck& check) {
    switch (check.verdict) {
    case DataFileVerdict::ok:
        break;
    case DataFileVerdict::tooLarge:
        return "is too large to check";
    case DataFileVerdict::notValidXml:
        return "is not valid XML at line " + std::to_string(check.xml.position.line) + ", column " +
               std::to_string(check.xml.position.column) + ": " + check.xml.description;
    }
    return {};
}

std::string notComparedText(std::string_view shown, std::string_view why) {
    return std::string(shown) + " not compared: its copy in Glowmender\\" +
           std::string(originalsFolder) + " " + std::string(why);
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

void postGameTreeNotes(FileCheck& check, const Host& host) {
    if (!check.names.listed) {
        listFolderNames(check.names, host.folder);
    }
    constexpr std::string_view plugin = "Glowmender/";
    std::vector<std::string> found;
    for (const std::string_view tree : gameTreeFolders) {
        // "common" or "platform": a plugin folder without it has none of its folders to look at.
        const std::string_view top =
            tree.substr(plugin.size(), tree.find('/', plugin.size()) - plugin.size());
        if (check.names.folders.count(lowered(top)) == 0) {
            continue;
        }
        std::vector<FolderEntry> entries;
        if (!host.folder.listFolder(std::string(tree).c_str(), entries)) {
            continue;
        }
        for (const FolderEntry& entry : entries) {
            if (!entry.directory) {
                found.push_back(std::string(tree) + "/" + entry.name);
            }
        }
    }
    for (const std::string& note : notesOnNames(gameTreeNames(found, passFilePaths), check.told)) {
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
