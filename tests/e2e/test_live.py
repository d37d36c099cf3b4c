"""Live editing in the stand-in game: files saved as editors save them are reloaded without a key,
once the folder has been quiet, and only the steps whose bytes changed."""
import os
import shutil
import unittest

from gamerun import (BIN, GAME_FILES, as_copies, fnv1a, loader_reads, make_game_folder, run_game,
                     side_by_side, write_file)

ON = "[GLOBAL]\r\nreload_on_save=1\r\n"
# The game reads the copy of what was checked, never the modder's file.
CLOUDS = 'loader: cloudsLoad(1) reads "<copy>/clouds.xml"'
QUIET_MS = 250


def live_game(name, files, ini=ON):
    return make_game_folder(name, plugin={file: f"<{file.replace('/', '.')}/>\n" for file in files}, ini=ini)


def realtime(frames, actions, period=10):
    """A scenario in real time: frame N begins N * period ms after the first. The scenarios leave
    at least 800 ms after their last edit, three times what its reload takes: on a busy machine
    the folder's notices come late, and frames made late by a slow pass run back to back."""
    return f"realtime {period}\nframes {frames}\n" + "".join(line + "\n" for line in actions)


def reloads(run):
    """Loader calls and feed lines, without the timecycle records' detail, the copy folders as
    "<copy>"."""
    calls = set(run.loader_calls())
    return as_copies([line for line in run.transcript if line.startswith("feed: ") or line in calls])


def copy_lines(run, prefix):
    """The lines starting with `prefix` once the copy folders read as "<copy>"."""
    return [line for line in as_copies(run.transcript) if line.startswith(prefix)]


class SaveStyles(unittest.TestCase):
    def test_each_way_of_saving_reloads_the_file_once(self):
        for style in ["write Glowmender/clouds.xml <clouds-edited/>",
                      "replace Glowmender/clouds.xml <clouds-edited/>",
                      "recreate Glowmender/clouds.xml <clouds-edited/>"]:
            with self.subTest(style.split()[0]):
                run = run_game(live_game("style", ["clouds.xml", "watertune.xml"]),
                               realtime(90, [f"at 5 {style}"]))
                self.assertEqual(reloads(run), [
                    CLOUDS + ": 16 bytes",
                    "feed: ~g~Successfully~w~ reloaded clouds.xml",
                ])

    def test_saves_that_change_no_reloadable_bytes_reload_nothing(self):
        names = ["clouds.xml~", ".clouds.xml.swp", "clouds.xml.tmp", "4913", "~$clouds.xml",
                 "notes.txt", "timecycle/w_mars.xml", "sub/clouds.xml"]
        actions = ["at 5 touch Glowmender/clouds.xml",
                   "at 6 write Glowmender/watertune.xml <watertune.xml/>\\n"]
        actions += [f"at {8 + i} write Glowmender/{name} x" for i, name in enumerate(names)]
        run = run_game(live_game("no-change", ["clouds.xml", "watertune.xml", "timecycle/w_rain.xml"]),
                       realtime(100, ["at 3 mkdir Glowmender/sub"] + actions))
        self.assertEqual(reloads(run), [])
        self.assertEqual(len(run.lines("game: wrote ")), len(names) + 1)

    def test_a_temporary_renamed_onto_the_file_is_a_change_of_the_file(self):
        run = run_game(live_game("rename", ["clouds.xml"]), realtime(90, [
            "at 5 write Glowmender/clouds.xml.new <renamed/>",
            "at 6 replace Glowmender/clouds.xml <renamed/>",
        ]))
        self.assertEqual(reloads(run), [CLOUDS + ": 10 bytes", "feed: ~g~Successfully~w~ reloaded clouds.xml"])

    def test_a_burst_of_writes_reloads_once_after_the_quiet_window(self):
        run = run_game(live_game("burst", ["clouds.xml"]),
                       realtime(150, ["at 3 burst Glowmender/clouds.xml 20 20 <clouds-n_{n}/>"]))
        writes = run.timed("game: burst write ")
        self.assertEqual(len(writes), 20)
        loads = [(ms, as_copies([line])[0]) for ms, line in run.timed("loader: ")
                 if as_copies([line])[0].startswith(CLOUDS)]
        self.assertEqual([line for _, line in loads], [CLOUDS + ": 14 bytes"], "the last write's bytes")
        last_write, loaded = writes[-1][0], loads[0][0]
        self.assertGreaterEqual(loaded - last_write, QUIET_MS - 5, "reloaded inside the quiet window")
        self.assertLess(loaded - last_write, 2000)

    def test_deleting_reloads_nothing_and_creating_reloads(self):
        run = run_game(live_game("delete", ["clouds.xml", "weather.xml"]), realtime(120, [
            "at 5 delete Glowmender/clouds.xml",
            "at 40 write Glowmender/watertune.xml <new/>",
        ]))
        self.assertEqual(reloads(run), [
            'loader: waterTuneLoad() reads "<copy>/watertune.xml": 6 bytes -> 1',
            "feed: ~g~Successfully~w~ reloaded watertune.xml",
        ])

    def test_a_deleted_file_made_again_with_its_old_bytes_is_reloaded(self):
        run = run_game(live_game("delete-back", ["clouds.xml"]), realtime(120, [
            "at 5 delete Glowmender/clouds.xml",
            "at 40 write Glowmender/clouds.xml <clouds.xml/>\\n",
        ]))
        self.assertEqual(reloads(run), [CLOUDS + ": 14 bytes", "feed: ~g~Successfully~w~ reloaded clouds.xml"])


