#include "reload/problems.h"

#include <algorithm>

#include "reload/namecheck.h"
#include "text/encoding.h"
#include "text/feedtext.h"
#include "text/names.h"

namespace {

// The files the game reads by itself through the buffers the plugin redirected: one of them
// deleted leaves the game reading no file at all when it next loads it.
bool readByTheGameItself(std::size_t file) {
    switch (stepOfFile(file)) {
    case visualSettingsStep:
    case waterTuneStep:
    case cloudsStep:
    case weatherStep:
    case lensFlareStep:
        return true;
    default:
        return false;
    }
}

// A file has at most one of these at a time, and a lost copy beside it.
bool isFileProblem(ProblemKind kind) {
    return kind == ProblemKind::refused || kind == ProblemKind::unreadable ||
           kind == ProblemKind::deleted;
}

// Closes the file's problems; with `copyLost` also the row of its lost copy, which stays while
// the file is not handed over.
void closeFileProblems(Problems& problems, const std::string& path, bool copyLost = true) {
    const auto before = problems.open.size();
    std::erase_if(problems.open, [&](const Problem& problem) {
        return (isFileProblem(problem.kind) ||
                (copyLost && problem.kind == ProblemKind::copyLost)) &&
               problem.subject == path;
    });
    if (problems.open.size() != before) {
        ++problems.version;
    }
}

bool sameSlot(ProblemKind a, ProblemKind b) {
    return a == b || (isFileProblem(a) && isFileProblem(b));
}

// A file's problem, in place of any other it had (its lost copy's row apart); files keep the
// pass's order among themselves.
void openFileProblem(Problems& problems, Problem problem) {
    for (Problem& open : problems.open) {
        if (sameSlot(open.kind, problem.kind) && open.subject == problem.subject) {
            if (open.line != problem.line || open.excerpt != problem.excerpt ||
                open.kind != problem.kind) {
                open = std::move(problem);
                ++problems.version;
            }
            return;
        }
    }
    problems.open.push_back(std::move(problem));
    ++problems.version;
}

std::string refusalLine(const FileHandOver& file) {
    const std::string shown = file.file->shown;
    if (file.refusal.reason == RefusalReason::tooLarge) {
        return shown + " is too large to check (over " + fileSizeLimitText() + ")";
    }
    return shown + " line " + std::to_string(file.refusal.position.line) + ", column " +
           std::to_string(file.refusal.position.column) + ": " + file.refusal.description;
}

void fileTested(void* user, const ReloadPass& pass, const FileHandOver& file) {
    if (pass.mode != ReloadMode::pluginFiles) {
        return;
    }
    Problems& problems = *static_cast<Problems*>(user);
    const std::size_t index = file.file->index;
    const std::string path = file.file->path;
    if (file.lastGoodLost) {
        openFileProblem(problems, {ProblemKind::copyLost, path,
                                   std::string(file.file->shown) +
                                       ": the game shows its own, as no copy of your last good "
                                       "version is left",
                                   "", 0});
    }
    switch (file.fate) {
    case FileFate::refused:
        openFileProblem(problems,
                        {ProblemKind::refused, path, refusalLine(file),
                         file.refusal.reason == RefusalReason::notValidXml && file.bytes != nullptr
                             ? offendingLine(*file.bytes, file.refusal.position)
                             : std::string(),
                         0});
        break;
    case FileFate::unreadable:
        openFileProblem(problems, {ProblemKind::unreadable, path,
                                   std::string(file.file->shown) +
                                       " is in use by another program or cannot be read",
                                   "", 0});
        break;
    case FileFate::absent:
        closeFileProblems(problems, path);
        if (problems.wasPresent[index] && readByTheGameItself(index)) {
            fileDeleted(problems, index);
        }
        break;
    case FileFate::handedOver:
        closeFileProblems(problems, path);
        break;
    case FileFate::heldBack:
        closeFileProblems(problems, path, false);
        break;
    case FileFate::kept:
        break;
    }
    problems.wasPresent[index] = file.fate != FileFate::absent;
}

} // namespace

ReloadHooks problemsHooks(Problems& problems) {
    ReloadHooks hooks;
    hooks.user = &problems;
    // The refused file's bytes, for the line the panel shows.
    hooks.readsBytes = true;
    hooks.fileTested = fileTested;
    return hooks;
}

void fileDeleted(Problems& problems, std::size_t file) {
    problems.wasPresent[file] = false;
    if (!readByTheGameItself(file)) {
        return;
    }
    openFileProblem(problems,
                    {ProblemKind::deleted, passFiles[file].path,
                     std::string(passFiles[file].shown) +
                         " was deleted: the game finds no file when it loads it by itself",
                     "", 0});
}

