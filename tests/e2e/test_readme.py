"""Every command the developer README names works as the README says.

The README's sh blocks run from the repository's root: a block of make commands one command at
a time, its output in a file, which must then hold no colour codes; any other block as one
script typed into a terminal, as a person would, which must then show no torn escape sequence.
Nothing of the developer's is touched: the demo, play
mode, the zip, the golden files and the system's temporary folder are this test's own fresh
folders, and the benchmark runs in its quick mode. Commands that run tests which `make test`
runs anyway (`make test` itself, `ctest`, the unit test program) are checked to name tests, not
run again; the one command that rewrites the golden files runs, on a copy of them.

Each make command and each other block is a test of its own (`test_make_demo`, `test_block_4_repo`),
so that they run side by side; `test_readme.py --parts` lists them, for ctest.
"""
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

from gamerun import (DEMO_TEST_FRAME_MS, STRAY_SEQUENCE, Terminal, make_game_folder, make_scratch_folder,
                     run_program, split_times, write_file)

SOURCE = Path(os.environ["GLOWMENDER_SOURCE_DIR"])
VERSION = os.environ["GLOWMENDER_VERSION"]
SCENARIOS = SOURCE / "tests/e2e/scenarios"
BUILT_ZIP = SOURCE / f"build/windows/dist/Glowmender-{VERSION}.zip"
RELEASE_INI = SOURCE / "package/Glowmender/Glowmender.ini"
DEMO_SCENARIO = SOURCE / "sim/demo/demo.scn"
SIGNS_OF_TROUBLE = re.compile(r"error|fail|fatal|warning|not found|no such|traceback|assert", re.I)


def sh_blocks():
    text = (SOURCE / "README.md").read_text()
    return [block.strip("\n").splitlines() for block in re.findall(r"```sh\n(.*?)```", text, re.S)]


def command_of(line):
    return line.split("#", 1)[0].strip()


def parts():
    """The README's commands as tests run them: {name: (block, make command or None)}, a test
    for each make command of a block of make commands and one for each other block, named by the
    make target, or by the block's number and the first word of its first command."""
    found = {}
    for number, block in enumerate(sh_blocks()):
        lines = [command_of(line) for line in block if command_of(line)]
        if not lines:
            continue
        if all(line.startswith("make ") for line in lines):
            for line in lines:
                name = "make_" + re.sub(r"\W+", "_", line.split()[1])
                while name in found:
                    name += "_again"
                found[name] = (number, line)
        else:
            words = [word for word in shlex.split(lines[0].split("&&")[0]) if word]
            program = next((word for word in words if not re.match(r"^[A-Za-z_][A-Za-z0-9_]*=", word)),
                           words[0].split("=")[0])
            found[f"block_{number}_" + re.sub(r"\W+", "_", Path(program).name).strip("_")] = (number, None)
    return found


def relevant(output, tail=12, most=40):
    """The lines of a command's output that say what went wrong, and its last few lines."""
    lines = re.sub(r"\x1b\[[0-9;]*[A-Za-z]", "", output).splitlines()
    picked = [n for n, line in enumerate(lines) if SIGNS_OF_TROUBLE.search(line)][:most]
    picked = sorted(set(picked) | set(range(max(0, len(lines) - tail), len(lines))))
    shown, last = [], -1
    for n in picked:
        if n != last + 1:
            shown.append("...")
        shown.append(lines[n])
        last = n
    return "\n".join(shown)


def as_run_here(line, game):
    """A script line as this test runs it: one that would run tests lists them instead, and fails
    when it names none; a game folder the README leaves to the reader (/path/to/game) is `game`."""
    command = command_of(line).replace("/path/to/game", str(game))
    words = shlex.split(command)
    while words and re.match(r"^[A-Za-z_][A-Za-z0-9_]*=", words[0]):
        if words[0].startswith("GLOWMENDER_UPDATE_GOLDEN="):
            return command  # rewrites the golden copy: it runs for real
        words.pop(0)
    if words and words[0] == "ctest":
        return f"out=$({command} -N) && echo \"$out\" && grep -qE 'Total Tests: [1-9]' <<<\"$out\""
    if words and words[0].endswith("/unit_tests"):
        return f"out=$({command} --gtest_list_tests) && echo \"$out\" && grep -q '^  ' <<<\"$out\""
    return command


