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
    // Which of them the game would read is chance: neither is judged, as the plugin judges none.
    const std::vector<std::string> clash = game.caseClash(file.path);
    if (!clash.empty()) {
        return Verdict{false, "not reloaded: it " + caseClashText(clash)};
    }
    const auto path = game.locate(file.path);
    if (!path) {
        return std::nullopt;
    }
    const CheckedFile checked = readChecked(game.platform, *path, file.xmlChecked);
    if (checked.state == FileState::absent) {
        return std::nullopt;
    }
    if (checked.state != FileState::readable) {
        return Verdict{false, refusalText(checked) + ": not reloaded"};
    }
    if (const std::string refusal = refusalText(checked); !refusal.empty()) {
        return Verdict{false, refusal};
    }
    if (checked.check.xml.commentHyphen.line != 0) {
        // A note, no problem: the note without the file's name, which the line shows first.
        const std::string note = commentNoteText(file.shown, checked.check.xml.commentHyphen.line);
        return Verdict{true, "reload (note: " + note.substr(std::strlen(file.shown) + 1) + ")"};
    }
    return Verdict{true, "reload"};
}

void reportVerdict(std::string& out, std::string_view name, const Verdict& verdict) {
    (verdict.good ? reportLine : reportProblem)(out, name, verdict.text);
}

// The files of a step that reloads each on its own: one line each.
void reportEachFile(const GameFolder& game, const StepFileList& files, bool& anyFile,
                    std::string& out) {
    for (std::size_t i = 0; i < files.count; ++i) {
        if (const auto verdict = judgeFile(game, files.files[i])) {
            reportVerdict(out, files.files[i].shown, *verdict);
            anyFile = true;
        }
    }
}

// The lens flares, all or nothing: what is missing, or the first file that spoils the set; in a
// spoilt set each file is a problem, as none of them is reloaded.
void reportFileSet(const GameFolder& game, const StepFileList& files, bool& anyFile,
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
            reportProblem(out, file->shown,
                          "not reloaded: lens flares incomplete, missing " + missing);
        } else if (!verdict.good || bad == present.end()) {
            reportVerdict(out, file->shown, verdict);
        } else {
            reportProblem(out, file->shown,
                          std::string("not reloaded: ") + bad->first->shown +
                              " cannot be reloaded");
        }
    }
}

} // namespace

void reportReloadedFiles(const GameFolder& game, bool& anyFile, std::string& out) {
    out += "\nFiles the plugin reloads, in its order:\n";
    anyFile = false;
    for (const StepFileList& files : reloadStepFiles) {
        if (files.rule == StepFileRule::allInOrder) {
            reportFileSet(game, files, anyFile, out);
        } else {
            reportEachFile(game, files, anyFile, out);
        }
    }
    if (!anyFile) {
        out += "  (none)\n";
    }
}

void reportOtherNames(const GameFolder& game, std::string& out) {
    // The settings file too, for a name with a hidden ".txt": the plugin reads no other.
    std::vector<const char*> known(std::begin(passFilePaths), std::end(passFilePaths));
    known.push_back("Glowmender/Glowmender.ini");
    std::vector<NameNotReloaded> names = namesNotReloaded(game.presentPaths(), known);
    for (NameNotReloaded& name : gameTreeNames(game.gameTreePaths(), passFilePaths)) {
        names.push_back(std::move(name));
    }
    if (names.empty()) {
        return;
    }
    out += "\nFiles the plugin does not reload:\n";
    for (const NameNotReloaded& name : names) {
        reportProblem(out, displayPath(name.path), notReloadedVerdict(name));
    }
}