class SaveSteps(unittest.TestCase):
    def test_a_timecycle_change_runs_the_timecycle_step_once_with_every_present_timecycle(self):
        files = ["clouds.xml", "timecycle/w_rain.xml", "timecycle/w_clear.xml"]
        run = run_game(live_game("timecycle", files), realtime(90, [
            "at 5 write Glowmender/timecycle/w_rain.xml <rain-edited/>",
        ]))
        self.assertEqual(reloads(run), ["loader: timecycleReload(timecycleObject, 4)",
                                        "feed: ~g~Successfully~w~ reloaded timecycles"])
        self.assertIn("loader:   13 other timecycle records untouched", run.transcript)

    def test_lens_flares_reload_only_with_all_three_present(self):
        run = run_game(live_game("lensflares", ["lensflare_m.xml", "lensflare_t.xml"]), realtime(130, [
            "at 5 write Glowmender/lensflare_m.xml <m-edited/>",
            "at 45 write Glowmender/lensflare_f.xml <f/>",
        ]))
        frames = run.frames()
        self.assertFalse([l for n in range(45) for l in frames[n] if l.startswith(("loader: ", "feed: "))])
        self.assertEqual(reloads(run), [
            'loader: lensFlareLoad(lensFlareObject) reads "<copy>/lensflare_m.xml": 11 bytes, '
            '"<copy>/lensflare_f.xml": 4 bytes, "<copy>/lensflare_t.xml": 19 bytes',
            "feed: ~g~Successfully~w~ reloaded lensflare data",
        ])

    def test_a_file_reloaded_by_a_save_is_not_reloaded_again_by_a_later_save(self):
        # The pass tells live editing which files it handed over: each under its own place in the
        # steps' table (the later steps' files lie past the fifteen timecycles), and through the
        # reload log's hooks when that is on too. Saved again with the same bytes, then another
        # file saved: neither brings the file back.
        keyframes = ('loader: cloudKeyframesLoad(cloudKeyframesObject, "<copy>/cloudkeyframes.xml" outside '
                     'any module, 0) reads "<copy>/cloudkeyframes.xml": 9 bytes -> 1')
        flares = ('loader: lensFlareLoad(lensFlareObject) reads "<copy>/lensflare_m.xml": 19 bytes, '
                  '"<copy>/lensflare_f.xml": 19 bytes, "<copy>/lensflare_t.xml": 9 bytes')
        water = 'loader: waterTuneLoad() reads "<copy>/watertune.xml": 9 bytes -> 1'
        cases = [("cloudkeyframes.xml", ON, [keyframes, "feed: ~g~Successfully~w~ reloaded CloudKeyframes.xml"]),
                 ("lensflare_t.xml", ON, [flares, "feed: ~g~Successfully~w~ reloaded lensflare data"]),
                 ("clouds.xml", ON + "log_reloads=1\r\n",
                  [CLOUDS + ": 9 bytes", "feed: ~g~Successfully~w~ reloaded clouds.xml"])]
        files = ["clouds.xml", "watertune.xml", "cloudkeyframes.xml", "lensflare_m.xml", "lensflare_f.xml",
                 "lensflare_t.xml"]
        for saved, ini, reloaded in cases:
            with self.subTest(saved=saved, ini=ini):
                run = run_game(live_game("saved-once", files, ini), realtime(170, [
                    f"at 5 write Glowmender/{saved} <edited/>",
                    f"at 80 touch Glowmender/{saved}",
                    "at 82 write Glowmender/watertune.xml <edited/>",
                ]))
                self.assertEqual(reloads(run), reloaded + [
                    water, "feed: ~g~Successfully~w~ reloaded watertune.xml"])

    def test_two_files_saved_together_reload_in_step_order_in_one_pass(self):
        run = run_game(live_game("two", ["clouds.xml", "visualsettings.dat", "weather.xml"]), realtime(90, [
            # Saved together: each file has a window of its own, so both notices come before the
            # plugin's next look at the watch.
            "at 5 write Glowmender/weather.xml <w2/>",
            "at 5 write Glowmender/visualsettings.dat sky 2",
            "at 5 sleep 60",
        ]))
        self.assertEqual([l for l in reloads(run) if l.startswith("feed: ")], [
            "feed: ~g~Successfully~w~ reloaded visualsettings.dat",
            "feed: ~g~Successfully~w~ reloaded weather.xml",
        ])
        feed_frames = {n for n, lines in run.frames().items() for l in lines if l.startswith("feed: ")}
        self.assertEqual(len(feed_frames), 1)


