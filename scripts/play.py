#!/usr/bin/env python3
"""Play mode: the real Glowmender.asi in the stand-in game, driven from this terminal.

Edit the files in the play folder with any editor while this runs, then press the reload key
(F10 unless the play folder's Glowmender.ini names another) here: the key goes to the game as its
window would send it, the plugin reloads what is present, and the feed appears below in colour.
Every other key is forwarded too. Ctrl-C or Ctrl-D quits, which unloads the plugin as the game
would on exit. What the plugin draws on the game's screen, and the game's weather and clock once
the plugin asks about them, stay in boxes below the events, redrawn as they change; the weather's
drifts show there, not among the events. The stand-in's lines a newcomer cannot read are shown in
words or left out (gamepipe.Explainer); the transcript keeps them. The play
folder keeps your edits from one session to the next; --reset starts again from the samples,
moving the earlier files into a dated folder beside them; a
folder that holds anything but play mode's marker file is refused,
so that nothing of anyone's is overwritten. The settings the banner shows are those the plugin
will use, as the checker program (GlowmenderCheck.exe --settings) reads them. Everything runs in
stand-ins, not in the game.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import textwrap
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import gamepipe  # noqa: E402

ROOT = Path(__file__).resolve().parents[1]

# Terminal escape sequences of the function keys, as xterm and the Linux console send them.
FUNCTION_KEYS = {
    b"\x1bOP": 112, b"\x1bOQ": 113, b"\x1bOR": 114, b"\x1bOS": 115,
    b"\x1b[11~": 112, b"\x1b[12~": 113, b"\x1b[13~": 114, b"\x1b[14~": 115,
    b"\x1b[[A": 112, b"\x1b[[B": 113, b"\x1b[[C": 114, b"\x1b[[D": 115, b"\x1b[[E": 116,
    b"\x1b[15~": 116, b"\x1b[17~": 117, b"\x1b[18~": 118, b"\x1b[19~": 119,
    b"\x1b[20~": 120, b"\x1b[21~": 121, b"\x1b[23~": 122, b"\x1b[24~": 123,
    b"\x1b[2~": 45, b"\x1b[3~": 46, b"\x1b[H": 36, b"\x1b[F": 35, b"\x1b[5~": 33, b"\x1b[6~": 34,
    b"\x1b[A": 38, b"\x1b[B": 40, b"\x1b[C": 39, b"\x1b[D": 37,
}
QUIT = {0x03, 0x04}  # Ctrl-C, Ctrl-D

# What the key settings besides the reload and compare keys do, for the banner; a key setting not
# named here is named by its setting alone.
KEY_SETTINGS = {
    "previous_key": "to show each file as saved before the last time, and again to go back",
    "hour_key": "to hold the game's clock at the next whole hour",
    "hour_back_key": "to hold it at the previous whole hour",
    "day_key": "to play the whole day on the clock, a game hour a second, and again to stop it",
    "release_key": "to let go of every hold, giving back the clock and weather from before",
}
# Written into every folder play mode makes: a folder that holds anything else is not its own.
MARKER = "glowmender-play-folder.txt"

# The files of the samples, in the order the reload pass takes them, with what each stands for.
SAMPLE_FILES = [
    ("visualsettings.dat", "visual settings: sun, moon and night-light intensities"),
    ("watertune.xml", "water tuning: ripples and foam"),
    ("clouds.xml", "cloud settings: density and speed"),
    ("vfxlightningsettings.xml", "lightning effects: flash brightness, bolt width"),
    ("weather.xml", "the weather types and how often each comes"),
    ("timecycle/w_clear.xml", "the clear-weather timecycle (colours over the day)"),
    ("timecycle/w_rain.xml", "the rain timecycle"),
    ("cloudkeyframes.xml", "cloud keyframes: cloud cover over the day"),
    ("lensflare_m.xml", "lens flare set m: the three reload only together"),
    ("lensflare_f.xml", "lens flare set f"),
    ("lensflare_t.xml", "lens flare set t"),
]
# The three loaders that tell the plugin whether they loaded the file.
ANSWERING = ("visualsettings.dat", "watertune.xml", "cloudkeyframes.xml")


def virtual_keys(data):
    """Splits terminal input into virtual-key codes; None marks a request to quit."""
    i = 0
    while i < len(data):
        if data[i] in QUIT:
            yield None
            return
        if data[i] == 0x1B:
            match = next((seq for seq in sorted(FUNCTION_KEYS, key=len, reverse=True)
                          if data.startswith(seq, i)), None)
            if match:
                yield FUNCTION_KEYS[match]
                i += len(match)
                continue
            yield 27  # Escape on its own
            i += 1
            continue
        char = chr(data[i])
        i += 1
        if char.isalpha() and char.isascii():
            yield ord(char.upper())
        elif char.isdigit() or char == " ":
            yield ord(char)
        elif char in "\r\n":
            yield 13
        elif char == "\t":
            yield 9
        elif char == "\x7f":
            yield 8


def terminal_can_send(code):
    """Whether a key of this terminal reaches the game as `code`."""
    return (code in FUNCTION_KEYS.values() or ord("A") <= code <= ord("Z")
            or ord("0") <= code <= ord("9") or code in (8, 9, 13, 27, 32))


def key_name(code):
    """A key as the banner names it: as the game's output is shown, a digit as its key."""
    if ord("0") <= code <= ord("9"):
        return f"the {chr(code)} key"
    return gamepipe.key_name(code)


