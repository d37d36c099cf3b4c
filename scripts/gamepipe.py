#!/usr/bin/env python3
"""Runs a stand-in Windows program under Wine with its output read through a pipe and printed here.

On a terminal, Wine's console redraws a program's output character by character, which tears an
escape sequence apart: the screen shows "[39m[32mSuccessfully..." instead of colours. Through a
pipe the program's bytes arrive unchanged, and this side prints them: line by line, with Windows
line ends made plain, a demo's captions set apart from the events, and colours only on a terminal
(so the game may be given --color always whatever this prints to). For play mode it also keeps
what the plugin draws on the game's screen ("panel: " lines) and the game's weather and clock
("status: " lines) as boxes below the events, redrawn in place on a terminal.

With --explain (the demo, and play mode always) the lines a newcomer cannot read are put in
words or left out, for this display only: the transcript file keeps every line as the stand-in
wrote it. See Explainer.

    gamepipe.py [--explain] [--cwd FOLDER] -- COMMAND...
                                runs COMMAND with no input; exits with its status
"""
import argparse
import os
import re
import select
import shutil
import subprocess
import sys
import textwrap
import threading

from panelview import Footer, box, panel_rows, parse_panel

CAPTION = b"caption: "
COLOUR = re.compile(rb"\x1b\[[0-9;]*m")
PANEL = b"panel: "
STATUS = b"status: "
DRIFT = b"game: weather drifts to "

KEY_MESSAGE = re.compile(r"input: key (\d+) \(repeats (\d+), scan 0x[0-9A-F]+, extended \d, "
                         r"alt (\d), was down (\d), up (\d)\)")
# The keys a newcomer knows by name; F1 to F24, the letters and the digits by rule.
KEY_NAMES = {8: "Backspace", 9: "Tab", 13: "Enter", 19: "Pause", 27: "Escape", 32: "Space",
             33: "PageUp", 34: "PageDown", 35: "End", 36: "Home", 37: "Left", 38: "Up",
             39: "Right", 40: "Down", 45: "Insert", 46: "Delete", 145: "ScrollLock"}
LOADER_CALL = re.compile(r"loader: (\w+)\(")
# What the stand-in writes beside an argument or a record it found wrong: such a line is shown
# whole.
FAULT = re.compile(r"\b(?:NOT|CHANGED|OVERRUN|TOUCHED)\b|non-zero|\bnull\b")
RECORD_CHECKED = '" zero-filled to byte 64, tail intact'
OTHER_RECORDS = re.compile(r"loader:   (\d+) other timecycle records untouched")
BUFFER_INTACT = re.compile(r'game: buffer \w+ ".*", filler intact')
RECORD_INTACT = re.compile(r'game: rewritten timecycle \d+ ".*' + re.escape(RECORD_CHECKED))
TABLE = re.compile(r"game: timecycle table: (\d+) records untouched")
END_BLOCK = re.compile(r"game: (?:buffer |rewritten timecycle |data-file entry |timecycle table: )")
SWITCH = re.compile(r"game: switch (weather|weather-drift|clock) (\S+)")


def key_name(code):
    if 112 <= code <= 135:
        return f"F{code - 111}"
    if ord("A") <= code <= ord("Z") or ord("0") <= code <= ord("9"):
        return chr(code)
    return KEY_NAMES.get(code, f"key code {code}")


def counted(count, thing):
    return f"{count} {thing}" + ("" if count == 1 else "s")


def call_end(line, start):
    """The index just past the ")" that closes the argument list opening before `start`, quoted
    texts skipped; None when it does not close."""
    depth, quoted, i = 1, False, start
    while i < len(line):
        char = line[i]
        if quoted and char == "\\":
            i += 2
            continue
        if char == '"':
            quoted = not quoted
        elif not quoted and char == "(":
            depth += 1
        elif not quoted and char == ")":
            depth -= 1
            if depth == 0:
                return i + 1
        i += 1
    return None


