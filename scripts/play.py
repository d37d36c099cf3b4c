#!/usr/bin/env python3
"""Play mode: the real Glowmender.asi in the stand-in game, driven from this terminal.

Edit the files in the play folder with any editor while this runs, then press the reload key
(F10 unless the play folder's Glowmender.ini names another) here: the key goes to the game as its
window would send it, the plugin reloads what is present, and the feed appears below in colour.
Every other key is forwarded too. Ctrl-C or Ctrl-D quits, which unloads the plugin as the game
would on exit. The play folder keeps your edits from one session to the next; --reset starts
again from the samples. Everything runs in stand-ins, not in the game.
"""
import argparse
import os
import shutil
import sys
import textwrap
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

# The key names the plugin's settings accept, with their virtual-key codes.
KEY_NAMES = {
    **{f"F{n}": 111 + n for n in range(1, 25)},
    **{chr(c): c for c in range(ord("A"), ord("Z") + 1)},
    **{f"NumPad{n}": 96 + n for n in range(10)},
    "Insert": 45, "Delete": 46, "Home": 36, "End": 35, "PageUp": 33, "PageDown": 34,
    "Pause": 19, "ScrollLock": 145, "Space": 32, "Tab": 9, "Enter": 13, "Escape": 27,
    "Backspace": 8, "Left": 37, "Up": 38, "Right": 39, "Down": 40,
}
NAME_OF_CODE = {code: name for name, code in KEY_NAMES.items()}
RELOAD_KEY_DEFAULT = 121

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


def ini_value(path, key, section="GLOBAL"):
    """The value of `key` in `section` as the Windows INI functions read it: names in any case,
    the first occurrence, blanks and one pair of surrounding quotes removed; None when absent."""
    try:
        text = path.read_text(encoding="latin-1")
    except OSError:
        return None
    current = None
    for line in text.splitlines():
        line = line.strip()
        if line.startswith("["):
            current = line[1:line.index("]")] if "]" in line else line[1:]
            continue
        if current is None or current.strip().lower() != section.lower() or "=" not in line:
            continue
        name, value = line.split("=", 1)
        if name.strip().lower() == key.lower():
            value = value.strip()
            if len(value) >= 2 and value[0] == value[-1] and value[0] in "\"'":
                value = value[1:-1]
            return value
    return None


def ini_integer(text):
    """A value read as an integer the way the Windows INI function for integers reads it (the
    plugin's iniIntegerOf): its first 29 characters; blanks skipped, one sign, "0x", "0o" or
    "0b" choosing the base, digits up to the first that is not one, wrapping at 32 bits."""
    text = text[:29]
    i = 0
    while i < len(text) and ord(text[i]) <= 32:
        i += 1
    negative = i < len(text) and text[i] == "-"
    if i < len(text) and text[i] in "+-":
        i += 1
    base = {"0x": 16, "0o": 8, "0b": 2}.get(text[i:i + 2], 10)
    if base != 10:
        i += 2
    total = 0
    for char in text[i:]:
        digit = int(char, 36) if char.isascii() and char.isalnum() else 99
        if digit >= base:
            break
        total = (total * base + digit) & 0xFFFFFFFF
    return (-total if negative else total) & 0xFFFFFFFF


def key_setting(text, default):
    """(code, problem) for a key setting as the plugin reads it: empty gives `default`; a text
    that starts with a digit or a sign keeps its number; a key name gives its code; anything else
    gives `default` and a problem."""
    if text is None or text.strip(" \t") == "":
        return default, None
    if text.lstrip(" \t")[0] in "0123456789+-":
        return ini_integer(text), None
    code = {name.lower(): code for name, code in KEY_NAMES.items()}.get(text.lower())
    if code is None:
        return default, f"{text} is not a key"
    return code, None


def key_name(code):
    if code in NAME_OF_CODE:
        return NAME_OF_CODE[code]
    if ord("0") <= code <= ord("9"):
        return f"the {chr(code)} key"
    return f"key code {code}"


