"""Weather and hour held in the stand-in game, whose clock runs a game minute a frame and whose
weather drifts on its own: a saved timecycle's weather held, the hour keys, the release key, and
the holds kept while files are compared or the previous save is shown."""
import re
import unittest

from gamerun import make_game_folder, run_game

INI = ("[GLOBAL]\r\nreload_on_save=1\r\nfollow_weather=1\r\nhour_key=F7\r\nhour_back_key=F6\r\n"
       "release_key=F11\r\ncompare_key=F9\r\nprevious_key=F8\r\n")


def realtime(frames, actions, switches=("clock 14:30", "weather-drift 30")):
    return ("realtime 10\n" + "".join(f"switch {s}\n" for s in switches) + f"frames {frames}\n"
            + "".join(line + "\n" for line in actions))


def world(run):
    """The stand-in's clock and weather lines, in order."""
    return [line for line in run.transcript if line.startswith(("game: clock", "game: weather"))]


def feed(run):
    return [line[len("feed: "):] for line in run.lines("feed: ")]


class FollowWeather(unittest.TestCase):
    def test_a_saved_timecycle_shows_its_weather_held_while_the_games_own_would_have_moved_on(self):
        folder = make_game_folder("follow", ini=INI, plugin={"timecycle/w_rain.xml": "<rain/>"})
        run = run_game(folder, realtime(150, ["at 5 write Glowmender/timecycle/w_rain.xml <rain2/>"]))
        self.assertIn("~b~Showing RAIN~w~ (held; F11 lets go)", feed(run))
        after = world(run)[world(run).index("game: weather RAIN held"):]
        self.assertFalse([line for line in after if "drifts" in line], after)
        self.assertTrue(run.transcript[-1].startswith("game: ") and
                        "game: at the end: weather RAIN held" in "\n".join(run.transcript))
        # The game's own weather drifted before the hold.
        self.assertTrue([line for line in world(run) if "drifts" in line])

    def test_the_first_save_of_a_session_follows_the_file_saved_though_the_game_reads_them_all(self):
        folder = make_game_folder("follow-first", ini=INI, plugin={"timecycle/w_rain.xml": "<rain/>",
                                                                  "timecycle/w_clear.xml": "<clear/>"})
        run = run_game(folder, realtime(80, ["at 5 write Glowmender/timecycle/w_rain.xml <rain2/>"]))
        self.assertEqual(feed(run)[-2:], ["~g~Successfully~w~ reloaded timecycles",
                                          "~b~Showing RAIN~w~ (held; F11 lets go)"])
        self.assertIn("game: weather RAIN held", world(run))

    def test_a_key_pass_of_the_whole_folder_switches_nothing(self):
        folder = make_game_folder("follow-key", ini=INI, plugin={"timecycle/w_rain.xml": "<rain/>"})
        run = run_game(folder, realtime(40, ["at 5 key 121 press"], switches=("clock 14:30",)))
        self.assertIn("~g~Successfully~w~ reloaded timecycles", feed(run))
        self.assertFalse([line for line in world(run) if "held" in line])