class KeyAndSave(unittest.TestCase):
    def test_a_key_release_with_a_save_pending_makes_one_pass(self):
        run = run_game(live_game("key-pending", ["clouds.xml", "weather.xml"]), realtime(90, [
            "at 5 write Glowmender/clouds.xml <clouds-edited/>",
            "at 7 key 121 press",
        ]))
        self.assertEqual([l for l in reloads(run) if l.startswith("feed: ")], [
            "feed: ~g~Successfully~w~ reloaded clouds.xml",
            "feed: ~g~Successfully~w~ reloaded weather.xml",
        ])
        self.assertEqual(copy_lines(run, CLOUDS), [CLOUDS + ": 16 bytes"])

    def test_a_key_pass_with_live_editing_on_still_reloads_every_present_file(self):
        run = run_game(live_game("key-all", ["clouds.xml", "timecycle/w_rain.xml"]),
                       realtime(20, ["at 5 key 121 press"]))
        self.assertEqual([l for l in reloads(run) if l.startswith("feed: ")], [
            "feed: ~g~Successfully~w~ reloaded clouds.xml",
            "feed: ~g~Successfully~w~ reloaded timecycles",
        ])

    def test_a_large_file_handed_over_by_a_key_pass_is_not_reloaded_by_the_next_save(self):
        folder = live_game("large", [])
        big = b"<clouds>" + b"x" * (20 << 20) + b"</clouds>\n"
        write_file(folder, "Glowmender/clouds.xml", big)
        # Frames the long key pass made late run back to back after it, so the run has time to
        # spare for the save's quiet window after a slow pass.
        run = run_game(folder, realtime(200, [
            "at 3 write Glowmender/clouds.xml.tmp x",
            "at 5 key 121 press",
            "at 40 write Glowmender/watertune.xml <w/>",
        ]))
        # A file over the size limit is never read, so the game reads it where it lies.
        self.assertEqual([l for l in reloads(run) if l.startswith("loader: ")], [
            f'loader: cloudsLoad(1) reads "Glowmender/clouds.xml": {len(big)} bytes',
            'loader: waterTuneLoad() reads "<copy>/watertune.xml": 4 bytes -> 1',
        ])

    def test_a_failing_loader_is_not_repeated_until_the_file_changes_again(self):
        run = run_game(live_game("failing", ["watertune.xml", "clouds.xml"]), realtime(200, [
            "at 5 write Glowmender/watertune.xml",
            "at 60 write Glowmender/clouds.xml <clouds-edited/>",
            "at 115 write Glowmender/watertune.xml <fixed/>",
        ]))
        self.assertEqual([l for l in reloads(run) if l.startswith("feed: ")], [
            "feed: ~r~Error:~w~ An unknown error occurred while reloading watertune.xml",
            "feed: ~g~Successfully~w~ reloaded clouds.xml",
            "feed: ~g~Successfully~w~ reloaded watertune.xml",
        ])

    def test_a_refused_file_is_not_refused_again_until_it_changes(self):
        folder = live_game("refused", ["clouds.xml", "watertune.xml"],
                           ini="[GLOBAL]\r\ncheck_files=1\r\nreload_on_save=1\r\n")
        run = run_game(folder, realtime(170, [
            "at 5 write Glowmender/clouds.xml <clouds",
            "at 45 write Glowmender/watertune.xml <w/>",
            "at 85 write Glowmender/clouds.xml <clouds>fixed</clouds>",
        ]))
        feed = run.lines("feed: ")
        self.assertEqual(len(feed), 3, feed)
        self.assertTrue(feed[0].startswith("feed: ~r~Error:~w~ clouds.xml is not valid XML ("), feed[0])
        self.assertEqual(feed[1:], ["feed: ~g~Successfully~w~ reloaded watertune.xml",
                                    "feed: ~g~Successfully~w~ reloaded clouds.xml"])
        self.assertEqual(copy_lines(run, CLOUDS), [CLOUDS + ": 22 bytes"])