class Explainer:
    """The stand-in's lines as a newcomer can read them, for the demo's and play mode's display.

    Left out, where nothing in them is wrong: what the stand-in checks of each loader call's
    arguments (objects, "[1000, 0, 0, 0] aligned 16", where a text lives), of each timecycle
    record the plugin wrote ("zero-filled to byte 64, tail intact") and, at the end, of each path
    buffer ("filler intact"), the last in one line of what they found. Put in words: a key message
    (its key's name, down or up), a loader's answer ("-> 1": loaded), and, unless play mode's
    boxes take them, what the plugin drew on the game's screen, as a box. A line in which the
    stand-in found something wrong (NOT, CHANGED, non-zero, null) is shown as it is.
    """

    def __init__(self, colour, panels=True):
        self.colour = colour
        self.panels = panels
        self.intact = {"buffers": 0, "records": 0, "untouched": None}
        self.holding = False  # in a run of the end's checks that found nothing wrong
        self.records_listed = False  # a timecycle reload named records of the plugin's

    def lines(self, line):
        """What to show for one line of the game's output (text without line end)."""
        if END_BLOCK.match(line):
            # The end's report on the memory the plugin wrote: what it found wrong is shown as
            # it comes, what it found right is counted for one line after the report.
            self.holding = True
            if BUFFER_INTACT.fullmatch(line) and not FAULT.search(line):
                self.intact["buffers"] += 1
            elif RECORD_INTACT.fullmatch(line):
                self.intact["records"] += 1
            elif table := TABLE.fullmatch(line):
                self.intact["untouched"] = int(table[1])
            else:
                return [line]
            return []
        return self.finish() + self._explain(line)

    def finish(self):
        """What is still to show once the output has ended, or the end's report has."""
        if not self.holding:
            return []
        counts, self.holding = self.intact, False
        self.intact = {"buffers": 0, "records": 0, "untouched": None}
        text = f"game: the memory the plugin wrote: its paths in {counted(counts['buffers'], 'path buffer')}"
        if counts["records"]:
            text += f" and {counted(counts['records'], 'timecycle record')}"
        text += ", the bytes after them as the game left them"
        if counts["untouched"] is not None:
            text += f"; {counted(counts['untouched'], 'timecycle record')} untouched"
        return [text]

    @staticmethod
    def _switch(name, value):
        if name == "weather":
            return f"game: the weather as the game starts: {value}"
        if name == "weather-drift":
            return ("game: the weather never changes by itself" if value == "0" else
                    f"game: the weather changes by itself to the next every {value} frames")
        return f"game: the clock as the game starts: {value}"

    def _explain(self, line):
        if key := KEY_MESSAGE.fullmatch(line):
            code, repeats, alt, was_down, up = map(int, key.groups())
            how = "up" if up else "repeat" if was_down else "down"
            return [f"input: {'Alt+' if alt else ''}{key_name(code)} {how}"
                    + (f" ({repeats} repeats)" if repeats > 1 else "")]
        if (call := LOADER_CALL.match(line)) and (end := call_end(line, call.end())):
            if FAULT.search(line[call.end():end]):
                return [line]
            rest = line[end:] or (" reads the timecycle table:" if call[1] == "timecycleReload" else "")
            if rest.endswith(" -> 1"):
                rest = rest[:-5] + ", loaded"
            elif rest.endswith(" -> 0"):
                rest = rest[:-5] + ", failed"
            return [f"loader: {call[1]}{rest}"]
        if line.startswith("loader:   timecycle "):
            self.records_listed = True
            if RECORD_CHECKED + ": " in line:
                return [line.replace(RECORD_CHECKED + ": ", '": ', 1)]
        if others := OTHER_RECORDS.fullmatch(line):
            listed, self.records_listed = self.records_listed, False
            return [f"loader:   {'the other ' if listed else ''}{others[1]} timecycles: the game's own"]
        if switch := SWITCH.fullmatch(line):
            return [self._switch(*switch.groups())]
        if self.panels and line.startswith("panel: "):
            panel = parse_panel(line)
            if panel is None:
                return ["(the plugin draws nothing on the game's screen now)"]
            return box("on the game's screen", panel_rows(panel, self.colour), self.colour)
        return [line]


