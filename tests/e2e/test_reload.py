"""One release of the hotkey in the stand-in game: which loaders run, and what the feed shows."""
import shutil
import unittest

from gamerun import BIN, GAME_FILES, FileOpens, make_game_folder, run_game, write_file

PRESS = "frames 4\nat 2 key 121 press\n"

ALL_FILES = [
    "visualsettings.dat", "watertune.xml", "clouds.xml", "vfxlightningsettings.xml",
    "weather.xml", "timecycle/w_rain.xml", "cloudkeyframes.xml",
    "lensflare_m.xml", "lensflare_f.xml", "lensflare_t.xml",
]
ALL_MESSAGES = [
    "feed: ~g~Successfully~w~ reloaded visualsettings.dat",
    "feed: ~g~Successfully~w~ reloaded watertune.xml",
    "feed: ~g~Successfully~w~ reloaded clouds.xml",
    "feed: ~g~Successfully~w~ reloaded vfxlightningsettings.xml",
    "feed: ~g~Successfully~w~ reloaded weather.xml",
    "feed: ~g~Successfully~w~ reloaded timecycles",
    "feed: ~g~Successfully~w~ reloaded CloudKeyframes.xml",
    "feed: ~g~Successfully~w~ reloaded lensflare data",
]
ASI = "in Glowmender.asi"


def content(file):
    """What the fixtures write into a plugin file unless a case says otherwise: a well-formed
    document named after the file (a name holds no "/")."""
    return f"<{file.replace('/', '.')}/>\n"


def size(file):
    return f"{len(content(file))} bytes"


def game_with(name, files, contents=None):
    return make_game_folder(name, plugin={file: (contents or {}).get(file, content(file)) for file in files})


def reload_frame(run, frame=2):
    return run.frames()[frame]


