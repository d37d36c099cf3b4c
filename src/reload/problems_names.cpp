// The problems of the names in the plugin's folders: a row for each name no pass reloads, judged
// when it comes or changes, and the lens flares' row when their set is not whole.
#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>

#include "reload/namecheck.h"
#include "reload/problems.h"
#include "text/names.h"

namespace {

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
