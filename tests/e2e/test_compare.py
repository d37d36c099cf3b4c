"""The compare key in the stand-in game: the game's own files and the plugin's, flipped there and
back, as the loaders read them, the buffers hold them and the feed says."""
import unittest

from gamerun import as_copies, make_game_folder, run_game, write_file

GAME_FILES = "~b~Showing the game's own files~w~ (press F9 to go back)"
YOUR_FILES = "~b~Showing your files~w~"
WEATHER_ORIGINAL = "originals/common/data/levels/gta5/weather.xml"

# The plugin's files, and the game's originals of those it can show (lightning and cloud
# keyframes have none the plugin could name).
PLUGIN_FILES = ("clouds.xml", "weather.xml", "vfxlightningsettings.xml", "cloudkeyframes.xml",
                "timecycle/w_rain.xml")
ORIGINALS = ("originals/common/data/levels/gta5/clouds.xml", WEATHER_ORIGINAL,
             "originals/common/data/timecycle/w_rain.xml")

PLUGIN_READS = [
    'loader: cloudsLoad(1) reads "Glowmender/clouds.xml": 4 bytes',
    'loader: weatherLoad(weatherObject, 4) reads "Glowmender/weather.xml": 4 bytes',
    'loader:   timecycle 6 "Glowmender/timecycle/w_rain.xml" zero-filled to byte 64, tail intact: 4 bytes',
]
PLUGIN_MESSAGES = [
    "feed: ~g~Successfully~w~ reloaded clouds.xml",
    "feed: ~g~Successfully~w~ reloaded vfxlightningsettings.xml",
    "feed: ~g~Successfully~w~ reloaded weather.xml",
    "feed: ~g~Successfully~w~ reloaded timecycles",
    "feed: ~g~Successfully~w~ reloaded CloudKeyframes.xml",
]


def game_folder(name, ini="[GLOBAL]\r\ncompare_key=F9\r\n"):
    folder = make_game_folder(name, plugin=dict.fromkeys(PLUGIN_FILES, "<m/>"), ini=ini)
    for file in ORIGINALS:
        write_file(folder, file, "<own/>")
    return folder


def file_reads(lines):
    """What the loaders read: each loader's file, and each rewritten timecycle record."""
    return [line for line in lines if line.startswith("loader:")
            and (' reads "' in line or line.startswith("loader:   timecycle "))]


def feed(lines):
    return [line for line in lines if line.startswith("feed: ")]


