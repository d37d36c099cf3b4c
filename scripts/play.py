#!/usr/bin/env python3
"""Play mode: the real Glowmender.asi in the stand-in game, driven from this terminal.

Edit the files in the play folder with any editor while this runs, then press F10 here: the key
goes to the game as its window would send it, the plugin reloads what is present, and the feed
appears below in colour. Every other key is forwarded too. Ctrl-C or Ctrl-D quits, which
unloads the plugin as the game would on exit. Everything runs in stand-ins, not in the game.
"""
import argparse
import os
import shutil
import subprocess
import sys
from pathlib import Path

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


def prepare_folder(build, folder):
    folder.mkdir(parents=True, exist_ok=True)
    for name in ("GTA5.exe", "ScriptHookV.dll", "Glowmender.asi"):
        shutil.copy2(build / "bin" / name, folder / name)
    # Samples and settings are copied once, so the player's edits survive the next session.
    plugin = folder / "Glowmender"
    if not plugin.exists():
        shutil.copytree(ROOT / "sim/samples/Glowmender", plugin)
        shutil.copy2(ROOT / "package/Glowmender/Glowmender.ini", plugin / "Glowmender.ini")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=ROOT / "build/windows", type=Path)
    parser.add_argument("--folder", type=Path, help="play folder (default: <build>/play-game)")
    args = parser.parse_args()
    args.build = args.build.resolve()
    folder = (args.folder or args.build / "play-game").resolve()
    prepare_folder(args.build, folder)

    print("Glowmender play mode, in the stand-in game (not the game itself).")
    print(f"Edit the files in {folder / 'Glowmender'} and press F10 here to reload them.")
    print("Other keys are forwarded to the plugin too. Ctrl-C or Ctrl-D quits.\n", flush=True)

    colour = "always" if sys.stdout.isatty() else "never"
    game = subprocess.Popen(
        [str(args.build / "wine-run"), "GTA5.exe", "--play", "--transcript", "transcript.txt",
         "--echo", "events", "--color", colour, "--frame-ms", "33"],
        # A session of its own, so Ctrl-C reaches only this script, which then quits the game
        # properly and the plugin is unloaded.
        cwd=folder, stdin=subprocess.PIPE, start_new_session=True)

    terminal = sys.stdin.isatty()
    if terminal:
        import termios
        import tty
        saved = termios.tcgetattr(sys.stdin)
        # cbreak, not raw: keys arrive at once and the game's output keeps its line ends.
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
    code = game.wait()
    print(f"\nThe game ended (exit code {code}); its transcript is {folder / 'transcript.txt'}.")
    return code


if __name__ == "__main__":
    sys.exit(main())
