"""The release: the zip a player downloads, its settings file, the one version number, and the
demo and play mode that a person runs in a terminal."""
import configparser
import itertools
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile
from pathlib import Path

from gamerun import (BIN, DEMO_TEST_FRAME_MS, STRAY_SEQUENCE, Terminal, make_game_folder, run_game, run_program,
                     split_times, write_file)

ZIP = Path(os.environ["GLOWMENDER_DIST_ZIP"])
VERSION = os.environ["GLOWMENDER_VERSION"]
SOURCE = Path(os.environ["GLOWMENDER_SOURCE_DIR"])

DATA_FILES = ["visualsettings.dat", "watertune.xml", "clouds.xml", "vfxlightningsettings.xml",
              "weather.xml", "cloudkeyframes.xml", "lensflare_m.xml", "lensflare_f.xml",
              "lensflare_t.xml"]
SCRIPTS = SOURCE / "scripts"
BUILD = BIN.parent
SAMPLES = SOURCE / "sim/samples/Glowmender"
SAMPLE_NAMES = sorted(str(path.relative_to(SAMPLES)) for path in SAMPLES.rglob("*") if path.is_file())
TIMECYCLES = ["extrasunny", "clear", "clouds", "smog", "foggy", "overcast", "rain", "thunder",
              "clearing", "neutral", "snow", "blizzard", "snowlight", "xmas", "halloween"]