class HeldFiles(unittest.TestCase):
    def test_a_file_held_exclusively_is_reloaded_once_released_without_a_note(self):
        run = run_game(live_game("held", ["clouds.xml"]), realtime(150, [
            "at 5 write Glowmender/clouds.xml <clouds-edited/>",
            "at 6 hold Glowmender/clouds.xml 600",
        ]))
        self.assertEqual(reloads(run), [CLOUDS + ": 16 bytes", "feed: ~g~Successfully~w~ reloaded clouds.xml"])
        released = run.timed("game: released ")[0][0]
        loaded = [ms for ms, line in run.timed("loader: ") if as_copies([line])[0].startswith(CLOUDS)][0]
        self.assertGreaterEqual(loaded, released)
        self.assertLess(loaded - released, 1500)

    def test_a_file_held_when_watching_starts_is_reloaded_only_once_it_changes(self):
        # Held before the script's first tick, released long before the save: nothing changed it
        # in between, so nothing is reloaded before the save.
        run = run_game(live_game("held-at-start", ["clouds.xml"]), realtime(220, [
            "at 0 hold Glowmender/clouds.xml 300",
            "at 130 write Glowmender/clouds.xml <clouds-edited/>",
        ]))
        order = as_copies(run.transcript).index
        self.assertLess(order("game: released Glowmender/clouds.xml"), order(run.lines("frame 130")[0]))
        self.assertEqual(reloads(run), [CLOUDS + ": 16 bytes", "feed: ~g~Successfully~w~ reloaded clouds.xml"])
        self.assertGreater(order(copy_lines(run, CLOUDS)[0]), order("game: wrote Glowmender/clouds.xml (16 bytes)"))

    def test_retrying_a_held_file_reads_no_other_file_while_it_is_being_written(self):
        # The held file's retries (every 250 ms from the first scan, at about 350 ms) fall inside
        # the burst of writes (450 ms to 1030 ms).
        run = run_game(live_game("held-and-burst", ["clouds.xml", "watertune.xml"]), realtime(200, [
            "at 5 write Glowmender/clouds.xml <clouds-edited/>",
            "at 6 hold Glowmender/clouds.xml 1200",
            "at 45 burst Glowmender/watertune.xml 30 20 <w-n_{n}/>",
        ]))
        water = 'loader: waterTuneLoad() reads "<copy>/watertune.xml"'
        self.assertEqual(copy_lines(run, water), [water + ": 9 bytes -> 1"], "once")
        self.assertEqual(copy_lines(run, CLOUDS), [CLOUDS + ": 16 bytes"])
        # In the order of events, not by a margin of time: the game's clock and the plugin's
        # tick count move in steps of their own.
        order = as_copies(run.transcript).index
        self.assertGreater(order(copy_lines(run, water)[0]), order(run.lines("game: burst write 30 of 30 ")[0]),
                           "read while it was being written")
        self.assertGreater(order(copy_lines(run, CLOUDS)[0]), order("game: released Glowmender/clouds.xml"))

    def test_a_new_name_is_noted_once_the_folder_is_quiet_even_while_a_held_file_is_retried(self):
        # The held file's retries fall inside the writes to a misspelt name, as in the test above.
        folder = live_game("held-and-note", ["clouds.xml"], ini=ON + "check_files=1\r\n")
        run = run_game(folder, realtime(200, [
            "at 5 write Glowmender/clouds.xml <clouds>edited</clouds>",
            "at 6 hold Glowmender/clouds.xml 1200",
            "at 45 burst Glowmender/cloud.xml 30 20 <clouds n={n}/>",
        ]))
        note = "feed: ~y~Note:~w~ Glowmender\\cloud.xml is not a file Glowmender reloads; did you mean clouds.xml?"
        self.assertEqual(run.lines("feed: ~y~"), [note])
        order = run.transcript.index
        self.assertGreater(order(note), order(run.lines("game: burst write 30 of 30 ")[0]),
                           "noted while the folder was still changing")
        self.assertEqual(copy_lines(run, CLOUDS), [CLOUDS + ": 23 bytes"])