class HourAndRelease(unittest.TestCase):
    def test_two_hour_presses_hold_h_plus_two_and_the_release_gives_everything_back(self):
        folder = make_game_folder("hours", ini=INI, plugin={"timecycle/w_rain.xml": "<rain/>"})
        run = run_game(folder, realtime(200, [
            "at 5 write Glowmender/timecycle/w_rain.xml <rain2/>",
            "at 60 key 118 press", "at 62 key 118 press",
            "at 150 key 122 press",
        ], switches=("clock 14:30", "weather CLOUDS", "weather-drift 0")))
        messages = feed(run)
        self.assertIn("~b~16:00~w~ (held; F11 lets go)", messages)
        self.assertIn("~b~17:00~w~ (held; F11 lets go)", messages)
        self.assertEqual(messages[-1], "~b~Weather and hour let go~w~")
        lines = world(run)
        release = [line for line in lines if line.startswith("game: clock runs from")]
        self.assertEqual(release, ["game: clock runs from 17:00:00"])
        # The hour and minute of before the first hold: 14:30 plus the minutes run until the
        # first press, whatever they were, and the clock runs again.
        set_back = [line for line in lines if line.startswith("game: clock set to ") and "running" in line]
        self.assertTrue(set_back, lines)
        self.assertNotIn("17:00", set_back[-1])
        self.assertIn("game: weather persistence cleared", lines)
        self.assertIn("game: weather state CLOUDS", "\n".join(lines))

    def test_the_release_gives_back_the_minute_and_a_weather_on_its_way_and_a_save_shows_it_again(self):
        folder = make_game_folder("hours-exact", ini=INI, plugin={"timecycle/w_rain.xml": "<rain/>"})
        run = run_game(folder, realtime(220, [
            "at 7 key 118 press",
            "at 10 write Glowmender/timecycle/w_rain.xml <rain2/>",
            "at 120 key 122 press",
            "at 160 write Glowmender/timecycle/w_rain.xml <rain3/>",
        ], switches=("clock 14:30", "weather CLOUDS", "weather-drift 120")))
        frames = run.frames()
        # At 14:37 when the hour key holds 15:00.
        self.assertIn("game: clock set to 15:00:00, running", frames[7])
        held = next(n for n, lines in frames.items() if "game: weather RAIN held" in lines)
        release = [line for line in frames[120] if line.startswith("game: ")]
        self.assertEqual(release[:3], ["game: clock runs from 15:00:00",
                                       "game: clock set to 14:37:00, running",
                                       "game: weather persistence cleared"])
        # CLOUDS on its way to SMOG since the run began: both and the share as the hold found
        # them, some frames into the drift.
        self.assertEqual(len(release), 4, release)
        given_back = re.fullmatch(r"game: weather state CLOUDS to SMOG at (\d\.\d\d)", release[3])
        self.assertTrue(given_back, release)
        self.assertLess(abs(float(given_back.group(1)) - held / 120), 1.5 / 120, (held, release))
        self.assertGreater(float(given_back.group(1)), 0.05)
        self.assertEqual(feed(run).count("~b~Showing RAIN~w~ (held; F11 lets go)"), 2, feed(run))
        self.assertIn("game: weather RAIN held", [line for n in range(160, 220) for line in frames[n]])

    def test_the_compare_key_and_the_previous_key_leave_weather_and_hour_as_they_were(self):
        folder = make_game_folder("hours-compare", ini=INI, plugin={"timecycle/w_rain.xml": "<rain/>"})
        run = run_game(folder, realtime(200, [
            "at 5 write Glowmender/timecycle/w_rain.xml <rain2/>",
            "at 45 write Glowmender/timecycle/w_rain.xml <rain3/>",
            "at 90 key 118 press",
            "at 100 key 120 press", "at 110 key 120 press",
            "at 120 key 119 press", "at 130 key 119 press",
        ]))
        messages = feed(run)
        self.assertIn("~b~Showing the game's own files~w~ (press F9 to go back)", messages)
        self.assertIn("~b~Showing your previous save~w~ (F8: back to the latest)", messages)
        # From the hour's hold on, nothing moves: the clock stays held, the weather does not drift
        # and is not let go, whatever was compared or flipped.
        lines = world(run)
        first_hold = next(i for i, line in enumerate(lines) if line.startswith("game: clock") and
                          line.endswith(" held"))
        self.assertFalse([line for line in lines[first_hold:] if "runs" in line or "drifts" in line
                          or "cleared" in line], lines[first_hold:])
        self.assertIn("game: at the end: weather RAIN held", "\n".join(run.transcript))

    def test_without_the_keys_no_clock_or_weather_native_is_called(self):
        folder = make_game_folder("hours-off", ini="[GLOBAL]\r\nreload_on_save=1\r\n",
                                  plugin={"timecycle/w_rain.xml": "<rain/>"})
        run = run_game(folder, "realtime 10\nframes 60\nat 5 write Glowmender/timecycle/w_rain.xml <rain2/>\n"
                               "at 40 key 118 press\nat 45 key 122 press\n")
        self.assertEqual(world(run), [])
        self.assertFalse([line for line in run.transcript if "at the end" in line])

    def test_a_hold_key_like_another_is_off_with_a_note(self):
        ini = "[GLOBAL]\r\nshow_problems=1\r\ncompare_key=F9\r\nhour_key=F9\r\nrelease_key=F11\r\n"
        folder = make_game_folder("hours-alike", ini=ini)
        run = run_game(folder, "frames 4\nat 2 key 120 press\n")
        self.assertIn("~y~Note:~w~ hour_key and compare_key are both F9; hour_key is off", feed(run))
        self.assertEqual(world(run), [])


