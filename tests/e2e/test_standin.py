"""The stand-in game's own equipment: the ways it saves files as editors do, files it holds,
and frames in real time. What the plugin makes of them is tested with the plugin's features;
here the question is whether the equipment does what a test relies on."""
import os
import re
import shutil
import unittest
from pathlib import Path

from gamerun import BIN, GAME_FILES, fnv1a, make_game_folder, run_game, write_file

OLD_TIME = 1_000_000_000  # 2001: any save since then shows as a newer write time


def frame_numbers(run):
    return [int(line.split()[1]) for line in run.transcript if line.startswith("frame ")]


class SaveStyles(unittest.TestCase):
    def test_each_style_leaves_the_bytes_and_file_it_should(self):
        # style, action, expected content, whether the file is the same one afterwards
        cases = [
            ("write", "write f.xml <new/>", b"<new/>", True),
            ("replace", "replace f.xml <new/>", b"<new/>", False),
            ("recreate", "recreate f.xml <new/>", b"<new/>", None),  # a new file may reuse the inode
            ("touch", "touch f.xml", b"<old version/>", True),
            ("edit", "edit f.xml o|\\|n", b"<|nld version/>", True),  # the first "o" only
            ("burst", "burst f.xml 3 10 <v{n}/>", b"<v3/>", True),
        ]
        for style, action, content, same_file in cases:
            with self.subTest(style):
                folder = make_game_folder("save-" + style)
                path = write_file(folder, "f.xml", "<old version/>")
                os.utime(path, (OLD_TIME, OLD_TIME))
                before = path.stat()
                run = run_game(folder, f"frames 3\nat 1 {action}\n")
                after = path.stat()
                self.assertEqual(path.read_bytes(), content)
                self.assertGreater(after.st_mtime, OLD_TIME + 1)
                if same_file is not None:
                    self.assertEqual(after.st_ino == before.st_ino, same_file)
                self.assertEqual(sorted(p.name for p in folder.iterdir() if p.name.startswith("f.")),
                                 ["f.xml"], "a temporary file was left behind")
                self.assertFalse([line for line in run.transcript if "failed" in line or "cannot" in line])

    def test_failures_are_recorded_not_hidden(self):
        folder = make_game_folder("save-failures")
        run = run_game(folder, "frames 2\nat 1 touch none.xml\nat 1 recreate none.xml x\n"
                               "at 1 hold none.xml 10\nat 1 rmdir none.xml\nat 1 edit none.xml a|b\n"
                               "at 1 write f.xml <old/>\nat 1 edit f.xml new|x\n")
        self.assertEqual([line.split(" (")[0] for line in run.lines("game: ") if "none.xml" in line], [
            "game: touched none.xml", "game: deleted and created none.xml", "game: cannot hold none.xml",
            "game: rmdir none.xml", "game: cannot edit none.xml"])
        self.assertTrue(all("failed, error 2)" in line for line in run.lines("game: ") if "none.xml" in line))
        self.assertFalse((folder / "none.xml").exists())
        # An edit whose text is not in the file changes nothing, and says so.
        self.assertIn('game: cannot edit f.xml: no "new" in it', run.transcript)
        self.assertEqual((folder / "f.xml").read_bytes(), b"<old/>")

    def test_a_burst_goes_on_while_frames_run(self):
        folder = make_game_folder("burst-background")
        run = run_game(folder, "realtime 10\nframes 30\nat 2 burst f.xml 5 50 <v{n}/>\n")
        writes = run.timed("game: burst write ")
        self.assertEqual([line for _, line in writes],
                         [f"game: burst write {n} of 5 to f.xml (5 bytes)" for n in range(1, 6)])
        # Write N is due (N - 1) * 50 ms after the burst began, however late the ones before it.
        began = run.timed("game: burst of 5 writes to f.xml, 50 ms apart")[0][0]
        since = [ms - began for ms, _ in writes]
        self.assertTrue(all(late >= 50 * n - 2 for n, late in enumerate(since)), since)  # ms rounding
        frames_during = [ms for ms, _ in run.timed("frame ") if writes[0][0] < ms < writes[-1][0]]
        self.assertGreaterEqual(len(frames_during), 5)


