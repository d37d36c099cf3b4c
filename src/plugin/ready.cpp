#include "plugin/ready.h"

#include <vector>

#include "settings/keynames.h"
#include "text/feedtext.h"

namespace {

bool inEffect(std::uint32_t key) {
    return key != 0 && key < keyCodeLimit;
}

} // namespace

std::string readyLine(const Settings& settings, std::size_t presentFiles) {
    std::vector<std::string> parts;
    const auto key = [&](std::uint32_t code, const char* what) {
        if (inEffect(code)) {
            parts.push_back(keyDisplayName(code) + " " + what);
        }
    };
    key(settings.reloadKey, "reloads");
    key(settings.compareKey, "shows the game's files");
    key(settings.previousKey, "shows your previous save");
    if (inEffect(settings.hourKey) && inEffect(settings.hourBackKey)) {
        parts.push_back(keyDisplayName(settings.hourKey) + " and " +
                        keyDisplayName(settings.hourBackKey) + " set the hour");
    } else {
        key(settings.hourKey, "sets the hour");
        key(settings.hourBackKey, "sets the hour");
    }
    key(settings.dayKey, "plays the day");
    key(settings.releaseKey, "lets go");
    if (settings.reloadOnSave) {
        parts.emplace_back("saving reloads");
    }
    std::string line = "~b~Glowmender ready:~w~";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        line += (i == 0 ? " " : ", ") + parts[i];
    }
    line += presentFiles == 1 ? " (1 file)" : " (" + std::to_string(presentFiles) + " files)";
    return line;
}

std::string noFileNote(const std::string& gameFolder) {
    return "~y~Note:~w~ no file to reload in " + withoutCodeMarks(gameFolder) + "\\Glowmender";
}