void takeNames(Problems& problems, const FolderNames& names) {
    std::vector<Problem> taken;
    std::vector<std::string> present;
    for (const auto& [key, path] : names.paths) {
        present.push_back(path);
    }
    for (const std::string& path : unknownDataFiles(present, passFilePaths)) {
        taken.push_back({ProblemKind::name, path, unknownNameText(path, passFilePaths), "", 0});
    }
    const std::string lensFlares = lensFlareGapText(present, stepFilePaths(lensFlareStep));
    if (!lensFlares.empty()) {
        taken.push_back({ProblemKind::lensFlares, "lens flares", lensFlares, "", 0});
    }
    // A deleted file that is back has no problem any more.
    for (std::size_t i = 0; i < passFileCount; ++i) {
        if (namePresent(names, passFiles[i].path)) {
            const auto before = problems.open.size();
            std::erase_if(problems.open, [&](const Problem& problem) {
                return problem.kind == ProblemKind::deleted && problem.subject == passFiles[i].path;
            });
            problems.version += problems.open.size() != before ? 1 : 0;
        }
    }
    std::vector<Problem> previous;
    for (const Problem& problem : problems.open) {
        if (problem.kind == ProblemKind::name || problem.kind == ProblemKind::lensFlares) {
            previous.push_back(problem);
        }
    }
    const auto same = [](const std::vector<Problem>& a, const std::vector<Problem>& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                          [](const Problem& x, const Problem& y) { return x.line == y.line; });
    };
    if (same(previous, taken)) {
        return;
    }
    std::erase_if(problems.open, [](const Problem& problem) {
        return problem.kind == ProblemKind::name || problem.kind == ProblemKind::lensFlares;
    });
    problems.open.insert(problems.open.end(), taken.begin(), taken.end());
    ++problems.version;
}

void takeShapeNotes(Problems& problems, const std::multimap<std::size_t, std::string>& notes,
                    std::uint64_t version) {
    if (version == problems.shapeNotesTaken) {
        return;
    }
    problems.shapeNotesTaken = version;
    std::erase_if(problems.open,
                  [](const Problem& problem) { return problem.kind == ProblemKind::shape; });
    for (const auto& [file, note] : notes) {
        problems.open.push_back({ProblemKind::shape, passFiles[file].path, note, "", 0});
    }
    ++problems.version;
}

void openSettingNotes(Problems& problems, const std::vector<std::string>& notes,
                      std::uint32_t now) {
    for (const std::string& note : notes) {
        problems.open.push_back({ProblemKind::setting, note,
                                 withoutColourCodes(note).substr(std::string("Note: ").size()), "",
                                 now + settingNotesMs});
        ++problems.settingNotes;
        ++problems.version;
    }
}

void expireProblems(Problems& problems, std::uint32_t now) {
    if (problems.settingNotes == 0) {
        return;
    }
    const auto before = problems.open.size();
    std::erase_if(problems.open, [&](const Problem& problem) {
        // Taken modulo 2^32, as tick counts wrap.
        return problem.kind == ProblemKind::setting &&
               static_cast<std::int32_t>(now - problem.until) >= 0;
    });
    problems.settingNotes -= before - problems.open.size();
    problems.version += problems.open.size() != before ? 1 : 0;
}

std::string offendingLine(const std::string& bytes, TextPosition position) {
    const std::string text = textAsUtf8(bytes);
    const std::vector<std::string_view> lines = linesOf(text);
    if (position.line == 0 || position.line > lines.size()) {
        return {};
    }
    const std::vector<std::string_view> characters = charactersOf(lines[position.line - 1]);
    const std::size_t column = position.column == 0 ? 0 : position.column - 1;
    const std::size_t start = column > excerptWidth / 2 ? column - excerptWidth / 2 : 0;
    const std::size_t end = std::min(characters.size(), start + excerptWidth);
    std::string excerpt;
    for (std::size_t i = start; i < end; ++i) {
        // What the file holds can start no code of the game's, nor break the row.
        std::string character = withoutCodeMarks(std::string(characters[i]));
        if (character.size() == 1 && static_cast<unsigned char>(character[0]) < 0x20) {
            character = " ";
        }
        excerpt += i == column ? "~r~" + character + "~w~" : character;
    }
    return excerpt;
}

std::vector<PanelRow> panelRows(const Problems& problems) {
    std::vector<PanelRow> rows;
    std::size_t shown = 0;
    for (std::size_t i = 0; i < problems.open.size(); ++i) {
        const Problem& problem = problems.open[i];
        const std::size_t need = problem.excerpt.empty() ? 1 : 2;
        // The last row is kept for "and N more" unless this is the last problem.
        const std::size_t room = i + 1 == problems.open.size() ? maxPanelRows : maxPanelRows - 1;
        if (shown == maxProblemRows || rows.size() + need > room) {
            break;
        }
        rows.push_back({withoutCodeMarks(problem.line), false});
        if (!problem.excerpt.empty()) {
            rows.push_back({problem.excerpt, true});
        }
        ++shown;
    }
    if (shown < problems.open.size()) {
        rows.push_back({"and " + std::to_string(problems.open.size() - shown) + " more", false});
    }
    return rows;
}