class Pieces(unittest.TestCase):
    def test_a_file_written_in_pieces_holds_each_piece_in_turn_while_frames_run(self):
        folder = make_game_folder("pieces")
        path = write_file(folder, "Glowmender/clouds.xml", "<old version that is longer/>")
        # Keys between the pieces: the loader reads the pieces written so far, and names their hash.
        run = run_game(folder, "switch loader-hashes\nrealtime 10\nframes 60\n"
                               "at 2 pieces Glowmender/clouds.xml 300 <clouds>|<a\\|b/>\\n|</clouds>\n"
                               "at 12 key 121 press\nat 45 key 121 press\n")
        self.assertEqual(path.read_bytes(), b"<clouds><a|b/>\n</clouds>")
        pieces = run.timed("game: piece ")
        self.assertEqual([line for _, line in pieces], [
            "game: piece 1 of 3 to Glowmender/clouds.xml (8 bytes)",
            "game: piece 2 of 3 to Glowmender/clouds.xml (7 bytes)",
            "game: piece 3 of 3 to Glowmender/clouds.xml (9 bytes)",
        ])
        self.assertIn("game: piece 1 of 3 to Glowmender/clouds.xml (8 bytes)", run.frames()[2], "the first at once")
        began = run.timed("game: writing Glowmender/clouds.xml in 3 pieces, 300 ms apart")[0][0]
        self.assertTrue(all(ms - began >= 300 * n - 2 for n, (ms, _) in enumerate(pieces)), pieces)
        reads = run.lines("loader: cloudsLoad(")
        self.assertEqual(reads[0], 'loader: cloudsLoad(1) reads "Glowmender/clouds.xml": 8 bytes '
                         f'[fnv1a {fnv1a(b"<clouds>")}] (XML error: no element found at line 1, column 9)')
        self.assertEqual(reads[1], 'loader: cloudsLoad(1) reads "Glowmender/clouds.xml": 15 bytes '
                         f'[fnv1a {fnv1a(b"<clouds><a|b/>" + bytes([10]))}] (XML error: not well-formed (invalid token) '
                         "at line 1, column 11)")

    def test_loader_lines_name_no_hash_unless_asked(self):
        folder = make_game_folder("no-hashes")
        write_file(folder, "Glowmender/clouds.xml", "<clouds/>")
        run = run_game(folder, "frames 4\nat 2 key 121 press\n")
        self.assertEqual(run.lines("loader: cloudsLoad("),
                         ['loader: cloudsLoad(1) reads "Glowmender/clouds.xml": 9 bytes'])


class GameXmlReader(unittest.TestCase):
    def test_the_loaders_take_comments_with_double_hyphens_and_fail_on_every_other_fault(self):
        # Each loader's file as one case: what its parser says of it, None for well-formed.
        cases = {
            "watertune.xml": ("<water>\r\n<!---- tune ---->\r\n<!--- Big Blue Flare --->\r\n</water>\r\n", None),
            # A fault after such a comment, where it stands.
            "clouds.xml": ("<clouds>\n<!-- a -- b -->\n<layer>\n</clouds>\n", "mismatched tag at line 4, column 3"),
            # Only the hyphens are taken: a form feed in the same comment is still a fault.
            "vfxlightningsettings.xml": ("<v>\n<!-- -- \x0c --></v>", "not well-formed (invalid token) at line 2, column 9"),
            # UTF-16, and in a DOCTYPE's internal subset; a comment that does not end is no comment.
            "weather.xml": ("\ufeff<!DOCTYPE w [\n<!-- -- --->\n]>\n<w/>".encode("utf-16-le"), None),
            "cloudkeyframes.xml": ("<k>\n<!-- -- \n</k>\n", "not well-formed (invalid token) at line 2, column 8"),
        }
        folder = make_game_folder("game-xml")
        for name, (content, _) in cases.items():
            write_file(folder, "Glowmender/" + name, content if isinstance(content, bytes) else content.encode())
        run = run_game(folder, "frames 4\nat 2 key 121 press\n")
        for name, (_, fault) in cases.items():
            with self.subTest(name):
                reads = [line for line in run.lines("loader: ") if f'"Glowmender/{name}"' in line]
                self.assertEqual(len(reads), 1, run.lines("loader: "))
                found = re.search(r" \(XML error: (.*)\)( -> [01])?$", reads[0])
                self.assertEqual(found and found[1], fault, reads[0])


