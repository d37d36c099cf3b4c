#include "reload/namecheck.h"

#include <algorithm>
#include <map>
#include <utility>

#include "text/feedtext.h"
#include "text/names.h"

namespace {

std::string_view folderOf(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

// The game's data files the plugin does not reload, near its own names or kept beside them by
// modders: one line per name.
constexpr std::string_view gameFilesNotReloaded[] = {
    "water.xml",
    "timecycle_mods_1.xml",
    "timecycle_mods_2.xml",
    "timecycle_mods_3.xml",
    "timecycle_mods_4.xml",
};

// Editors' lock files and office programs' owner files: never the modder's own.
bool isEditorsOwn(std::string_view name) {
    return name.starts_with(".#") || name.starts_with("~$");
}

// `path` without a last ".txt", in any case; empty when it ends otherwise.
std::string_view withoutTxt(std::string_view path) {
    constexpr std::string_view txt = ".txt";
    if (path.size() <= txt.size() || !sameName(path.substr(path.size() - txt.size()), txt)) {
        return {};
    }
    return path.substr(0, path.size() - txt.size());
}

} // namespace

bool inNoteOrder(std::string_view a, std::string_view b) {
    const std::string folderA = lowered(folderOf(a));
    const std::string folderB = lowered(folderOf(b));
    if (folderA != folderB) {
        return folderA < folderB;
    }
    return lowered(a) < lowered(b);
}

std::string_view fileNameOf(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool isDataFileName(std::string_view name) {
    if (name.size() < 4 || isEditorsOwn(name)) {
        return false;
    }
    const std::string_view extension = name.substr(name.size() - 4);
    return sameName(extension, ".xml") || sameName(extension, ".dat");
}

bool isKnownPath(std::string_view relativePath, std::span<const char* const> knownPaths) {
    return std::any_of(knownPaths.begin(), knownPaths.end(),
                       [&](const char* known) { return sameName(relativePath, known); });
}

unsigned nameDistance(std::string_view a, std::string_view b) {
    // One row of the classic dynamic programme; names are short.
    std::vector<unsigned> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) {
        row[j] = static_cast<unsigned>(j);
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        unsigned diagonal = row[0];
        row[0] = static_cast<unsigned>(i);
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const unsigned above = row[j];
            const unsigned substitution =
                diagonal + (lowerAscii(a[i - 1]) == lowerAscii(b[j - 1]) ? 0 : 1);
            row[j] = std::min({above + 1, row[j - 1] + 1, substitution});
            diagonal = above;
        }
    }
    return row[b.size()];
}

std::string displayPath(std::string_view relativePath) {
    std::string result(relativePath);
    std::replace(result.begin(), result.end(), '/', '\\');
    return result;
}

std::string suggestionFor(std::string_view relativePath, std::span<const char* const> knownPaths) {
    constexpr unsigned closeEnough = 2;
    const char* best = nullptr;
    unsigned bestDistance = closeEnough + 1;
    for (const char* known : knownPaths) {
        const unsigned distance = nameDistance(fileNameOf(relativePath), fileNameOf(known));
        // Strictly smaller, so of equally close names the earlier in the pass wins. The same
        // name in the other folder has distance 0 and so beats any close spelling.
        if (distance < bestDistance) {
            best = known;
            bestDistance = distance;
        }
    }
    if (best == nullptr) {
        return {};
    }
    if (sameName(folderOf(best), folderOf(relativePath))) {
        return std::string(fileNameOf(best));
    }
    return displayPath(best);
}

bool isGameFileNotReloaded(std::string_view fileName) {
    return std::any_of(std::begin(gameFilesNotReloaded), std::end(gameFilesNotReloaded),
                       [&](std::string_view game) { return sameName(fileName, game); });
}

CaseChoice chooseSpelling(std::string_view wanted, std::span<const std::string> spellings) {
    CaseChoice choice;
    for (std::size_t i = 0; i < spellings.size(); ++i) {
        if (spellings[i] == wanted) {
            choice.chosen = i;
            return choice;
        }
    }
    if (spellings.size() == 1) {
        choice.chosen = 0;
    } else {
        choice.clash = spellings.size() > 1;
    }
    return choice;
}

std::string caseClashText(std::span<const std::string> spellings) {
    std::vector<std::string> sorted;
    for (const std::string& spelling : spellings) {
        sorted.emplace_back(fileNameOf(spelling));
    }
    std::sort(sorted.begin(), sorted.end());
    std::string names;
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        names += (i == 0 ? "" : i + 1 == sorted.size() ? " and " : ", ") + sorted[i];
    }
    return "is there as " + names + ", names that differ only in case: keep one";
}

