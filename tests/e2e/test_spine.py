"""The plugin's spine in the stand-in game: registration, the script loop, the hotkey, detach."""
import shutil
import unittest

from gamerun import BIN, as_copies, make_game_folder, run_game, write_file

PLUGIN = "Glowmender.asi"
REGISTER = f"hook: scriptRegister(module={PLUGIN}, script in {PLUGIN})"
REGISTER_KEYS = f"hook: keyboardHandlerRegister(handler in {PLUGIN})"
WAIT0 = f"hook: {PLUGIN} scriptWait(0)"
PARKED = f"hook: {PLUGIN} scriptWait(4294967295): parked"


def between(lines, first, last):
    start = lines.index(first)
    return lines[start + 1:lines.index(last, start)]


def reload_passes(run):
    """Frames in which the plugin reloaded clouds.xml, the one file these cases provide."""
    return [frame for frame, lines in run.frames().items()
            if any(line.startswith("loader: cloudsLoad(") for line in lines)]


class Lifecycle(unittest.TestCase):
    def test_attach_loop_and_detach(self):
        folder = make_game_folder("lifecycle")
        run = run_game(folder, "frames 6\nat 3 thread\n")
        lines = run.transcript

        # Registered from inside the loader's attach call, with the plugin's own module handle.
        self.assertEqual(between(lines, f"game: loading {PLUGIN}", f"game: loaded {PLUGIN}"),
                         [REGISTER, REGISTER_KEYS])

        # Exactly one scriptWait(0) per frame, from the very first tick on.
        for frame, frame_lines in run.frames().items():
            self.assertEqual([line for line in frame_lines if "scriptWait" in line], [WAIT0],
                             f"frame {frame}")

        # Thread attach and detach reach the plugin and change nothing.
        self.assertEqual(between(lines, "game: start a thread", "game: thread ended"), [])

        # Detach unregisters both, in this order, and leaves nothing registered.
        self.assertEqual(between(lines, f"game: unloading {PLUGIN}", f"game: unloaded {PLUGIN}"), [
            f"hook: scriptUnregister(module={PLUGIN}): 1 script(s) removed",
            f"hook: keyboardHandlerUnregister(handler in {PLUGIN}): 1 handler(s) removed",
        ])
        self.assertEqual(lines[-1], "game: ended after 6 frames; 0 script(s) and 0 keyboard handler(s) still registered")

    def test_failed_main_module_check_registers_nothing_but_still_unregisters(self):
        folder = make_game_folder("hidden-main-module")
        run = run_game(folder, "switch hide-main-module\nexpect no-script\nframes 3\nat 1 key 121 press\n")
        self.assertEqual(between(run.transcript, f"game: loading {PLUGIN}", f"game: loaded {PLUGIN}"), [])
        self.assertEqual(run.lines("hook: "), [
            f"hook: scriptUnregister(module={PLUGIN}): 0 script(s) removed",
            f"hook: keyboardHandlerUnregister(handler {'in ' + PLUGIN}): 0 handler(s) removed",
        ])

    def test_a_park_that_ends_never_reaches_the_loop(self):
        folder = make_game_folder("woken-park")
        write_file(folder, "Glowmender/clouds.xml", "clouds")
        run = run_game(folder, "switch break-signature 3\nframes 6\nat 2 wake\nat 4 key 121 press\n")
        waits = [line for line in run.lines("hook: ") if "scriptWait" in line or "woken" in line]
        self.assertEqual(waits, [PARKED, f"hook: {PLUGIN} woken from its park", PARKED])
        self.assertEqual(reload_passes(run), [])
        self.assertTrue(all("Glowmender/" not in line for line in run.lines("game: buffer ")),
                        "a buffer was redirected after an incomplete resolution")


    def test_an_unsupported_game_says_so_on_screen_with_show_problems(self):
        for show, notices in (("1", 1), ("0", 0)):
            with self.subTest(show_problems=show):
                folder = make_game_folder("unsupported")
                write_file(folder, "Glowmender/Glowmender.ini", f"[GLOBAL]\r\nshow_problems={show}\r\n")
                run = run_game(folder, "switch break-signature 3\nframes 5\nat 2 wake\n")
                version = [line for line in run.log_lines(final_line_end=False)
                           if "[INFO] Using game version " in line][0].split("Using game version ")[1]
                notice = (f"feed: ~r~Glowmender is inactive:~w~ this game version ({version}) is not "
                          "supported. See Glowmender.log.")
                self.assertEqual(run.lines("feed: "), [notice] * notices)
                hook = [line for line in run.transcript if line.startswith(("feed: ", f"hook: {PLUGIN} "))]
                # Posted once, before the first park; the park and the log stay as they are.
                expected = [notice] * notices + [PARKED, f"hook: {PLUGIN} woken from its park", PARKED]
                self.assertEqual(hook[-len(expected):], expected)
                self.assertEqual(len([line for line in run.log_lines(final_line_end=False)
                                      if "[ERROR] Unable to find address #3. Aborting..." in line]), 1)