class ReadmeCommands(unittest.TestCase):
    def setUp(self):
        self.maxDiff = None
        self.own = make_scratch_folder("readme")
        self.goldens = self.own / "goldens"
        shutil.copytree(SCENARIOS, self.goldens)
        (self.own / "tmp").mkdir()
        self.env = dict(os.environ, TMPDIR=str(self.own / "tmp"), DEMO_DIR=str(self.own / "demo"),
                        DEMO_FRAME_MS=DEMO_TEST_FRAME_MS, GLOWMENDER_GOLDEN_DIR=str(self.goldens))
        # A rewrite of the golden files must come from the command, not from this copy.
        for golden in self.goldens.glob("*.golden"):
            golden.write_text("stale\n")

    def run_command(self, command, timeout=600):
        result = run_program(["bash", "-euo", "pipefail", "-c", command], cwd=SOURCE, env=self.env,
                             timeout=timeout, stderr_to_stdout=True)
        text = result.stdout.decode("utf-8", "replace")
        self.assertEqual(result.returncode, 0, f"{command} failed:\n{relevant(text)}")
        # Written to a file, not a terminal: colour codes would only be noise there.
        self.assertFalse("\x1b[" in text, f"{command} wrote colour codes to a file:\n{relevant(text)}")
        return text

    def run_in_terminal(self, script, timeout=600):
        """Runs a script as typed into a terminal; answers what the terminal shows, as text and
        with the escape sequences that colour it."""
        path = make_scratch_folder("readme-block") / "block.sh"
        path.write_text(script + "\n")
        terminal = Terminal(f"bash -euo pipefail {shlex.quote(str(path))}; echo \"block ended: status $?\"",
                            env=self.env, cwd=SOURCE)
        try:
            screen = terminal.wait_for("block ended: status ", timeout)
            coloured = terminal.screen(escapes=True)
        finally:
            terminal.close()
        status = int(re.search(r"block ended: status (\d+)", screen)[1])
        self.assertEqual(status, 0, f"{script}\nfailed:\n{relevant(screen)}")
        self.assertIsNone(STRAY_SEQUENCE.search(screen), f"an escape sequence shown as text:\n{relevant(screen)}")
        return screen, coloured

    def check_make(self, command):
        if command in ("make test", "make lint"):
            # What CI runs around this very test: only checked to be there.
            self.run_command(f"make -n {command.split()[1]}")
        elif command == "make play":
            self.check_play()
        elif command == "make demo":
            self.check_demo(self.run_command(command))
        elif command == "make dist":
            self.run_command(f"make dist DIST_DIR={self.own / 'dist'}")
            self.assertEqual((self.own / "dist" / BUILT_ZIP.name).read_bytes(), BUILT_ZIP.read_bytes())
        elif command == "make bench":
            output = self.run_command("make bench BENCH_ARGS=--quick")
            # Each benchmark's summary: the scanner's, the XML check's and live editing's.
            for summary in ("All eight in one batch", "XML check of", "Live editing"):
                self.assertIn(summary, output)
            self.assertIn("last write to loader call over 3 saves", output)
            # The debug build's warning, where the library gives it, explained once.
            if "***WARNING*** Library was built as DEBUG" in output:
                self.assertEqual(output.count('About "***WARNING*** Library was built as DEBUG"'), 1)
        else:
            self.run_command(command)

    def check_demo(self, output):
        demo = self.own / "demo"
        self.assertTrue((demo / "transcript.txt").exists(), "the demo ran elsewhere")
        self.assertIn("[INIT] Successfully retrieved MODULEINFO", output)
        # The settings the release ships, as it ships them.
        self.assertEqual((demo / "Glowmender/Glowmender.ini").read_bytes(), RELEASE_INI.read_bytes())
        transcript, _ = split_times((demo / "transcript.txt").read_text().splitlines())
        scenario = DEMO_SCENARIO.read_text()
        captions = re.findall(r"^at \d+ caption (.*)$", scenario, re.M)
        shown = output.splitlines()
        self.assertEqual([caption for caption in captions if caption in shown], captions,
                         "a caption not shown whole on a line of its own")
        self.assertEqual(sorted(shown.index(caption) for caption in captions),
                         [shown.index(caption) for caption in captions], "captions out of order")
        scenes = {}
        for line in transcript:
            if line.startswith("caption: "):
                scene = scenes.setdefault(line[len("caption: "):], [])
            elif scenes:
                scene.append(line)

        def scene(phrase):
            (lines,) = [lines for caption, lines in scenes.items() if phrase in caption]
            return lines

        def clouds_reads(lines):
            return re.findall(r'^loader: cloudsLoad\(1\) reads "(.*?)": (\d+) bytes$', "\n".join(lines), re.M)

        feed = "feed: ~g~Successfully~w~ reloaded clouds.xml"
        self.assertTrue([line for line in scene("says it is ready")
                         if line.startswith("feed: ~b~Glowmender ready:") and "saving reloads" in line])
        # Saved, with no key: reloaded from a checked copy.
        saved = scene("no key")
        self.assertFalse([line for line in saved if line.startswith("input: ")])
        self.assertIn(feed, saved)
        ((first_copy, first_size),) = clouds_reads(saved)
        self.assertRegex(first_copy, r"^Glowmend\.[12]/clouds\.xml$")
        # Refused: nothing reaches the game, and the panel keeps the line until the fix clears it.
        broken = scene("a tag left open")
        self.assertIn("feed: ~r~Error:~w~ clouds.xml is not valid XML (line 6, column 3: mismatched tag)", broken)
        self.assertFalse([line for line in broken if line.startswith("loader: ")], "the game got the broken save")
        self.assertTrue([line for line in broken if line.startswith("panel: ") and
                         '"clouds.xml line 6, column 3: mismatched tag"' in line])
        self.assertNotIn("panel: (nothing)", broken)
        self.assertIn("| clouds.xml line 6, column 3: mismatched tag |", shown)
        fixed = scene("closes the tag")
        self.assertIn(feed, fixed)
        self.assertIn("panel: (nothing)", fixed)
        ((_, fixed_size),) = clouds_reads(fixed)
        # The compare key there and back: the game's own files, then the copies of the modder's.
        there = [line for line in scene("F9:") if line.startswith("loader: ") and " reads " in line]
        self.assertTrue(there and all(": original " in line for line in there), there)
        self.assertIn("feed: ~b~Showing the game's own files~w~ (press F9 to go back)", scene("F9:"))
        back = scene("F9 again")
        self.assertIn("feed: ~b~Showing your files~w~", back)
        self.assertTrue(clouds_reads(back) and all(path.startswith("Glowmend.") for path, _ in clouds_reads(back)))
        # The previous key: the first save's bytes, then the latest again.
        self.assertEqual([size for _, size in clouds_reads(scene("F8:"))], [first_size])
        self.assertEqual([size for _, size in clouds_reads(scene("F8 again"))], [fixed_size])
        self.assertNotEqual(first_size, fixed_size)
        self.assertIn("feed: ~b~Showing your previous save~w~ (F8: back to the latest)", scene("F8:"))
        # A timecycle saved: reloaded, and its weather shown and held.
        timecycle = scene("rain timecycle")
        self.assertIn("feed: ~g~Successfully~w~ reloaded timecycles", timecycle)
        self.assertIn("game: weather RAIN held", timecycle)
        # The hour keys: the next whole hour, the one after, one back, each held.
        hours = [int(hour) for hour in re.findall(r"^feed: ~b~(\d\d):00~w~ \(held; F11 lets go\)$",
                                                  "\n".join(scene("F7 twice")), re.M)]
        self.assertEqual(hours, [hours[0], (hours[0] + 1) % 24, hours[0]])
        # The day played from the hour held, a game hour a second, set and held each frame; stopped
        # where it is by the second press.
        day = scene("plays the whole day")
        self.assertIn("feed: ~b~Playing the day~w~ (F5 stops; F11 lets go)", day)
        played = [line for line in day if re.match(r"game: clock set to \d\d:\d\d:\d\d, held$", line)]
        self.assertGreater(len(played), 1, day)
        self.assertNotEqual(played[0], played[-1])
        stopped = scene("stops the day")
        self.assertLessEqual(len([line for line in stopped if line.startswith("game: clock set to ")]), 1)
        # The release gives back the game's own weather from before the hold, and the clock runs.
        released = scene("F11 lets go")
        self.assertIn("feed: ~b~Weather and hour let go~w~", released)
        self.assertIn("game: weather persistence cleared", released)
        start_weather = re.search(r"^switch weather (\w+)$", scenario, re.M)[1]
        self.assertTrue([line for line in released if line.startswith(f"game: weather state {start_weather} ")])
        self.assertTrue([line for line in released if line.startswith("game: clock runs from ")])
        self.assertTrue([line for line in released if line.startswith("game: weather drifts to ")])
        self.assertIn("hook: scriptUnregister(module=Glowmender.asi): 1 script(s) removed", scene("quits"))
        # The stand-in's checks in the transcript only, not on the screen.
        for check in (" aligned 16", "zero-filled to byte 64, tail intact", "filler intact"):
            self.assertTrue([line for line in transcript if check in line], check)
            self.assertNotIn(check, output)
        # The day report of the demo's timecycles, named where it was written.
        report = demo / "Glowmender-day.html"
        self.assertIn(f": {report}\n", output)
        self.assertIn("timecycle\\w_rain.xml", report.read_text())

    def check_play(self):
        # A folder play mode did not make, a game folder of the player's say: refused, untouched.
        foreign = self.own / "foreign"
        for name in ("GTA5.exe", "Glowmender.asi"):
            write_file(foreign, name, "the player's own\n")
        result = run_program(["make", "play", f"PLAY_DIR={foreign}"], cwd=SOURCE, env=self.env,
                             timeout=600, stderr_to_stdout=True)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("no glowmender-play-folder.txt, the marker play mode writes", result.stdout.decode())
        self.assertEqual({path.name: path.read_text() for path in foreign.iterdir()},
                         {"GTA5.exe": "the player's own\n", "Glowmender.asi": "the player's own\n"})

        # An empty folder is taken, and play mode marks it as its own.
        folder = self.own / "play"
        folder.mkdir()
        with tempfile.TemporaryFile() as output:
            play = subprocess.Popen(["make", "play", f"PLAY_DIR={folder}"], cwd=SOURCE, env=self.env,
                                    stdin=subprocess.PIPE, stdout=output, stderr=subprocess.STDOUT)
            deadline = time.time() + 120
            while b"script started" not in Path(f"/proc/self/fd/{output.fileno()}").read_bytes():
                if play.poll() is not None or time.time() > deadline:
                    play.kill()
                    output.seek(0)
                    self.fail("play mode did not start:\n" + relevant(output.read().decode("utf-8", "replace")))
                time.sleep(0.2)
            play.stdin.write(b"\x1b[21~")  # F10 as a terminal sends it
            play.stdin.flush()
            time.sleep(1.5)
            play.stdin.write(b"\x04")  # Ctrl-D
            play.stdin.close()
            code = play.wait(timeout=120)
            output.seek(0)
            text = output.read().decode("utf-8", "replace")
        self.assertEqual(code, 0, relevant(text))
        self.assertNotIn("\x1b[", text, "colour codes written to a file")
        self.assertIn("[feed] Successfully reloaded clouds.xml", text)
        self.assertIn("hook: scriptUnregister(module=Glowmender.asi): 1 script(s) removed", text)
        self.assertTrue((folder / "transcript.txt").exists(), "play mode ran in another folder")
        self.assertTrue((folder / "glowmender-play-folder.txt").is_file(), "no marker")

    def test_commands_named(self):
        commands = [command_of(line) for block in sh_blocks() for line in block]
        for needed in ("make demo", "make test"):
            self.assertIn(needed, commands)
        self.assertTrue(any("GLOWMENDER_UPDATE_GOLDEN=1" in command for command in commands))

    def check_part(self, number, make):
        """Runs one make command, or block `number` as a script, as the README says."""
        block = sh_blocks()[number]
        lines = [command_of(line) for line in block if command_of(line)]
        before = {path.name: path.read_bytes() for path in SCENARIOS.iterdir()}
        with self.subTest(block=lines[0], **({"command": make} if make else {})):
            if make:
                self.check_make(make)
            else:
                game = make_game_folder("readme-game")
                (game / "Glowmender").mkdir()
                screen, coloured = self.run_in_terminal("\n".join(as_run_here(line, game) for line in block))
                if any("--scenario" in line for line in lines):
                    self.assertIn("[feed] Successfully reloaded clouds.xml", screen)
                    self.assertRegex(coloured, r"\x1b\[(?:[0-9;]*;)?32mSuccessfully\x1b\[(?:[0-9;]*;)?39m reloaded")
                    # The scenario by hand made its game folder under the temporary folder it was given.
                    self.assertTrue(list((self.own / "tmp").glob("*/transcript.txt")), "no fresh game folder")
                if any("GLOWMENDER_UPDATE_GOLDEN=1" in line for line in lines):
                    # The rewrite wrote the copy, and wrote there what the tree holds: it holds the behaviour.
                    self.assertEqual({path.name: path.read_bytes() for path in self.goldens.iterdir()}, before)
        self.assertEqual({path.name: path.read_bytes() for path in SCENARIOS.iterdir()}, before)


def add_part_tests():
    for name, (number, make) in parts().items():
        def test(self, number=number, make=make):
            self.check_part(number, make)
        test.__name__ = f"test_{name}"
        setattr(ReadmeCommands, test.__name__, test)


add_part_tests()


if __name__ == "__main__":
    if sys.argv[1:] == ["--parts"]:
        print("\n".join(["commands_named", *parts()]))
    else:
        unittest.main()