def render_line(line, colour, width=None):
    """One line of the program's output as this terminal shows it (bytes, without line end); a
    caption wrapped at its words to `width` columns, when given."""
    if line.endswith(b"\r"):
        line = line[:-1]
    if not colour:
        line = COLOUR.sub(b"", line)
    if line.startswith(CAPTION):
        text = line[len(CAPTION):]
        if width:
            text = "\n".join(textwrap.wrap(text.decode("utf-8", "surrogateescape"), width - 1)).encode(
                "utf-8", "surrogateescape")
        return b"\n\x1b[1;36m" + text + b"\x1b[0m" if colour else b"\n" + text
    return line


class Relay:
    """Copies a running program's piped output to `out`, line by line, until the program ends.

    The pipe's end cannot be waited for: Wine's server and helper processes, when this run starts
    them, inherit its write end and keep it open for seconds after the program has gone. So the
    relay stops once the program has exited and the pipe holds nothing more.
    """

    def __init__(self, process, out=None, colour=None, footer=False, explain=False):
        self.process = process
        self.out = out or sys.stdout.buffer
        self.colour = self.out.isatty() if colour is None else colour
        self.footer = Footer(self.colour, self.out.isatty()) if footer else None
        self.explainer = Explainer(self.colour, panels=not footer) if explain else None
        # A terminal wraps a long caption wherever its width ends; this wraps it at its words.
        self.width = shutil.get_terminal_size().columns if self.out.isatty() else None
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def _emit(self, lines, ended=False):
        shown, changed = [], False
        for line in lines:
            if self.footer and line.rstrip(b"\r").startswith((PANEL, STATUS)):
                printed = self.footer.update(line.rstrip(b"\r"))
                changed = True
                if not self.footer.in_place:
                    shown += [text.encode() for text in printed]
                continue
            if self.footer and line.startswith(DRIFT):
                # The game's box shows the weather, and prints it when the weather changes.
                continue
            if self.explainer:
                text = line.rstrip(b"\r").decode("utf-8", "surrogateescape")
                shown += [render_line(out.encode("utf-8", "surrogateescape"), self.colour, self.width)
                          for out in self.explainer.lines(text)]
            else:
                shown.append(render_line(line, self.colour, self.width))
        if ended and self.explainer:
            shown += [render_line(out.encode("utf-8", "surrogateescape"), self.colour, self.width)
                      for out in self.explainer.finish()]
        in_place = self.footer and self.footer.in_place and (shown or changed)
        if in_place:
            self.out.write(self.footer.erase())
        for line in shown:
            self.out.write(line + b"\n")
        if in_place:
            self.out.write(self.footer.draw())
        self.out.flush()

    def _run(self):
        fd = self.process.stdout.fileno()
        pending = b""
        while True:
            ended = self.process.poll() is not None
            ready, _, _ = select.select([fd], [], [], 0 if ended else 0.1)
            if not ready:
                if ended:
                    break
                continue
            data = os.read(fd, 65536)
            if not data:
                break
            *lines, pending = (pending + data).split(b"\n")
            self._emit(lines)
        self._emit([pending] if pending else [], ended=True)

    def wait(self):
        """Waits for the program and the last of its output; answers its exit status."""
        code = self.process.wait()
        self._thread.join()
        self.process.stdout.close()
        return code


def start(command, cwd=None, stdin=subprocess.DEVNULL, out=None, colour=None, footer=False,
          explain=False, **popen):
    """Starts `command` with its standard output and error in one pipe that a Relay prints; with
    `footer`, the panel and status lines go into play mode's boxes; with `explain`, the lines go
    through an Explainer."""
    process = subprocess.Popen(command, cwd=cwd, stdin=stdin, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, **popen)
    return Relay(process, out, colour, footer, explain)


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--cwd", help="folder to run the program in")
    parser.add_argument("--explain", action="store_true",
                        help="the stand-in's lines in words a newcomer reads (see Explainer)")
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    command = args.command[1:] if args.command[:1] == ["--"] else args.command
    if not command:
        parser.error("no command given")
    return start(command, cwd=args.cwd, explain=args.explain).wait()


if __name__ == "__main__":
    sys.exit(main())