class ReloadPass(unittest.TestCase):
    def test_nothing_to_reload_changes_nothing(self):
        cases = {
            "no plugin folder": {},
            "only the ini file": {"Glowmender.ini": "[GLOBAL]\r\nreload_key=121\r\n"},
            "unrelated files": {"notes.txt": "x", "clouds.xml.bak": "x", "timecycle/w_mars.xml": "x"},
        }
        for case, files in cases.items():
            with self.subTest(case):
                folder = make_game_folder("nothing")
                for file, content in files.items():
                    write_file(folder, "Glowmender/" + file, content)
                run = run_game(folder, PRESS)
                frame = reload_frame(run)
                self.assertEqual([l for l in frame if not l.startswith(("input:", "hook: Glowmender.asi scriptWait"))], [])
                self.assertEqual(len(run.lines("input: ")), 2)
                # Header, ruler, two report lines, INIT and the two-line DEBUG entry: nothing more.
                self.assertEqual(len(run.log_lines()), 7)

    def test_a_file_that_cannot_be_opened_counts_as_absent(self):
        folder = make_game_folder("unopenable")
        (folder / "Glowmender" / "clouds.xml").mkdir(parents=True)
        run = run_game(folder, PRESS)
        self.assertEqual(run.loader_calls(), [])
        self.assertEqual(run.lines("feed: "), [])

    def test_only_clouds_one_call_one_message_through_the_feed_protocol(self):
        run = run_game(game_with("clouds", ["clouds.xml"]), PRESS)
        # The key lines stay out: with keys arriving during ticks they come in the frame before.
        self.assertEqual(run.lines("input: "), [
            "input: key 121 (repeats 1, scan 0x44, extended 0, alt 0, was down 0, up 0)",
            "input: key 121 (repeats 1, scan 0x44, extended 0, alt 0, was down 1, up 1)",
        ])
        self.assertEqual([line for line in reload_frame(run) if not line.startswith("input: ")], [
            f'loader: cloudsLoad(1) reads "Glowmender/clouds.xml": {size("clouds.xml")}',
            f'hook: native feed.begin("STRING" {ASI})',
            # The formatted copy on the script's stack, not the plugin's constant text.
            'hook: native feed.addText("~g~Successfully~w~ reloaded clouds.xml" outside any module)',
            "hook: native feed.post(0x0000000000000000, 0x0000000000000001) -> 1",
            "feed: ~g~Successfully~w~ reloaded clouds.xml",
            "hook: Glowmender.asi scriptWait(0)",
        ])

    def test_every_file_present_reloads_all_eight_in_order_within_one_frame(self):
        run = run_game(game_with("everything", ALL_FILES), PRESS)
        frame = reload_frame(run)
        self.assertEqual([line for line in frame if line.startswith("feed: ")], ALL_MESSAGES)
        self.assertEqual(run.lines("feed: "), ALL_MESSAGES, "messages outside the reload frame")
        # One loader call per step, all in this frame. Which loader each file reaches, with which
        # arguments, is asserted in test_binding.
        self.assertEqual(len(run.loader_calls(frame)), 8)
        # One message each, one wait for the whole pass.
        self.assertEqual(frame[-1], "hook: Glowmender.asi scriptWait(0)")
        self.assertEqual(sum("scriptWait" in line for line in frame), 1)

    def test_loaders_that_report_failure_get_the_red_message_and_the_pass_goes_on(self):
        broken = {"visualsettings.dat": "#broken\nsky 1\n", "watertune.xml": "",
                  "cloudkeyframes.xml": "#broken\n"}
        run = run_game(game_with("failing", ALL_FILES, broken), PRESS)
        expected = list(ALL_MESSAGES)
        expected[0] = "feed: ~r~Error:~w~ An unknown error occurred while reloading visualsettings.dat"
        expected[1] = "feed: ~r~Error:~w~ An unknown error occurred while reloading watertune.xml"
        expected[6] = "feed: ~r~Error:~w~ An unknown error occurred while reloading CloudKeyframes.xml"
        self.assertEqual(run.lines("feed: "), expected)

    def test_lens_flares_are_tested_in_order_and_only_while_present(self):
        folder = game_with("lensflares", ["lensflare_m.xml", "lensflare_t.xml"])
        opens = FileOpens(folder / "Glowmender")
        try:
            run = run_game(folder, PRESS)
            opened = opens.names()
        finally:
            opens.close()
        self.assertEqual(run.loader_calls(), [])
        self.assertEqual(run.lines("feed: "), [])
        self.assertIn("lensflare_m.xml", opened)
        self.assertNotIn("lensflare_t.xml", opened, "tested although lensflare_f.xml is absent")

    def test_two_presses_on_consecutive_frames_run_two_full_passes(self):
        run = run_game(game_with("twice", ["clouds.xml", "weather.xml"]),
                       "frames 5\nat 2 key 121 press\nat 3 key 121 press\n")
        frames = run.frames()
        for frame in (2, 3):
            self.assertEqual([l for l in frames[frame] if l.startswith("feed: ")], [
                "feed: ~g~Successfully~w~ reloaded clouds.xml",
                "feed: ~g~Successfully~w~ reloaded weather.xml",
            ], f"frame {frame}")
        self.assertEqual(len(run.lines("feed: ")), 4)

    def test_edits_between_presses_are_seen_by_the_next_press(self):
        folder = game_with("edits", ["clouds.xml"])
        edited = '<clouds edited="yes"/>'
        run = run_game(folder, "frames 8\nat 2 key 121 press\n"
                               f"at 3 write Glowmender/clouds.xml {edited}\n"
                               "at 3 write Glowmender/watertune.xml <w/>\n"
                               "at 4 key 121 press\n"
                               "at 5 delete Glowmender/clouds.xml\nat 6 key 121 press\n")
        self.assertEqual(run.loader_calls(), [
            f'loader: cloudsLoad(1) reads "Glowmender/clouds.xml": {size("clouds.xml")}',
            'loader: waterTuneLoad() reads "Glowmender/watertune.xml": 4 bytes -> 1',
            f'loader: cloudsLoad(1) reads "Glowmender/clouds.xml": {len(edited)} bytes',
            'loader: waterTuneLoad() reads "Glowmender/watertune.xml": 4 bytes -> 1',
        ])

    def test_the_current_directory_is_read_anew_for_every_test(self):
        folder = game_with("moved", ["clouds.xml"])
        write_file(folder, "elsewhere/Glowmender/weather.xml", "<weather-elsewhere/>\n")
        run = run_game(folder, "frames 5\nat 2 key 121 press\nat 3 chdir elsewhere\nat 3 key 121 press\n")
        self.assertEqual(run.lines("feed: "), [
            "feed: ~g~Successfully~w~ reloaded clouds.xml",
            "feed: ~g~Successfully~w~ reloaded weather.xml",
        ])
        self.assertEqual(run.loader_calls()[-1],
                         'loader: weatherLoad(weatherObject, 4) reads "Glowmender/weather.xml": 21 bytes')

    def test_the_lightning_object_is_read_at_the_moment_of_each_call(self):
        run = run_game(game_with("lightning", ["vfxlightningsettings.xml"]),
                       "frames 6\nat 2 key 121 press\nat 3 replace-lightning-object\nat 4 key 121 press\n")
        objects = [line.split("(")[1].split(",")[0] for line in run.loader_calls()]
        self.assertEqual(objects, ["vfxLightningObject", "replacedVfxLightningObject"])

    def test_weather_without_its_data_file_entry_is_reported_not_reloaded(self):
        folder = game_with("no-weather-entry", ["weather.xml", "clouds.xml"])
        run = run_game(folder, "switch datafile-weather absent\n" + PRESS)
        self.assertEqual(run.loader_calls(), [f'loader: cloudsLoad(1) reads "Glowmender/clouds.xml": {size("clouds.xml")}'])
        self.assertEqual(run.lines("feed: "), [
            "feed: ~g~Successfully~w~ reloaded clouds.xml",
            "feed: ~r~Error:~w~ An unknown error occurred while reloading weather.xml",
        ])

    def test_a_file_held_with_no_sharing_is_noted_once_and_reloaded_once_released(self):
        folder = game_with("held", ["watertune.xml", "clouds.xml", "timecycle/w_clear.xml",
                                    "timecycle/w_rain.xml", "lensflare_m.xml", "lensflare_f.xml",
                                    "lensflare_t.xml"])
        run = run_game(folder, "frames 6\n"
                               "at 2 hold Glowmender/clouds.xml 300\n"
                               "at 2 hold Glowmender/timecycle/w_rain.xml 300\n"
                               "at 2 hold Glowmender/lensflare_f.xml 300\n"
                               "at 2 key 121 press\n"
                               "at 3 sleep 600\n"
                               "at 4 key 121 press\n")
        note = "feed: ~y~Note:~w~ {} is in use by another program or cannot be read; it was not reloaded"
        frames = run.frames()
        self.assertEqual([l for l in frames[2] if l.startswith("feed: ") or l in run.loader_calls()], [
            'loader: waterTuneLoad() reads "Glowmender/watertune.xml": '
            f'{size("watertune.xml")} -> 1',
            "feed: ~g~Successfully~w~ reloaded watertune.xml",
            note.format("clouds.xml"),
            note.format("timecycle\\w_rain.xml"),
            "loader: timecycleReload(timecycleObject, 4)",
            "feed: ~g~Successfully~w~ reloaded timecycles",
            note.format("lensflare_f.xml"),
        ])
        # Only the readable timecycle was pointed at the plugin.
        self.assertIn(plugin_record(1, size("timecycle/w_clear.xml")), frames[2])
        self.assertIn("loader:   14 other timecycle records untouched", frames[2])
        self.assertEqual([l for l in frames[4] if l.startswith("feed: ")], [
            "feed: ~g~Successfully~w~ reloaded watertune.xml",
            "feed: ~g~Successfully~w~ reloaded clouds.xml",
            "feed: ~g~Successfully~w~ reloaded timecycles",
            "feed: ~g~Successfully~w~ reloaded lensflare data",
        ])


    def test_folders_the_ansi_code_page_cannot_spell(self):
        for name in ["Кириллица", "日本語", "emoji😀"]:
            with self.subTest(name):
                scratch = make_game_folder("unspellable", files=())
                folder = scratch / name / "game"
                folder.mkdir(parents=True)
                for file in GAME_FILES:
                    shutil.copy2(BIN / file, folder / file)
                write_file(folder, "Glowmender/clouds.xml", content("clouds.xml"))
                write_file(folder, "Glowmender/timecycle/w_rain.xml", content("timecycle/w_rain.xml"))
                run = run_game(folder, PRESS)
                self.assertEqual(run.lines("feed: "), [
                    "feed: ~g~Successfully~w~ reloaded clouds.xml",
                    "feed: ~g~Successfully~w~ reloaded timecycles",
                ])
                self.assertIn(f'loader: cloudsLoad(1) reads "Glowmender/clouds.xml": {size("clouds.xml")}',
                              run.transcript)


