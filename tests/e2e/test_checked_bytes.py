"""The game reads only bytes that were checked, whole, and what it keeps stays the player's last
good version: files written in parts, saves landing inside a loader, refused and held timecycles,
a busy neighbour, links edited elsewhere, editor lock files, the compare key with files held,
deleted or still being saved, and which files a timecycle save reads.

Every run names the hash of each read (switch loader-hashes), so a case says which of its
versions the game read, not only how long it was."""
import unittest

from gamerun import (FileReads, as_copies, fnv1a, loader_reads, make_game_folder, run_game, side_by_side,
                     write_file)

LIVE = "[GLOBAL]\r\nreload_on_save=1\r\n"
CHECKED = "[GLOBAL]\r\ncheck_files=1\r\n"
BOTH = "[GLOBAL]\r\ncheck_files=1\r\nreload_on_save=1\r\n"
QUIET_MS = 250
GAME_FILES = "feed: ~b~Showing the game's own files~w~ (press F9 to go back)"
YOUR_FILES = "feed: ~b~Showing your files~w~"
TIMECYCLES = ["w_extrasunny", "w_clear", "w_clouds", "w_smog", "w_foggy", "w_overcast", "w_rain",
              "w_thunder", "w_clearing", "w_neutral", "w_snow", "w_blizzard", "w_snowlight",
              "w_xmas", "w_halloween"]


def scenario(frames, actions, period=10):
    """A real-time scenario whose loaders name the hash of what they read."""
    return (f"switch loader-hashes\nrealtime {period}\nframes {frames}\n"
            + "".join(line + "\n" for line in actions))


def reads_of(run, name):
    """The loader reads of plugin file `name` ("clouds.xml", "timecycle/w_rain.xml"): from a
    copy, from the plugin folder, never from the game's own files."""
    return [read for read in loader_reads(run)
            if not read.original and read.path.split("/", 1)[1] == name]


def hashes(reads):
    return [read.hash for read in reads]


def whole(text):
    return fnv1a(text.encode("latin-1"))


class HalfWrittenFiles(unittest.TestCase):
    def test_a_file_written_in_two_pieces_just_before_a_scan_is_handed_over_whole_once(self):
        # clouds.xml is saved at 50 ms, so its scan comes at about 300 to 370 ms: the first piece
        # of the next save, of another file or of clouds.xml itself, lands at points around it,
        # the second 30 ms later.
        saves = {"visualsettings.dat": ["sky 2\n", "sun 3 and a little more\n"],
                 "clouds.xml": ["<clouds>", "<layer/></clouds>"]}

        def play(case):
            name, pieces, start = case
            folder = make_game_folder("two-pieces", ini=LIVE,
                                      plugin={"clouds.xml": "<clouds/>", "visualsettings.dat": "sky 1\n"})
            return run_game(folder, scenario(120, [
                "at 5 write Glowmender/clouds.xml <clouds-edited/>",
                f"at {start} pieces Glowmender/{name} 30 " + "|".join(pieces).replace("\n", "\\n"),
            ]))

        cases = [(name, pieces, start) for name, pieces in saves.items() for start in (25, 27, 29, 31, 33)]
        for (name, pieces, start), played in side_by_side(cases, play):
            with self.subTest(name, first_piece_ms=start * 10):
                run = played()
                self.assertEqual(len(run.lines("game: piece ")), 2)
                final = whole("".join(pieces))
                if name == "clouds.xml":
                    # The first save's bytes, if they were read before the pieces began,
                    # then the whole second save.
                    self.assertIn(hashes(reads_of(run, name)),
                                  ([whole("<clouds-edited/>"), final], [final]))
                else:
                    self.assertEqual(hashes(reads_of(run, "clouds.xml")), [whole("<clouds-edited/>")])
                    self.assertEqual(hashes(reads_of(run, name)), [final], "handed over once, whole")

    def test_a_held_files_retry_reads_no_timecycle_still_being_written(self):
        # w_rain's save is held 800 ms, so its retries come every 250 ms from about 860 ms on,
        # while w_clear, which the game was never handed, is written in pieces from 610 ms to
        # 1330 ms: the retry's timecycle call must not hand over w_clear half-written.
        pieces = ["", "<clear>"] + ["<a/>"] * 10 + ["</clear>"]
        folder = make_game_folder("retry-and-pieces", ini=LIVE,
                                  plugin={"timecycle/w_rain.xml": "<rain/>", "timecycle/w_clear.xml": "<clear/>"})
        run = run_game(folder, scenario(250, [
            "at 5 write Glowmender/timecycle/w_rain.xml <rain-2/>",
            "at 5 hold Glowmender/timecycle/w_rain.xml 800",
            "at 60 pieces Glowmender/timecycle/w_clear.xml 60 " + "|".join(pieces),
        ]))
        self.assertEqual(hashes(reads_of(run, "timecycle/w_clear.xml")), [whole("".join(pieces))])
        rain = reads_of(run, "timecycle/w_rain.xml")
        self.assertEqual(hashes(rain)[0], whole("<rain-2/>"))
        self.assertGreaterEqual(rain[0].ms, run.timed("game: released ")[0][0])
        self.assertFalse([read for read in loader_reads(run) if read.fault], "nothing malformed reached the game")


