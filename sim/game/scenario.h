// A scenario for the stand-in game: how many frames to run, switches that change its image before
// plugins load, and actions at given frames (key messages, file edits, pauses).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct KeyMessage {
    DWORD key;
    WORD repeats;
    BYTE scanCode;
    BOOL isExtended;
    BOOL isWithAlt;
    BOOL wasDownBefore;
    BOOL isUpNow;
};

enum class ActionKind {
    Key,
    KeyHold, // parsed only: the scenario holds the key's messages as Key actions
    Sleep,
    Write,
    Append,
    Delete,
    MakeDirectory,
    RemoveDirectory,
    Wake,
    LoadSave,
    Thread,
    ChangeDirectory,
    ReplaceLightningObject,
    Replace,
    Recreate,
    Touch,
    Edit,
    Burst,
    Hold,
    Caption,
    GameLoads,
    Scribble,
    LoadPlugin,
    UnloadPlugin,
    CountHandles,
    Pieces,
    SymbolicLink,
    HardLink,
    Relink,
    Rename,
    Copy,
    ManyFiles,
    DeleteManyFiles,
    WriteExactly,
    Await,
};

// A held key repeats as a keyboard does at its shortest delay and fastest rate. A scenario that
// runs frames flat out counts a hold's time in frames of this length, as play mode runs them.
inline constexpr unsigned keyRepeatDelayMs = 250;
inline constexpr unsigned keyRepeatPeriodMs = 33;
inline constexpr unsigned flatOutFrameMs = 33;

struct Action {
    ActionKind kind;
    unsigned frame = 0; // performed before this frame's script tick
    KeyMessage message{};
    unsigned milliseconds = 0;
    unsigned count = 0;              // writes of a burst, files made at once; a scribble's byte
    std::string path;                // relative to the game folder
    std::string text;                // for a link, the path it leads to
    std::vector<std::string> pieces; // of a `pieces` action, in order; an edit's old and new
};

struct Switch {
    std::string name;
    std::string value;
};

// An action that the game performs from inside one of its loaders, while the plugin waits for
// that loader to return: `on <loader> <action>`.
struct LoaderAction {
    std::string loader;
    Action action;
};

struct Scenario {
    unsigned frames = 10;
    unsigned realtimeMilliseconds = 0; // frame period in real-time runs; 0: frames run flat out
    bool keysDuringTicks = false;      // key messages arrive while scripts run
    unsigned keySeed = 0;              // and where in a tick each one does follows from this
    bool expectNoPlugin = false;       // the run must then load none
    bool expectNoScript = false;       // the plugins must then register none
    std::vector<Switch> switches;
    std::vector<Action> actions; // in file order; stable within a frame
    std::vector<LoaderAction> loaderActions;
};

