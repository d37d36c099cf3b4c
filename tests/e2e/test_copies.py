"""The checked copies' folders in the stand-in game: only folders the plugin marked are its own, a
copy the game is pointed at is whole and what was checked even when its folder or the copy itself
was deleted or changed behind the plugin or could not be written, and two games started from one
folder keep their copies apart.

Every run names the hash of each read (switch loader-hashes), so a case says which version of a
file the game read."""
import time
import unittest

from gamerun import fnv1a, loader_reads, make_game_folder, run_game, start_game, write_file

INI = "[GLOBAL]\r\ncheck_files=1\r\nprevious_key=F8\r\n"
MARKER = "glowmender-copies.txt"
MARKER_TEXT = ("Glowmender's hidden copies of the files in the Glowmender folder, which the game reads; "
               "you may delete this folder while the game is closed.\r\n")
PREVIOUS = "feed: ~b~Showing your previous save~w~ (F8: back to the latest)"
NONE_PREVIOUS = "feed: ~y~Note:~w~ no previous save to show yet"
IN_PLACE = ("feed: ~y~Note:~w~ Glowmender cannot write its copies beside the Glowmender folder; the "
            "game reads your files directly")


def scenario(frames, actions):
    return f"switch loader-hashes\nframes {frames}\n" + "".join(line + "\n" for line in actions)


def whole(text):
    return fnv1a(text.encode("latin-1"))


def reads_of(run, name):
    """(folder, hash) of each loader read of plugin file `name` ("clouds.xml")."""
    return [(read.path.split("/", 1)[0], read.hash) for read in loader_reads(run)
            if not read.original and read.path.split("/", 1)[1] == name]


def files_under(folder):
    """{path relative to `folder`: bytes} of every file below it."""
    return {str(path.relative_to(folder)): path.read_bytes() for path in sorted(folder.rglob("*"))
            if path.is_file()}


class OwnFolders(unittest.TestCase):
    def test_the_players_folders_of_the_copies_names_keep_every_byte(self):
        # Another mod's or the player's folders under the first pair's names, in any case: the
        # copies go to the next pair, marked, and the key, a save and the previous key work.
        folder = make_game_folder("players-folders", ini=INI + "reload_on_save=1\r\n",
                                  plugin={"clouds.xml": "<clouds/>", "timecycle/w_rain.xml": "<rain/>"})
        theirs = {"Glowmend.1/clouds.xml": "<the player's clouds/>",
                  "Glowmend.1/timecycle/w_rain.xml": "<the player's rain/>",
                  "GLOWMEND.2/clouds.xml": "<another mod's clouds/>"}
        for path, text in theirs.items():
            write_file(folder, path, text)
        before = {name: files_under(folder / name) for name in ("Glowmend.1", "GLOWMEND.2")}
        run = run_game(folder, "realtime 10\n" + scenario(90, [
            "at 2 key 121 press",
            "at 10 write Glowmender/clouds.xml <clouds-2/>",
            "at 60 key 119 press",
        ]))
        self.assertEqual({name: files_under(folder / name) for name in before}, before)
        self.assertEqual(reads_of(run, "clouds.xml"), [("Glowmend.3", whole("<clouds/>")),
                                                       ("Glowmend.4", whole("<clouds-2/>")),
                                                       ("Glowmend.3", whole("<clouds/>"))])
        self.assertEqual(reads_of(run, "timecycle/w_rain.xml"), [("Glowmend.3", whole("<rain/>"))])
        self.assertEqual(run.lines(PREVIOUS), [PREVIOUS])
        for name in ("Glowmend.3", "Glowmend.4"):
            self.assertEqual((folder / name / MARKER).read_bytes().decode(), MARKER_TEXT)
        self.assertFalse((folder / "Glowmend.5").exists())