def settings_in_effect(build, folder):
    """The settings the plugin will use in the game folder `folder`: ({name: value}, [note]), as
    the checker reads them, or None and what went wrong. The Windows checker of this build, under
    Wine, reads them through the very INI functions the plugin calls there."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        # Output to files, not pipes: a Wine server started here would hold a pipe open.
        result = subprocess.run(
            [str(build / "wine-run"), str(build / "bin" / "GlowmenderCheck.exe"), "--settings", "."],
            cwd=folder, stdin=subprocess.DEVNULL, stdout=out, stderr=err, timeout=120)
        out.seek(0)
        err.seek(0)
        text, problem = out.read().decode("utf-8", "replace"), err.read().decode("utf-8", "replace")
    if result.returncode != 0:
        return None, f"GlowmenderCheck.exe --settings ended with status {result.returncode}: {problem.strip()}"
    values, notes = {}, []
    for line in text.splitlines():
        name, _, value = line.partition("=")
        if name == "note":
            notes.append(value)
        elif name:
            values[name] = int(value)
    return (values, notes), None


def foreign_folder(folder):
    """Why `folder` cannot be a play folder, or None: it must be new, empty or made by play mode,
    which overwrites the game files in it."""
    if folder.exists() and not folder.is_dir():
        return f"{folder} is a file, not a folder"
    if not folder.is_dir() or (folder / MARKER).is_file() or not any(folder.iterdir()):
        return None
    return (f"{folder} holds files but no {MARKER}, the marker play mode writes into each folder "
            "it makes; play mode would overwrite the GTA5.exe, ScriptHookV.dll and Glowmender.asi "
            "there. Give a new or empty folder.\n(A play folder from before play mode marked its "
            f"folders: create {MARKER} in it to keep using it.)")


# What starting again replaces: the plugin folder with the player's edits, the game's own copies,
# and the last session's transcript and log.
REPLACED_BY_RESET = ("Glowmender", "originals", "transcript.txt", "Glowmender.log")


def keep_before_reset(folder):
    """Moves what starting again replaces into a new dated folder in the play folder, so that no
    file of the player's is lost; answers that folder, or None when there was nothing to move."""
    names = [name for name in REPLACED_BY_RESET if (folder / name).exists()]
    if not names:
        return None
    stamp = time.strftime("%Y-%m-%d-%H%M%S")
    kept, number = folder / f"before-reset-{stamp}", 1
    while kept.exists():
        number += 1
        kept = folder / f"before-reset-{stamp}-{number}"
    kept.mkdir()
    for name in names:
        os.rename(folder / name, kept / name)
    return kept


