// The report's sections on the plugin folder's names: the files the plugin reloads, in its order,
// with what the pass would do with each, and the names it does not reload.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>

#include "check/report.h"
#include "reload/namecheck.h"
#include "reload/stepfiles.h"
#include "reload/xmlcomments.h"

namespace {

struct Verdict {
    bool good;
    std::string text;
};

// What the pass would do with one file of the listing: read it as the plugin reads it and check
// it. None when it is absent after all, as the pass finds a file gone since the listing.
std::optional<Verdict> judgeFile(const GameFolder& game, const StepFile& file) {
    const auto path = game.locate(file.path);
    if (!path) {
        return std::nullopt;
    }
    std::string bytes;
    const FileState state = game.platform.folder.readFile(path->c_str(), bytes, fileSizeLimit + 1);
    if (state == FileState::absent) {
        return std::nullopt;
    }
    if (state != FileState::readable) {
        return Verdict{false, "cannot be read (in use by another program?): not reloaded"};
    }
    const DataFileCheck check = checkDataFile(file.xmlChecked, bytes.data(), bytes.size());
    switch (check.verdict) {
    case DataFileVerdict::ok:
        if (check.xml.commentHyphen.line != 0) {
            // A note, no problem: the note without the file's name, which the line shows first.
            const std::string note = commentNoteText(file.shown, check.xml.commentHyphen.line);
            return Verdict{true, "reload (note: " + note.substr(std::strlen(file.shown) + 1) + ")"};
        }
        break;
    case DataFileVerdict::tooLarge:
        return Verdict{false, "too large to check (over " + fileSizeLimitText() + ")"};
    case DataFileVerdict::notValidXml:
        return Verdict{false, notValidXmlText(check)};
    }
    return Verdict{true, "reload"};
}

// The files of a step that reloads each on its own: one line each. Answers the problems.
unsigned reportEachFile(const GameFolder& game, const StepFileList& files, bool& anyFile,
                        std::string& out) {
    unsigned problems = 0;
    for (std::size_t i = 0; i < files.count; ++i) {
        if (const auto verdict = judgeFile(game, files.files[i])) {
            reportLine(out, files.files[i].shown, verdict->text);
            problems += verdict->good ? 0 : 1;
            anyFile = true;
        }
    }
    return problems;
}

// The lens flares, all or nothing: what is missing, or the first file that spoils the set. Answers
// the problems: one for a spoilt set.
unsigned reportFileSet(const GameFolder& game, const StepFileList& files, bool& anyFile,
                       std::string& out) {
    std::string missing;
    std::vector<std::pair<const StepFile*, Verdict>> present;
    for (std::size_t i = 0; i < files.count; ++i) {
        if (auto verdict = judgeFile(game, files.files[i])) {
            present.emplace_back(&files.files[i], std::move(*verdict));
        } else {
            missing += (missing.empty() ? "" : ", ") + std::string(files.files[i].shown);
        }
    }
    const auto bad = std::find_if(present.begin(), present.end(),
                                  [](const auto& file) { return !file.second.good; });
    for (const auto& [file, verdict] : present) {
        anyFile = true;
        if (!missing.empty()) {
            reportLine(out, file->shown,
                       "not reloaded: lens flares incomplete, missing " + missing);
        } else if (!verdict.good || bad == present.end()) {
            reportLine(out, file->shown, verdict.text);
        } else {
            reportLine(out, file->shown,
                       std::string("not reloaded: ") + bad->first->shown + " cannot be reloaded");
        }
    }
    return !present.empty() && (!missing.empty() || bad != present.end()) ? 1 : 0;
}

} // namespace

unsigned reportReloadedFiles(const GameFolder& game, bool& anyFile, std::string& out) {
    out += "\nFiles the plugin reloads, in its order:\n";
    unsigned problems = 0;
    anyFile = false;
    for (const StepFileList& files : reloadStepFiles) {
        problems += files.rule == StepFileRule::allInOrder
                        ? reportFileSet(game, files, anyFile, out)
                        : reportEachFile(game, files, anyFile, out);
    }
    if (!anyFile) {
        out += "  (none)\n";
    }
    return problems;
}

unsigned reportOtherNames(const GameFolder& game, std::string& out) {
    // The settings file too, for a name with a hidden ".txt": the plugin reads no other.
    std::vector<const char*> known(std::begin(passFilePaths), std::end(passFilePaths));
    known.push_back("Glowmender/Glowmender.ini");
    const std::vector<NameNotReloaded> names = namesNotReloaded(game.presentPaths(), known);
    if (names.empty()) {
        return 0;
    }
    out += "\nFiles the plugin does not reload:\n";
    for (const NameNotReloaded& name : names) {
        reportLine(out, displayPath(name.path),
                   name.suggestion.empty() ? "no name the plugin reloads is close"
                   : name.hiddenTxt
                       ? "did you mean " + name.suggestion + "? (Windows may be hiding the .txt)"
                       : "did you mean " + name.suggestion + "?");
    }
    return static_cast<unsigned>(names.size());
}