class Copies(unittest.TestCase):
    """A second copy of the plugin in one game, and the plugin unloaded and loaded again."""

    def test_a_second_copy_stays_inactive_and_leaves_the_log_whole(self):
        # Plugins load in name order: the copy whose name sorts first is the active one.
        for copy, active in (("Glowmender2.asi", PLUGIN), ("Another.asi", "Another.asi")):
            with self.subTest(copy=copy):
                folder = make_game_folder("second-copy")
                shutil.copy2(BIN / PLUGIN, folder / copy)
                write_file(folder, "Glowmender/clouds.xml", "clouds")
                write_file(folder, "Glowmender/weather.xml", "weather")
                run = run_game(folder, "frames 4\nat 2 key 121 press\n")
                inactive = PLUGIN if active != PLUGIN else copy
                self.assertEqual(between(run.transcript, f"game: loading {inactive}",
                                         f"game: loaded {inactive}"), [])
                self.assertEqual(run.lines("hook: scriptRegister("),
                                 [f"hook: scriptRegister(module={active}, script in {active})"])
                self.assertEqual(len(run.lines("loader: cloudsLoad(")), 1)
                self.assertEqual(run.lines("feed: "), ["feed: ~g~Successfully~w~ reloaded clouds.xml",
                                                       "feed: ~g~Successfully~w~ reloaded weather.xml"])
                log = run.normalized_log()
                self.assertTrue(log[0].startswith("[<time>] [INFO] Glowmender.asi (built "), log)
                note = (f"[<time>] [INFO] Another copy of Glowmender is already active ({active}); "
                        "this one stays inactive")
                self.assertEqual(log.count(note), 1, log)
                self.assertEqual(log.index(note), 5, "right after the active copy's attach")
                self.assertEqual(len([line for line in log if "[INIT]" in line]), 1)

    def test_unloaded_and_loaded_again_it_works_as_before(self):
        folder = make_game_folder("reloaded")
        write_file(folder, "Glowmender/clouds.xml", "clouds")
        write_file(folder, "Glowmender/weather.xml", "weather")
        run = run_game(folder, f"frames 8\nat 2 key 121 press\nat 3 unload {PLUGIN}\n"
                       f"at 4 load {PLUGIN}\nat 6 key 121 press\n")
        self.assertEqual(run.lines("hook: scriptRegister("), [REGISTER, REGISTER])
        self.assertEqual(reload_passes(run), [2, 6])
        self.assertEqual(run.lines("feed: "), ["feed: ~g~Successfully~w~ reloaded clouds.xml",
                                               "feed: ~g~Successfully~w~ reloaded weather.xml"] * 2)
        # The log is the second attach's, headed anew, with no word of another copy.
        log = run.normalized_log()
        self.assertEqual(len([line for line in log if line.startswith("[<time>] [INFO] Glowmender.asi (built ")]), 1)
        self.assertEqual(len([line for line in log if "[INIT]" in line]), 1)
        self.assertFalse([line for line in log if "Another copy" in line], log)
        self.assertEqual(run.transcript[-1],
                         "game: ended after 8 frames; 0 script(s) and 0 keyboard handler(s) still registered")


    def test_unloaded_while_the_game_runs_it_leaves_no_handle_behind(self):
        # Every feature on, each cycle watching the folder, reloading on a save and a key, and
        # flipping to the game's files and back; the handle count after each unload is the one
        # after the first (which also holds what loading the plugin's imports leaves).
        ini = ("[GLOBAL]\r\nreload_on_save=1\r\ncheck_files=1\r\nlog_reloads=1\r\n"
               "show_problems=1\r\ncompare_key=F9\r\n")
        folder = make_game_folder("no-leak", ini=ini, plugin={"clouds.xml": "<clouds/>",
                                                              "timecycle/w_rain.xml": "<rain/>"})
        cycles = 4
        lines = [f"realtime 10\nframes {cycles * 60 + 20}", "at 1 handles"]
        for cycle in range(cycles):
            start = 2 + cycle * 60
            # The save settled before the keys however late the frames after a load ran (they
            # run back to back to catch up): the first sleep lets the watcher's next poll take
            # the notice, the second outlasts the quiet window. The compare key waits for a
            # pending save, and the unload could come first.
            lines += [f"at {start + 5} write Glowmender/clouds.xml <clouds{cycle}/>",
                      f"at {start + 10} sleep 100", f"at {start + 40} sleep 300",
                      f"at {start + 45} key 121 press", f"at {start + 46} key 120 press",
                      f"at {start + 47} key 120 press", f"at {start + 50} unload {PLUGIN}",
                      f"at {start + 51} handles", f"at {start + 52} load {PLUGIN}"]
        run = run_game(folder, "\n".join(lines) + "\n", timeout=240)
        self.assertEqual(len(run.lines("hook: scriptRegister(")), cycles + 1)
        reads = [line for line in as_copies(run.transcript)
                 if line.startswith('loader: cloudsLoad(1) reads "<copy>/clouds.xml"')]
        # Each cycle's key and switch back reloaded (its save too, unless the key came first on a
        # busy machine and handed the saved bytes over itself).
        self.assertGreaterEqual(len(reads), cycles * 2, "each cycle's key and switch back reloaded")
        counts = [int(line.split()[1]) for line in run.lines("game: ") if line.endswith(" handles open")]
        self.assertEqual(len(counts), cycles + 1)
        self.assertGreater(counts[0], 0, "the handle table answered")
        self.assertEqual(counts[2:], [counts[1]] * (cycles - 1), counts)


