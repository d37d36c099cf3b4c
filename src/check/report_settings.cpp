// The report's section on the settings, and the same settings in the form for scripts: one table
// of every setting serves both.
#include "check/report.h"
#include "settings/keynames.h"
#include "settings/settings.h"
#include "text/feedtext.h"

namespace {

std::string keyText(std::uint32_t code, bool offWhenZero) {
    if (code == 0 && offWhenZero) {
        return "off";
    }
    if (code >= keyCodeLimit) {
        return "off (a code of 255 or more)";
    }
    if (const char* name = keyNameOfCode(code)) {
        return std::string(name) + " (" + std::to_string(code) + ")";
    }
    if (code == 0 || !isKeyboardKey(code)) {
        return std::to_string(code) + " (no keyboard key sends this code: it never fires)";
    }
    return "key code " + std::to_string(code);
}

// How the settings section shows a setting's value.
enum class SettingKind {
    key,      // a key's name and code
    keyOrOff, // as a key, but 0 is "off"
    onOff,    // a switch
};

struct SettingRow {
    const char* name;
    SettingKind kind;
    std::uint32_t (*value)(const Settings&);
};

// Every setting, in the order the report and the machine-readable form give them: a new setting
// is one row here.
constexpr SettingRow settingRows[] = {
    {"reload_key", SettingKind::key, [](auto& s) { return std::uint32_t{s.reloadKey}; }},
    {"compare_key", SettingKind::keyOrOff, [](auto& s) { return std::uint32_t{s.compareKey}; }},
    {"previous_key", SettingKind::keyOrOff, [](auto& s) { return std::uint32_t{s.previousKey}; }},
    {"hour_key", SettingKind::keyOrOff, [](auto& s) { return std::uint32_t{s.hourKey}; }},
    {"hour_back_key", SettingKind::keyOrOff, [](auto& s) { return std::uint32_t{s.hourBackKey}; }},
    {"day_key", SettingKind::keyOrOff, [](auto& s) { return std::uint32_t{s.dayKey}; }},
    {"release_key", SettingKind::keyOrOff, [](auto& s) { return std::uint32_t{s.releaseKey}; }},
    {"check_files", SettingKind::onOff, [](auto& s) { return std::uint32_t{s.checkFiles}; }},
    {"log_reloads", SettingKind::onOff, [](auto& s) { return std::uint32_t{s.logReloads}; }},
    {"show_problems", SettingKind::onOff, [](auto& s) { return std::uint32_t{s.showProblems}; }},
    {"reload_on_save", SettingKind::onOff, [](auto& s) { return std::uint32_t{s.reloadOnSave}; }},
    {"show_panel", SettingKind::onOff, [](auto& s) { return std::uint32_t{s.showPanel}; }},
    {"follow_weather", SettingKind::onOff, [](auto& s) { return std::uint32_t{s.followWeather}; }},
};

std::string shownValue(const SettingRow& row, std::uint32_t value) {
    if (row.kind == SettingKind::onOff) {
        return value != 0 ? "on" : "off";
    }
    return keyText(value, row.kind == SettingKind::keyOrOff);
}

} // namespace

// Every note is listed; only those of a setting that does not do what the file says count as
// problems.
void reportSettings(const GameFolder& game, std::string& out) {
    const FolderEntry* ini = game.iniEntry();
    const Settings settings = game.platform.settings(game.iniPath());
    out += ini != nullptr ? "\nSettings in Glowmender\\" + ini->name + ":\n"
                          : "\nSettings: no Glowmender\\Glowmender.ini, so the defaults:\n";
    for (const SettingRow& row : settingRows) {
        reportLine(out, row.name, shownValue(row, row.value(settings)));
    }
    for (const SettingNote& note : settings.notes) {
        reportNote(out, withoutColourCodes(note.text), note.changesSetting);
    }
}

std::string settingsInEffect(const std::string& gameFolder, const CheckerPlatform& platform) {
    const Settings settings = platform.settings(GameFolder(gameFolder, platform).iniPath());
    std::string out;
    for (const SettingRow& row : settingRows) {
        out += std::string(row.name) + "=" + std::to_string(row.value(settings)) + "\n";
    }
    for (const SettingNote& note : settings.notes) {
        // The report's text of the note, without the label the report puts before it.
        std::string text = withoutColourCodes(note.text);
        if (text.starts_with("Note: ")) {
            text.erase(0, 6);
        }
        out += "note=" + text + "\n";
    }
    return out;
}
