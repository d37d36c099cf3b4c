"""The stand-in game's own equipment: the ways it saves files as editors do, files it holds,
and frames in real time. What the plugin makes of them is tested with the plugin's features;
here the question is whether the equipment does what a test relies on."""
import os
import shutil
import unittest

from gamerun import make_game_folder, run_game, write_file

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
                shutil.rmtree(folder)

    def test_failures_are_recorded_not_hidden(self):
        folder = make_game_folder("save-failures")
        run = run_game(folder, "frames 2\nat 1 touch none.xml\nat 1 recreate none.xml x\n"
                               "at 1 hold none.xml 10\n")
        self.assertEqual([line.split(" (")[0] for line in run.lines("game: ") if "none.xml" in line], [
            "game: touched none.xml", "game: deleted and created none.xml", "game: cannot hold none.xml"])
        self.assertTrue(all("failed, error 2)" in line for line in run.lines("game: ") if "none.xml" in line))
        self.assertFalse((folder / "none.xml").exists())
        shutil.rmtree(folder)

    def test_a_burst_goes_on_while_frames_run(self):
        folder = make_game_folder("burst-background")
        run = run_game(folder, "realtime 10\nframes 30\nat 2 burst f.xml 5 50 <v{n}/>\n")
        writes = run.timed("game: burst write ")
        self.assertEqual([line for _, line in writes],
                         [f"game: burst write {n} of 5 to f.xml (5 bytes)" for n in range(1, 6)])
        gaps = [b - a for (a, _), (b, _) in zip(writes, writes[1:])]
        self.assertTrue(all(gap >= 40 for gap in gaps), gaps)
        frames_during = [ms for ms, _ in run.timed("frame ") if writes[0][0] < ms < writes[-1][0]]
        self.assertGreaterEqual(len(frames_during), 5)
        shutil.rmtree(folder)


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
        shutil.rmtree(folder)

    def test_a_hold_that_outlasts_the_frames_ends_before_the_plugins_unload(self):
        folder = make_game_folder("hold-past-end")
        write_file(folder, "f.xml")
        run = run_game(folder, "frames 2\nat 1 hold f.xml 400\n")
        lines = run.transcript
        self.assertLess(lines.index("game: released f.xml"), lines.index("game: unloading Glowmender.asi"))
        shutil.rmtree(folder)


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
        shutil.rmtree(folder)


if __name__ == "__main__":
    unittest.main()