class WholeAndChecked(unittest.TestCase):
    def test_a_copy_folder_deleted_or_a_copy_changed_behind_the_plugin_is_never_read(self):
        # Each change after the first key press; then a save of another timecycle, whose call
        # reloads w_rain from its copy, and the key again, which finds clouds.xml unchanged.
        for case, change in (("folder deleted", "rmdir Glowmend.1"),
                             ("copies deleted", "delete Glowmend.1/timecycle/w_rain.xml"),
                             ("copies changed", "append Glowmend.1/timecycle/w_rain.xml <junk/>"),
                             ("copies replaced", "replace Glowmend.1/timecycle/w_rain.xml <junk/>")):
            with self.subTest(case):
                folder = make_game_folder("copies-changed", ini=INI + "reload_on_save=1\r\n", plugin={
                    "clouds.xml": "<clouds/>", "timecycle/w_rain.xml": "<rain/>",
                    "timecycle/w_clear.xml": "<clear/>"})
                clouds_change = change.replace("timecycle/w_rain.xml", "clouds.xml")
                run = run_game(folder, "realtime 10\n" + scenario(90, [
                    "at 2 key 121 press",
                    f"at 5 {change}",
                    "" if clouds_change == change else f"at 5 {clouds_change}",
                    "at 6 write Glowmender/timecycle/w_clear.xml <clear-2/>",
                    "at 60 key 121 press",
                ]))
                self.assertFalse([line for line in run.transcript if line.startswith("loader") and ": missing" in line])
                rain = reads_of(run, "timecycle/w_rain.xml")
                self.assertEqual([hash for _, hash in rain], [whole("<rain/>")] * 3, rain)
                self.assertEqual(reads_of(run, "clouds.xml"), [("Glowmend.1", whole("<clouds/>"))] * 2)
                self.assertTrue(all(folder_name == "Glowmend.1" for folder_name, _ in rain), rain)
                self.assertEqual((folder / "Glowmend.1" / MARKER).read_bytes().decode(), MARKER_TEXT)

    def test_the_previous_key_with_its_copies_deleted_has_no_previous_save_to_show(self):
        folder = make_game_folder("previous-deleted", ini=INI, plugin={"clouds.xml": "<clouds-1/>"})
        run = run_game(folder, scenario(12, [
            "at 2 key 121 press",
            "at 4 write Glowmender/clouds.xml <clouds-22/>",
            "at 5 key 121 press",
            "at 7 rmdir Glowmend.1",
            "at 8 key 119 press",
        ]))
        self.assertEqual(run.lines("feed: ")[-1], NONE_PREVIOUS)
        self.assertEqual(len(reads_of(run, "clouds.xml")), 2, "nothing handed over by the key")

    def test_a_slot_that_cannot_be_replaced_keeps_its_copy_and_the_previous_key_shows_whole_saves(self):
        # The previous version's copy held open by another program while the third save comes:
        # its rename fails, the game reads the third save in place, and the previous key and back
        # show the second and the third, whole.
        folder = make_game_folder("slot-held", ini=INI, plugin={"clouds.xml": "<clouds-1/>"})
        run = run_game(folder, "realtime 10\n" + scenario(80, [
            "at 2 key 121 press",
            "at 4 write Glowmender/clouds.xml <clouds-22/>",
            "at 5 key 121 press",
            "at 7 hold Glowmend.1/clouds.xml 400",
            "at 8 write Glowmender/clouds.xml <clouds-333/>",
            "at 9 key 121 press",
            "at 11 key 119 press",
            "at 13 key 119 press",
            "at 70 key 119 press",
        ]))
        self.assertEqual(reads_of(run, "clouds.xml"), [
            ("Glowmend.1", whole("<clouds-1/>")), ("Glowmend.2", whole("<clouds-22/>")),
            ("Glowmender", whole("<clouds-333/>")), ("Glowmend.2", whole("<clouds-22/>")),
            ("Glowmender", whole("<clouds-333/>")), ("Glowmend.2", whole("<clouds-22/>"))])
        self.assertEqual(run.lines(IN_PLACE), [IN_PLACE])
        self.assertEqual((folder / "Glowmend.1/clouds.xml").read_text(), "<clouds-1/>")
        self.assertFalse((folder / "Glowmend.1/clouds.xml.new").exists())


class TwoGames(unittest.TestCase):
    def wait_for(self, path, game):
        deadline = time.time() + 90
        while not path.exists():
            self.assertTrue(game.running(), f"the game ended before it made {path.name}")
            self.assertLess(time.time(), deadline, f"{path.name} never appeared")
            time.sleep(0.05)

    def test_two_games_started_from_one_folder_both_go_on_reloading(self):
        # The first game saves twice, then waits while the second starts and reloads; then the
        # first flips to its previous save and back, and the second reloads again.
        folder = make_game_folder("two-games", ini=INI, plugin={"clouds.xml": "<clouds-1/>"})
        first = start_game(folder, scenario(20, [
            "at 2 key 121 press",
            "at 4 write Glowmender/clouds.xml <clouds-22/>",
            "at 5 key 121 press",
            "at 7 write first-saved.txt",
            "at 8 await second-reloaded.txt 60000",
            "at 10 key 119 press",
            "at 12 key 119 press",
            "at 14 write first-flipped.txt",
        ]), name="first")
        try:
            self.wait_for(folder / "first-saved.txt", first)
            second = run_game(folder, scenario(12, [
                "at 2 key 121 press",
                "at 4 write second-reloaded.txt",
                "at 5 await first-flipped.txt 60000",
                "at 7 key 121 press",
            ]))
        finally:
            first_run = first.wait()
        self.assertEqual(reads_of(first_run, "clouds.xml"), [
            ("Glowmend.1", whole("<clouds-1/>")), ("Glowmend.2", whole("<clouds-22/>")),
            ("Glowmend.1", whole("<clouds-1/>")), ("Glowmend.2", whole("<clouds-22/>"))])
        self.assertEqual(first_run.lines(PREVIOUS), [PREVIOUS])
        self.assertEqual(first_run.lines(NONE_PREVIOUS), [])
        self.assertEqual(reads_of(second, "clouds.xml"), [("Glowmend.3", whole("<clouds-22/>"))] * 2)
        self.assertEqual(len(second.lines("feed: ~g~Successfully~w~ reloaded clouds.xml")), 2)


if __name__ == "__main__":
    unittest.main()