std::optional<NameNotReloaded> judgeName(std::string_view relativePath,
                                         std::span<const char* const> knownPaths,
                                         std::span<const std::string> sameNamed) {
    const std::string path(relativePath);
    const std::string_view name = fileNameOf(relativePath);
    if (isDataFileName(name)) {
        const auto known =
            std::find_if(knownPaths.begin(), knownPaths.end(),
                         [&](const char* candidate) { return sameName(relativePath, candidate); });
        if (known == knownPaths.end()) {
            if (isGameFileNotReloaded(name)) {
                return NameNotReloaded{path, "", NameKind::gameFile};
            }
            return NameNotReloaded{path, suggestionFor(relativePath, knownPaths),
                                   NameKind::unknown};
        }
        // Beside the name in its own case, the game never reads this one.
        const bool shadowed =
            relativePath != *known &&
            std::any_of(sameNamed.begin(), sameNamed.end(),
                        [&](const std::string& other) { return other == *known; });
        if (shadowed) {
            return NameNotReloaded{path, std::string(fileNameOf(*known)), NameKind::otherCase};
        }
        return std::nullopt;
    }
    const std::string_view shown = withoutTxt(relativePath);
    const std::string_view shownName = fileNameOf(shown);
    if (shownName.empty() || isEditorsOwn(shownName) || isGameFileNotReloaded(shownName)) {
        return std::nullopt;
    }
    std::string suggestion = suggestionFor(shown, knownPaths);
    if (suggestion.empty()) {
        return std::nullopt;
    }
    return NameNotReloaded{path, std::move(suggestion), NameKind::hiddenTxt};
}

namespace {

// Whether judgeName tells of a name judged alone, without the suggestion a data file's note makes
// of it: a folder of thousands of names is sorted out by this, and only those told are matched.
bool toldOf(std::string_view relativePath, std::span<const char* const> knownPaths) {
    const std::string_view name = fileNameOf(relativePath);
    if (isDataFileName(name)) {
        return !isKnownPath(relativePath, knownPaths);
    }
    const std::string_view shown = withoutTxt(relativePath);
    const std::string_view shownName = fileNameOf(shown);
    return !shownName.empty() && !isEditorsOwn(shownName) && !isGameFileNotReloaded(shownName) &&
           !suggestionFor(shown, knownPaths).empty();
}

} // namespace

std::vector<std::string> unknownDataFiles(std::vector<std::string> presentPaths,
                                          std::span<const char* const> knownPaths) {
    std::erase_if(presentPaths, [&](const std::string& path) { return !toldOf(path, knownPaths); });
    std::sort(presentPaths.begin(), presentPaths.end(), inNoteOrder);
    return presentPaths;
}

std::vector<NameNotReloaded> namesNotReloaded(std::vector<std::string> presentPaths,
                                              std::span<const char* const> knownPaths) {
    std::sort(presentPaths.begin(), presentPaths.end(), inNoteOrder);
    std::map<std::string, std::vector<std::string>> byName;
    for (const std::string& path : presentPaths) {
        byName[lowered(path)].push_back(path);
    }
    std::vector<NameNotReloaded> names;
    for (const std::string& path : presentPaths) {
        const std::vector<std::string>& sameNamed = byName[lowered(path)];
        if (auto name = judgeName(path, knownPaths,
                                  sameNamed.size() > 1 ? std::span<const std::string>(sameNamed)
                                                       : std::span<const std::string>())) {
            names.push_back(std::move(*name));
        }
    }
    return names;
}

namespace {

// What follows "did you mean X?", where a hint helps.
std::string suggestionWords(const NameNotReloaded& name) {
    std::string words = "did you mean " + name.suggestion + "?";
    if (name.kind == NameKind::hiddenTxt) {
        words += " (Windows may be hiding the .txt)";
    } else if (name.kind == NameKind::otherCase) {
        words += " (names have case in this folder)";
    }
    return words;
}

} // namespace

std::string notReloadedText(const NameNotReloaded& name) {
    // A name is the modder's to spell: the game's codes in it would colour the note.
    const std::string path = withoutCodeMarks(displayPath(name.path));
    switch (name.kind) {
    case NameKind::gameFile:
        return path + " is a game file Glowmender does not reload";
    case NameKind::gameTree:
        return path + " is not reloaded there; it belongs at " + name.suggestion;
    case NameKind::unknown:
    case NameKind::hiddenTxt:
    case NameKind::otherCase:
        break;
    }
    std::string text = path + " is not a file Glowmender reloads";
    if (!name.suggestion.empty()) {
        text += "; " + suggestionWords(name);
    }
    return text;
}