def prepare_folder(build, folder, reset):
    """The play folder with the game files of this build; the samples only when it has none yet
    (or when starting again), so the player's edits survive. Answers whether it was fresh, and
    where starting again put the earlier files (None when it did not)."""
    folder.mkdir(parents=True, exist_ok=True)
    # First, so that a folder left half made is still known as play mode's.
    (folder / MARKER).write_text(
        "Made by Glowmender's play mode (make play, scripts/play.py), which keeps your edits in\n"
        "this folder from one session to the next; make play RESET=1 starts again, keeping the\n"
        "earlier files in a dated folder here.\n")
    plugin = folder / "Glowmender"
    kept = keep_before_reset(folder) if reset else None
    for name in ("GTA5.exe", "ScriptHookV.dll", "Glowmender.asi"):
        shutil.copy2(build / "bin" / name, folder / name)
    # The game's own copies, which the stand-in reads for a game path.
    originals = ROOT / "sim/samples/originals"
    if originals.is_dir() and not (folder / "originals").exists():
        shutil.copytree(originals, folder / "originals")
    if plugin.exists():
        return False, kept
    shutil.copytree(ROOT / "sim/samples/Glowmender", plugin)
    shutil.copy2(ROOT / "package/Glowmender/Glowmender.ini", plugin / "Glowmender.ini")
    return True, kept


def banner(folder, fresh, settings, notes, kept=None):
    """What the player needs to know before the first key press, as lines of text; `settings`
    and `notes` are the settings the plugin will use and the checker's notes on them, `kept`
    the folder starting again moved the earlier files to."""
    plugin = folder / "Glowmender"
    lines = ["Glowmender play mode: the real Glowmender.asi in the stand-in game and script hook",
             "(test equipment built from this repository, not the game itself).", ""]
    if kept is not None:
        lines.append(f"Started again: your earlier files are kept in {kept}")
    if fresh:
        lines += [f"A new play folder with the sample files: {folder}",
                  "It keeps your edits for the next session."]
    else:
        lines += [f"Play folder: {folder}",
                  "It keeps your edits from earlier sessions. To start again from the samples:",
                  "make play RESET=1 (or scripts/play.py --reset)."]
    lines.append("")

    # Every setting the checker names, so that a new one shows without a change here.
    lines += textwrap.wrap("Settings the plugin will use, as GlowmenderCheck.exe --settings "
                           "reads Glowmender.ini: "
                           + ", ".join(f"{name}={value}" for name, value in settings.items())
                           + ".", 96)
    lines += [f"Note: {note}" for note in notes]
    reload_code = settings["reload_key"]
    if terminal_can_send(reload_code):
        lines.append(f"Press {key_name(reload_code)} here to reload the files (reload_key={reload_code}).")
        if 112 <= reload_code <= 123:
            lines += [f"Some terminals keep {key_name(reload_code)} for themselves (a menu, full "
                      "screen): if it reloads nothing,",
                      "set reload_key=R in Glowmender.ini and start play mode again."]
    else:
        lines.append(f"The reload key is {key_name(reload_code)} (reload_key={reload_code}), which "
                     "this terminal cannot send: set reload_key to F10 in Glowmender.ini.")
    compare_code = settings["compare_key"]
    if compare_code != 0 and terminal_can_send(compare_code):
        lines.append(f"Press {key_name(compare_code)} to show the game's own files (the stand-in "
                     f"keeps them in {folder / 'originals'})")
        lines.append(f"instead of yours, and again to go back (compare_key={compare_code}).")
    elif compare_code != 0:
        lines.append(f"The compare key is {key_name(compare_code)} (compare_key={compare_code}), "
                     "which this terminal cannot send.")
    if settings["reload_on_save"]:
        lines.append("Saving a file also reloads it, without a key press (reload_on_save).")
    lines += other_keys(settings)
    lines += textwrap.wrap(
        ("With show_panel on, the plugin draws the problems it finds on the game's screen. "
         if settings.get("show_panel") else "")
        + "What the plugin draws on the game's screen shows in a box below the events, redrawn in "
        "place as it changes. Once the plugin reads or sets the game's weather or clock, a box "
        "below it shows them: the stand-in's weather drifts to the next of its cycle every 40 "
        "frames (a little over a second) unless held, and its clock runs a game minute a frame "
        "unless paused.", 96)
    lines += ["Other keys are forwarded to the plugin too. Ctrl-C or Ctrl-D quits.", "",
              f"The files to edit, in {plugin}:"]
    width = max(len(name) for name, _ in SAMPLE_FILES) + 2
    for name, what in SAMPLE_FILES:
        state = "" if (plugin / name).exists() else "  (not there now: not reloaded)"
        lines.append(f"  {name:<{width}}{what}{state}")
    lines.append("A file that is not there is not reloaded; add it back to reload it again.")
    if settings["check_files"]:
        failing = ("To see a loader fail: make the first line of visualsettings.dat read #broken (or "
                   "empty the file) and reload: its message turns red. An XML file that is not "
                   "well-formed (delete a closing tag) is refused before the game gets it "
                   "(check_files), and its message says where it breaks.")
    else:
        failing = (f"To see a loader fail: make the first line of {', '.join(ANSWERING[:-1])} or "
                   f"{ANSWERING[-1]} read #broken (or empty the file) and reload: its message "
                   "turns red.")
    failing += " The other loaders report nothing back, so theirs stay green."
    lines += textwrap.wrap(failing, 96) + [""]
    return lines


