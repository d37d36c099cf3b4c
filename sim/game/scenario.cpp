#include "scenario.h"

#include <algorithm>
#include <optional>
#include <sstream>

namespace {

bool readUnsigned(std::istringstream& in, unsigned long long& value) {
    std::string word;
    if (!(in >> word)) {
        return false;
    }
    try {
        std::size_t used = 0;
        value = std::stoull(word, &used, 0);
        return used == word.size();
    } catch (...) {
        return false;
    }
}

std::string restOfLine(std::istringstream& in) {
    std::string rest;
    std::getline(in, rest);
    const std::size_t start = rest.find_first_not_of(" \t");
    return start == std::string::npos ? std::string() : rest.substr(start);
}

std::string unescape(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        switch (text[++i]) {
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        default:
            out += text[i];
            break;
        }
    }
    return out;
}

// The pieces of a `pieces` action's text: split at each "|" that no backslash escapes, each piece
// then unescaped as a write's text is.
std::vector<std::string> splitPieces(const std::string& text) {
    std::vector<std::string> pieces(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            pieces.back() += text.substr(i, 2);
            ++i;
        } else if (text[i] == '|') {
            pieces.emplace_back();
        } else {
            pieces.back() += text[i];
        }
    }
    for (std::string& piece : pieces) {
        piece = unescape(piece);
    }
    return pieces;
}

// Paths stay inside the game folder.
bool isGameFolderPath(const std::string& path) {
    if (path.empty() || path[0] == '/' || path[0] == '\\' || path.find(':') != std::string::npos) {
        return false;
    }
    std::string part;
    std::istringstream parts(path);
    while (std::getline(parts, part, '/')) {
        if (part == "..") {
            return false;
        }
    }
    return path.find("\\..") == std::string::npos && path.rfind("..\\", 0) != 0;
}

