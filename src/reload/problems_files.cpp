// The file problems, as each pass finds each file: refused or unreadable, its loader failed, one
// the game reads by itself deleted, a timecycle's last good copy lost; and the line a refused
// file's panel row shows.
#include <algorithm>
#include <utility>

#include "reload/problems.h"
#include "text/encoding.h"
#include "text/feedtext.h"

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