class Folders(unittest.TestCase):
    def test_a_game_folder_the_ansi_code_page_cannot_spell_is_watched(self):
        folder = make_game_folder("unspellable-live", files=()) / "日本語 emoji😀"
        folder.mkdir()
        for file in GAME_FILES:
            shutil.copy2(BIN / file, folder / file)
        write_file(folder, "Glowmender/Glowmender.ini", ON)
        write_file(folder, "Glowmender/timecycle/w_rain.xml", "<rain/>")
        run = run_game(folder, realtime(90, ["at 5 replace Glowmender/timecycle/w_rain.xml <rain-edited/>"]))
        self.assertEqual(reloads(run), ["loader: timecycleReload(timecycleObject, 4)",
                                        "feed: ~g~Successfully~w~ reloaded timecycles"])

    def test_the_folder_deleted_and_made_again_is_watched_again(self):
        # The folder goes as a delete to the recycle bin takes it, files and all, and a new one of
        # its name is made. The plugin looks for a folder gone or made again once a second: a file
        # written at once in one made at once, or in one made after the plugin found the folder
        # gone, comes before its new watch opens; one written later, after it.
        def play(case):
            made, written = case
            return run_game(live_game("folder-again", ["watertune.xml"]), realtime(320, [
                "at 5 rmdir Glowmender",
                f"at {made} mkdir Glowmender",
                f"at {written} write Glowmender/clouds.xml <clouds-new/>",
            ]))

        for (made, written), played in side_by_side(((10, 12), (130, 132), (10, 140)), play):
            with self.subTest(made=made, written=written):
                run = played()
                self.assertEqual(run.lines("game: rmdir"), ["game: rmdir Glowmender, moved to .recycle/1-Glowmender"])
                self.assertEqual(run.lines("game: mkdir"), ["game: mkdir Glowmender"])
                self.assertEqual(reloads(run), [CLOUDS + ": 13 bytes", "feed: ~g~Successfully~w~ reloaded clouds.xml"])

    def test_a_missing_folder_is_watched_once_it_appears(self):
        folder = make_game_folder("folder-appears")
        write_file(folder, "Glowmender/Glowmender.ini", ON)
        run = run_game(folder, realtime(230, [
            "at 4 rmdir Glowmender",
            "at 60 mkdir Glowmender",
            "at 61 mkdir Glowmender/timecycle",
            "at 150 write Glowmender/timecycle/w_rain.xml <rain/>",
        ]))
        self.assertEqual(run.lines("game: rmdir"), ["game: rmdir Glowmender, moved to .recycle/1-Glowmender"])
        self.assertEqual(run.lines("game: mkdir"), ["game: mkdir Glowmender", "game: mkdir Glowmender/timecycle"])
        self.assertEqual(reloads(run), ["loader: timecycleReload(timecycleObject, 4)",
                                        "feed: ~g~Successfully~w~ reloaded timecycles"])