// Reads one action into `action`; a key press, which is two messages, also fills `release`.
bool parseAction(std::istringstream& in, Action& action, std::optional<Action>& release,
                 std::string& reason) {
    std::string verb;
    if (!(in >> verb)) {
        reason = "missing action";
        return false;
    }
    unsigned long long value = 0;
    if (verb == "key") {
        std::string how;
        if (!readUnsigned(in, value) || value > 0xFFFFFFFFull || !(in >> how)) {
            reason = "expected: key <vk> down|up|press|hold <ms>";
            return false;
        }
        action.kind = ActionKind::Key;
        if (how == "down" || how == "up") {
            action.message = keyMessageFor(static_cast<DWORD>(value), how == "up");
            return true;
        }
        if (how == "press") {
            action.message = keyMessageFor(static_cast<DWORD>(value), false);
            release = action;
            release->message = keyMessageFor(static_cast<DWORD>(value), true);
            return true;
        }
        if (how == "hold") {
            const DWORD key = static_cast<DWORD>(value);
            if (!readUnsigned(in, value) || value == 0 || value > 60000) {
                reason = "expected: key <vk> hold <ms> (1 to 60000)";
                return false;
            }
            action.kind = ActionKind::KeyHold;
            action.message = keyMessageFor(key, false);
            action.milliseconds = static_cast<unsigned>(value);
            return true;
        }
        reason = "expected down, up, press or hold";
        return false;
    }
    if (verb == "keymsg") {
        unsigned long long fields[7];
        for (auto& field : fields) {
            if (!readUnsigned(in, field)) {
                reason = "expected: keymsg <vk> <repeats> <scan> <extended> <alt> <wasDown> <isUp>";
                return false;
            }
        }
        action.kind = ActionKind::Key;
        action.message = {static_cast<DWORD>(fields[0]), static_cast<WORD>(fields[1]),
                          static_cast<BYTE>(fields[2]),  static_cast<BOOL>(fields[3]),
                          static_cast<BOOL>(fields[4]),  static_cast<BOOL>(fields[5]),
                          static_cast<BOOL>(fields[6])};
        return true;
    }
    if (verb == "sleep") {
        if (!readUnsigned(in, value) || value > 60000) {
            reason = "expected: sleep <ms> (at most 60000)";
            return false;
        }
        action.kind = ActionKind::Sleep;
        action.milliseconds = static_cast<unsigned>(value);
        return true;
    }
    if (verb == "wake") {
        action.kind = ActionKind::Wake;
        return true;
    }
    if (verb == "load-save") {
        action.kind = ActionKind::LoadSave;
        return true;
    }
    if (verb == "replace-lightning-object") {
        action.kind = ActionKind::ReplaceLightningObject;
        return true;
    }
    if (verb == "game-loads") {
        action.kind = ActionKind::GameLoads;
        return true;
    }
    if (verb == "thread") {
        action.kind = ActionKind::Thread;
        return true;
    }
    if (verb == "handles") {
        action.kind = ActionKind::CountHandles;
        return true;
    }
    if (verb == "scribble") {
        if (!(in >> action.path) || !readUnsigned(in, value) || value > 1000) {
            reason = "expected: scribble <buffer> <byte>";
            return false;
        }
        action.kind = ActionKind::Scribble;
        action.count = static_cast<unsigned>(value);
        return true;
    }
    if (verb == "caption") {
        action.kind = ActionKind::Caption;
        action.text = restOfLine(in);
        return true;
    }
    // What follows the path: nothing, text, a time, a count and a time and then text, a time and
    // then pieces of text, a text and what it becomes, a second path, or a count and then
    // text.
    enum class Operands { None, Text, Time, Burst, Pieces, Change, Path, Many };
    const struct {
        const char* verb;
        ActionKind kind;
        Operands operands;
    } fileVerbs[] = {
        {"write", ActionKind::Write, Operands::Text},
        {"append", ActionKind::Append, Operands::Text},
        {"replace", ActionKind::Replace, Operands::Text},
        {"recreate", ActionKind::Recreate, Operands::Text},
        {"touch", ActionKind::Touch, Operands::None},
        {"edit", ActionKind::Edit, Operands::Change},
        {"burst", ActionKind::Burst, Operands::Burst},
        {"hold", ActionKind::Hold, Operands::Time},
        {"await", ActionKind::Await, Operands::Time},
        {"pieces", ActionKind::Pieces, Operands::Pieces},
        {"symlink", ActionKind::SymbolicLink, Operands::Path},
        {"hardlink", ActionKind::HardLink, Operands::Path},
        {"relink", ActionKind::Relink, Operands::Path},
        {"rename", ActionKind::Rename, Operands::Path},
        {"copy", ActionKind::Copy, Operands::Path},
        {"files", ActionKind::ManyFiles, Operands::Many},
        {"delete-files", ActionKind::DeleteManyFiles, Operands::Many},
        {"write-exact", ActionKind::WriteExactly, Operands::Text},
        {"delete", ActionKind::Delete, Operands::None},
        {"mkdir", ActionKind::MakeDirectory, Operands::None},
        {"rmdir", ActionKind::RemoveDirectory, Operands::None},
        {"chdir", ActionKind::ChangeDirectory, Operands::None},
        {"load", ActionKind::LoadPlugin, Operands::None},
        {"unload", ActionKind::UnloadPlugin, Operands::None},
    };
    for (const auto& fileVerb : fileVerbs) {
        if (verb != fileVerb.verb) {
            continue;
        }
        if (!(in >> action.path) || !isGameFolderPath(action.path)) {
            reason = "expected a path inside the game folder";
            return false;
        }
        action.kind = fileVerb.kind;
        if (fileVerb.operands == Operands::Burst) {
            if (!readUnsigned(in, value) || value == 0 || value > 10000) {
                reason = "expected: burst <path> <count> <ms> [text] (count 1 to 10000)";
                return false;
            }
            action.count = static_cast<unsigned>(value);
        }
        if (fileVerb.operands == Operands::Many) {
            if (!readUnsigned(in, value) || value == 0 || value > 100000 ||
                action.path.find("{n}") == std::string::npos) {
                reason = "expected: files <path with {n}> <count> [text] (count 1 to 100000)";
                return false;
            }
            action.count = static_cast<unsigned>(value);
        }
        if (fileVerb.operands == Operands::Time || fileVerb.operands == Operands::Burst ||
            fileVerb.operands == Operands::Pieces) {
            if (!readUnsigned(in, value) || value > 60000) {
                reason = std::string("expected: ") + verb + " <path> " +
                         (fileVerb.operands == Operands::Burst ? "<count> " : "") +
                         "<ms> (at most 60000)";
                return false;
            }
            action.milliseconds = static_cast<unsigned>(value);
        }
        if (fileVerb.operands == Operands::Text || fileVerb.operands == Operands::Burst ||
            fileVerb.kind == ActionKind::ManyFiles) {
            action.text = unescape(restOfLine(in));
        }
        if (fileVerb.operands == Operands::Pieces) {
            action.pieces = splitPieces(restOfLine(in));
        }
        if (fileVerb.operands == Operands::Change) {
            action.pieces = splitPieces(restOfLine(in));
            if (action.pieces.size() != 2 || action.pieces[0].empty()) {
                reason = "expected: edit <path> <old>|<new> (old not empty)";
                return false;
            }
        }
        if (fileVerb.operands == Operands::Path &&
            (!(in >> action.text) || !isGameFolderPath(action.text))) {
            reason = std::string("expected: ") + verb +
                     (fileVerb.kind == ActionKind::Rename || fileVerb.kind == ActionKind::Copy
                          ? " <from> <to>"
                          : " <link> <target>") +
                     ", both in the game folder";
            return false;
        }
        return true;
    }
    reason = "unknown action \"" + verb + "\"";
    return false;
}

