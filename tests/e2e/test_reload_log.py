"""log_reloads in the stand-in game: one entry per step that ran or was refused, then a
closing one, each on a line of its own; none with the switch off."""
import re
import unittest

from gamerun import make_game_folder, run_game, write_file

# An entry that tells of a failure, and the closing entry of a pass with one, is a warning.
ENTRY = re.compile(r"^\[<time>\] \[(INFO|WARN)\] (Reload .*)$")
TIME = re.compile(r"\d+\.\d\d ms")


def reload_entries(run):
    """The reload log's bodies, each time written as <t> ms."""
    entries = []
    for line in run.normalized_log():
        match = ENTRY.match(line)
        if match:
            entry = TIME.sub("<t> ms", match.group(2))
            closing = " done: " in entry
            failed = " 0 failed" not in entry if closing else not entry.endswith(" ok, <t> ms")
            assert (match.group(1) == "WARN") == failed, f"{match.group(1)} for {entry}"
            entries.append(entry)
    return entries


def game_with(name, ini, files):
    return make_game_folder(name, plugin=files, ini=ini)


FILES = {
    "visualsettings.dat": "#broken\n",  # the loader answers false
    "watertune.xml": "<a>\n  <b></c>\n</a>\n",  # not valid XML
    "clouds.xml": "<clouds/>\n",
    "vfxlightningsettings.xml": "<v/>",  # held with no sharing during the press
    "weather.xml": "<weather/>",  # the game's list has no weather entry
    "timecycle/w_clear.xml": "<t>",
    "timecycle/w_rain.xml": "<t/>",
}
SCENARIO = ("frames 6\nswitch datafile-weather absent\n"
            "at 2 hold Glowmender/vfxlightningsettings.xml 300\n"
            "at 2 key 121 press\nat 3 sleep 400\nat 4 key 121 press\n")