def other_keys(settings):
    """A line for each key setting in effect besides the reload and compare keys: the key to
    press and what it does, or that this terminal cannot send it."""
    lines = []
    for name, code in settings.items():
        if not name.endswith("_key") or name in ("reload_key", "compare_key") or not 0 < code < 255:
            continue
        what = KEY_SETTINGS.get(name, f"for {name}")
        if terminal_can_send(code):
            lines.append(f"Press {key_name(code)} {what} ({name}={code}).")
        else:
            lines.append(f"{name}={code} names {key_name(code)}, which this terminal cannot send.")
    return lines


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=ROOT / "build/windows", type=Path)
    parser.add_argument("--folder", type=Path, help="play folder (default: <build>/play-game)")
    parser.add_argument("--reset", action="store_true",
                        help="start again from the sample files, moving the earlier ones into a "
                             "dated folder in the play folder")
    args = parser.parse_args()
    args.build = args.build.resolve()
    folder = (args.folder or args.build / "play-game").resolve()
    problem = foreign_folder(folder)
    if problem:
        print(f"play: {problem}", file=sys.stderr)
        return 2
    fresh, kept = prepare_folder(args.build, folder, args.reset)
    read, problem = settings_in_effect(args.build, folder)
    if read is None:
        print(f"play: cannot tell the settings the plugin will use: {problem}", file=sys.stderr)
        return 1
    print("\n".join(banner(folder, fresh, *read, kept)), flush=True)

    colour = sys.stdout.isatty()
    relay = gamepipe.start(
        [str(args.build / "wine-run"), "GTA5.exe", "--play", "--transcript", "transcript.txt",
         "--echo", "events", "--color", "always" if colour else "never", "--frame-ms", "33"],
        cwd=folder, stdin=gamepipe.subprocess.PIPE, colour=colour, footer=True, explain=True,
        # A session of its own, so Ctrl-C reaches only this script, which then quits the game
        # properly and the plugin is unloaded.
        start_new_session=True)
    game = relay.process

    terminal = sys.stdin.isatty()
    if terminal:
        import termios
        import tty
        saved = termios.tcgetattr(sys.stdin)
        # cbreak, not raw: keys arrive at once and the output keeps its line ends.
        tty.setcbreak(sys.stdin.fileno())
    try:
        while True:
            data = os.read(sys.stdin.fileno(), 64)
            if not data:
                break
            keys = list(virtual_keys(data))
            for key in keys:
                if key is None:
                    raise KeyboardInterrupt
                game.stdin.write(f"key {key} down\nkey {key} up\n".encode())
            game.stdin.flush()
    except (KeyboardInterrupt, BrokenPipeError):
        pass
    finally:
        if terminal:
            termios.tcsetattr(sys.stdin, termios.TCSADRAIN, saved)
    try:
        game.stdin.write(b"quit\n")
        game.stdin.close()
    except BrokenPipeError:
        pass
    code = relay.wait()
    print(f"\nThe game ended (exit code {code}); its transcript is {folder / 'transcript.txt'}.")
    print(f"Your files stay in {folder / 'Glowmender'} for the next session.")
    return code


if __name__ == "__main__":
    sys.exit(main())