class SavesInsideTheLoader(unittest.TestCase):
    def test_a_save_between_the_check_and_the_loaders_read_does_not_reach_the_game(self):
        # The file is saved broken from inside the game's loader, after the plugin checked it.
        for ini in (CHECKED, BOTH):
            for loader, name, good in (("cloudsLoad", "clouds.xml", "<clouds/>"),
                                       ("timecycleReload", "timecycle/w_rain.xml", "<rain/>")):
                with self.subTest(loader=loader, live=ini == BOTH):
                    folder = make_game_folder("inside-loader", ini=ini, plugin={name: good})
                    broken = "<clouds><unclosed>"
                    run = run_game(folder, scenario(100, [
                        "at 5 key 121 press",
                        f"on {loader} write Glowmender/{name} {broken}",
                    ]))
                    self.assertEqual(run.lines(f"game: wrote Glowmender/{name}"),
                                     [f"game: wrote Glowmender/{name} ({len(broken)} bytes)"])
                    self.assertEqual((folder / "Glowmender" / name).read_text(), broken)
                    reads = reads_of(run, name)
                    self.assertEqual(hashes(reads), [whole(good)], "the checked bytes, once")
                    self.assertTrue(as_copies([f'"{reads[0].path}'])[0].startswith('"<copy>/'), reads[0].path)
                    self.assertFalse([read for read in loader_reads(run) if read.fault])
                    refusals = [line for line in run.lines("feed: ~r~Error:~w~ ") if "is not valid XML" in line]
                    # With live editing the save is seen, and refused, by the next save pass.
                    self.assertEqual(len(refusals), 1 if ini == BOTH else 0, refusals)


class TimecyclesKeepTheirLastGoodVersion(unittest.TestCase):
    def test_a_refused_or_held_timecycle_keeps_its_copy_while_another_is_reloaded(self):
        cases = {
            "refused": ["at 40 write Glowmender/timecycle/w_rain.xml <rain><broken>",
                        "at 40 write Glowmender/timecycle/w_clear.xml <clear-2/>"],
            "held": ["at 40 write Glowmender/timecycle/w_rain.xml <rain-2/>",
                     "at 40 hold Glowmender/timecycle/w_rain.xml 1000",
                     "at 40 write Glowmender/timecycle/w_clear.xml <clear-2/>"],
        }
        for case, saves in cases.items():
            with self.subTest(case):
                folder = make_game_folder("timecycle-keeps", ini=BOTH, plugin={
                    "timecycle/w_rain.xml": "<rain/>", "timecycle/w_clear.xml": "<clear/>"})
                run = run_game(folder, scenario(110, ["at 5 key 121 press"] + saves))
                self.assertEqual(hashes(reads_of(run, "timecycle/w_clear.xml")),
                                 [whole("<clear/>"), whole("<clear-2/>")])
                # The call that reloaded w_clear's save names w_rain's copy of the key pass's bytes.
                rain = reads_of(run, "timecycle/w_rain.xml")
                self.assertEqual(hashes(rain), [whole("<rain/>")] * 2, rain)
                self.assertTrue(all(as_copies([f'"{read.path}'])[0].startswith('"<copy>/') for read in rain))
                self.assertEqual(run.lines("feed: ~g~"), ["feed: ~g~Successfully~w~ reloaded timecycles"] * 2)
                self.assertFalse([line for line in run.transcript if "original" in line])