class Links(unittest.TestCase):
    def test_links_are_real_links_of_the_host_and_failures_show(self):
        folder = make_game_folder("links")
        write_file(folder, "linked/clouds.xml", "<clouds/>")
        write_file(folder, "linked/watertune.xml", "<water/>")
        write_file(folder, "Glowmender/weather.xml", "<weather/>")
        run = run_game(folder, "frames 3\nat 1 symlink Glowmender/clouds.xml linked/clouds.xml\n"
                               "at 1 hardlink Glowmender/watertune.xml linked/watertune.xml\n"
                               "at 1 symlink Glowmender/weather.xml linked/clouds.xml\n"
                               "at 1 hardlink Glowmender/vfxlightningsettings.xml linked/none.xml\n")
        plugin = folder / "Glowmender"
        self.assertTrue((plugin / "clouds.xml").is_symlink())
        self.assertEqual((plugin / "clouds.xml").resolve(), (folder / "linked/clouds.xml").resolve())
        self.assertFalse((plugin / "watertune.xml").is_symlink())
        self.assertEqual((plugin / "watertune.xml").stat().st_ino, (folder / "linked/watertune.xml").stat().st_ino)
        self.assertEqual(run.lines("game: symlink ")[0], "game: symlink Glowmender/clouds.xml to linked/clouds.xml")
        self.assertEqual(run.lines("game: hardlink ")[0],
                         "game: hardlink Glowmender/watertune.xml to linked/watertune.xml")
        # A name taken already, a target that is not there: said, not hidden.
        self.assertEqual(run.lines("game: symlink ")[1],
                         "game: symlink Glowmender/weather.xml to linked/clouds.xml (symlink failed, errno 17)")
        self.assertTrue(run.lines("game: hardlink ")[1].startswith(
            "game: hardlink Glowmender/vfxlightningsettings.xml to linked/none.xml (CreateHardLinkW failed, error "))
        self.assertFalse((plugin / "weather.xml").is_symlink())

    def test_a_link_pointed_elsewhere_and_files_renamed_or_copied_over_others(self):
        folder = make_game_folder("swaps")
        for name, time in (("a.xml", OLD_TIME), ("b.xml", OLD_TIME + 1), ("c.xml", OLD_TIME + 2),
                           ("d.xml", OLD_TIME + 3)):
            os.utime(write_file(folder, "linked/" + name, f"<{name}/>"), (time, time))
        os.symlink(folder / "linked/a.xml", folder / "linked/link.xml")
        linked = folder / "linked"
        renamed, copied_over = os.stat(linked / "c.xml").st_ino, os.stat(linked / "d.xml").st_ino
        run = run_game(folder, "frames 3\nat 1 relink linked/link.xml linked/b.xml\n"
                               "at 1 rename linked/c.xml linked/a.xml\n"
                               "at 1 copy linked/b.xml linked/d.xml\n"
                               "at 1 rename linked/none.xml linked/b.xml\n")
        self.assertEqual(run.lines("game: relink "), ["game: relink linked/link.xml to linked/b.xml"])
        self.assertTrue((linked / "link.xml").is_symlink())
        self.assertEqual((linked / "link.xml").resolve(), (linked / "b.xml").resolve())
        self.assertFalse((linked / "link.xml.relink").exists())
        # A rename keeps the file and its times; a copy writes into the file there and gives it
        # the time of the one copied.
        self.assertEqual(((linked / "a.xml").read_text(), os.stat(linked / "a.xml").st_ino,
                          os.stat(linked / "a.xml").st_mtime), ("<c.xml/>", renamed, OLD_TIME + 2))
        self.assertFalse((linked / "c.xml").exists())
        self.assertEqual(((linked / "d.xml").read_text(), os.stat(linked / "d.xml").st_ino,
                          os.stat(linked / "d.xml").st_mtime), ("<b.xml/>", copied_over, OLD_TIME + 1))
        self.assertEqual(run.lines("game: renamed ")[0], "game: renamed linked/c.xml over linked/a.xml")
        self.assertEqual(run.lines("game: copied "), ["game: copied linked/b.xml over linked/d.xml"])
        self.assertTrue(run.lines("game: renamed ")[1].startswith(
            "game: renamed linked/none.xml over linked/b.xml (rename failed, error "), run.lines("game: renamed "))