std::string notReloadedVerdict(const NameNotReloaded& name) {
    switch (name.kind) {
    case NameKind::gameFile:
        return "is a game file Glowmender does not reload";
    case NameKind::gameTree:
        return "not reloaded there; it belongs at " + name.suggestion;
    case NameKind::unknown:
    case NameKind::hiddenTxt:
    case NameKind::otherCase:
        break;
    }
    return name.suggestion.empty() ? "no name the plugin reloads is close" : suggestionWords(name);
}

std::string unknownNameText(std::string_view relativePath,
                            std::span<const char* const> knownPaths) {
    return notReloadedText(
        judgeName(relativePath, knownPaths)
            .value_or(NameNotReloaded{std::string(relativePath),
                                      suggestionFor(relativePath, knownPaths), NameKind::unknown}));
}

std::string lensFlareGapText(std::span<const std::string> presentPaths,
                             std::span<const char* const> lensFlarePaths) {
    std::string missing;
    std::string all;
    std::size_t presentCount = 0;
    for (std::size_t i = 0; i < lensFlarePaths.size(); ++i) {
        const char* lensFlare = lensFlarePaths[i];
        const bool present =
            std::any_of(presentPaths.begin(), presentPaths.end(),
                        [&](const std::string& path) { return sameName(path, lensFlare); });
        const std::string name(fileNameOf(lensFlare));
        if (present) {
            ++presentCount;
        } else {
            missing += (missing.empty() ? "" : ", ") + name;
        }
        all += (i == 0 ? "" : i + 1 == lensFlarePaths.size() ? " and " : ", ") + name;
    }
    if (presentCount == 0 || presentCount == lensFlarePaths.size()) {
        return {};
    }
    return "lens flares reload only when " + all + " are all present; missing: " + missing;
}

std::vector<NameNotReloaded> gameTreeNames(std::vector<std::string> paths,
                                           std::span<const char* const> knownPaths) {
    std::sort(paths.begin(), paths.end(),
              [](const std::string& a, const std::string& b) { return lowered(a) < lowered(b); });
    std::vector<NameNotReloaded> names;
    for (const std::string& path : paths) {
        const auto known = std::find_if(knownPaths.begin(), knownPaths.end(), [&](const char* k) {
            return sameName(fileNameOf(k), fileNameOf(path));
        });
        if (known != knownPaths.end()) {
            names.push_back({path, displayPath(*known), NameKind::gameTree});
        }
    }
    return names;
}

namespace {

// The notes for the names at `paths` not yet told, in their order: at most five, each in the words
// `text` gives it (asked only for those told one by one), then one "and N more".
template <typename Text>
std::vector<std::string> notesUpToFive(const std::vector<std::string>& paths,
                                       NameNoteMemory& memory, Text text) {
    std::vector<std::string> notes;
    unsigned summedUp = 0;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (!memory.toldPaths.insert(lowered(paths[i])).second) {
            continue;
        }
        if (notes.size() == nameNotesPerPass) {
            ++summedUp;
            continue;
        }
        notes.push_back("~y~Note:~w~ " + text(i));
    }
    if (summedUp > 0) {
        notes.push_back("~y~Note:~w~ and " + std::to_string(summedUp) +
                        " more files Glowmender does not reload");
    }
    return notes;
}

} // namespace

std::vector<std::string> notesOnNames(const std::vector<NameNotReloaded>& names,
                                      NameNoteMemory& memory) {
    std::vector<std::string> paths;
    for (const NameNotReloaded& name : names) {
        paths.push_back(name.path);
    }
    return notesUpToFive(paths, memory, [&](std::size_t i) { return notReloadedText(names[i]); });
}

std::vector<std::string> nameNotes(std::vector<std::string> presentPaths,
                                   std::span<const char* const> knownPaths,
                                   std::span<const char* const> lensFlarePaths,
                                   NameNoteMemory& memory) {
    const std::vector<std::string> paths = unknownDataFiles(presentPaths, knownPaths);
    std::vector<std::string> notes = notesUpToFive(
        paths, memory, [&](std::size_t i) { return unknownNameText(paths[i], knownPaths); });
    if (!memory.lensFlaresTold) {
        const std::string gap = lensFlareGapText(presentPaths, lensFlarePaths);
        if (!gap.empty()) {
            memory.lensFlaresTold = true;
            notes.push_back("~y~Note:~w~ " + gap);
        }
    }
    return notes;
}