class CompareKey(unittest.TestCase):
    def test_there_and_back(self):
        folder = game_folder("compare-toggle")
        run = run_game(folder, "frames 8\nat 2 key 120 press\nat 3 game-loads\n"
                       "at 4 key 120 press\nat 5 game-loads\n")
        frames = run.frames()
        # The game reloads its own copies, with no step whose game file is unknown.
        self.assertEqual(file_reads(frames[2]), [
            'loader: cloudsLoad(1) reads "common:/data/levels/gta5/clouds.xml": original 6 bytes',
            'loader: weatherLoad(weatherObject, 4) reads "COMMON:/DATA/LEVELS/GTA5/Weather.xml": original 6 bytes',
        ])
        self.assertIn("loader: timecycleReload(timecycleObject, 4)", frames[2])
        self.assertIn("loader:   15 other timecycle records untouched", frames[2])
        for absent in ("vfxLightningLoad", "cloudKeyframesLoad"):
            self.assertFalse([line for line in frames[2] if absent in line], absent)
        self.assertEqual(feed(frames[2]), ["feed: " + GAME_FILES])
        # The buffers hold the game's texts meanwhile: its own loads read its own files.
        self.assertEqual(file_reads(frames[3])[2:4], [
            'loader: cloudsLoad(0) reads "common:/data/levels/gta5/clouds.xml": original 6 bytes',
            'loader: weatherLoad(weatherObject, 0) reads "COMMON:/DATA/LEVELS/GTA5/Weather.xml": original 6 bytes',
        ])
        # Back: the normal pass with its messages, then the blue one.
        self.assertEqual([line for line in file_reads(frames[4]) if line in PLUGIN_READS], PLUGIN_READS)
        self.assertEqual(feed(frames[4]), PLUGIN_MESSAGES + ["feed: " + YOUR_FILES])
        self.assertEqual(file_reads(frames[5])[2:4], [
            'loader: cloudsLoad(0) reads "Glowmender/clouds.xml": 4 bytes',
            'loader: weatherLoad(weatherObject, 0) reads "Glowmender/weather.xml": 4 bytes',
        ])
        self.assertIn('game: buffer cloudsPath "Glowmender/clouds.xml", then "a5/clouds.xml", filler intact',
                      run.transcript)

    def test_a_reload_key_release_switches_back_with_the_full_pass(self):
        folder = game_folder("compare-then-key")
        run = run_game(folder, "frames 8\nat 2 key 120 press\nat 4 key 121 press\nat 6 key 121 press\n")
        frames = run.frames()
        self.assertEqual(feed(frames[2]), ["feed: " + GAME_FILES])
        self.assertEqual(feed(frames[4]), PLUGIN_MESSAGES + ["feed: " + YOUR_FILES])
        self.assertEqual([line for line in file_reads(frames[4]) if line in PLUGIN_READS], PLUGIN_READS)
        self.assertEqual(feed(frames[6]), PLUGIN_MESSAGES, "showing the plugin's files already")

    def test_a_save_switches_back_with_the_full_pass(self):
        folder = game_folder("compare-then-save", "[GLOBAL]\r\ncompare_key=F9\r\nreload_on_save=1\r\n")
        run = run_game(folder, "realtime 10\nframes 100\nat 5 key 120 press\n"
                       "at 10 write Glowmender/clouds.xml <new/>\n")
        self.assertEqual(feed(run.transcript), ["feed: " + GAME_FILES] + PLUGIN_MESSAGES + ["feed: " + YOUR_FILES])
        # With live editing the game reads checked copies of the plugin's files.
        back = as_copies(run.transcript[run.transcript.index("feed: " + GAME_FILES):])
        self.assertIn('loader: cloudsLoad(1) reads "<copy>/clouds.xml": 6 bytes', back)
        self.assertIn('loader: weatherLoad(weatherObject, 4) reads "<copy>/weather.xml": 4 bytes', back,
                      "every file, not only the saved one")

    def test_a_save_pending_when_the_key_flips(self):
        # A save still inside its quiet window is reloaded first. Before the game's files are
        # shown: its own pass, then the flip, and the game's files stay shown. Before going back
        # to the plugin's: its pass is the switch back, every file with the saved bytes, and the
        # key has nothing left to do.
        live = "[GLOBAL]\r\ncompare_key=F9\r\nreload_on_save=1\r\n"
        saved = 'loader: cloudsLoad(1) reads "<copy>/clouds.xml": 9 bytes'
        for case, actions, expected in (
                ("to the game's files", "at 5 write Glowmender/clouds.xml <edited/>\nat 7 key 120 press\n",
                 [PLUGIN_MESSAGES[0], "feed: " + GAME_FILES]),
                ("back", "at 5 key 120 press\nat 40 write Glowmender/clouds.xml <edited/>\nat 42 key 120 press\n",
                 ["feed: " + GAME_FILES] + PLUGIN_MESSAGES + ["feed: " + YOUR_FILES]),
                # There and back asked for while the save waits: the save's pass, and no flip.
                ("there and back", "at 5 write Glowmender/clouds.xml <edited/>\nat 7 key 120 press\n"
                                   "at 9 key 120 press\n",
                 [PLUGIN_MESSAGES[0]])):
            with self.subTest(case):
                run = run_game(game_folder("compare-pending", live), f"realtime 10\nframes 130\n{actions}")
                self.assertEqual(feed(run.transcript), expected)
                lines = as_copies(run.transcript)
                self.assertEqual(lines.count(saved), 1)
                self.assertLessEqual(lines.index(saved), lines.index(expected[-1]))

    def test_the_pass_back_notes_a_held_file_as_a_key_pass_does(self):
        folder = game_folder("compare-held")
        run = run_game(folder, "frames 6\nat 2 key 120 press\n"
                       "at 4 hold Glowmender/clouds.xml 300\nat 4 key 120 press\n")
        back = feed(run.frames()[4])
        self.assertEqual(back, ["feed: ~y~Note:~w~ clouds.xml is in use by another program or cannot be "
                                "read; it was not reloaded"] + PLUGIN_MESSAGES[1:] + ["feed: " + YOUR_FILES])

    def test_no_file_checks_or_notes_in_a_compare_pass(self):
        folder = game_folder("compare-checks", "[GLOBAL]\r\ncompare_key=F9\r\ncheck_files=1\r\n")
        write_file(folder, "Glowmender/clouds.xml", "<clouds>")  # not well-formed
        write_file(folder, "Glowmender/cloud.xml", "<clouds/>")  # a misspelt name
        run = run_game(folder, "frames 6\nat 2 key 120 press\nat 4 key 120 press\n")
        frames = run.frames()
        self.assertEqual(feed(frames[2]), ["feed: " + GAME_FILES])
        self.assertIn('loader: cloudsLoad(1) reads "common:/data/levels/gta5/clouds.xml": original 6 bytes',
                      frames[2])
        # Back with the plugin's files, the checks and the notes run as in any key pass.
        back = feed(frames[4])
        self.assertTrue(any(line.startswith("feed: ~r~Error:~w~ clouds.xml is not valid XML") for line in back), back)
        self.assertTrue(any("cloud.xml is not a file Glowmender reloads" in line for line in back), back)
        self.assertFalse([line for line in frames[4] if line.startswith("loader: cloudsLoad(")])

    def test_steps_whose_game_file_is_unknown_are_left_out(self):
        # No weather entry in the game's list, and one an earlier copy redirected.
        for switch, weather_buffer in (("absent", "(no weather entry)"),
                                       ("redirected", '"Glowmender/weather.xml", filler intact')):
            with self.subTest(weather_entry=switch):
                folder = game_folder("compare-weather")
                run = run_game(folder, f"switch datafile-weather {switch}\nframes 4\nat 2 key 120 press\n")
                frame = run.frames()[2]
                self.assertEqual(file_reads(frame), [
                    'loader: cloudsLoad(1) reads "common:/data/levels/gta5/clouds.xml": original 6 bytes'])
                self.assertEqual(feed(frame), ["feed: " + GAME_FILES])
                # The run ends with the game's texts back whole where they are known.
                buffers = [line for line in run.transcript if line.startswith("game: buffer ")]
                self.assertEqual(buffers, [
                    'game: buffer visualSettingsPath "platform:/data/visualsettings.dat", filler intact',
                    'game: buffer waterTunePath "common:/data/levels/gta5/watertune.xml", filler intact',
                    'game: buffer cloudsPath "common:/data/levels/gta5/clouds.xml", filler intact',
                    'game: buffer lensFlarePath0 "common:/data/effects/lensflare_m.xml", filler intact',
                    'game: buffer lensFlarePath1 "common:/data/effects/lensflare_f.xml", filler intact',
                    'game: buffer lensFlarePath2 "common:/data/effects/lensflare_t.xml", filler intact',
                    "game: buffer weatherEntry " + weather_buffer,
                ])

    def test_the_message_names_the_key_in_effect(self):
        for text, shown in (("0x78", "F9"), ("PageDown", "PageDown"), ("187", "key 187")):
            with self.subTest(compare_key=text):
                code = {"0x78": 120, "PageDown": 34, "187": 187}[text]
                run = run_game(game_folder("compare-key-name", f"[GLOBAL]\r\ncompare_key={text}\r\n"),
                               f"frames 4\nat 2 key {code} press\n")
                self.assertEqual(feed(run.frames()[2]),
                                 [f"feed: ~b~Showing the game's own files~w~ (press {shown} to go back)"])

    def test_without_a_compare_key_nothing_changes(self):
        scenario = "frames 6\nat 2 key 120 press\nat 3 key 0 press\nat 4 key 121 press\n"
        runs = [run_game(game_folder("compare-off", ini), scenario).transcript
                for ini in (None, "[GLOBAL]\r\ncompare_key=0\r\n", "[GLOBAL]\r\ncompare_key=\r\n")]
        self.assertEqual(runs[1], runs[0])
        self.assertEqual(runs[2], runs[0])
        self.assertFalse([line for line in runs[0] if "original" in line or "~b~" in line])


if __name__ == "__main__":
    unittest.main()