class ReloadLog(unittest.TestCase):
    def test_each_outcome_has_its_entry_and_each_pass_its_closing_one(self):
        # Every refusal counts its step as failed; a step counts once, however many entries.
        files = dict(FILES, **{"cloudkeyframes.xml": b"<c>" + b" " * (16 << 20) + b"</c>"})
        run = run_game(game_with("log", "[GLOBAL]\r\ncheck_files=1\r\nlog_reloads=1\r\n", files), SCENARIO)
        first = [
            "Reload (key): visualsettings.dat failed, <t> ms",
            "Reload (key): watertune.xml not valid XML (line 2, column 8: mismatched tag)",
            "Reload (key): clouds.xml ok, <t> ms",
            "Reload (key): vfxlightningsettings.xml in use or unreadable",
            "Reload (key): weather.xml not reloaded: no weather entry",
            "Reload (key): timecycle\\w_clear.xml not valid XML (line 1, column 4: no element found)",
            "Reload (key): timecycles ok, <t> ms",
            "Reload (key): cloudkeyframes.xml too large to check (over 16 MB)",
            "Reload (key) done: 7 steps, 6 failed, <t> ms",
        ]
        # The second press finds the lightning file free again.
        second = list(first)
        second[3] = "Reload (key): vfxlightningsettings.xml ok, <t> ms"
        second[-1] = "Reload (key) done: 7 steps, 5 failed, <t> ms"
        self.assertEqual(reload_entries(run), first + second)

    def test_save_and_compare_passes_name_their_cause_and_the_closing_entry_counts_steps(self):
        # Two timecycles refused are two entries but one step, refused in the save pass and in
        # the pass back from the game's files; the compare pass reloads the game's own.
        ini = "[GLOBAL]\r\ncheck_files=1\r\nlog_reloads=1\r\nreload_on_save=1\r\ncompare_key=F9\r\n"
        folder = game_with("log-causes", ini, {"clouds.xml": "<clouds/>", "timecycle/w_rain.xml": "<t/>",
                                               "timecycle/w_snow.xml": "<t/>"})
        write_file(folder, "originals/common/data/levels/gta5/clouds.xml", "<own/>")
        # The compare key comes well after the save pass, also on a busy machine.
        run = run_game(folder, "realtime 10\nframes 100\n"
                               "at 5 write Glowmender/timecycle/w_rain.xml <t>\n"
                               "at 6 write Glowmender/timecycle/w_snow.xml <t>\n"
                               "at 90 key 120 press\nat 95 key 120 press\n")
        refused = ["Reload ({}): timecycle\\w_rain.xml not valid XML (line 1, column 4: no element found)",
                   "Reload ({}): timecycle\\w_snow.xml not valid XML (line 1, column 4: no element found)"]
        entries = reload_entries(run)
        compare = entries.index("Reload (compare: the game's files): clouds.xml ok, <t> ms")
        # Saved 10 ms apart: one save pass refuses both, or, when w_snow's quiet window ends a
        # tick after w_rain's, each has its own (a save pass never reads a file still being
        # written); w_snow's then reads w_rain too, which has no good version to keep.
        done = "Reload (save) done: 1 steps, 1 failed, <t> ms"
        both = [*[entry.format("save") for entry in refused], done]
        self.assertIn(entries[:compare], [both, [refused[0].format("save"), done, *both]])
        self.assertEqual(entries[compare:], [
            "Reload (compare: the game's files): clouds.xml ok, <t> ms",
            "Reload (compare: the game's files): timecycles ok, <t> ms",
            "Reload (compare: the game's files) done: 2 steps, 0 failed, <t> ms",
            "Reload (compare: your files): clouds.xml ok, <t> ms",
            *[entry.format("compare: your files") for entry in refused],
            "Reload (compare: your files) done: 2 steps, 1 failed, <t> ms",
        ])

    def test_the_pass_back_from_the_games_files_is_logged_with_what_started_it(self):
        ini = "[GLOBAL]\r\nlog_reloads=1\r\nreload_on_save=1\r\ncompare_key=F9\r\n"
        for cause, action in (("compare: your files", "key 120 press"), ("key", "key 121 press"),
                              ("save", "write Glowmender/clouds.xml <c2/>")):
            with self.subTest(cause):
                folder = game_with("log-back", ini, {"clouds.xml": "<clouds/>"})
                write_file(folder, "originals/common/data/levels/gta5/clouds.xml", "game's")
                run = run_game(folder, f"realtime 10\nframes 90\nat 5 key 120 press\nat 20 {action}\n")
                self.assertEqual(reload_entries(run), [
                    "Reload (compare: the game's files): clouds.xml ok, <t> ms",
                    "Reload (compare: the game's files) done: 1 steps, 0 failed, <t> ms",
                    f"Reload ({cause}): clouds.xml ok, <t> ms",
                    f"Reload ({cause}) done: 1 steps, 0 failed, <t> ms",
                ])

    def test_a_compare_pass_without_the_weather_entry_logs_only_the_steps_it_ran(self):
        folder = game_with("log-compare-weather", "[GLOBAL]\r\nlog_reloads=1\r\ncompare_key=F9\r\n",
                           {"clouds.xml": "<clouds/>", "weather.xml": "<weather/>"})
        for original in ("clouds.xml", "weather.xml"):
            write_file(folder, "originals/common/data/levels/gta5/" + original, "game's")
        run = run_game(folder, "switch datafile-weather absent\nframes 4\nat 2 key 120 press\n")
        self.assertEqual(reload_entries(run), [
            "Reload (compare: the game's files): clouds.xml ok, <t> ms",
            "Reload (compare: the game's files) done: 1 steps, 0 failed, <t> ms",
        ])

    def test_a_press_with_nothing_to_reload_logs_only_its_closing_entry(self):
        run = run_game(game_with("log-empty", "[GLOBAL]\r\nlog_reloads=1\r\n", {}), "frames 4\nat 2 key 121 press\n")
        self.assertEqual(reload_entries(run), ["Reload (key) done: 0 steps, 0 failed, <t> ms"])

    def test_without_the_check_a_malformed_file_is_logged_as_the_loader_answered(self):
        run = run_game(game_with("log-unchecked", "[GLOBAL]\r\nlog_reloads=1\r\n",
                                 {"watertune.xml": "", "clouds.xml": "<unclosed"}),
                       "frames 4\nat 2 key 121 press\n")
        self.assertEqual(reload_entries(run), [
            "Reload (key): watertune.xml failed, <t> ms",
            "Reload (key): clouds.xml ok, <t> ms",
            "Reload (key) done: 2 steps, 1 failed, <t> ms",
        ])

    def test_a_log_that_cannot_be_written_changes_nothing_else(self):
        folder = game_with("log-blocked", "[GLOBAL]\r\nlog_reloads=1\r\n", {"clouds.xml": "<c/>"})
        (folder / "Glowmender.log").mkdir()
        run = run_game(folder, "frames 4\nat 2 key 121 press\n")
        self.assertEqual(run.lines("feed: "), ["feed: ~g~Successfully~w~ reloaded clouds.xml"])

    def test_no_entry_with_the_switch_off(self):
        for ini in ("[GLOBAL]\r\nlog_reloads=0\r\ncheck_files=1\r\n", "[GLOBAL]\r\n"):
            with self.subTest(ini=ini):
                run = run_game(game_with("log-off", ini, FILES), SCENARIO)
                self.assertEqual(reload_entries(run), [])
                self.assertNotIn("Reload", "\n".join(run.log_lines()))


if __name__ == "__main__":
    unittest.main()
