#include "reload/problems.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>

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
           kind == ProblemKind::deleted || kind == ProblemKind::loaderFailed;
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

bool hasProblem(const Problems& problems, ProblemKind kind, const std::string& path) {
    return std::any_of(problems.open.begin(), problems.open.end(), [&](const Problem& problem) {
        return problem.kind == kind && problem.subject == path;
    });
}

// The step's failure message as a row: without its label.
std::string loaderFailureLine(const ReloadStep& step) {
    const FallibleCall* call = std::get_if<FallibleCall>(&step.call);
    const std::string message =
        call != nullptr ? withoutColourCodes(call->failureMessage.text()) : std::string(step.name);
    constexpr std::string_view label = "Error: ";
    return message.starts_with(label) ? message.substr(label.size()) : message;
}

std::string refusalLine(const FileHandOver& file) {
    const std::string shown = file.file->shown;
    if (file.refusal.reason == RefusalReason::tooLarge) {
        return shown + " is too large to check (over " + fileSizeLimitText() + ")";
    }
    if (file.refusal.reason == RefusalReason::nameClash) {
        return shown + " " + file.refusal.description;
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
        // Still gone: the game still finds nothing when it loads the file by itself.
        if (!hasProblem(problems, ProblemKind::deleted, path)) {
            closeFileProblems(problems, path);
            if (problems.wasPresent[index] && readByTheGameItself(index)) {
                fileDeleted(problems, index);
            }
        }
        break;
    case FileFate::handedOver:
        // A loader that can fail reads no timecycle: no lost copy stands beside its failure.
        if (problems.stepOutcome == StepOutcome::loaderFailed ||
            problems.stepOutcome == StepOutcome::noGameTarget) {
            openFileProblem(problems, {ProblemKind::loaderFailed, path,
                                       loaderFailureLine(reloadSteps[stepOfFile(index)]), "", 0});
        } else {
            closeFileProblems(problems, path);
        }
        break;
    case FileFate::heldBack:
        // The game was handed nothing: what its loader last failed on is what it tried last.
        if (!hasProblem(problems, ProblemKind::loaderFailed, path)) {
            closeFileProblems(problems, path, false);
        }
        break;
    case FileFate::kept:
        break;
    }
    problems.wasPresent[index] = file.fate != FileFate::absent;
}

void afterCall(void* user, const ReloadPass& pass, const StepHandOver&, StepOutcome outcome) {
    // As the feed tells it: a flip posts no step message.
    if (pass.mode == ReloadMode::pluginFiles && !flipsVersions(pass.cause)) {
        static_cast<Problems*>(user)->stepOutcome = outcome;
    }
}

void stepDone(void* user, const ReloadPass&, std::size_t) {
    static_cast<Problems*>(user)->stepOutcome = StepOutcome::notRun;
}

// The names' rows, one block of `open` in the notes' order: [first, last).
std::pair<std::size_t, std::size_t> nameBlock(const Problems& problems) {
    const auto isName = [](const Problem& problem) { return problem.kind == ProblemKind::name; };
    const auto first = std::find_if(problems.open.begin(), problems.open.end(), isName);
    const auto last = std::find_if_not(first, problems.open.end(), isName);
    return {static_cast<std::size_t>(first - problems.open.begin()),
            static_cast<std::size_t>(last - problems.open.begin())};
}

// Where the block begins when it has no row: before the lens flares' row, else at the end.
std::size_t nameBlockPlace(const Problems& problems) {
    const auto [first, last] = nameBlock(problems);
    if (first != last) {
        return first;
    }
    const auto lensFlares =
        std::find_if(problems.open.begin(), problems.open.end(), [](const Problem& problem) {
            return problem.kind == ProblemKind::lensFlares;
        });
    return static_cast<std::size_t>(lensFlares - problems.open.begin());
}

std::vector<Problem>::iterator nameRowAt(Problems& problems, const std::string& path) {
    const auto [first, last] = nameBlock(problems);
    const auto begin = problems.open.begin() + static_cast<std::ptrdiff_t>(first);
    const auto end = problems.open.begin() + static_cast<std::ptrdiff_t>(last);
    return std::lower_bound(begin, end, path, [](const Problem& problem, const std::string& p) {
        return inNoteOrder(problem.subject, p);
    });
}

void openNameRow(Problems& problems, const std::string& path, const std::string& line) {
    const auto [first, last] = nameBlock(problems);
    const auto at = first == last ? problems.open.begin() +
                                        static_cast<std::ptrdiff_t>(nameBlockPlace(problems))
                                  : nameRowAt(problems, path);
    problems.open.insert(at, Problem{ProblemKind::name, path, line, "", 0});
    ++problems.version;
}

void closeNameRow(Problems& problems, const std::string& path) {
    const auto at = nameRowAt(problems, path);
    if (at != problems.open.end() && at->kind == ProblemKind::name && at->subject == path) {
        problems.open.erase(at);
        ++problems.version;
    }
}

// The row a name gets: one for a name the notes tell of (judgeName), none for any other.
std::string judgedLine(Problems& problems, const std::string& path) {
    ++problems.namesJudged;
    const std::optional<NameNotReloaded> name = judgeName(path, passFilePaths);
    return name ? notReloadedText(*name) : std::string();
}