class LostNotices(unittest.TestCase):
    def test_a_file_made_among_more_names_than_the_watch_holds_is_reloaded(self):
        # About 70 bytes of notices per new file, twice: 1400 of them are half again what the
        # watch holds. The file's own notice is lost among them, and the once-a-second look
        # covers only files that were there before: only the overflow's own path finds it.
        # Making the files takes frame 5 a second or more on a busy machine, and the frames due
        # meanwhile then run back to back: the run goes on long enough after that.
        cases = [("Glowmender", "clouds.xml", [CLOUDS + ": 11 bytes",
                                               "feed: ~g~Successfully~w~ reloaded clouds.xml"]),
                 ("Glowmender\\timecycle", "timecycle/w_rain.xml",
                  ["loader: timecycleReload(timecycleObject, 4)", "feed: ~g~Successfully~w~ reloaded timecycles"])]
        for folder, made, reloaded in cases:
            with self.subTest(folder):
                unpacked = f"Glowmender/{made.rpartition('/')[0]}/".replace("//", "/") + "unpacked-file"
                run = run_game(live_game("lost-notices", ["watertune.xml", "timecycle/w_clear.xml"], ini=ON + "log_reloads=1\r\n"),
                               realtime(320, [f"at 5 files {unpacked}-a{{n}}.txt 700 x",
                                              f"at 5 write Glowmender/{made} <made-new/>",
                                              f"at 5 files {unpacked}-b{{n}}.txt 700 x"]))
                self.assertEqual(run.lines("game: made "),
                                 [f"game: made 700 files {unpacked}-{half}{{n}}.txt (1 bytes each)" for half in "ab"])
                self.assertEqual(reloads(run), reloaded)
                lost = [line for line in run.normalized_log() if "Folder watch: " in line]
                self.assertEqual(lost, [f"[<time>] [INFO] Folder watch: more changes at once in {folder} "
                                        "than it holds; every file looked at again"])