def prepare_folder(build, folder, reset):
    """The play folder with the game files of this build; the samples only when it has none yet
    (or when starting again), so the player's edits survive. Answers whether it was fresh."""
    folder.mkdir(parents=True, exist_ok=True)
    plugin = folder / "Glowmender"
    if reset:
        # Only what play mode itself put there.
        shutil.rmtree(plugin, ignore_errors=True)
        shutil.rmtree(folder / "originals", ignore_errors=True)
        for name in ("transcript.txt", "Glowmender.log"):
            (folder / name).unlink(missing_ok=True)
    for name in ("GTA5.exe", "ScriptHookV.dll", "Glowmender.asi"):
        shutil.copy2(build / "bin" / name, folder / name)
    # The game's own copies, which the stand-in reads for a game path.
    originals = ROOT / "sim/samples/originals"
    if originals.is_dir() and not (folder / "originals").exists():
        shutil.copytree(originals, folder / "originals")
    if plugin.exists():
        return False
    shutil.copytree(ROOT / "sim/samples/Glowmender", plugin)
    shutil.copy2(ROOT / "package/Glowmender/Glowmender.ini", plugin / "Glowmender.ini")
    return True


def banner(folder, fresh):
    """What the player needs to know before the first key press, as lines of text."""
    plugin = folder / "Glowmender"
    ini = plugin / "Glowmender.ini"
    lines = ["Glowmender play mode: the real Glowmender.asi in the stand-in game and script hook",
             "(test equipment built from this repository, not the game itself).", ""]
    if fresh:
        lines += [f"A new play folder with the sample files: {folder}",
                  "It keeps your edits for the next session."]
    else:
        lines += [f"Play folder: {folder}",
                  "It keeps your edits from earlier sessions. To start again from the samples:",
                  "make play RESET=1 (or scripts/play.py --reset)."]
    lines.append("")

    reload_text = ini_value(ini, "reload_key")
    reload_code, problem = key_setting(reload_text, RELOAD_KEY_DEFAULT)
    if problem:
        setting = f"reload_key {problem}, so the plugin uses F10"
    elif reload_text in (None, ""):
        setting = "the default: Glowmender.ini names no reload_key"
    else:
        setting = f"reload_key={reload_text} in Glowmender.ini"
    if reload_code > 254:
        lines.append(f"The reload key is off ({setting} gives code {reload_code}): nothing reloads.")
    elif terminal_can_send(reload_code):
        lines.append(f"Press {key_name(reload_code)} here to reload the files ({setting}).")
        if 112 <= reload_code <= 123:
            lines += [f"Some terminals keep {key_name(reload_code)} for themselves (a menu, full "
                      "screen): if it reloads nothing,",
                      "set reload_key=R in Glowmender.ini and start play mode again."]
    else:
        lines.append(f"The reload key is {key_name(reload_code)} ({setting}), which this terminal "
                     "cannot send: set reload_key to F10 in Glowmender.ini.")
    compare_text = ini_value(ini, "compare_key")
    compare_code, problem = key_setting(compare_text, 0)
    if 0 < compare_code < 255 and not problem:
        lines.append(f"Press {key_name(compare_code)} to show the game's own files (the stand-in "
                     f"keeps them in {folder / 'originals'})")
        lines.append(f"instead of yours, and again to go back (compare_key={compare_text}).")
    if ini_integer(ini_value(ini, "reload_on_save") or "") != 0:
        lines.append("Saving a file also reloads it, without a key press (reload_on_save).")
    lines += ["Other keys are forwarded to the plugin too. Ctrl-C or Ctrl-D quits.", "",
              f"The files to edit, in {plugin}:"]
    width = max(len(name) for name, _ in SAMPLE_FILES) + 2
    for name, what in SAMPLE_FILES:
        state = "" if (plugin / name).exists() else "  (not there now: not reloaded)"
        lines.append(f"  {name:<{width}}{what}{state}")
    lines.append("A file that is not there is not reloaded; add it back to reload it again.")
    if ini_integer(ini_value(ini, "check_files") or "") != 0:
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


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=ROOT / "build/windows", type=Path)
    parser.add_argument("--folder", type=Path, help="play folder (default: <build>/play-game)")
    parser.add_argument("--reset", action="store_true",
                        help="start again from the sample files, dropping earlier edits")
    args = parser.parse_args()
    args.build = args.build.resolve()
    folder = (args.folder or args.build / "play-game").resolve()
    fresh = prepare_folder(args.build, folder, args.reset)
    print("\n".join(banner(folder, fresh)), flush=True)

    colour = sys.stdout.isatty()
    relay = gamepipe.start(
        [str(args.build / "wine-run"), "GTA5.exe", "--play", "--transcript", "transcript.txt",
         "--echo", "events", "--color", "always" if colour else "never", "--frame-ms", "33"],
        cwd=folder, stdin=gamepipe.subprocess.PIPE, colour=colour,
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
