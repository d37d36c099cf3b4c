"""The problems panel in the stand-in game: drawn every frame while a problem is open, as the
stand-in hook records a frame's drawing (one `panel:` line when it changes), gone when its cause
is, never drawn without show_panel or over the game's own files."""
import re
import shutil
import unittest

from gamerun import make_game_folder, original_timecycle, run_game, scenario_text, shape_edited_rain

PANEL_INI = "[GLOBAL]\r\ncheck_files=1\r\nshow_panel=1\r\n"
BROKEN = '<clouds>\r\n  <a n="~r~"></b>\r\n</clouds>\r\n'
TEXTS = re.compile(r'"((?:[^"\\]|\\.)*)"')
NATIVES = re.compile(r"\((\d+) natives\)$")


def panel_lines(run):
    return run.lines("panel: ")


def texts(line):
    """The texts a panel line shows, in order."""
    return [re.sub(r"\\(.)", r"\1", text) for text in TEXTS.findall(line)]


class Panel(unittest.TestCase):
    def test_a_refusal_is_drawn_until_the_good_save_and_codes_of_the_file_are_taken_apart(self):
        folder = make_game_folder("panel", ini=PANEL_INI, plugin={"clouds.xml": BROKEN})
        run = run_game(folder, "frames 8\nat 2 key 121 press\nat 5 write Glowmender/clouds.xml <clouds/>\n"
                               "at 5 key 121 press\n")
        lines = panel_lines(run)
        self.assertEqual(len(lines), 2, lines)
        self.assertEqual(texts(lines[0]), ["clouds.xml line 2, column 16: mismatched tag",
                                           '  <a n="-r-"></~r~b~w~>'])
        # Where and how it is drawn, whole: the backing rectangle around two rows at the top left,
        # the problem's row in white, its line set in below it in grey; six natives a row.
        self.assertEqual(lines[0], 'panel: rect 0.270,0.042 0.520x0.062 rgba 0,0,0,170 | '
                                   'text 0.015,0.015 font 0 scale 0.300,0.300 rgba 255,255,255,255 '
                                   '"clouds.xml line 2, column 16: mismatched tag" | '
                                   'text 0.027,0.041 font 0 scale 0.300,0.300 rgba 200,200,200,255 '
                                   '"  <a n=\\"-r-\\"></~r~b~w~>" (13 natives)')
        self.assertEqual(lines[1], "panel: (nothing)")
        # Drawn on every frame it was open: the hook records a line only when the drawing changes,
        # so the frames between say nothing, and the refusal's frame comes first.
        frames = run.frames()
        self.assertTrue(any(line.startswith("panel: ") for line in frames[2]))
        self.assertTrue(any(line == "panel: (nothing)" for line in frames[5]))

    def test_nothing_is_drawn_without_the_switch(self):
        folder = make_game_folder("panel-off", ini="[GLOBAL]\r\ncheck_files=1\r\n", plugin={"clouds.xml": BROKEN})
        run = run_game(folder, "frames 4\nat 2 key 121 press\n")
        self.assertEqual(panel_lines(run), [])
        self.assertTrue(run.lines("feed: ~r~Error:~w~ clouds.xml is not valid XML"))

    def test_at_most_six_problems_then_how_many_more(self):
        names = [f"Glowmender/cloud{n}.xml" for n in range(8)]
        folder = make_game_folder("panel-many", ini=PANEL_INI, plugin={name[len("Glowmender/"):]: "<c/>" for name in names})
        run = run_game(folder, "frames 3\n")
        shown = texts(panel_lines(run)[0])
        self.assertEqual(len(shown), 7, shown)
        self.assertEqual(shown[-1], "and 2 more")
        self.assertTrue(shown[0].startswith("Glowmender\\cloud0.xml is not a file Glowmender reloads"))
        natives = int(NATIVES.search(panel_lines(run)[0]).group(1))
        self.assertLessEqual(natives, 1 + 6 * 8)

    def test_not_over_the_game_files_and_back_afterwards(self):
        folder = make_game_folder("panel-compare", ini=PANEL_INI + "compare_key=F9\r\n",
                                  plugin={"clouds.xml": BROKEN})
        run = run_game(folder, "frames 10\nat 2 key 121 press\nat 4 key 120 press\nat 7 key 120 press\n")
        lines = panel_lines(run)
        self.assertEqual([line == "panel: (nothing)" for line in lines], [False, True, False], lines)
        self.assertEqual(texts(lines[0]), texts(lines[2]))

    def test_a_deleted_file_the_game_reads_itself_and_the_settings_notes(self):
        ini = PANEL_INI + "reload_on_save=1\r\nrelaod_key=F11\r\n"
        folder = make_game_folder("panel-deleted", ini=ini, plugin={"watertune.xml": "<w/>"})
        run = run_game(folder, "realtime 10\nframes 60\nat 5 delete Glowmender/watertune.xml\n")
        lines = panel_lines(run)
        self.assertEqual(texts(lines[0]), ["relaod_key: did you mean reload_key?"])
        self.assertEqual(texts(lines[-1]), ["relaod_key: did you mean reload_key?",
                                            "watertune.xml was deleted: the game finds no file when it loads it by itself"])

    def test_a_deleted_file_stays_after_a_key_press_and_a_loaders_failure_until_it_reloads(self):
        # clouds.xml deleted with live editing on, then F10: the game's own load still finds
        # nothing, so the row stays. visualsettings.dat the loader fails on: its red message's row,
        # until the loader takes a later save.
        ini = PANEL_INI + "reload_on_save=1\r\n"
        folder = make_game_folder("panel-stays", ini=ini, plugin={
            "clouds.xml": "<clouds/>", "visualsettings.dat": "#broken\n"})
        run = run_game(folder, "realtime 10\nframes 130\nat 2 key 121 press\n"
                               "at 10 delete Glowmender/clouds.xml\nat 80 key 121 press\n"
                               "at 90 write Glowmender/visualsettings.dat sky 1\\n\n")
        self.assertIn("feed: ~r~Error:~w~ An unknown error occurred while reloading visualsettings.dat",
                      run.transcript)
        failed = "An unknown error occurred while reloading visualsettings.dat"
        deleted = "clouds.xml was deleted: the game finds no file when it loads it by itself"
        drawn = {number: [texts(line) for line in frame if line.startswith("panel: ")]
                 for number, frame in run.frames().items()}
        self.assertEqual([shown for number in range(80) for shown in drawn.get(number, [])],
                         [[failed], [failed, deleted]], "live editing saw it go before the key press")
        self.assertEqual([shown for number in range(80, 90) for shown in drawn.get(number, [])], [],
                         "the key press closed nothing")
        self.assertEqual(texts(panel_lines(run)[-1]), [deleted], "the loader took the save")
        self.assertIn("feed: ~g~Successfully~w~ reloaded visualsettings.dat", run.transcript)

    def test_codes_in_a_file_name_or_the_game_folder_reach_neither_the_feed_nor_the_panel(self):
        # The game in a folder of a name no scratch folder takes: one inside the scratch folder.
        outer = make_game_folder("panel-codes", ini=PANEL_INI + "show_problems=1\r\n",
                                 plugin={"~r~clouds~n~.xml": "<c/>"})
        folder = outer / "~r~game~n~"
        folder.mkdir()
        for entry in list(outer.iterdir()):
            if entry != folder:
                shutil.move(entry, folder / entry.name)
        run = run_game(folder, "frames 4\nat 2 key 121 press\n")
        notes = [line[len("feed: ~y~Note:~w~ "):] for line in run.lines("feed: ~y~Note:~w~ ")]
        self.assertIn("Glowmender\\-r-clouds-n-.xml is not a file Glowmender reloads", notes)
        self.assertTrue(any(note.startswith("no file to reload in ") and
                            note.endswith("\\-r-game-n-\\Glowmender") for note in notes), notes)
        for note in notes:
            self.assertNotIn("~", note)
        self.assertEqual(texts(panel_lines(run)[0]), ["Glowmender\\-r-clouds-n-.xml is not a file Glowmender reloads"])

    def test_a_shape_note_while_the_game_holds_that_version(self):
        # Against the game's own copy: the note's first difference and how many more, in one row,
        # gone once the file is like the copy again.
        folder = make_game_folder("panel-shape", ini=PANEL_INI, plugin={
            "originals/timecycle/w_rain.xml": original_timecycle("rain"),
            "timecycle/w_rain.xml": shape_edited_rain()})
        original = scenario_text(original_timecycle("rain"))
        run = run_game(folder, f"frames 8\nat 2 key 121 press\nat 5 write Glowmender/timecycle/w_rain.xml {original}\n"
                               "at 5 key 121 press\n")
        lines = panel_lines(run)
        self.assertEqual(len(lines), 2, lines)
        self.assertEqual(texts(lines[0]), ['timecycle\\w_rain.xml line 6: "1.0.5" is not a number (it was 1.05); '
                                           'and 2 more'])
        self.assertEqual(lines[1], "panel: (nothing)")
        self.assertIn("loader: timecycleReload(timecycleObject, 4)", run.transcript, "a note refuses nothing")


if __name__ == "__main__":
    unittest.main()