class ManyFiles(unittest.TestCase):
    def test_many_files_are_made_in_one_frame_and_a_failure_shows(self):
        folder = make_game_folder("many-files")
        (folder / "Glowmender").mkdir()
        run = run_game(folder, "frames 3\nat 1 files Glowmender/unpacked-{n}.txt 1500 x\n"
                               "at 1 files Glowmender/missing/{n}.txt 3\n"
                               "at 2 delete-files Glowmender/unpacked-{n}.txt 1499\n"
                               "at 2 delete-files Glowmender/unpacked-{n}.txt 2\n")
        self.assertEqual(os.listdir(folder / "Glowmender"), ["unpacked-1500.txt"])
        self.assertEqual((folder / "Glowmender/unpacked-1500.txt").read_text(), "x")
        frames = run.frames()
        self.assertEqual(frames[1][:2], ["game: made 1500 files Glowmender/unpacked-{n}.txt (1 bytes each)",
                                         "game: made 0 of 3 files Glowmender/missing/{n}.txt (0 bytes each); "
                                         "Glowmender/missing/1.txt (open failed, error 3)"])
        self.assertEqual(frames[2][:2], ["game: deleted 1499 files Glowmender/unpacked-{n}.txt",
                                         "game: deleted 0 of 2 files Glowmender/unpacked-{n}.txt"])


class HeldFiles(unittest.TestCase):
    def test_a_held_file_cannot_be_opened_until_released_and_frames_go_on(self):
        folder = make_game_folder("hold")
        write_file(folder, "Glowmender/clouds.xml", "<clouds/>")
        # F10 while the file is held, then again once it is released.
        run = run_game(folder, "realtime 20\nframes 40\nat 2 hold Glowmender/clouds.xml 300\n"
                               "at 5 key 121 press\nat 30 key 121 press\n")
        lines = run.transcript
        held = lines.index("game: holding Glowmender/clouds.xml with no sharing for 300 ms")
        released = lines.index("game: released Glowmender/clouds.xml")
        held_ms, released_ms = run.times[held], run.times[released]
        self.assertGreaterEqual(released_ms - held_ms, 290)
        self.assertGreaterEqual(len([l for l in lines[held:released] if l.startswith("frame ")]), 5)
        # Only the press after the release reaches the loader: no one could open the file before.
        self.assertEqual(run.lines("loader: cloudsLoad("),
                         ['loader: cloudsLoad(1) reads "Glowmender/clouds.xml": 9 bytes'])
        self.assertGreater(lines.index(run.lines("loader: cloudsLoad(")[0]), released)

    def test_a_hold_that_outlasts_the_frames_ends_before_the_plugins_unload(self):
        folder = make_game_folder("hold-past-end")
        write_file(folder, "f.xml")
        run = run_game(folder, "frames 2\nat 1 hold f.xml 400\n")
        lines = run.transcript
        self.assertLess(lines.index("game: released f.xml"), lines.index("game: unloading Glowmender.asi"))