// A key held down as a keyboard sends it: the down, then after the keyboard's delay a repeat
// at its rate (each with the key down before and not up now), then the up, each before the
// first frame that begins at or after its time. Frames are `period` ms apart.
void expandKeyHold(const Action& hold, unsigned period, std::vector<Action>& actions) {
    const auto frameAt = [&](unsigned ms) { return hold.frame + (ms + period - 1) / period; };
    Action message = hold;
    message.kind = ActionKind::Key;
    message.milliseconds = 0;
    actions.push_back(message);
    message.message.wasDownBefore = TRUE;
    for (unsigned ms = keyRepeatDelayMs; ms < hold.milliseconds; ms += keyRepeatPeriodMs) {
        message.frame = frameAt(ms);
        actions.push_back(message);
    }
    message.frame = frameAt(hold.milliseconds);
    message.message = keyMessageFor(hold.message.key, true);
    actions.push_back(message);
}

} // namespace

KeyMessage keyMessageFor(DWORD key, bool release) {
    // Set-1 scan codes of the keys scenarios use; others get 0.
    BYTE scan = 0;
    if (key >= VK_F1 && key <= VK_F10) {
        scan = static_cast<BYTE>(0x3B + (key - VK_F1));
    } else if (key == VK_F11) {
        scan = 0x57;
    } else if (key == VK_F12) {
        scan = 0x58;
    } else if (key >= 'A' && key <= 'Z') {
        static const BYTE letters[] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                       0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                       0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
        scan = letters[key - 'A'];
    }
    return {key, 1, scan, FALSE, FALSE, release ? TRUE : FALSE, release ? TRUE : FALSE};
}