def seconds_of(clock_line):
    """The time of day a "game: clock set to HH:MM:SS, ..." line names, in seconds."""
    hours, minutes, seconds = map(int, re.search(r"(\d\d):(\d\d):(\d\d)", clock_line).groups())
    return (hours * 60 + minutes) * 60 + seconds


class PlayedDay(unittest.TestCase):
    DAY_INI = INI + "day_key=F5\r\n"
    PLAYING = "~b~Playing the day~w~ (F5 stops; F11 lets go)"

    def test_the_clock_goes_an_hour_a_second_from_where_it_was_stops_at_a_release_and_is_given_back(self):
        folder = make_game_folder("day", ini=self.DAY_INI)
        run = run_game(folder, realtime(400, ["at 7 key 116 press", "at 340 key 116 press",
                                              "at 380 key 122 press"],
                                        switches=("clock 14:30", "weather-drift 0")))
        self.assertEqual(feed(run), [self.PLAYING, "~b~Weather and hour let go~w~"])
        frames = run.frames()
        self.assertIn("game: clock 14:37:00 held", frames[7])
        began = next(ms for ms, line in zip(run.times, run.transcript) if line == "game: clock 14:37:00 held")
        sets = [(ms, line) for ms, line in run.timed("game: clock set to ") if line.endswith(", held")]
        # The first three seconds, every frame's time in order: one game hour a second since the
        # release, as far as the frames' own times tell (a frame's line may come a little after
        # its tick).
        first = [(ms, seconds_of(line) - seconds_of("14:37:00")) for ms, line in sets if ms - began <= 3000]
        self.assertGreater(len(first), 100, sets[:5])
        self.assertEqual([played for _, played in first], sorted({played for _, played in first}))
        for ms, played in first:
            self.assertLess(abs(played - (ms - began) * 3.6), 0.2 * 3600, (ms - began, played))
        self.assertGreaterEqual(first[-1][1], 2.8 * 3600)
        # Stopped at frame 340 where it stood: nothing moves until the release gives back 14:37.
        stop = frames[340]
        self.assertFalse([line for line in stop if line.startswith("game: clock")], stop)
        stopped_at = [line for n in range(330, 340) for line in frames[n] if line.startswith("game: clock")][-1]
        self.assertFalse([line for n in range(340, 380) for line in frames[n] if line.startswith("game: clock")])
        self.assertEqual([line for line in frames[380] if line.startswith("game: clock")],
                         ["game: clock runs from " + stopped_at.split()[-2].rstrip(","),
                          "game: clock set to 14:37:00, running"])

    def test_a_save_loaded_while_the_day_plays_stops_it_and_the_clock_runs_on(self):
        folder = make_game_folder("day-save", ini=self.DAY_INI)
        run = run_game(folder, realtime(100, ["at 7 key 116 press", "at 60 load-save"],
                                        switches=("clock 14:30", "weather-drift 0")))
        after = run.transcript[run.transcript.index("game: a save loaded"):]
        clock = [line for line in after if line.startswith("game: clock")]
        self.assertEqual(len(clock), 1, clock)
        self.assertTrue(clock[0].startswith("game: clock runs from 1"), clock)

    def test_the_day_key_without_the_release_key_is_off_with_a_note(self):
        folder = make_game_folder("day-off", ini="[GLOBAL]\r\nshow_problems=1\r\nday_key=F5\r\n")
        run = run_game(folder, "frames 6\nat 2 key 116 press\n")
        self.assertEqual(feed(run)[0], "~y~Note:~w~ day_key needs release_key; it is off")
        self.assertEqual(world(run), [])


if __name__ == "__main__":
    unittest.main()
