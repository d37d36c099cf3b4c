"""The previous key in the stand-in game: the game flips between the last two versions the modder
saved of each file, as the loaders read them, and back; whatever comes next starts from the
latest."""
import unittest

from gamerun import make_game_folder, run_game

PREVIOUS = "~b~Showing your previous save~w~ (F8: back to the latest)"
LATEST = "~b~Showing your latest save~w~"
INI = "[GLOBAL]\r\nprevious_key=F8\r\nreload_on_save=1\r\ncompare_key=F9\r\n"
CLOUDS = 'loader: cloudsLoad(1) reads "Glowmend.'


def realtime(frames, actions):
    return "realtime 10\nframes %d\n" % frames + "".join(line + "\n" for line in actions)


def clouds_reads(run):
    """The bytes the clouds loader read, by their length, in order."""
    return [line.rsplit(": ", 1)[1] for line in run.loader_calls() if line.startswith(CLOUDS)]


def feed(run):
    return [line[len("feed: "):] for line in run.lines("feed: ")]


class PreviousKey(unittest.TestCase):
    def test_two_saves_then_the_key_shows_the_first_and_again_the_second(self):
        folder = make_game_folder("previous", ini=INI, plugin={"clouds.xml": "<c/>", "watertune.xml": "<w/>"})
        run = run_game(folder, realtime(140, [
            "at 5 write Glowmender/clouds.xml <clouds1/>",
            "at 40 write Glowmender/clouds.xml <clouds22/>",
            "at 80 key 119 press",
            "at 100 key 119 press",
        ]))
        self.assertEqual(clouds_reads(run), ["10 bytes", "11 bytes", "10 bytes", "11 bytes"])
        self.assertEqual(feed(run)[-2:], [PREVIOUS, LATEST])
        # The water tune, with one version only, is left alone.
        self.assertEqual(len([l for l in run.loader_calls() if l.startswith("loader: waterTuneLoad(")]), 0)

    def test_a_save_while_the_previous_is_shown_goes_back_to_the_latest_first(self):
        folder = make_game_folder("previous-save", ini=INI, plugin={"clouds.xml": "<c/>"})
        run = run_game(folder, realtime(150, [
            "at 5 write Glowmender/clouds.xml <clouds1/>",
            "at 40 write Glowmender/clouds.xml <clouds22/>",
            "at 80 key 119 press",
            "at 95 write Glowmender/clouds.xml <clouds333/>",
        ]))
        self.assertEqual(clouds_reads(run), ["10 bytes", "11 bytes", "10 bytes", "11 bytes", "12 bytes"])
        self.assertEqual(feed(run)[-3:], [PREVIOUS, LATEST, "~g~Successfully~w~ reloaded clouds.xml"])

    def test_with_no_previous_version_the_key_says_so_and_changes_nothing(self):
        folder = make_game_folder("previous-none", ini=INI, plugin={"clouds.xml": "<c/>"})
        run = run_game(folder, "frames 6\nat 2 key 121 press\nat 4 key 119 press\n")
        self.assertEqual(feed(run), ["~g~Successfully~w~ reloaded clouds.xml",
                                     "~y~Note:~w~ no previous save to show yet"])
        self.assertEqual(len(run.loader_calls()), 1)

    def test_the_reload_log_names_each_flip(self):
        folder = make_game_folder("previous-log", ini=INI + "log_reloads=1\r\n", plugin={"clouds.xml": "<c/>"})
        run = run_game(folder, realtime(140, [
            "at 5 write Glowmender/clouds.xml <clouds1/>",
            "at 40 write Glowmender/clouds.xml <clouds22/>",
            "at 80 key 119 press",
            "at 100 key 119 press",
        ]))
        entries = [line.split("] ", 2)[2] for line in run.normalized_log() if "] Reload (" in line]
        self.assertIn("Reload (previous save) done: 1 steps, 0 failed", "\n".join(entries))
        self.assertIn("Reload (latest save) done: 1 steps, 0 failed", "\n".join(entries))

    def test_without_the_key_nothing_changes(self):
        folder = make_game_folder("previous-off", plugin={"clouds.xml": "<c/>"})
        run = run_game(folder, "frames 4\nat 2 key 119 press\n")
        self.assertEqual(run.loader_calls(), [])
        self.assertEqual(feed(run), [])


if __name__ == "__main__":
    unittest.main()
