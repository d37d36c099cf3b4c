#!/usr/bin/env python3
"""Runs a stand-in Windows program under Wine with its output read through a pipe and printed here.

On a terminal, Wine's console redraws a program's output character by character, which tears an
escape sequence apart: the screen shows "[39m[32mSuccessfully..." instead of colours. Through a
pipe the program's bytes arrive unchanged, and this side prints them: line by line, with Windows
line ends made plain, a demo's captions set apart from the events, and colours only on a terminal
(so the game may be given --color always whatever this prints to). For play mode it also keeps
what the plugin draws on the game's screen ("panel: " lines) and the game's weather and clock
("status: " lines) as boxes below the events, redrawn in place on a terminal.

    gamepipe.py [--cwd FOLDER] -- COMMAND...   runs COMMAND with no input; exits with its status
"""
import argparse
import os
import re
import select
import subprocess
import sys
import threading

from panelview import Footer

CAPTION = b"caption: "
COLOUR = re.compile(rb"\x1b\[[0-9;]*m")
PANEL = b"panel: "
STATUS = b"status: "


def render_line(line, colour):
    """One line of the program's output as this terminal shows it (bytes, without line end)."""
    if line.endswith(b"\r"):
        line = line[:-1]
    if not colour:
        line = COLOUR.sub(b"", line)
    if line.startswith(CAPTION):
        text = line[len(CAPTION):]
        return b"\n\x1b[1;36m" + text + b"\x1b[0m" if colour else b"\n" + text
    return line


class Relay:
    """Copies a running program's piped output to `out`, line by line, until the program ends.

    The pipe's end cannot be waited for: Wine's server and helper processes, when this run starts
    them, inherit its write end and keep it open for seconds after the program has gone. So the
    relay stops once the program has exited and the pipe holds nothing more.
    """

    def __init__(self, process, out=None, colour=None, footer=False):
        self.process = process
        self.out = out or sys.stdout.buffer
        self.colour = self.out.isatty() if colour is None else colour
        self.footer = Footer(self.colour, self.out.isatty()) if footer else None
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def _emit(self, lines):
        shown, changed = [], False
        for line in lines:
            if self.footer and line.rstrip(b"\r").startswith((PANEL, STATUS)):
                printed = self.footer.update(line.rstrip(b"\r"))
                changed = True
                if not self.footer.in_place:
                    shown += [text.encode() for text in printed]
                continue
            shown.append(render_line(line, self.colour))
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
        if pending:
            self._emit([pending])

    def wait(self):
        """Waits for the program and the last of its output; answers its exit status."""
        code = self.process.wait()
        self._thread.join()
        self.process.stdout.close()
        return code


def start(command, cwd=None, stdin=subprocess.DEVNULL, out=None, colour=None, footer=False,
          **popen):
    """Starts `command` with its standard output and error in one pipe that a Relay prints; with
    `footer`, the panel and status lines go into play mode's boxes."""
    process = subprocess.Popen(command, cwd=cwd, stdin=stdin, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, **popen)
    return Relay(process, out, colour, footer)


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--cwd", help="folder to run the program in")
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    command = args.command[1:] if args.command[:1] == ["--"] else args.command
    if not command:
        parser.error("no command given")
    return start(command, cwd=args.cwd).wait()


if __name__ == "__main__":
    sys.exit(main())