// After a listing: every name judged that was not judged as it is spelled now, the rows made
// again in one piece.
void judgeEveryName(Problems& problems, const FolderNames& names) {
    std::map<std::string, Problems::JudgedName> judged;
    std::vector<std::string> rows;
    for (const auto& [key, path] : names.paths) {
        const auto known = problems.judgedNames.find(key);
        Problems::JudgedName name =
            known != problems.judgedNames.end() && known->second.path == path
                ? std::move(known->second)
                : Problems::JudgedName{path, judgedLine(problems, path)};
        if (!name.line.empty()) {
            rows.push_back(key);
        }
        judged.emplace(key, std::move(name));
    }
    problems.judgedNames = std::move(judged);
    std::vector<Problem> block;
    block.reserve(rows.size());
    for (const std::string& key : rows) {
        const Problems::JudgedName& name = problems.judgedNames.at(key);
        block.push_back({ProblemKind::name, name.path, name.line, "", 0});
    }
    std::sort(block.begin(), block.end(),
              [](const Problem& a, const Problem& b) { return inNoteOrder(a.subject, b.subject); });
    const auto [first, last] = nameBlock(problems);
    const auto begin = problems.open.begin() + static_cast<std::ptrdiff_t>(first);
    const auto end = problems.open.begin() + static_cast<std::ptrdiff_t>(last);
    if (std::equal(begin, end, block.begin(), block.end(), [](const Problem& a, const Problem& b) {
            return a.subject == b.subject && a.line == b.line;
        })) {
        return;
    }
    const std::size_t place = first != last ? first : nameBlockPlace(problems);
    problems.open.erase(begin, end);
    problems.open.insert(problems.open.begin() + static_cast<std::ptrdiff_t>(place),
                         std::make_move_iterator(block.begin()),
                         std::make_move_iterator(block.end()));
    ++problems.version;
}

// One name that came, went or changed its spelling since the names were last taken.
void judgeChangedName(Problems& problems, const FolderNames& names, const std::string& changed) {
    const std::string key = lowered(changed);
    const auto present = names.paths.find(key);
    const auto known = problems.judgedNames.find(key);
    if (known != problems.judgedNames.end()) {
        if (present != names.paths.end() && present->second == known->second.path) {
            return; // as judged: it went and came back, or was noticed twice
        }
        if (!known->second.line.empty()) {
            closeNameRow(problems, known->second.path);
        }
        problems.judgedNames.erase(known);
    }
    if (present == names.paths.end()) {
        return;
    }
    Problems::JudgedName name{present->second, judgedLine(problems, present->second)};
    if (!name.line.empty()) {
        openNameRow(problems, name.path, name.line);
    }
    problems.judgedNames.emplace(key, std::move(name));
}

// The lens flares' row, right after the names' rows: the three names looked up, nothing more.
void takeLensFlares(Problems& problems, const FolderNames& names) {
    std::vector<std::string> present;
    const std::span<const char* const> lensFlares = stepFilePaths(lensFlareStep);
    for (const char* lensFlare : lensFlares) {
        if (namePresent(names, lensFlare)) {
            present.emplace_back(lensFlare);
        }
    }
    const std::string line = lensFlareGapText(present, lensFlares);
    const auto open =
        std::find_if(problems.open.begin(), problems.open.end(), [](const Problem& problem) {
            return problem.kind == ProblemKind::lensFlares;
        });
    if (open != problems.open.end()) {
        if (open->line == line) {
            return;
        }
        if (line.empty()) {
            problems.open.erase(open);
        } else {
            open->line = line;
        }
        ++problems.version;
        return;
    }
    if (!line.empty()) {
        const auto [first, last] = nameBlock(problems);
        const std::size_t place = first != last ? last : problems.open.size();
        problems.open.insert(problems.open.begin() + static_cast<std::ptrdiff_t>(place),
                             Problem{ProblemKind::lensFlares, "lens flares", line, "", 0});
        ++problems.version;
    }
}

} // namespace

ReloadHooks problemsHooks(Problems& problems) {
    ReloadHooks hooks;
    hooks.user = &problems;
    // The refused file's bytes, for the line the panel shows.
    hooks.readsBytes = true;
    hooks.afterCall = afterCall;
    hooks.fileTested = fileTested;
    hooks.stepDone = stepDone;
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

void takeNames(Problems& problems, FolderNames& names) {
    if (!names.keepsChanged || names.listings != problems.namesListing) {
        names.keepsChanged = true;
        names.changed.clear();
        problems.namesListing = names.listings;
        judgeEveryName(problems, names);
    } else {
        const std::vector<std::string> changed = std::move(names.changed);
        names.changed.clear();
        for (const std::string& path : changed) {
            judgeChangedName(problems, names, path);
        }
    }
    takeLensFlares(problems, names);
    // A deleted file that is back has no problem any more.
    const auto before = problems.open.size();
    std::erase_if(problems.open, [&](const Problem& problem) {
        return problem.kind == ProblemKind::deleted && namePresent(names, problem.subject);
    });
    problems.version += problems.open.size() != before ? 1 : 0;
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
        const std::string character = withoutCodeMarks(std::string(characters[i]));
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