// Parses scenario text; on failure answers false with the line number and reason in `error`.
//   frames <count>
//   realtime <ms>                            (frame N begins N*ms after the first; transcript
//                                             events carry "[<ms> ms] ", the time since start)
//   switch <name> [value]
//   keys during-ticks [seed]                 (the key messages that begin a frame's actions go
//                                             out in the tick before, at random points after
//                                             the script's poll, while it runs; the seed,
//                                             default from the clock, is recorded)
//   expect no-plugin|no-script               (a run ends with status 4 when it loads no plugin
//                                             or none registers a script, unless expected so;
//                                             and when what is expected does not happen)
//   at <frame> key <vk> down|up|press
//   at <frame> key <vk> hold <ms>            (down now; from keyRepeatDelayMs on, a repeat every
//                                             keyRepeatPeriodMs, with "was down" 1 and "up" 0;
//                                             the up <ms> after the down. Each message goes out
//                                             before the first frame that begins at or after
//                                             its time, in frames of the realtime period, else
//                                             of flatOutFrameMs; never from a loader)
//   at <frame> keymsg <vk> <repeats> <scan> <extended> <alt> <wasDown> <isUp>
//   at <frame> sleep <ms>
//   at <frame> write|append <path> [text]     (text: rest of line; \n \r \t \\ escapes)
//                                            (write: in place, truncated and written)
//   at <frame> replace <path> [text]         (written to <path>.tmp, renamed over <path>)
//   at <frame> recreate <path> [text]        (deleted, then created anew)
//   at <frame> touch <path>                  (last-write time set to now, bytes unchanged)
//   at <frame> edit <path> <old>|<new>       (as an editor saves one change: the file read,
//                                             its first <old> made <new>, written in place;
//                                             "|" and escapes as for pieces)
//   at <frame> burst <path> <count> <ms> [text]
//                                            (in the background, frames going on: <count>
//                                             writes in place, <ms> apart, the first at once;
//                                             {n} in the text becomes the write's number)
//   at <frame> hold <path> <ms>              (opened with no sharing, closed <ms> later in
//                                             the background, frames going on)
//   at <frame> pieces <path> <ms> <text>     (truncated and written through one handle in the
//                                             pieces of the text, split at each "|" (\| is
//                                             one), escapes as write's: the first at once,
//                                             the others in the background, frames going on,
//                                             piece N due (N-1)*<ms> after the first)
//   at <frame> symlink <link> <target>       (a symbolic link at <link> to <target>, both
//                                             in the game folder: under Wine with the host's
//                                             own call, as Wine's makes none)
//   at <frame> hardlink <link> <target>      (a hard link: another name for the same file)
//   at <frame> relink <link> <target>        (a symbolic link pointed elsewhere: a new one made
//                                             beside it and renamed over it, as ln -sf does)
//   at <frame> rename <from> <to>            (renamed over <to>, replacing it: the file keeps
//                                             its own bytes and times)
//   at <frame> copy <from> <to>              (copied over <to> as a file manager copies: in
//                                             place, with the bytes and last-write time of
//                                             <from>)
//   at <frame> files <path> <count> [text]   (<count> files made at once, {n} in the path
//                                             becoming 1 to <count>, each holding the text:
//                                             as an unpacker or a checkout makes them)
//   at <frame> delete-files <path> <count>   (the files `files` makes of that path, deleted at
//                                             once)
//   at <frame> write-exact <path> [text]     (a write where names have case, as under Proton:
//                                             the file named exactly so, beside any other whose
//                                             name differs only in case; text as write's)
//   at <frame> await <path> <ms>             (no frame runs until a file or folder of that
//                                             path is there, at most <ms>: a second game in
//                                             the same folder tells this one it got so far)
//   at <frame> delete|mkdir <path>
//   at <frame> rmdir <path>                  (the folder and all in it moved to .recycle/N-<name>
//                                             in the game folder, as a delete to the recycle bin
//                                             does: gone at once, watched or not)
//   at <frame> chdir <path>                  (the game's current directory, from the game folder)
//   at <frame> wake
//   at <frame> load-save                     (the player loads a save: the hook starts every
//                                             script again on a new fiber, the old one deleted
//                                             where it waits)
//   at <frame> replace-lightning-object      (the game moves its lightning object)
//   at <frame> game-loads                    (the game calls the loaders that read its path
//                                             buffers and timecycle table, as a new session
//                                             does; they read what the buffers hold then)
//   at <frame> thread                        (starts and ends a thread: thread attach/detach)
//   at <frame> handles                       (the process's open handles, every handle value
//                                             asked whether it is one: "game: N handles open")
//   at <frame> caption <text>                (a line for the viewer: "caption: <text>")
//   at <frame> scribble <buffer> <byte>      (the game changes one byte of a buffer a plugin
//                                             writes: cloudsPath, weatherEntry, timecycle3, ...)
//   at <frame> unload|load <name>            (a plugin of the game folder, as a plugin manager
//                                             unloads or loads one while the game runs)
//   on <loader> <action as after "at <frame>">
// Blank lines and lines starting with # are ignored. Background actions still running after the
// last frame are waited for before the plugins are unloaded. A `pace` other than 0 is the frame
// period of a real-time scenario in place of its realtime line's (GTA5.exe --realtime-ms).
bool parseScenario(const std::string& text, Scenario& scenario, std::string& error,
                   unsigned pace = 0);

// The message a key press or release of `key` produces from a keyboard.
KeyMessage keyMessageFor(DWORD key, bool release);
