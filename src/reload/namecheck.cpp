#include "reload/namecheck.h"

#include <algorithm>
#include <utility>

#include "text/names.h"

namespace {

std::string_view folderOf(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

// The plugin folder's names before the timecycle folder's, each in name order, so nothing
// depends on how a folder is listed.
bool inNoteOrder(std::string_view a, std::string_view b) {
    const std::string folderA = lowered(folderOf(a));
    const std::string folderB = lowered(folderOf(b));
    if (folderA != folderB) {
        return folderA < folderB;
    }
    return lowered(a) < lowered(b);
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

std::string_view fileNameOf(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool isDataFileName(std::string_view name) {
    if (name.size() < 4 || name.starts_with(".#") || name.starts_with("~$")) {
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

std::vector<std::string> unknownDataFiles(std::vector<std::string> presentPaths,
                                          std::span<const char* const> knownPaths) {
    std::erase_if(presentPaths, [&](const std::string& path) {
        return !isDataFileName(fileNameOf(path)) || isKnownPath(path, knownPaths);
    });
    std::sort(presentPaths.begin(), presentPaths.end(), inNoteOrder);
    return presentPaths;
}

std::vector<NameNotReloaded> namesNotReloaded(std::vector<std::string> presentPaths,
                                              std::span<const char* const> knownPaths) {
    std::sort(presentPaths.begin(), presentPaths.end(), inNoteOrder);
    std::vector<NameNotReloaded> names;
    for (const std::string& path : presentPaths) {
        if (isDataFileName(fileNameOf(path))) {
            if (!isKnownPath(path, knownPaths)) {
                names.push_back({path, suggestionFor(path, knownPaths), false});
            }
            continue;
        }
        // Editors' lock and owner files stay unlisted, as they do for data files.
        const std::string_view shown = withoutTxt(path);
        const std::string_view name = fileNameOf(shown);
        if (name.empty() || name.starts_with(".#") || name.starts_with("~$")) {
            continue;
        }
        std::string suggestion = suggestionFor(shown, knownPaths);
        if (!suggestion.empty()) {
            names.push_back({path, std::move(suggestion), true});
        }
    }
    return names;
}

std::string unknownNameText(std::string_view relativePath,
                            std::span<const char* const> knownPaths) {
    std::string text = displayPath(relativePath) + " is not a file Glowmender reloads";
    const std::string suggestion = suggestionFor(relativePath, knownPaths);
    if (!suggestion.empty()) {
        text += "; did you mean " + suggestion + "?";
    }
    return text;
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

std::vector<std::string> nameNotes(std::vector<std::string> presentPaths,
                                   std::span<const char* const> knownPaths,
                                   std::span<const char* const> lensFlarePaths,
                                   NameNoteMemory& memory) {
    std::vector<std::string> notes;
    unsigned summedUp = 0;
    for (const std::string& path : unknownDataFiles(presentPaths, knownPaths)) {
        if (!memory.toldPaths.insert(lowered(path)).second) {
            continue;
        }
        if (notes.size() == nameNotesPerPass) {
            ++summedUp;
            continue;
        }
        notes.push_back("~y~Note:~w~ " + unknownNameText(path, knownPaths));
    }
    if (summedUp > 0) {
        notes.push_back("~y~Note:~w~ and " + std::to_string(summedUp) +
                        " more files Glowmender does not reload");
    }
    if (!memory.lensFlaresTold) {
        const std::string gap = lensFlareGapText(presentPaths, lensFlarePaths);
        if (!gap.empty()) {
            memory.lensFlaresTold = true;
            notes.push_back("~y~Note:~w~ " + gap);
        }
    }
    return notes;
}