TIMECYCLES = ["extrasunny", "clear", "clouds", "smog", "foggy", "overcast", "rain", "thunder",
              "clearing", "neutral", "snow", "blizzard", "snowlight", "xmas", "halloween"]


def plugin_record(index, state):
    name = TIMECYCLES[index]
    return (f'loader:   timecycle {index} "Glowmender/timecycle/w_{name}.xml" zero-filled to byte 64, '
            f"tail intact: {state}")


def restored_record(index):
    return (f'game: rewritten timecycle {index} "common:/data/timecycle/w_{TIMECYCLES[index]}.xml" '
            "zero-filled to byte 64, tail intact")


class TimecycleReload(unittest.TestCase):
    def test_only_rain_points_record_six_at_the_plugin_during_the_reload_alone(self):
        run = run_game(game_with("rain", ["timecycle/w_rain.xml"]), PRESS)
        self.assertEqual(run.lines("loader:"), [
            "loader: timecycleReload(timecycleObject, 4)",
            plugin_record(6, size("timecycle/w_rain.xml")),
            "loader:   14 other timecycle records untouched",
        ])
        self.assertEqual(run.lines("feed: "), ["feed: ~g~Successfully~w~ reloaded timecycles"])
        # Afterwards record 6 holds the game's path, zero-filled; no other record was written.
        self.assertEqual(run.lines("game: rewritten timecycle"), [restored_record(6)])
        self.assertEqual(run.lines("game: timecycle table"), ["game: timecycle table: 14 records untouched"])

    def test_all_fifteen_reload_in_one_call_with_one_message(self):
        files = [f"timecycle/w_{name}.xml" for name in TIMECYCLES]
        run = run_game(game_with("all-timecycles", files), PRESS)
        self.assertEqual(run.lines("loader:"), ["loader: timecycleReload(timecycleObject, 4)"] +
                         [plugin_record(i, size(files[i])) for i in range(15)] +
                         ["loader:   0 other timecycle records untouched"])
        self.assertEqual(run.lines("feed: "), ["feed: ~g~Successfully~w~ reloaded timecycles"])
        self.assertEqual(run.lines("game: rewritten timecycle"), [restored_record(i) for i in range(15)])

    def test_no_timecycle_file_leaves_the_table_alone(self):
        run = run_game(game_with("no-timecycles", ["clouds.xml"]), PRESS)
        self.assertNotIn("loader: timecycleReload(timecycleObject, 4)", run.transcript)
        self.assertEqual(run.lines("game: timecycle table"), ["game: timecycle table: 15 records untouched"])

    def test_files_that_change_during_the_reload_restore_exactly_the_redirected_records(self):
        folder = game_with("timecycle-races", ["timecycle/w_rain.xml", "timecycle/w_thunder.xml"])
        run = run_game(folder, "on timecycleReload delete Glowmender/timecycle/w_rain.xml\n"
                               "on timecycleReload write Glowmender/timecycle/w_snow.xml <snow/>\n"
                               + PRESS)
        self.assertEqual(run.lines("loader:"), [
            "loader: timecycleReload(timecycleObject, 4)",
            plugin_record(6, "missing"),
            plugin_record(7, size("timecycle/w_thunder.xml")),
            "loader:   13 other timecycle records untouched",
        ])
        # The deleted file's record is restored; the new file's record was never pointed at the
        # plugin, so it is not written at all.
        self.assertEqual(run.lines("game: rewritten timecycle"), [restored_record(6), restored_record(7)])
        self.assertEqual(run.lines("game: timecycle table"), ["game: timecycle table: 13 records untouched"])


if __name__ == "__main__":
    unittest.main()