class SaveLoads(unittest.TestCase):
    """The hook starts the script again from its function whenever the game loads a save, on a new
    fiber, the old one deleted where it waited: the plugin goes on with the state it had."""

    STARTED = f"hook: {PLUGIN} script started"
    AGAIN = f"hook: {PLUGIN} starts again (a save loaded), its old fiber deleted"

    def test_after_five_save_loads_it_works_as_before_with_no_handle_more(self):
        ini = ("[GLOBAL]\r\nreload_key=F99\r\nreload_on_save=1\r\ncheck_files=1\r\nshow_problems=1\r\n"
               "log_reloads=1\r\ncompare_key=F9\r\nprevious_key=F8\r\n")
        folder = make_game_folder("save-loads", ini=ini, plugin={"clouds.xml": "<c0/>"})
        write_file(folder, "originals/common/data/levels/gta5/clouds.xml", "<own/>")
        lines = ["realtime 10", "frames 90", "at 2 key 121 press", "at 4 handles"]
        for load in range(5):
            lines += [f"at {6 + 3 * load} load-save", f"at {7 + 3 * load} handles"]
        # A save settles (the sleeps let the watch take its notice, then outlast its window), then
        # each key once.
        lines += ["at 30 write Glowmender/clouds.xml <c11/>", "at 32 sleep 100", "at 40 sleep 400",
                  "at 50 key 121 press", "at 55 key 120 press", "at 60 key 120 press",
                  "at 65 key 119 press"]
        run = run_game(folder, "\n".join(lines) + "\n", timeout=240)
        starts = [line for line in run.transcript if line in (self.STARTED, self.AGAIN)]
        self.assertEqual(starts, [self.STARTED] + [self.AGAIN, self.STARTED] * 5)
        counts = [int(line.split()[1]) for line in run.lines("game: ") if line.endswith(" handles open")]
        self.assertEqual(counts, [counts[0]] * 6)
        # The settings read, told and bound once: one note, one ready line, one binding.
        feed = run.lines("feed: ")
        self.assertEqual(feed[:2], ["feed: ~y~Note:~w~ reload_key F99 is not a key; using F10",
                                    "feed: ~b~Glowmender ready:~w~ F10 reloads, F9 shows the game's files, "
                                    "F8 shows your previous save, saving reloads (1 file)"])
        self.assertEqual(len([line for line in feed if "reload_key" in line or "ready:" in line]), 2)
        log = run.normalized_log()
        self.assertEqual(len([line for line in log if "[WARN] Note: reload_key" in line]), 1)
        self.assertEqual(len([line for line in log if "[DEBUG]" in line]), 1)
        # After them: the save, the key, the game's own files (their texts kept before the first
        # redirection), back, and the previous save.
        last_start = len(run.transcript) - run.transcript[::-1].index(self.STARTED)
        reads = [line.split(" reads ")[1] for line in as_copies(run.transcript[last_start:])
                 if line.startswith("loader: cloudsLoad(1)")]
        self.assertEqual(reads, ['"<copy>/clouds.xml": 6 bytes'] * 2 +
                         ['"common:/data/levels/gta5/clouds.xml": original 6 bytes',
                          '"<copy>/clouds.xml": 6 bytes', '"<copy>/clouds.xml": 5 bytes'])
        self.assertEqual(feed[-5:], ["feed: ~g~Successfully~w~ reloaded clouds.xml",
                                     "feed: ~b~Showing the game's own files~w~ (press F9 to go back)",
                                     "feed: ~g~Successfully~w~ reloaded clouds.xml",
                                     "feed: ~b~Showing your files~w~",
                                     "feed: ~b~Showing your previous save~w~ (F8: back to the latest)"])

    def test_a_save_load_lets_go_of_the_holds_and_gives_nothing_back(self):
        ini = "[GLOBAL]\r\nreload_on_save=1\r\nfollow_weather=1\r\nhour_key=F7\r\nrelease_key=F11\r\n"
        folder = make_game_folder("save-load-holds", ini=ini, plugin={"timecycle/w_rain.xml": "<rain/>"})
        run = run_game(folder, "realtime 10\nswitch clock 14:37\nframes 60\n"
                       "at 2 key 118 press\nat 4 write Glowmender/timecycle/w_rain.xml <rain2/>\n"
                       "at 6 sleep 100\nat 10 sleep 400\nat 30 load-save\nat 40 key 122 press\n")
        self.assertIn("feed: ~b~Showing RAIN~w~ (held; F11 lets go)", run.lines("feed: "))
        after = run.transcript[run.transcript.index("game: a save loaded"):]
        world = [line for line in after if line.startswith(("game: clock", "game: weather", "feed: "))]
        # The save's own hour and weather stay: the clock runs on, the weather is let go, and the
        # release key has nothing left to give back.
        self.assertEqual([line for line in world if "drifts" not in line],
                         ["game: clock runs from 15:00:00", "game: weather persistence cleared"])

    def test_a_save_load_while_the_settings_file_is_held_goes_on_with_the_same_while(self):
        # Held for longer than the plugin waits, a second entry a second in: the defaults at the
        # first entry's two seconds, not the file's bytes once free at 2.6.
        folder = make_game_folder("save-load-settings", plugin={"clouds.xml": "<c/>"},
                                  ini="[GLOBAL]\r\nreload_key=F11\r\n")
        run = run_game(folder, "realtime 10\nframes 300\nat 0 hold Glowmender/Glowmender.ini 2600\n"
                               "at 100 load-save\nat 290 key 121 press\n")
        self.assertEqual(run.lines("feed: "), ["feed: ~y~Note:~w~ Glowmender.ini cannot be read; using the defaults",
                                               "feed: ~g~Successfully~w~ reloaded clouds.xml"])

    def test_a_save_load_while_parked_parks_again_and_says_nothing_more(self):
        folder = make_game_folder("save-load-parked", ini="[GLOBAL]\r\nshow_problems=1\r\n")
        run = run_game(folder, "switch break-signature 3\nframes 6\nat 2 load-save\nat 4 wake\n")
        hook = [line for line in run.transcript
                if line.startswith((f"hook: {PLUGIN} ", "feed: ")) and "scriptWait(0)" not in line]
        self.assertEqual(hook[0], self.STARTED)
        self.assertTrue(hook[1].startswith("feed: ~r~Glowmender is inactive"), hook[1])
        self.assertEqual(hook[2:], [PARKED, self.AGAIN, self.STARTED, PARKED,
                                    f"hook: {PLUGIN} woken from its park", PARKED])
        # Parked again where the first entry waited, not bound anew; woken, the rest is bound.
        log = "\n".join(run.log_lines(final_line_end=False))
        self.assertEqual((log.count("[ERROR] Unable to find address #"), log.count("[DEBUG]")), (1, 1))
        self.assertIn("[ERROR] Unable to find address #3.", log)