class BusyNeighbours(unittest.TestCase):
    def test_a_file_rewritten_all_the_time_does_not_hold_back_another_files_save(self):
        # notes.txt is rewritten every 100 ms for three seconds; clouds.xml is saved after one.
        folder = make_game_folder("busy-notes", ini=BOTH, plugin={"clouds.xml": "<clouds/>", "notes.txt": "x"})
        run = run_game(folder, scenario(400, [
            "at 5 burst Glowmender/notes.txt 30 100 note {n}",
            "at 100 write Glowmender/clouds.xml <clouds-edited/>",
        ]))
        saved = run.timed("game: wrote Glowmender/clouds.xml")[0][0]
        clouds = reads_of(run, "clouds.xml")
        self.assertEqual(hashes(clouds), [whole("<clouds-edited/>")])
        self.assertGreaterEqual(clouds[0].ms - saved, QUIET_MS - 5)
        # Its own quiet window, not the folder's: notes.txt went on being written for two seconds.
        self.assertLess(clouds[0].ms, run.timed("game: burst write 30 of 30")[0][0])


class Links(unittest.TestCase):
    def test_a_link_whose_target_is_edited_elsewhere_is_reloaded_without_a_key(self):
        # The target lies outside the plugin folder, whose watch then tells of no edit.
        def play(case):
            link, edit = case
            folder = make_game_folder("linked", ini=LIVE, plugin={"weather.xml": "<weather/>"})
            write_file(folder, "linked/clouds.xml", "<clouds/>")
            # Two seconds apart: each edit is seen within a second's look and the quiet window.
            return run_game(folder, scenario(450, [
                f"at 1 {link} Glowmender/clouds.xml linked/clouds.xml",
                f"at 60 {edit} linked/clouds.xml <clouds-edited/>",
                f"at 260 {edit} linked/clouds.xml <clouds-edited-again/>",
            ]))

        cases = (("symlink", "write"), ("symlink", "replace"), ("hardlink", "write"))
        for (link, edit), played in side_by_side(cases, play):
            with self.subTest(link=link, edit=edit):
                run = played()
                self.assertEqual(len(run.lines(f"game: {link} ")), 1)
                self.assertNotIn("failed", run.lines(f"game: {link} ")[0])
                clouds = reads_of(run, "clouds.xml")
                # The link's making is a change the watch tells of; the edits are found by looking.
                self.assertEqual(hashes(clouds), [whole("<clouds/>"), whole("<clouds-edited/>"),
                                                  whole("<clouds-edited-again/>")])
                edits = [ms for ms, line in run.timed("game: ")
                         if line.startswith(("game: wrote linked/", "game: replaced linked/"))]
                self.assertEqual(len(edits), 2)
                for edited, read in zip(edits, clouds[1:]):
                    self.assertLess(read.ms - edited, 1300, "within a second's look and the quiet window")
                self.assertEqual(run.lines("loader: weatherLoad("), [])


class EditorLockFiles(unittest.TestCase):
    def test_lock_and_owner_files_get_no_notes(self):
        # Present from the start and made while the game runs; a misspelt name beside them still
        # gets its note, so notes are given.
        folder = make_game_folder("lock-files", ini=BOTH, plugin={
            "clouds.xml": "<clouds/>", ".#clouds.xml": "root@host.1234:1700000000", "~$clouds.xml": "x",
            "timecycle/w_rain.xml": "<rain/>"})
        run = run_game(folder, scenario(120, [
            "at 5 key 121 press",
            "at 20 write Glowmender/timecycle/.#w_rain.xml root@host.1234:1700000000",
            "at 20 write Glowmender/~$watertune.xml x",
            "at 20 write Glowmender/cloud.xml <clouds/>",
            "at 80 key 121 press",
        ]))
        notes = [line for line in run.lines("feed: ") if "Glowmender reloads" in line or "did you mean" in line]
        self.assertEqual(len(notes), 1, notes)
        self.assertIn("cloud.xml", notes[0])


