"""What the plugin says once it is bound, and what it says of its settings, in the stand-in game:
the ready line with the keys in effect, the note of a first key pass that finds nothing, the
settings' notes on screen and in the log, and a settings file another program holds at start."""
import unittest

from gamerun import make_game_folder, run_game

SHOW = "[GLOBAL]\r\nshow_problems=1\r\n"


def feed(run):
    return [line[len("feed: "):] for line in run.lines("feed: ")]


class ReadyLine(unittest.TestCase):
    def test_it_names_the_keys_in_effect_then_saving_then_the_files(self):
        cases = [
            (SHOW, "~b~Glowmender ready:~w~ F10 reloads (2 files)"),
            (SHOW + "compare_key=F9\r\nreload_on_save=1\r\n",
             "~b~Glowmender ready:~w~ F10 reloads, F9 shows the game's files, saving reloads (2 files)"),
            (SHOW + "previous_key=F8\r\nhour_key=F7\r\nhour_back_key=F6\r\nday_key=F5\r\n"
             "release_key=F11\r\n",
             "~b~Glowmender ready:~w~ F10 reloads, F8 shows your previous save, F7 and F6 set the "
             "hour, F5 plays the day, F11 lets go (2 files)"),
            (SHOW + "reload_key=0\r\n", "~b~Glowmender ready:~w~ (2 files)"),
        ]
        for ini, ready in cases:
            with self.subTest(ini=ini):
                folder = make_game_folder("ready", ini=ini, plugin={"clouds.xml": "<c/>",
                                                                    "timecycle/w_rain.xml": "<t/>"})
                run = run_game(folder, "frames 2\n")
                self.assertEqual(feed(run)[-1], ready)

    def test_one_file_and_none_without_show_problems(self):
        folder = make_game_folder("ready-one", ini=SHOW, plugin={"clouds.xml": "<c/>"})
        self.assertEqual(feed(run_game(folder, "frames 2\n")), ["~b~Glowmender ready:~w~ F10 reloads (1 file)"])
        folder = make_game_folder("ready-off", plugin={"clouds.xml": "<c/>"})
        self.assertEqual(feed(run_game(folder, "frames 2\n")), [])

    def test_the_first_key_pass_that_finds_nothing_says_where_the_files_go(self):
        folder = make_game_folder("ready-empty", ini=SHOW)
        run = run_game(folder, "frames 6\nat 2 key 121 press\nat 4 key 121 press\n")
        notes = [line for line in feed(run) if line.startswith("~y~Note:~w~ no file to reload in ")]
        self.assertEqual(len(notes), 1, feed(run))
        self.assertTrue(notes[0].endswith("\\Glowmender"), notes[0])


class SettingNotes(unittest.TestCase):
    INI = "[GLOBAL]\r\nrelaod_key=F11\r\ncheck_files=maybe\r\n"

    def test_on_screen_with_show_problems_and_in_the_log_with_log_reloads(self):
        notes = ["~y~Note:~w~ relaod_key: did you mean reload_key?",
                 "~y~Note:~w~ check_files maybe is not on or off; using off"]
        run = run_game(make_game_folder("notes", ini=self.INI + "show_problems=1\r\nlog_reloads=1\r\n"),
                       "frames 2\n")
        self.assertEqual(feed(run)[:2], notes)
        log = run.normalized_log()
        self.assertIn("[<time>] [WARN] Note: relaod_key: did you mean reload_key?", log)
        self.assertIn("[<time>] [WARN] Note: check_files maybe is not on or off; using off", log)

        run = run_game(make_game_folder("notes-quiet", ini=self.INI), "frames 2\n")
        self.assertEqual(feed(run), [])
        self.assertFalse([line for line in run.normalized_log() if "reload_key" in line],
                         "without log_reloads the log says nothing of the settings")

    def test_a_settings_file_held_at_start_is_tried_again(self):
        ini = SHOW + "reload_key=F11\r\n"
        # Held for half a second: read once free, with the key it names.
        folder = make_game_folder("notes-held", ini=ini, plugin={"clouds.xml": "<c/>"})
        run = run_game(folder, "realtime 10\nframes 90\nat 0 hold Glowmender/Glowmender.ini 500\n"
                               "at 80 key 122 press\n")
        self.assertIn("~g~Successfully~w~ reloaded clouds.xml", feed(run))
        waits = run.lines("hook: Glowmender.asi scriptWait(100)")
        self.assertGreater(len(waits), 2, "tried again on later ticks, waiting in between")
        # Held for longer than the plugin waits: the defaults, and a note, on screen and in the
        # log whatever the file would have said.
        folder = make_game_folder("notes-held-long", ini=ini, plugin={"clouds.xml": "<c/>"})
        run = run_game(folder, "realtime 10\nframes 300\nat 0 hold Glowmender/Glowmender.ini 2600\n"
                               "at 290 key 121 press\n")
        self.assertEqual(feed(run)[0], "~y~Note:~w~ Glowmender.ini cannot be read; using the defaults")
        self.assertIn("[<time>] [WARN] Note: Glowmender.ini cannot be read; using the defaults",
                      run.normalized_log())
        self.assertIn("~g~Successfully~w~ reloaded clouds.xml", feed(run), "F10, the default")


if __name__ == "__main__":
    unittest.main()
