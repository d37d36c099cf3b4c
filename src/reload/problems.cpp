// The notes among the open problems (the file check's on shapes, the settings' for a while) and
// the panel's rows for them all.
#include "reload/problems.h"

#include "text/feedtext.h"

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