class CompareWithChanges(unittest.TestCase):
    ORIGINAL = "originals/common/data/levels/gta5/clouds.xml"

    def game(self, ini):
        folder = make_game_folder("compare-changes", ini="[GLOBAL]\r\ncompare_key=F9\r\n" + ini,
                                  plugin={"clouds.xml": "<clouds/>"})
        write_file(folder, self.ORIGINAL, "<game-clouds/>")
        return folder

    def test_a_file_held_or_deleted_since_it_was_handed_over_is_shown_as_the_games(self):
        for ini in ("", "check_files=1\r\nreload_on_save=1\r\n"):
            for change in ("hold Glowmender/clouds.xml 1500", "delete Glowmender/clouds.xml"):
                with self.subTest(change=change.split()[0], live=bool(ini)):
                    run = run_game(self.game(ini), scenario(120, [
                        "at 5 key 121 press", f"at 10 {change}", "at 50 key 120 press"]))
                    clouds = [read for read in loader_reads(run) if read.path.endswith("clouds.xml")]
                    self.assertEqual([(read.original, read.hash) for read in clouds],
                                     [(False, whole("<clouds/>")), (True, whole("<game-clouds/>"))])
                    self.assertEqual(run.lines(GAME_FILES), [GAME_FILES])

    def test_a_save_inside_its_quiet_window_is_reloaded_before_the_games_files_are_shown(self):
        run = run_game(self.game("reload_on_save=1\r\n"), scenario(150, [
            "at 10 write Glowmender/clouds.xml <clouds-edited/>",
            "at 12 key 120 press",
        ]))
        clouds = [read for read in loader_reads(run) if read.path.endswith("clouds.xml")]
        self.assertEqual([(read.original, read.hash) for read in clouds],
                         [(False, whole("<clouds-edited/>")), (True, whole("<game-clouds/>"))])
        shown = run.transcript.index(GAME_FILES)
        self.assertLess(run.transcript.index("feed: ~g~Successfully~w~ reloaded clouds.xml"), shown)
        # And the game's files stay shown: nothing after the flip.
        self.assertEqual([line for line in run.transcript[shown + 1:] if line.startswith(("loader: ", "feed: "))], [])


class OnlyWhatChanged(unittest.TestCase):
    def test_a_timecycle_save_reads_only_that_timecycle(self):
        # The same session with and without the save of one of fifteen timecycles: the save
        # adds reads of that file alone (live editing's look at its bytes, and the pass's), the
        # others come from their copies.
        plugin = {f"timecycle/{name}.xml": f"<timecycle name='{name}'>{'x' * 1000}</timecycle>"
                  for name in TIMECYCLES}
        counts = {}
        for case, save in (("without", []), ("with", ["at 20 write Glowmender/timecycle/w_rain.xml <rain/>"])):
            folder = make_game_folder("timecycle-reads", ini=BOTH, plugin=plugin)
            reads = FileReads(folder / "Glowmender/timecycle")
            try:
                run = run_game(folder, scenario(80, ["at 5 key 121 press"] + save))
                counts[case] = reads.counts()
            finally:
                reads.close()
            self.assertEqual(len(run.lines("feed: ~g~Successfully~w~ reloaded timecycles")), 1 + len(save))
        self.assertEqual(set(counts["without"]), {f"{name}.xml" for name in TIMECYCLES}, counts["without"])
        added = {name: counts["with"].get(name, 0) - count for name, count in counts["without"].items()}
        self.assertEqual({name for name, more in added.items() if more}, {"w_rain.xml"}, added)


if __name__ == "__main__":
    unittest.main()