class ReleaseZip(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.zip = zipfile.ZipFile(ZIP)
        cls.names = sorted(cls.zip.namelist())

    def test_name_and_contents(self):
        self.assertEqual(ZIP.name, f"Glowmender-{VERSION}.zip")
        self.assertEqual((SOURCE / "VERSION").read_text().strip(), VERSION)
        # Nothing loose in the game folder but the plugin and its checker: the readme lies in
        # Glowmender\.
        self.assertEqual(self.names, ["Glowmender.asi", "Glowmender/", "Glowmender/Glowmender.ini",
                                      "Glowmender/README.txt", "Glowmender/licenses/",
                                      "Glowmender/licenses/expat.txt",
                                      "Glowmender/licenses/xxhash.txt", "Glowmender/timecycle/",
                                      "GlowmenderCheck.exe"])
        self.assertTrue(self.zip.getinfo("Glowmender/timecycle/").is_dir())
        expat = self.zip.read("Glowmender/licenses/expat.txt").decode()
        self.assertTrue(expat.startswith("Copyright (c) 1998-2000 Thai Open Source Software Center"), expat[:80])
        self.assertIn("\r\nPermission is hereby granted, free of charge", expat)
        xxhash = self.zip.read("Glowmender/licenses/xxhash.txt").decode()
        self.assertTrue(xxhash.startswith("xxHash - Extremely Fast Hash algorithm\r\n"), xxhash[:80])
        self.assertIn("BSD 2-Clause License", xxhash)
        self.assertIn("\r\nTHIS SOFTWARE IS PROVIDED BY THE COPYRIGHT HOLDERS", xxhash)
        self.assertFalse(any("scripthook" in name.lower() for name in self.names))

    def test_ships_the_plugin_the_tests_ran(self):
        self.assertEqual(self.zip.read("Glowmender.asi"), (BIN / "Glowmender.asi").read_bytes())
        self.assertEqual(self.zip.read("GlowmenderCheck.exe"),
                         (BIN / "GlowmenderCheck.exe").read_bytes())

    def test_settings_file(self):
        text = self.zip.read("Glowmender/Glowmender.ini").decode("ascii")
        ini = configparser.ConfigParser(comment_prefixes=(";",))
        ini.read_string(text)
        self.assertEqual(ini.sections(), ["GLOBAL"])
        self.assertEqual(dict(ini["GLOBAL"]), {"reload_key": "121", "compare_key": "120",
                                               "previous_key": "119", "hour_key": "118",
                                               "hour_back_key": "117", "day_key": "116",
                                               "release_key": "122",
                                               "show_problems": "1", "show_panel": "1",
                                               "check_files": "1", "log_reloads": "1",
                                               "reload_on_save": "1", "follow_weather": "1"})
        comments = "\n".join(line for line in text.splitlines() if line.startswith(";"))
        # The release turns the features on, each with a comment saying what it does.
        for key in ("check_files", "log_reloads", "reload_on_save", "show_panel", "follow_weather",
                    "previous_key", "day_key", "release_key"):
            self.assertIn(f"; {key}: ", comments)
        self.assertIn("; hour_key and hour_back_key: ", comments)
        for number, code in enumerate(range(112, 124), start=1):
            self.assertRegex(comments, rf"F{number}\s*=\s*{code}\b")
        self.assertIn("decimal", comments)
        self.assertIn("255 or more", comments)

    def test_readme_covers_files_key_messages_and_errors(self):
        readme = self.zip.read("Glowmender/README.txt").decode("ascii")
        self.assertIn(f"Glowmender {VERSION}", readme)
        for file in DATA_FILES:
            self.assertIn(f"Glowmender\\{file}", readme)
        for name in TIMECYCLES:
            self.assertRegex(readme, rf"\bw_{name}\.xml\b")
        for text in ("F10", "reload_key", "Successfully reloaded", "Error: An unknown error occurred",
                     "Unable to find address #N. Aborting...",
                     "Unable to retrieve MODULEINFO from GTA5.exe. Aborting...",
                     "Using game version"):
            self.assertIn(text, readme)

    def test_text_files_have_windows_line_ends(self):
        texts = [name for name in self.names if name.endswith((".txt", ".ini"))]
        self.assertIn("Glowmender/README.txt", texts)
        self.assertIn("Glowmender/Glowmender.ini", texts)
        for name in texts:
            with self.subTest(name=name):
                data = self.zip.read(name)
                self.assertTrue(data.endswith(b"\r\n"))
                self.assertNotRegex(data, rb"(?<!\r)\n", "a line feed without carriage return")
                self.assertNotIn(b"\r\r", data)

    def readme_parts(self):
        """The readme's parts by title: a title is a line underlined with dashes."""
        lines = self.zip.read("Glowmender/README.txt").decode("ascii").splitlines()
        titles = [i for i in range(1, len(lines)) if re.fullmatch(r"-{3,}", lines[i])]
        return {lines[i - 1]: "\n".join(lines[i + 1:(following - 1)])
                for i, following in zip(titles, titles[1:] + [len(lines) + 1])}

    def test_readme_for_players(self):
        parts = self.readme_parts()
        # What unpacking gives is listed: every file and folder of the zip, down to the folders
        # inside Glowmender\.
        for name in self.names:
            path = name.rstrip("/").split("/")
            if name != "Glowmender/":
                shown = "\\".join(path[:2]) + ("\\" if len(path) > 2 or name.endswith("/") else "")
                self.assertIn(f"\n    {shown} ", parts["Installing"])
        # Uninstalling removes everything the zip and the plugin put into the game folder.
        uninstall = " ".join(parts["Installing"].split()).split("To uninstall", 1)[1]
        for name in self.names:
            top = name.split("/")[0]
            self.assertIn(top, uninstall)
        self.assertIn("Glowmender.log", uninstall)
        self.assertIn("readme", uninstall)
        # And the copy folders the plugin marked, once the game is closed; the changelog tells
        # those coming from 1.1.0, whose folders carry no marker.
        self.assertIn("holds the file glowmender-copies.txt", uninstall)
        self.assertIn("once the game is closed, delete the folders that hold it", uninstall)
        changes = " ".join(parts["Changes"].split("\n1.1.0\n")[0].split())
        self.assertIn("Coming from 1.1.0, whose copy folders carry no glowmender-copies.txt: once "
                      "the game is closed, you may delete Glowmend.1 and Glowmend.2", changes)

        requirements = " ".join(parts["Requirements"].split())
        for text in ("ScriptHookV.dll", "dinput8.dll", "single player", "signature",
                     "Using game version"):
            self.assertIn(text, requirements)

        # Where the files come from names only the game paths the plugin itself works with.
        origin = parts["Where the files come from"]
        paths = re.findall(r"\b(?:common|platform):/\S+", origin)
        self.assertEqual(sorted(set(paths)), ["common:/data/levels/gta5/weather.xml",
                                              "common:/data/timecycle/",
                                              "common:/data/timecycle/w_extrasunny.xml,"])
        self.assertIn("update archive", origin)

        messages = parts["What the messages on screen mean"]
        answering, told = messages.split("The game loaded the file.")[0], messages.split(
            "The game loaded the file.")[1].split("Error:")[0]
        for name in ("visualsettings.dat", "watertune.xml", "CloudKeyframes.xml"):
            self.assertIn(name, answering)
        for name in ("clouds.xml", "vfxlightningsettings.xml", "weather.xml", "timecycles",
                     "lensflare data"):
            self.assertIn(f"reloaded {name}", told)
            self.assertNotIn(name, answering)
        self.assertIn("reports nothing back", told)

        self.assertIn("whenever it loads", parts["Known issues"])
        report = parts["Reporting a problem"]
        for line in ("Glowmender.asi (built", "Detected", "Using game version", "[ERROR]"):
            self.assertIn(line, report)

    def test_changelog_names_this_version_first(self):
        # Or the next version's entry, written before the release sets VERSION to it, then this
        # version's.
        versions = [line for line in self.readme_parts()["Changes"].split("\n")
                    if re.fullmatch(r"\d+\.\d+\.\d+", line)]
        number = lambda text: tuple(map(int, text.split(".")))
        self.assertIn(VERSION, versions[:2], versions)
        if versions[0] != VERSION:
            self.assertEqual(versions[1], VERSION, versions)
            self.assertGreater(number(versions[0]), number(VERSION), versions)

    def test_unpacked_into_a_game_folder_it_works_and_its_key_can_be_changed(self):
        folder = make_game_folder("unpacked", files=("GTA5.exe", "ScriptHookV.dll"))
        self.zip.extractall(folder)
        write_file(folder, "Glowmender/clouds.xml", "<clouds/>\n")
        run = run_game(folder, "frames 6\nat 2 key 121 press\nat 4 key 65 press\n")
        # The shipped settings say the plugin is ready, with its keys, before anything else.
        feed = run.lines("feed: ")
        self.assertTrue(feed[0].startswith("feed: ~b~Glowmender ready:~w~ F10 reloads, F9 shows "
                                           "the game's files"), feed)
        self.assertEqual(feed[1:], ["feed: ~g~Successfully~w~ reloaded clouds.xml"],
                         "no note: the shipped settings mean what they say")
        self.assertEqual(reload_frames(run), [2])

        # A player edits the shipped file as its comments tell: the new key takes over.
        ini = folder / "Glowmender" / "Glowmender.ini"
        ini.write_bytes(ini.read_bytes().replace(b"reload_key=121", b"reload_key=65"))
        run = run_game(folder, "frames 6\nat 2 key 121 press\nat 4 key 65 press\n")
        self.assertEqual(reload_frames(run), [4])
        # The plugin only reads its settings file.
        self.assertEqual(ini.read_bytes(), self.zip.read("Glowmender/Glowmender.ini").replace(
            b"reload_key=121", b"reload_key=65"))


def reload_frames(run):
    """The frames in which a reload message was posted."""
    return [frame for frame, lines in run.frames().items()
            if any(line.startswith("feed: ~g~") or line.startswith("feed: ~r~") for line in lines)]


def demo_captions():
    """(frame, text) of every caption of the demo scenario, in order."""
    scenario = (SOURCE / "sim/demo/demo.scn").read_text()
    return [(int(frame), text) for frame, text in re.findall(r"^at (\d+) caption (.*)$", scenario, re.M)]


# NativeProbe.asi's program for a play session: a panel whose text changes at tick 41, and the
# weather and the hour held from tick 20, as a plugin shows problems and holds them.
PANEL_PROGRAM = """1- text 0 STRING
1-40 text 1 ~r~Error~w~ clouds.xml: line 2
41- text 1 ~g~All good
1- 0x3A618A217E5154F0 f:0.5 f:0.1 f:0.4 f:0.2 i:0 i:0 i:0 i:160 i:0
1- 0x66E0276CC5F6B9DA i:0
1- 0x07C837F9A01C34C9 f:0.35 f:0.35
1- 0xBE6B23FFA53FB442 i:255 i:255 i:255 i:255
1- 0x25FBB336DF1804CB t:0
1- 0x6C188BE134E074AA t:1
1- 0xCD015E5BB0D96A57 f:0.31 f:0.02 i:0
20 text 2 RAIN
20 0xED712CA327900C8A t:2
20 0x4055E40BD2DBEC1D i:1
20 0x47C3B5848C3E45D8 i:6 i:0 i:0
"""


def panel_play_folder(name):
    """A play folder from an earlier session, with NativeProbe.asi drawing PANEL_PROGRAM's panel
    beside the plugin, and key settings besides the reload and compare keys."""
    folder = make_game_folder(name, files=("NativeProbe.asi",))
    write_file(folder, "glowmender-play-folder.txt")
    shutil.copytree(SAMPLES, folder / "Glowmender")
    (folder / "Glowmender/Glowmender.ini").write_bytes(
        b"[GLOBAL]\r\nreload_key=F10\r\nhour_key=H\r\nrelease_key=J\r\nshow_panel=1\r\n")
    write_file(folder, "NativeProbe.txt", PANEL_PROGRAM)
    return folder


class InATerminal:
    """A test case with a terminal of its own, closed after it, and the check of its colours."""

    def setUp(self):
        self.terminal = None

    def tearDown(self):
        if self.terminal:
            self.terminal.close()

    def assert_rendered_colours(self, terminal):
        self.assertIsNone(STRAY_SEQUENCE.search(terminal.screen()), "escape sequence shown as text")
        coloured = terminal.screen(escapes=True)
        self.assertRegex(coloured, r"\x1b\[(?:[0-9;]*;)?32mSuccessfully\x1b\[(?:[0-9;]*;)?39m reloaded clouds\.xml")
        return coloured


class PlayInATerminal(InATerminal, unittest.TestCase):
    """Play mode as a person sees it: colours rendered, no torn sequences."""

    def test_play_mode(self):
        folder = make_game_folder("play-terminal", files=())
        # A play folder from an earlier session (play mode's marker in it) whose settings name
        # another reload key.
        write_file(folder, "glowmender-play-folder.txt")
        shutil.copytree(SAMPLES, folder / "Glowmender")
        (folder / "Glowmender/Glowmender.ini").write_bytes(
            b"[GLOBAL]\r\nreload_key=PageUp\r\ncompare_key=F9\r\n")
        self.terminal = Terminal(f"python3 {SCRIPTS / 'play.py'} --build {BUILD} --folder {folder}")
        banner = self.terminal.wait_for("script started")
        self.assertIn("Press PageUp here to reload the files (reload_key=33)", banner)
        self.assertIn("Press F9 to show the game's own files", banner)
        self.assertNotIn("Press F10", banner)
        self.assertIn("keeps your edits", banner)
        self.assertIn("make play RESET=1", banner)
        for name in SAMPLE_NAMES:
            self.assertRegex(banner, rf"(?m)^  {re.escape(name)}  +\w")
        self.assertRegex(" ".join(banner.split()), r"first line of visualsettings.dat, watertune.xml "
                         r"or cloudkeyframes.xml read #broken")

        self.terminal.keys("F10")
        self.terminal.keys("PPage")
        self.terminal.wait_for("reloaded lensflare data")
        # The compare key there and back: the game reads the copies of its own that play mode
        # put beside the folder kept from the earlier session.
        self.terminal.keys("F9")
        self.terminal.wait_for("Showing the game's own files")
        self.terminal.keys("F9")
        self.terminal.wait_for("Showing your files")
        self.terminal.keys("C-d")
        self.terminal.wait_for("The game ended (exit code 0)")
        coloured = self.assert_rendered_colours(self.terminal)
        self.assertRegex(coloured, r"\x1b\[(?:[0-9;]*;)?94mShowing the game's own files")

        transcript = (folder / "transcript.txt").read_text().splitlines()
        # Every key reached the game; F10 reloaded nothing: one pass for PageUp, one for going back.
        for key, presses in ((121, 1), (33, 1), (120, 2)):
            self.assertEqual(sum(line.startswith(f"input: key {key} ") for line in transcript), 2 * presses)
        self.assertEqual(transcript.count("feed: ~g~Successfully~w~ reloaded clouds.xml"), 2)
        self.assertIn('loader: cloudsLoad(1) reads "common:/data/levels/gta5/clouds.xml": original '
                      f'{len((SOURCE / "sim/samples/originals/common/data/levels/gta5/clouds.xml").read_bytes())} bytes',
                      transcript)

    def test_play_mode_keeps_the_panel_and_the_game_below_the_events_redrawn_in_place(self):
        folder = panel_play_folder("play-panel-terminal")
        self.terminal = Terminal(f"python3 {SCRIPTS / 'play.py'} --build {BUILD} --folder {folder}")
        banner = self.terminal.wait_for("script started")
        self.assertIn("Press H to hold the game's clock at the next whole hour (hour_key=72).", banner)
        self.assertIn("Press J to let go of every hold", banner)
        self.assertIn("With show_panel on, the plugin draws the problems it finds on the game's screen. "
                      "What the plugin draws on the game's screen shows in a box below the events",
                      " ".join(banner.split()))
        self.terminal.wait_for("All good")
        self.terminal.keys("F10")
        self.terminal.wait_for("reloaded lensflare data")
        visible = self.terminal.pane().rstrip("\n").splitlines()
        # The boxes stay at the bottom, below the feed that came after them, with their latest
        # text; what they showed before is gone from the screen and from what scrolled past.
        self.assertEqual([line.strip() for line in visible[-6:]], [
            "+- on screen -+", "| All good    |", "+-------------+",
            "+- game ------------------------+", "| weather RAIN held, 06:00 held |",
            "+-------------------------------+"])
        screen = self.terminal.screen()
        self.assertNotIn("Error clouds.xml", screen)
        self.assertEqual(screen.count("All good"), 1)
        self.assertEqual(screen.count("weather RAIN held, 06:00 held"), 1)
        self.assertIn("game: weather RAIN held", screen)
        self.assertRegex(self.terminal.screen(escapes=True), r"\x1b\[(?:[0-9;]*;)?32m(?:\x1b\[[0-9;]*m)*All good")
        self.terminal.keys("C-d")
        after = self.terminal.wait_for("The game ended (exit code 0)")
        self.assertLess(after.index("All good"), after.index("The game ended"))
        self.assertIn("game: at the end: weather RAIN held, 06:00 held",
                      (folder / "transcript.txt").read_text().splitlines())


class DemoInATerminal(InATerminal, unittest.TestCase):
    """The demo as a person sees it: colours rendered, no torn sequences, each caption on a line
    of its own."""

    def test_demo(self):
        folder = make_game_folder("demo-terminal", files=())
        # Until the script's end: the day report's checker runs after the log, and a terminal
        # closed under it leaves its Wine console behind, which keeps the Wine server running.
        self.terminal = Terminal(f"DEMO_DIR={folder / 'demo'} DEMO_FRAME_MS={DEMO_TEST_FRAME_MS} "
                                 f"{SCRIPTS / 'demo.sh'} {BUILD}; echo \"demo ended: status $?\"")
        screen = self.terminal.wait_for("demo ended: status ")
        self.assertIn("demo ended: status 0", screen)
        self.assertIn("--- end of log", screen)
        coloured = self.assert_rendered_colours(self.terminal)
        self.assertRegex(coloured, r"\x1b\[(?:[0-9;]*;)?31mError:")
        lines = screen.splitlines()
        at = [lines.index(text) for _, text in demo_captions()]
        self.assertEqual(at, sorted(at))
        self.assertTrue(all(lines[i - 1] == "" for i in at), "a caption without a blank line above")


class PlayThroughAPipe(unittest.TestCase):
    """Play mode's folder, banner and transcript, read without a terminal: then no colour
    either."""

    def play(self, folder, *args, keys=b"", save=None, until=None):
        """One play session: `keys` as a terminal sends them once the script runs, then `save`
        (a path and its new text) written while the game runs, then, once the output holds
        `until`, Ctrl-D."""
        with tempfile.TemporaryFile() as output:
            play = subprocess.Popen(["python3", SCRIPTS / "play.py", "--build", BUILD, "--folder",
                                     folder, *args], stdin=subprocess.PIPE, stdout=output,
                                    stderr=subprocess.STDOUT)
            deadline = time.time() + 90
            while b"script started" not in Path(f"/proc/self/fd/{output.fileno()}").read_bytes():
                self.assertLess(time.time(), deadline, "play mode did not start")
                self.assertIsNone(play.poll(), "play mode ended early")
                time.sleep(0.2)
            if keys:
                play.stdin.write(keys)
                play.stdin.flush()
                while b"reloaded lensflare data" not in Path(f"/proc/self/fd/{output.fileno()}").read_bytes():
                    self.assertLess(time.time(), deadline, "no reload")
                    time.sleep(0.2)
            if save:
                path, text = save
                written = Path(f"/proc/self/fd/{output.fileno()}").read_bytes().count(b"\n")
                (folder / path).write_text(text)
                while b"[feed] Successfully reloaded " + Path(path).name.encode() not in \
                        Path(f"/proc/self/fd/{output.fileno()}").read_bytes().split(b"\n", written)[-1]:
                    self.assertLess(time.time(), deadline, "the save was not reloaded")
                    time.sleep(0.2)
            while until and until not in Path(f"/proc/self/fd/{output.fileno()}").read_bytes():
                self.assertLess(time.time(), deadline, f"{until!r} never came")
                time.sleep(0.2)
            play.stdin.write(b"\x04")
            play.stdin.close()
            self.assertEqual(play.wait(timeout=90), 0)
            output.seek(0)
            text = output.read().decode()
        self.assertNotIn("\x1b", text)
        return text

    def assert_idle_frames_counted(self, transcript):
        total = int(re.search(r"the player quit after (\d+) frames", "\n".join(transcript))[1])
        frames = []
        for i, line in enumerate(transcript):
            if idle := re.fullmatch(r"idle: (\d+) frames? \((\d+) to (\d+)\)", line):
                count, first, last = map(int, idle.groups())
                self.assertEqual(count, last - first + 1)
                frames += range(first, last + 1)
            elif frame := re.fullmatch(r"frame (\d+)", line):
                frames.append(int(frame[1]))
                own = itertools.takewhile(lambda l: not l.startswith(("frame ", "idle: ")),
                                          transcript[i + 1:])
                self.assertTrue(any(not l.endswith(" scriptWait(0)") for l in own),
                                f"idle frame {frame[1]} written out")
        # Every frame is either written out or counted, in order.
        self.assertEqual(frames, list(range(total)))

    def test_a_fresh_folder_keeps_edits_until_reset(self):
        folder = make_game_folder("play-folder", files=()) / "play"
        first = self.play(folder, keys=b"\x1b[21~",
                          save=("Glowmender/clouds.xml", '<Clouds saved="yes"/>\n'))
        self.assertIn(f"A new play folder with the sample files: {folder}", first)
        self.assertIn("It keeps your edits for the next session.", first)
        self.assertIn("Press F10 here to reload the files (reload_key=121)", first)
        self.assertIn("reload_key=121, compare_key=120, previous_key=119, hour_key=118, "
                      "hour_back_key=117, day_key=116,\nrelease_key=122, check_files=1, log_reloads=1, "
                      "show_problems=1,", first)
        self.assertNotIn("RESET", first)
        # The shipped settings reload a saved file by themselves, and the banner says so.
        self.assertIn("Saving a file also reloads it", first)
        self.assertIn("[feed] Successfully reloaded clouds.xml", first)
        self.assert_idle_frames_counted((folder / "transcript.txt").read_text().splitlines())

        clouds = folder / "Glowmender/clouds.xml"
        clouds.write_text("<Clouds edited=\"yes\"/>\n")
        (folder / "notes.txt").write_text("the player's own\n")
        (folder / "Glowmender/mine.txt").write_text("the player's too\n")
        (folder / "originals/mine.txt").write_text("and this\n")
        again = self.play(folder)
        self.assertIn("keeps your edits from earlier sessions", again)
        self.assertIn("make play RESET=1", again)
        self.assertEqual(clouds.read_text(), "<Clouds edited=\"yes\"/>\n")
        before = {str(path.relative_to(folder)): path.read_bytes() for path in folder.rglob("*")
                  if path.is_file() and path.parts[len(folder.parts)] in ("Glowmender", "originals")}

        reset = self.play(folder, "--reset")
        self.assertIn("A new play folder with the sample files", reset)
        self.assertEqual(clouds.read_bytes(), (SAMPLES / "clouds.xml").read_bytes())
        self.assertTrue((folder / "notes.txt").exists(), "reset removed what play mode did not make")
        # Everything it replaced is in the dated folder it names, byte for byte.
        kept = Path(re.search(r"Started again: your earlier files are kept in (\S+)", reset)[1])
        self.assertEqual(kept.parent, folder)
        self.assertRegex(kept.name, r"^before-reset-\d{4}-\d\d-\d\d-\d{6}$")
        self.assertEqual({name: (kept / name).read_bytes() for name in before}, before)
        self.assertTrue((kept / "transcript.txt").is_file())
        self.assertFalse((folder / "Glowmender/mine.txt").exists())

    def test_the_panel_and_the_game_are_printed_when_they_change(self):
        folder = panel_play_folder("play-panel-pipe")
        text = self.play(folder, until=b"| All good")
        lines = text.splitlines()
        first = lines.index("| Error clouds.xml: line 2 |")
        self.assertEqual(lines[first - 1:first + 2], ["+- on screen --------------+",
                                                       "| Error clouds.xml: line 2 |",
                                                       "+--------------------------+"])
        self.assertGreater(lines.index("| All good    |"), first)
        # Held, the clock does not move: the game's state is printed once.
        self.assertEqual(lines.count("[game] weather RAIN held, 06:00 held"), 1)
        self.assertEqual(text.count("| All good"), 1)

    def test_a_drifting_weather_is_printed_once_for_each_weather_the_box_shows(self):
        # NativeProbe.asi holds rain for a tick and lets go: from then on the game's weather
        # drifts, its share of the next growing every frame, a drift every 40 frames.
        folder = make_game_folder("play-drift", files=("NativeProbe.asi",))
        write_file(folder, "glowmender-play-folder.txt")
        shutil.copytree(SAMPLES, folder / "Glowmender")
        write_file(folder, "NativeProbe.txt", "1 text 0 RAIN\n1 0xED712CA327900C8A t:0\n2 0xCCC39339BEF76CF5\n")
        text = self.play(folder, until=b"[game] weather CLEARING to NEUTRAL")
        transcript, _ = split_times((folder / "transcript.txt").read_text().splitlines())
        drifts = [line for line in transcript if line.startswith("game: weather drifts to ")]
        self.assertGreaterEqual(len(drifts), 2, transcript)
        self.assertNotIn("game: weather drifts to", text)
        printed = [line for line in text.splitlines() if line.startswith("[game] ")]
        weathers = [re.sub(r" at [\d.]+", "", line.split(", ")[0]) for line in printed]
        self.assertEqual(weathers[:3], ["[game] weather RAIN held", "[game] weather RAIN to THUNDER",
                                        "[game] weather THUNDER to CLEARING"])
        self.assertEqual(len(weathers), len(set(weathers)), printed)


class DemoThroughAPipe(unittest.TestCase):
    """The demo's captions read without a terminal: no colour, each caption before its frame."""

    def test_demo_captions_come_before_their_frames(self):
        folder = make_game_folder("demo-pipe", files=()) / "demo"
        result = run_program([SCRIPTS / "demo.sh", BUILD], timeout=300, stderr_to_stdout=True,
                             env={**os.environ, "DEMO_DIR": str(folder), "DEMO_FRAME_MS": DEMO_TEST_FRAME_MS})
        result.check_returncode()
        text = result.stdout.decode()
        self.assertNotIn("\x1b", text)
        lines = text.splitlines()
        for _, caption in demo_captions():
            self.assertIn(caption, lines)
        # In the transcript each caption opens its frame, before the frame's other events.
        transcript, _ = split_times((folder / "transcript.txt").read_text().splitlines())
        for frame, caption in demo_captions():
            at = transcript.index(f"caption: {caption}")
            self.assertEqual(transcript[at - 1], f"frame {frame}")


class ExplainedLines(unittest.TestCase):
    """What the demo and play mode show for the stand-in's lines: in words, or left out where
    they find nothing wrong; shown whole where they do."""

    def explain(self, lines, panels=True):
        sys.path.insert(0, str(SCRIPTS))
        import gamepipe
        explainer = gamepipe.Explainer(colour=False, panels=panels)
        return [out for line in lines for out in explainer.lines(line)] + explainer.finish()

    def test_each_kind_of_line(self):
        cases = [
            ("input: key 120 (repeats 1, scan 0x43, extended 0, alt 0, was down 0, up 0)", "input: F9 down"),
            ("input: key 121 (repeats 1, scan 0x44, extended 0, alt 0, was down 1, up 1)", "input: F10 up"),
            ("input: key 65 (repeats 3, scan 0x1E, extended 0, alt 1, was down 1, up 0)",
             "input: Alt+A repeat (3 repeats)"),
            ("input: key 200 (repeats 1, scan 0x00, extended 0, alt 0, was down 0, up 0)", "input: key code 200 down"),
            ('loader: visualSettingsLoad(visualSettingsObject, [1000, 0, 0, 0] aligned 16) reads '
             '"Glowmend.1/visualsettings.dat": 41 bytes -> 1',
             'loader: visualSettingsLoad reads "Glowmend.1/visualsettings.dat": 41 bytes, loaded'),
            ('loader: waterTuneLoad() reads "Glowmender/watertune.xml": 21 bytes (XML error: syntax error at '
             'line 1, column 1) -> 0',
             'loader: waterTuneLoad reads "Glowmender/watertune.xml": 21 bytes (XML error: syntax error at '
             'line 1, column 1), failed'),
            ('loader: vfxLightningLoad(vfxLightningObject, "Glowmend.1/a (b).xml" outside any module, "xml" in '
             'Glowmender.asi, vfxLightningContext, 0) reads "Glowmend.1/a (b).xml": 13 bytes',
             'loader: vfxLightningLoad reads "Glowmend.1/a (b).xml": 13 bytes'),
            ("loader: timecycleReload(timecycleObject, 4)", "loader: timecycleReload reads the timecycle table:"),
            ('loader:   timecycle 6 "Glowmend.2/timecycle/w_rain.xml" zero-filled to byte 64, tail intact: 25 bytes',
             'loader:   timecycle 6 "Glowmend.2/timecycle/w_rain.xml": 25 bytes'),
            ("game: switch weather RAIN", "game: the weather as the game starts: RAIN"),
            ("game: switch weather-drift 0", "game: the weather never changes by itself"),
            ("panel: (nothing)", "(the plugin draws nothing on the game's screen now)"),
            # What the stand-in found wrong stays as it wrote it.
            ('loader: visualSettingsLoad(visualSettingsObject, [1000, 0, 0, 0] NOT aligned 16) reads "a": 4 bytes -> 1',
             None),
            ('loader: weatherLoad(weatherObject, 4 (upper half non-zero)) reads "a": 4 bytes', None),
            ('loader: cloudKeyframesLoad(cloudKeyframesObject, null, 0) reads "a": missing -> 0', None),
            ('loader:   timecycle 1 "Glowmender/timecycle/w_clear.xml" NOT zero-filled to byte 64, tail intact: 9 bytes',
             None),
            ('loader:   timecycle 1 "Glowmender/timecycle/w_clear.xml" zero-filled to byte 64, tail CHANGED: 9 bytes',
             None),
            ("game: switch break-signature 3", None),
            ("feed: ~g~Successfully~w~ reloaded clouds.xml", None),
        ]
        for line, shown in cases:
            with self.subTest(line=line):
                self.assertEqual(self.explain([line]), [shown or line])

    def test_the_ends_checks_in_one_line_and_what_they_found_wrong_as_written(self):
        end = ['game: buffer cloudsPath "Glowmend.1/clouds.xml", then "a5/clouds.xml", filler intact',
               'game: buffer waterTunePath "Glowmender/watertune.xml", then "watertune.xml", filler CHANGED',
               'game: buffer weatherEntry "Glowmender/weather.xml", then "5/Weather.xml", filler intact',
               'game: rewritten timecycle 6 "common:/data/timecycle/w_rain.xml" zero-filled to byte 64, tail intact',
               'game: rewritten timecycle 1 "common:/data/timecycle/w_clear.xml" zero-filled to byte 64, tail CHANGED',
               "game: timecycle table: 13 records untouched",
               "game: OVERRUN cloudsPath: byte 22 changed, at or past the end of its 22-byte room",
               "game: ended after 3 frames; 0 script(s) and 0 keyboard handler(s) still registered"]
        shown = self.explain(end)
        # What was found wrong as it came; what was found right counted in one line after the
        # report, before what follows it.
        self.assertEqual(shown, [end[1], end[4], "game: the memory the plugin wrote: its paths in 2 path buffers and "
                                 "1 timecycle record, the bytes after them as the game left them; 13 timecycle "
                                 "records untouched", end[6], end[7]])
        # At the very end of the output, the summary still comes.
        self.assertEqual(self.explain(end[:1]), ["game: the memory the plugin wrote: its paths in 1 path buffer, "
                                                 "the bytes after them as the game left them"])

    def test_a_panel_as_a_box_unless_play_modes_boxes_take_it(self):
        line = ('panel: rect 0.270,0.042 0.520x0.062 rgba 0,0,0,170 | text 0.015,0.015 font 0 scale 0.300,0.300 '
                'rgba 255,255,255,255 "clouds.xml line 6, column 3: mismatched tag" | text 0.027,0.041 font 0 '
                'scale 0.300,0.300 rgba 200,200,200,255 "</~r~C~w~louds>" (13 natives)')
        self.assertEqual(self.explain([line]), ["+- on the game's screen ----------------------+",
                                                "| clouds.xml line 6, column 3: mismatched tag |",
                                                "| </Clouds>                                   |",
                                                "+---------------------------------------------+"])
        self.assertEqual(self.explain([line], panels=False), [line])


class PlayBannerKey(unittest.TestCase):
    def test_the_key_the_banner_names_is_the_one_that_reloads(self):
        sys.path.insert(0, str(SCRIPTS))
        import play
        folder = make_game_folder("banner-key")
        write_file(folder, "Glowmender/clouds.xml", "<clouds/>\n")
        # The INI, and what the banner must say besides naming the key, if anything.
        cases = [(f"[GLOBAL]\r\nreload_key={text}\r\n", "") for text in
                 ("121", "0x79", "121abc", " 9", "+65", "-1", "PageUp", "numpad5", "")] + [
            ("[GLOBAL]\r\nreload_key=1\r\n", "Note: reload_key 1 names no keyboard key; it is off"),
            ("[GLOBAL]\r\nreload_key=Foo\r\n", "Note: reload_key Foo is not a key; using F10"),
            # Only the first section of a name counts: the plugin keeps F10.
            ("[GLOBAL]\r\nother=1\r\n[GLOBAL]\r\nreload_key=F5\r\n", "Press F10 here"),
        ]
        for ini, says in cases:
            with self.subTest(ini=ini):
                write_file(folder, "Glowmender/Glowmender.ini", ini)
                (settings, notes), problem = play.settings_in_effect(BUILD, folder)
                self.assertIsNone(problem)
                code = settings["reload_key"]
                banner = "\n".join(play.banner(folder, False, settings, notes))
                self.assertIn(says, banner)
                if play.terminal_can_send(code):
                    self.assertIn(f"Press {play.key_name(code)} here to reload the files", banner)
                else:
                    self.assertNotIn("here to reload the files", banner)
                # The key named, then F5; a key that is off: F10 stays silent.
                named = code if code < 255 else 121
                run = run_game(folder, f"frames 6\nat 2 key {named} press\nat 4 key 116 press\n")
                reloads = [frame for frame, lines in run.frames().items()
                           if any(line.startswith("feed:") for line in lines)]
                self.assertEqual(reloads, [2] if code < 255 else [])


class PanelRendering(unittest.TestCase):
    def test_a_panel_line_is_read_back_into_rows_as_the_screen_shows_them(self):
        sys.path.insert(0, str(SCRIPTS))
        import panelview
        line = ('panel: rect 0.500,0.100 0.400x0.200 rgba 0,0,0,160 | '
                'text 0.600,0.050 font 0 scale 0.350,0.350 rgba 255,255,255,255 "right" | '
                'text 0.100,0.200 font 0 scale 0.350,0.350 rgba 255,0,0,255 '
                '"~y~a | b~s~ \\"q\\" caf\\xC3\\xA9~n~next" [label "X" is not "STRING"] | '
                'text 0.100,0.050 font 4 scale 0.350,0.350 rgba 255,255,255,255 "left" | '
                'text.end 0.100,0.200 [no display text begun] (13 natives)')
        panel = panelview.parse_panel(line)
        self.assertEqual(panel[2], 13)
        # Top to bottom, a height's texts left to right; a line break; the problems last.
        self.assertEqual(panelview.panel_rows(panel, colour=False), [
            "left   right", 'a | b "q" café', 'next [label "X" is not "STRING"]',
            "text.end 0.100,0.200 [no display text begun]"])
        coloured = panelview.panel_rows(panel, colour=True)
        self.assertEqual(coloured[1], '\x1b[31m\x1b[33ma | b\x1b[31m "q" café\x1b[0m')
        self.assertIsNone(panelview.parse_panel("panel: (nothing)"))
        self.assertEqual(panelview.panel_rows(panelview.parse_panel("panel: (nothing drawn) (2 natives)"),
                                             colour=False), ["(nothing drawn)"])


class StandInVersion(unittest.TestCase):
    def test_game_reports_the_project_version(self):
        folder = make_game_folder("version")
        run = run_game(folder, args=("--version",))
        self.assertEqual(run.stdout.strip(), f"GTA5.exe stand-in for Glowmender {VERSION}")


if __name__ == "__main__":
    unittest.main()