class Swaps(unittest.TestCase):
    # Two versions of one size and one last-write time: only which file lies under the name, or
    # when its entry last changed, tells them apart. Outside the plugin's folder nothing tells of
    # a change to a link's target; a file over the size limit is told by its entry alone.
    OLD_TIME_NS = 1_000_000_000 * 10 ** 9
    SMALL = (b"<clouds-a/>\n", b"<clouds-b/>\n")
    LARGE = tuple(b"<clouds>" + letter * (17 << 20) + b"</clouds>\n" for letter in (b"a", b"b"))

    def versions(self, folder, first, second, versions):
        for path, content in zip((first, second), versions):
            os.utime(write_file(folder, path, content), ns=(self.OLD_TIME_NS, self.OLD_TIME_NS))

    def test_another_file_of_the_same_size_and_time_under_the_name_is_a_change(self):
        small = ("linked/clouds.xml", "linked/other.xml", self.SMALL)
        large = ("Glowmender/clouds.xml", "linked/other.xml", self.LARGE)
        cases = [
            # (case, the two versions at their paths, links made before the run, the edit)
            ("a link's target copied over", small, [("Glowmender/clouds.xml", "linked/clouds.xml")],
             "copy linked/other.xml linked/clouds.xml"),
            ("a link's target renamed over", small, [("Glowmender/clouds.xml", "linked/clouds.xml")],
             "rename linked/other.xml linked/clouds.xml"),
            ("a link's link pointed elsewhere", small,
             [("Glowmender/clouds.xml", "linked/current.xml"), ("linked/current.xml", "linked/clouds.xml")],
             "relink linked/current.xml linked/other.xml"),
            ("a large file copied over", large, [], "copy linked/other.xml Glowmender/clouds.xml"),
            ("a large file renamed over", large, [], "rename linked/other.xml Glowmender/clouds.xml"),
        ]
        for case, (first, second, versions), links, edit in cases:
            with self.subTest(case):
                folder = live_game("swap", [])
                self.versions(folder, first, second, versions)
                for link, target in links:
                    os.symlink(folder / target, folder / link)
                run = run_game(folder, "switch loader-hashes\n" + realtime(220, [f"at 5 {edit}"]))
                edits = run.lines("game: " + {"copy": "copied", "rename": "renamed"}.get(edit.split()[0], "relink"))
                self.assertEqual(len(edits), 1)
                self.assertNotIn("failed", edits[0])
                reads = [(as_copies([f'"{read.path}'])[0][1:], read.size, read.hash) for read in loader_reads(run)]
                if versions is self.SMALL:
                    # The game reads a copy of what was checked.
                    self.assertEqual(reads, [("<copy>/clouds.xml", len(versions[1]), fnv1a(versions[1]))])
                else:
                    # Never read by the plugin: the game reads it where it lies.
                    self.assertEqual([read[:2] for read in reads], [("Glowmender/clouds.xml", len(versions[1]))])
                self.assertEqual(run.lines("feed: "), ["feed: ~g~Successfully~w~ reloaded clouds.xml"])


class SwitchedOff(unittest.TestCase):
    # The key comes long after a save would have been reloaded with the switch on: a plugin that
    # watched regardless would reload before it, and the key pass would then hide nothing.
    KEY_FRAME = 150
    EDITS = ["at 5 write Glowmender/clouds.xml <clouds-edited/>",
             "at 8 replace Glowmender/timecycle/w_rain.xml <rain/>",
             f"at {KEY_FRAME} key 121 press"]

    def test_off_or_absent_edits_wait_for_the_key_and_the_runs_are_the_same(self):
        transcripts = {}
        for case, ini in {"absent": "[GLOBAL]\r\nreload_key=121\r\n",
                          "zero": "[GLOBAL]\r\nreload_key=121\r\nreload_on_save=0\r\n"}.items():
            folder = live_game("off-" + case, ["clouds.xml", "timecycle/w_rain.xml"], ini=ini)
            run = run_game(folder, realtime(self.KEY_FRAME + 20, self.EDITS))
            transcripts[case] = run.transcript
            frames = run.frames()
            self.assertEqual([l for n in range(self.KEY_FRAME) for l in frames[n]
                              if l.startswith(("loader: ", "feed: "))], [])
        self.assertEqual(transcripts["absent"], transcripts["zero"])
        self.assertIn("feed: ~g~Successfully~w~ reloaded timecycles", transcripts["zero"])


if __name__ == "__main__":
    unittest.main()