class Hotkey(unittest.TestCase):
    def play(self, name, scenario, ini=None):
        folder = make_game_folder(name)
        write_file(folder, "Glowmender/clouds.xml", "clouds")
        if ini is not None:
            write_file(folder, "Glowmender/Glowmender.ini", ini)
        return run_game(folder, scenario)

    def test_default_key_is_f10_without_an_ini_file(self):
        run = self.play("default-key", "frames 6\nat 2 key 65 press\nat 4 key 121 press\n")
        self.assertEqual(reload_passes(run), [4])

    def test_key_from_the_ini_file_read_once_at_start(self):
        ini = "[GLOBAL]\r\nreload_key=65\r\n"
        run = self.play("ini-key", "frames 9\nat 2 key 121 press\nat 4 key 65 press\n"
                        "at 5 write Glowmender/Glowmender.ini [GLOBAL]\\r\\nreload_key=66\\r\\n\n"
                        "at 6 key 66 press\nat 7 key 65 press\n", ini)
        self.assertEqual(reload_passes(run), [4, 7])

    def test_ini_without_the_key_or_section_gives_f10(self):
        for ini in ("[OTHER]\r\nreload_key=65\r\n", "[GLOBAL]\r\nother=65\r\n", ""):
            with self.subTest(ini=ini):
                run = self.play("ini-default", "frames 4\nat 2 key 121 press\n", ini)
                self.assertEqual(reload_passes(run), [2])

    def test_key_codes_of_255_or_more_never_fire(self):
        for code in (255, 300, 4294967295):
            with self.subTest(code=code):
                presses = "".join(f"at {frame} key {key} press\n"
                                  for frame, key in ((2, 121), (3, code & 0xFF), (4, 255), (5, code)))
                run = self.play("ini-out-of-range", "frames 7\n" + presses,
                                f"[GLOBAL]\r\nreload_key={code}\r\n")
                self.assertEqual(reload_passes(run), [])
                self.assertEqual(len(run.lines("input: ")), 8, "the key messages were delivered")

    def test_reload_key_by_number_or_name(self):
        # Each text, then the key it makes fire: one press of every candidate key, one per frame.
        candidates = (121, 9, 33, 101, 65)
        cases = (("121", 121), ("0x79", 121), ("121abc", 121), ("9", 9), ("-1", None),
                 ("300", None), ("F10", 121), ("f10", 121), ("PageUp", 33), ("NumPad5", 101),
                 ("a", 65), ("Foo", 121), ("", 121))
        presses = "".join(f"at {2 + i} key {key} press\n" for i, key in enumerate(candidates))
        for text, key in cases:
            with self.subTest(text=text):
                run = self.play("key-name", f"frames {3 + len(candidates)}\n" + presses,
                                f"[GLOBAL]\r\nreload_key={text}\r\n")
                fired = [candidates[frame - 2] for frame in reload_passes(run)]
                self.assertEqual(fired, [] if key is None else [key])
                self.assertEqual(run.lines("feed: ~y~"), [], "no note without show_problems")

    def test_a_key_text_that_is_no_key_is_noted_with_show_problems(self):
        ini = "[GLOBAL]\r\nreload_key=Foo\r\ncompare_key=Page Up\r\nshow_problems=1\r\n"
        run = self.play("key-note", "frames 4\nat 2 key 121 press\n", ini)
        self.assertEqual(run.lines("feed: ~y~"), [
            "feed: ~y~Note:~w~ reload_key Foo is not a key; using F10",
            "feed: ~y~Note:~w~ compare_key Page Up is not a key; compare is off",
        ])
        # Posted at start, once, before the line that says the plugin is ready.
        self.assertEqual([line for line in run.frames()[0] if line.startswith("feed: ")],
                         run.lines("feed: ~y~") + ["feed: ~b~Glowmender ready:~w~ F10 reloads (1 file)"])
        self.assertEqual(reload_passes(run), [2])

    def test_each_release_fires_once_within_its_window(self):
        run = self.play("release-window",
                        "frames 12\n"
                        "at 2 key 121 press\n"                      # one pass, in frame 2 only
                        "at 4 key 121 press\nat 4 key 121 press\n"  # two releases, one pass
                        "at 6 key 121 down\n"                       # a press alone does nothing
                        "at 8 key 121 up\nat 8 sleep 110\n"          # a slow frame: still served
                        "at 10 key 121 press\nat 11 key 121 press\n")  # consecutive frames: two
        self.assertEqual(reload_passes(run), [2, 4, 8, 10, 11])

    def test_a_held_key_reloads_once_on_its_release_and_never_on_its_repeats(self):
        # Held for 20 frames of 33 ms: the keyboard repeats the key from the ninth on, once a frame.
        run = self.play("held-key", "frames 26\nat 2 key 121 hold 650\n")
        keys = [i for i, line in enumerate(run.transcript) if line.startswith("input: key 121 ")]
        repeats = [i for i in keys if run.transcript[i].endswith("was down 1, up 0)")]
        self.assertGreaterEqual(len(repeats), 10)
        self.assertTrue(run.transcript[keys[-1]].endswith("was down 1, up 1)"), run.transcript[keys[-1]])
        passes = [i for i, line in enumerate(run.transcript) if line.startswith("loader: cloudsLoad(")]
        self.assertEqual(len(passes), 1, "one pass, whatever the repeats")
        self.assertGreater(passes[0], keys[-1], "on the release, not before it")

    def test_a_release_from_before_the_loop_expires_after_100_ms(self):
        for wait, passes in ((0, [0]), (150, [])):
            with self.subTest(wait=wait):
                run = self.play("before-the-loop",
                                f"frames 3\nat 0 key 121 press\nat 0 sleep {wait}\n")
                self.assertEqual(reload_passes(run), passes)

    def test_a_release_during_a_long_pass_is_served_on_the_next_frame(self):
        # The release comes early in a pass that takes 150 ms, and the pass deletes clouds.xml so
        # that the next pass makes no press of its own; water tuning shows each pass.
        folder = make_game_folder("release-during-pass")
        write_file(folder, "Glowmender/clouds.xml", "clouds")
        write_file(folder, "Glowmender/watertune.xml", "water")
        run = run_game(folder, "frames 5\nat 2 key 121 press\n"
                       "on cloudsLoad key 121 press\non cloudsLoad sleep 150\n"
                       "on cloudsLoad delete Glowmender/clouds.xml\n")
        frames = run.frames()
        self.assertEqual([frame for frame, lines in frames.items()
                          if any(line.startswith("loader: waterTuneLoad(") for line in lines)], [2, 3])
        # Between the two passes the script yielded exactly once.
        between_passes = frames[2][frames[2].index("game: delete Glowmender/clouds.xml"):]
        between_passes += frames[3][:[i for i, line in enumerate(frames[3])
                                      if line.startswith("loader: waterTuneLoad(")][0]]
        self.assertEqual([line for line in between_passes if "scriptWait" in line], [WAIT0])


if __name__ == "__main__":
    unittest.main()