class HeldKeys(unittest.TestCase):
    def test_a_held_key_repeats_as_a_keyboard_does_then_goes_up(self):
        # The shortest delay and the fastest rate a keyboard offers: 250 ms, then every 33 ms.
        run = run_game(make_game_folder("held-key"), "realtime 10\nframes 90\nat 5 key 121 hold 600\n")
        messages = run.timed("input: key 121 ")
        kinds = [line.split("was down ")[1] for _, line in messages]
        repeats = list(range(250, 600, 33))
        self.assertEqual(kinds, ["0, up 0)"] + ["1, up 0)"] * len(repeats) + ["1, up 1)"])
        down = messages[0][0]
        for (ms, line), due in zip(messages[1:], repeats + [600]):
            self.assertGreaterEqual(ms - down, due - 2, line)  # the clock's ms rounding
        # Each before the first frame that begins at or after it is due.
        frames = run.frames()
        self.assertEqual([n for n, lines in frames.items() for line in lines
                          if line.startswith("input: key 121 ")],
                         [5] + [5 + -(-due // 10) for due in repeats + [600]])

    def test_a_key_cannot_be_held_from_inside_a_loader(self):
        run = run_game(make_game_folder("held-key-loader"), "frames 3\non cloudsLoad key 121 hold 100\n",
                       check=False)
        self.assertEqual(run.returncode, 2)
        self.assertIn("line 2: a held key spans frames", run.stderr)


class FolderRemoval(unittest.TestCase):
    def test_a_removed_folder_goes_with_its_files_even_while_the_plugin_watches_it(self):
        folder = make_game_folder("rmdir", plugin={"clouds.xml": "<clouds/>"},
                                  ini="[GLOBAL]\r\nreload_on_save=1\r\n")
        run = run_game(folder, "realtime 10\nframes 30\nat 5 rmdir Glowmender\nat 6 mkdir Glowmender\n"
                               "at 7 rmdir Glowmender/\nat 8 write Glowmender x\nat 9 rmdir Glowmender\n")
        self.assertEqual(run.lines("game: rmdir "), [
            "game: rmdir Glowmender, moved to .recycle/1-Glowmender",
            "game: rmdir Glowmender/, moved to .recycle/2-Glowmender",
            "game: rmdir Glowmender (failed: not a folder)",
        ])
        self.assertEqual(run.lines("game: mkdir "), ["game: mkdir Glowmender"])
        self.assertEqual(sorted(p.name for p in (folder / ".recycle/1-Glowmender").iterdir()),
                         ["Glowmender.ini", "clouds.xml"])
        self.assertEqual(list((folder / ".recycle/2-Glowmender").iterdir()), [])
        self.assertTrue((folder / "Glowmender").is_file())


class RealTime(unittest.TestCase):
    SCENARIO = "frames 12\nat 3 write Glowmender/clouds.xml <clouds/>\nat 5 key 121 press\n"

    def test_frames_keep_their_period_and_the_lines_match_a_flat_out_run(self):
        folder = make_game_folder("realtime")
        timed = run_game(folder, "realtime 25\n" + self.SCENARIO)
        flat = run_game(folder, self.SCENARIO)
        self.assertIsNone(flat.times)
        self.assertEqual(timed.transcript, flat.transcript)
        starts = [ms for ms, _ in timed.timed("frame ")]
        self.assertEqual(frame_numbers(timed), list(range(12)))
        for n, ms in enumerate(starts):
            self.assertGreaterEqual(ms - starts[0], n * 25 - 2, f"frame {n} came early")
        self.assertLess(starts[-1] - starts[0], 11 * 25 + 1000)
        self.assertEqual(timed.times, sorted(timed.times))


def game_in(parent, relative, files=("GTA5.exe", "ScriptHookV.dll", "Glowmender.asi")):
    """A game folder at `relative` under `parent`, holding the given built files."""
    folder = parent / relative
    folder.mkdir(parents=True)
    for file in files:
        shutil.copy2(BIN / file, folder / file)
    return folder


class PluginLoading(unittest.TestCase):
    def test_plugins_load_from_folders_the_ansi_code_page_cannot_spell_and_long_paths(self):
        for relative in ("Кириллица", "日本語", "emoji😀"):
            with self.subTest(relative):
                parent = make_game_folder("odd-folder", files=())
                folder = game_in(parent, relative)
                # Scenario and transcript named by full paths, which hold the folder's name.
                run = run_game(folder, "frames 2\n", args=("--scenario", str(folder / "scenario.txt"),
                                                           "--transcript", str(folder / "transcript.txt")))
                self.assertIn("hook: scriptRegister(module=Glowmender.asi, script in Glowmender.asi)",
                              run.transcript)
        with self.subTest("past MAX_PATH"):
            # No current directory may be that long, so the game runs from one beside it.
            parent = make_game_folder("long-folder", files=())
            folder = game_in(parent, "/".join(["d" * 60] * 4) + "/game")
            self.assertGreater(len(str(folder / "Glowmender.asi")), 259)
            run = run_game(parent, "frames 2\n", executable=folder / "GTA5.exe")
            self.assertIn("hook: scriptRegister(module=Glowmender.asi, script in Glowmender.asi)",
                          run.transcript)

    def test_a_run_that_loads_no_plugin_or_registers_no_script_fails_unless_expected(self):
        without_plugin = ("GTA5.exe", "ScriptHookV.dll")
        hidden = "switch hide-main-module\n"  # the plugin then registers nothing
        cases = [
            (without_plugin, "", "no plugin was loaded from the game folder"),
            (without_plugin, "expect no-plugin\n", None),
            (GAME_FILES, hidden, "no plugin registered a script"),
            (GAME_FILES, hidden + "expect no-script\n", None),
            (GAME_FILES, "", None),
            (GAME_FILES, "expect no-plugin\n", "1 plugin(s) loaded, but the scenario expects none"),
            (GAME_FILES, "expect no-script\n", "1 script(s) registered, but the scenario expects none"),
        ]
        for files, scenario, failure in cases:
            with self.subTest(files=len(files), scenario=scenario):
                folder = make_game_folder("expectations", files=files)
                run = run_game(folder, scenario + "frames 2\n", check=False)
                self.assertEqual(run.returncode, 0 if failure is None else 4)
                failed = run.lines("game: run failed: ")
                self.assertEqual(failed, [] if failure is None else ["game: run failed: " + failure])
                if failure is not None:
                    self.assertIn(failure, run.stderr)


class PluginUnloadedByAnother(unittest.TestCase):
    def test_a_plugin_unloaded_during_a_frame_is_never_resumed_and_the_game_goes_on(self):
        folder = make_game_folder("unloaded-by-another", files=GAME_FILES + ("AUnloader.asi",))
        write_file(folder, "Glowmender/clouds.xml", "<clouds/>")
        # AUnloader's script runs first in each frame; on its third tick (frame 2) it unloads
        # Glowmender.asi, whose script is then due in that same frame.
        run = run_game(folder, "frames 6\nat 1 key 121 press\nat 4 key 121 press\n")
        frames = run.frames()
        self.assertIn("hook: scriptUnregister(module=Glowmender.asi): 1 script(s) removed", frames[2])
        self.assertIn("hook: Glowmender.asi scriptWait(0)", frames[1])
        for frame in (2, 3, 4, 5):
            self.assertNotIn("hook: Glowmender.asi scriptWait(0)", frames[frame])
            self.assertIn("hook: AUnloader.asi scriptWait(0)", frames[frame])
        # The press before the unload was served; the one after reaches no handler.
        self.assertEqual(run.lines("feed: "), ["feed: ~g~Successfully~w~ reloaded clouds.xml"])
        self.assertIn("game: Glowmender.asi was unloaded already", run.transcript)
        self.assertEqual(run.transcript[-1], "game: ended after 6 frames; 0 script(s) and 0 keyboard "
                                             "handler(s) still registered")


class PluginCrash(unittest.TestCase):
    def test_a_plugin_that_crashes_fails_the_run_at_once_saying_where(self):
        # Left to Wine, the status would be the exception code's low byte (5 as for an overrun, 1
        # for a guard page), and a crash in a plugin's DllMain would be caught by the loader and
        # leave no trace at all.
        entry = " while the game loaded or unloaded plugins"
        cases = [
            # AUnloader.ini's crash settings, the exception, where the run ends
            ("tick=2", "unhandled exception 0xC0000005 in AUnloader.asi", "frame 1"),
            ("tick=2\r\nguard=1", "unhandled exception 0x80000001 in AUnloader.asi", "frame 1"),
            ("attach=1", "exception 0xC0000005 in AUnloader.asi" + entry, "game: loading AUnloader.asi"),
            ("detach=1", "exception 0xC0000005 in AUnloader.asi" + entry,
             "hook: scriptUnregister(module=AUnloader.asi): 1 script(s) removed"),
        ]
        for settings, exception, last in cases:
            with self.subTest(settings):
                folder = make_game_folder("plugin-crash", files=GAME_FILES + ("AUnloader.asi",))
                write_file(folder, "AUnloader.ini", f"[unload]\r\ntick=0\r\n[crash]\r\n{settings}\r\n")
                run = run_game(folder, "frames 6\n", check=False)
                failure = f"run failed: {exception}, reading an address outside any module"
                self.assertEqual(run.returncode, 6)
                self.assertEqual(run.transcript[-2:], [last, "game: " + failure])
                self.assertIn(failure, run.stderr)


ORIGINALS = Path(__file__).resolve().parents[2] / "sim/samples/originals"
# What each buffer-reading loader reads: the game's path, the plugin's path.
BUFFER_LOADERS = [
    ("visualSettingsLoad(visualSettingsObject, [1, 0, 0, 0] aligned 16)", "platform:/data/visualsettings.dat",
     "Glowmender/visualsettings.dat", " -> 1"),
    ("waterTuneLoad()", "common:/data/levels/gta5/watertune.xml", "Glowmender/watertune.xml", " -> 1"),
    ("cloudsLoad(0)", "common:/data/levels/gta5/clouds.xml", "Glowmender/clouds.xml", ""),
    ("weatherLoad(weatherObject, 0)", "COMMON:/DATA/LEVELS/GTA5/Weather.xml", "Glowmender/weather.xml", ""),
]
LENS_FLARES = [("common:/data/effects/lensflare_%s.xml" % k, "Glowmender/lensflare_%s.xml" % k) for k in "mft"]


def original_file(game_path):
    device, rest = game_path.split(":/", 1)
    return ORIGINALS / device.lower() / rest.lower()


class GameLoadsItsOwnData(unittest.TestCase):
    def expected_reads(self, folder, game_paths):
        def read(game, mine):
            if game_paths:
                return f'"{game}": original {original_file(game).stat().st_size} bytes'
            return f'"{mine}": {(folder / mine).stat().st_size} bytes'
        lines = [f"loader: {call} reads {read(game, mine)}{result}" for call, game, mine, result in BUFFER_LOADERS]
        lines.insert(4, "loader: timecycleReload(timecycleObject, 0)")
        lines.insert(5, "loader:   15 other timecycle records untouched")
        lines.append("loader: lensFlareLoad(lensFlareObject) reads " + ", ".join(read(g, m) for g, m in LENS_FLARES))
        return lines

    def test_before_the_plugin_binds_the_originals_and_from_then_on_the_plugins_files(self):
        folder = make_game_folder("game-loads")
        shutil.copytree(ORIGINALS, folder / "originals")
        for _, _, mine, _ in BUFFER_LOADERS:
            write_file(folder, mine, f"<mine name='{mine}'/>\n")
        for _, mine in LENS_FLARES:
            write_file(folder, mine, f"<flare name='{mine}'/>\n")
        # Frame 0's actions come before the plugin's first tick; a key pass at frame 2 between.
        run = run_game(folder, "frames 6\nat 0 game-loads\nat 2 key 121 press\nat 3 game-loads\nat 5 game-loads\n")
        frames = run.frames()
        own = "game: the game loads its data files itself, as a new session does"
        for frame, game_paths in ((0, True), (3, False), (5, False)):
            with self.subTest(frame=frame):
                lines = frames[frame]
                start = lines.index(own) + 1
                self.assertEqual(lines[start:start + 7], self.expected_reads(folder, game_paths))
        # The game's own loads post nothing; the key pass posts its five messages.
        self.assertEqual(len(run.lines("feed: ")), 5)

    def test_a_game_path_whose_original_is_missing_reads_nothing_and_fails(self):
        folder = make_game_folder("game-loads-missing")
        run = run_game(folder, "frames 2\nat 0 game-loads\n")
        self.assertIn('loader: visualSettingsLoad(visualSettingsObject, [1, 0, 0, 0] aligned 16) reads '
                      '"platform:/data/visualsettings.dat": original missing -> 0', run.transcript)
        self.assertIn('loader: cloudsLoad(0) reads "common:/data/levels/gta5/clouds.xml": original missing',
                      run.transcript)


class KeysDuringTicks(unittest.TestCase):
    def test_messages_land_inside_the_tick_before_even_during_a_pass_and_are_served_next(self):
        folder = make_game_folder("keys-during-ticks")
        for name in ("visualsettings.dat", "watertune.xml", "clouds.xml", "weather.xml"):
            write_file(folder, "Glowmender/" + name, "<x/>")
        inside_pass = 0
        for seed in range(8):
            with self.subTest(seed=seed):
                # A pass at frame 2 (four loaders, four messages); the press of frame 3 goes out
                # during that pass or after it.
                run = run_game(folder, f"keys during-ticks {seed}\nframes 6\nat 2 key 121 press\nat 3 key 121 press\n")
                self.assertEqual(run.transcript[0], f"game: key messages arrive while scripts run (seed {seed})")
                frames = run.frames()
                passes = [frame for frame, lines in frames.items() if any(l.startswith("loader: ") for l in lines)]
                self.assertEqual(passes, [2, 3])
                pass_lines = frames[2]
                keys = [i for i, line in enumerate(pass_lines) if line.startswith("input: ")]
                self.assertEqual(len(keys), 2, pass_lines)
                first_loader = next(i for i, l in enumerate(pass_lines) if l.startswith("loader: "))
                wait = pass_lines.index("hook: Glowmender.asi scriptWait(0)")
                inside_pass += first_loader < keys[0] < wait
        # One chance in four at each of about twenty points of the pass: some seeds land inside it.
        self.assertGreater(inside_pass, 0)


if __name__ == "__main__":
    unittest.main()