bool parseScenario(const std::string& text, Scenario& scenario, std::string& error, unsigned pace) {
    std::istringstream lines(text);
    std::string line;
    unsigned number = 0;
    bool framesGiven = false;
    unsigned lastFrame = 0;
    while (std::getline(lines, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        std::istringstream in(line);
        std::string word;
        if (!(in >> word) || word[0] == '#') {
            continue;
        }
        std::string reason;
        unsigned long long value = 0;
        if (word == "frames") {
            if (!readUnsigned(in, value) || value > 1000000) {
                reason = "expected: frames <count> (0 to 1000000)";
            } else {
                scenario.frames = static_cast<unsigned>(value);
                framesGiven = true;
            }
        } else if (word == "realtime") {
            if (!readUnsigned(in, value) || value == 0 || value > 10000) {
                reason = "expected: realtime <ms per frame> (1 to 10000)";
            } else {
                scenario.realtimeMilliseconds = static_cast<unsigned>(value);
            }
        } else if (word == "keys") {
            std::string mode;
            in >> mode;
            if (mode != "during-ticks") {
                reason = "expected: keys during-ticks [seed]";
            } else {
                scenario.keysDuringTicks = true;
                scenario.keySeed = static_cast<unsigned>(GetTickCount64());
                if (in >> std::ws, !in.eof()) {
                    if (!readUnsigned(in, value) || value > 0xFFFFFFFFull) {
                        reason = "expected: keys during-ticks [seed]";
                    }
                    scenario.keySeed = static_cast<unsigned>(value);
                }
            }
        } else if (word == "expect") {
            std::string what;
            in >> what;
            if (what == "no-plugin") {
                scenario.expectNoPlugin = true;
            } else if (what == "no-script") {
                scenario.expectNoScript = true;
            } else {
                reason = "expected: expect no-plugin|no-script";
            }
        } else if (word == "switch") {
            Switch entry;
            if (!(in >> entry.name)) {
                reason = "expected: switch <name> [value]";
            } else {
                entry.value = restOfLine(in);
                scenario.switches.push_back(entry);
            }
        } else if (word == "at") {
            Action action;
            if (!readUnsigned(in, value) || value > 1000000) {
                reason = "expected: at <frame> <action>";
            } else {
                action.frame = static_cast<unsigned>(value);
                std::optional<Action> release;
                if (parseAction(in, action, release, reason)) {
                    lastFrame = std::max(lastFrame, action.frame);
                    scenario.actions.push_back(action);
                    if (release) {
                        scenario.actions.push_back(*release);
                    }
                }
            }
        } else if (word == "on") {
            LoaderAction entry;
            std::optional<Action> release;
            if (!(in >> entry.loader)) {
                reason = "expected: on <loader> <action>";
            } else if (parseAction(in, entry.action, release, reason)) {
                if (entry.action.kind == ActionKind::KeyHold) {
                    reason = "a held key spans frames: hold it with \"at <frame>\"";
                } else {
                    scenario.loaderActions.push_back(entry);
                    if (release) {
                        scenario.loaderActions.push_back({entry.loader, *release});
                    }
                }
            }
        } else {
            reason = "unknown statement \"" + word + "\"";
        }
        if (!reason.empty()) {
            error = "line " + std::to_string(number) + ": " + reason;
            return false;
        }
    }
    if (pace != 0 && scenario.realtimeMilliseconds != 0) {
        scenario.realtimeMilliseconds = pace;
    }
    // Held keys last: their messages' frames follow from the frame period, which any line may
    // set.
    std::vector<Action> actions;
    for (const Action& action : scenario.actions) {
        if (action.kind == ActionKind::KeyHold) {
            expandKeyHold(action,
                          scenario.realtimeMilliseconds != 0 ? scenario.realtimeMilliseconds
                                                             : flatOutFrameMs,
                          actions);
            lastFrame = std::max(lastFrame, actions.back().frame);
        } else {
            actions.push_back(action);
        }
    }
    scenario.actions = std::move(actions);
    std::stable_sort(scenario.actions.begin(), scenario.actions.end(),
                     [](const Action& a, const Action& b) { return a.frame < b.frame; });
    if (!framesGiven && !scenario.actions.empty()) {
        scenario.frames = std::max(scenario.frames, lastFrame + 3);
    }
    if (framesGiven && !scenario.actions.empty() && lastFrame >= scenario.frames) {
        error = "an action at frame " + std::to_string(lastFrame) + " lies beyond the last frame";
        return false;
    }
    return true;
}
