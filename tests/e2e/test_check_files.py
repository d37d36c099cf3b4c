"""check_files in the stand-in game: malformed XML never reaches a loader and is named where it
breaks; good files in any encoding the parser reads do; names the pass does not reload are noted
once per session; a timecycle whose shape differs from its reference is noted, and still
reloaded."""
import re
import shutil
import unittest

from gamerun import (BIN, GAME_FILES, SAMPLE_ORIGINALS, as_copies, fnv1a, loader_reads, make_game_folder,
                     original_timecycle, run_game, scenario_text, shape_edited_rain, write_file)

PRESS = "frames 4\nat 2 key 121 press\n"
TWO_PRESSES = "frames 6\nat 2 key 121 press\nat 4 key 121 press\n"
CHECK_ON = "[GLOBAL]\r\ncheck_files=1\r\n"
ERROR = "feed: ~r~Error:~w~ {} is not valid XML (line {}, column {}: {})"
MISMATCH = "mismatched tag"
NO_ELEMENT = "no element found"
SYNTAX = "syntax error"

# One file of each step, each broken in its own way, and the pass's answer to each.
BROKEN = {
    "visualsettings.dat": "not XML < at all\n",  # the game's own format: never checked
    "watertune.xml": "<a>\n  <b></c>\n</a>\n",  # mismatched tag
    "clouds.xml": "<clouds>\n  <layer>\n</clouds>\n",  # unclosed tag
    "vfxlightningsettings.xml": "\n\noops <a/>\n",  # text before the root
    "weather.xml": '<weather>\n<b x="1">te',  # truncated
    "timecycle/w_clear.xml": "<timecycle/>\n",
    "timecycle/w_rain.xml": "<timecycle>\n\n</cycle>\n",
    "cloudkeyframes.xml": b"\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR\x00\x00",  # binary junk
    "lensflare_m.xml": "<m/>",
    "lensflare_f.xml": "",  # empty
    "lensflare_t.xml": "<t/>",
}
BROKEN_MESSAGES = [
    "feed: ~g~Successfully~w~ reloaded visualsettings.dat",
    ERROR.format("watertune.xml", 2, 8, MISMATCH),
    ERROR.format("clouds.xml", 3, 3, MISMATCH),
    ERROR.format("vfxlightningsettings.xml", 3, 1, SYNTAX),
    ERROR.format("weather.xml", 2, 12, NO_ELEMENT),
    ERROR.format("timecycle\\w_rain.xml", 3, 3, MISMATCH),
    "feed: ~g~Successfully~w~ reloaded timecycles",
    ERROR.format("cloudkeyframes.xml", 1, 1, "not well-formed (invalid token)"),
    ERROR.format("lensflare_f.xml", 1, 1, NO_ELEMENT),
]


def game_with(name, files, ini=CHECK_ON):
    return make_game_folder(name, plugin=files, ini=ini)


def utf16(text, byteorder):
    bom = b"\xff\xfe" if byteorder == "little" else b"\xfe\xff"
    return bom + text.encode("utf-16-le" if byteorder == "little" else "utf-16-be")


class MalformedFiles(unittest.TestCase):
    def test_each_kind_of_broken_file_is_refused_where_it_breaks_and_the_pass_goes_on(self):
        run = run_game(game_with("broken", BROKEN), PRESS)
        self.assertEqual(run.lines("feed: "), BROKEN_MESSAGES)
        # Only the unchecked visual settings and the good timecycle reach the game, and of the
        # timecycle records only w_clear's is pointed at the plugin's file.
        calls = run.loader_calls()
        self.assertEqual(len(calls), 2, calls)
        self.assertTrue(calls[0].startswith("loader: visualSettingsLoad("), calls)
        # The game reads copies of the very bytes that were checked.
        self.assertTrue(calls[0].endswith('"Glowmend.1/visualsettings.dat": 17 bytes -> 1'), calls)
        self.assertEqual(calls[1], "loader: timecycleReload(timecycleObject, 4)")
        records = run.lines("loader:   ")
        self.assertIn("Glowmend.1/timecycle/w_clear.xml", records[0])
        self.assertEqual(records[1:], ["loader:   14 other timecycle records untouched"])
        # The game's parser found nothing wrong in what it was handed.
        self.assertEqual([line for line in run.lines("loader:") if "XML error" in line], [])

    def test_without_the_switch_the_same_files_reach_the_loaders_as_before(self):
        # The switch at 0 and no INI at all must give the very same run.
        runs = [run_game(game_with("unchecked", BROKEN, ini), PRESS)
                for ini in ("[GLOBAL]\r\ncheck_files=0\r\n", None)]
        self.assertEqual(runs[0].transcript, runs[1].transcript)
        self.assertEqual(len(runs[0].loader_calls()), 8)
        self.assertNotIn("valid XML", "\n".join(runs[0].transcript))
        # Each broken XML file reaches the game, whose parser names its fault.
        faults = [line for line in runs[0].lines("loader:") if "XML error" in line]
        self.assertEqual(len(faults), 7, faults)
        self.assertEqual(runs[0].lines("feed: ~y~"), [])

    def test_every_present_timecycle_malformed_calls_no_timecycle_reload(self):
        run = run_game(game_with("timecycles", {"timecycle/w_rain.xml": "<a>", "timecycle/w_snow.xml": "x"}), PRESS)
        self.assertEqual(run.lines("feed: "), [
            ERROR.format("timecycle\\w_rain.xml", 1, 4, NO_ELEMENT),
            ERROR.format("timecycle\\w_snow.xml", 1, 1, SYNTAX),
        ])
        self.assertEqual(run.loader_calls(), [])

    def test_good_files_with_a_byte_order_mark_or_in_utf16_reach_their_loaders(self):
        text = '<?xml version="1.0"?>\n<clouds name="caf\u00e9"><layer/></clouds>\n'
        files = {
            "clouds.xml": b"\xef\xbb\xbf" + text.encode(),
            "watertune.xml": utf16(text, "little"),
            "weather.xml": utf16(text, "big"),
        }
        run = run_game(game_with("encodings", files), PRESS)
        self.assertEqual(run.lines("feed: "), [
            "feed: ~g~Successfully~w~ reloaded watertune.xml",
            "feed: ~g~Successfully~w~ reloaded clouds.xml",
            "feed: ~g~Successfully~w~ reloaded weather.xml",
        ])
        self.assertEqual(len(run.loader_calls()), 3)

    def test_a_file_too_large_to_check_is_refused_without_being_read_whole(self):
        huge = b"<clouds>" + b"<layer/>" * (17 * 1024 * 1024 // 8) + b"</clouds>"
        run = run_game(game_with("huge", {"clouds.xml": huge, "weather.xml": "<w/>"}), PRESS)
        self.assertEqual(run.lines("feed: "), [
            "feed: ~r~Error:~w~ clouds.xml is too large to check (over 16 MB); it was not reloaded",
            "feed: ~g~Successfully~w~ reloaded weather.xml",
        ])


    def test_in_a_folder_the_ansi_code_page_cannot_spell(self):
        # The check reads, and the notes list, by the relative paths the loaders use.
        scratch = make_game_folder("unspellable", files=())
        folder = scratch / "Кириллица 日本語 emoji😀" / "game"
        folder.mkdir(parents=True)
        for file in GAME_FILES:
            shutil.copy2(BIN / file, folder / file)
        for file, content in {"Glowmender/Glowmender.ini": CHECK_ON, "Glowmender/clouds.xml": "<clouds>",
                              "Glowmender/weather.xml": "<w/>", "Glowmender/cloud.xml": "<c/>"}.items():
            write_file(folder, file, content)
        run = run_game(folder, PRESS)
        self.assertEqual(run.lines("feed: "), [
            ERROR.format("clouds.xml", 1, 9, NO_ELEMENT),
            "feed: ~g~Successfully~w~ reloaded weather.xml",
            "feed: ~y~Note:~w~ Glowmender\\cloud.xml is not a file Glowmender reloads; did you mean clouds.xml?",
        ])


class NameNotes(unittest.TestCase):
    NOTE = "feed: ~y~Note:~w~ {} is not a file Glowmender reloads{}"

    def test_misspelt_misplaced_and_incomplete_are_each_noted_once_per_session(self):
        folder = game_with("names", {
            "cloud.xml": "<c/>",
            "w_clouds.xml": "<c/>",
            "timecycle/clouds.xml": "<c/>",
            "lensflare_m.xml": "<m/>",
            "readme.txt": "x",
            "Clouds.xml.bak": "x",
        })
        (folder / "Glowmender" / "weathr.xml").mkdir()  # a folder, not a file: never noted
        run = run_game(folder, "frames 6\nat 2 key 121 press\n"
                               "at 3 write Glowmender/timecycle/w_rian.xml <t/>\n"
                               "at 4 key 121 press\n")
        frames = run.frames()
        self.assertEqual([l for l in frames[2] if l.startswith("feed: ")], [
            self.NOTE.format("Glowmender\\cloud.xml", "; did you mean clouds.xml?"),
            self.NOTE.format("Glowmender\\w_clouds.xml", "; did you mean Glowmender\\timecycle\\w_clouds.xml?"),
            self.NOTE.format("Glowmender\\timecycle\\clouds.xml", "; did you mean Glowmender\\clouds.xml?"),
            "feed: ~y~Note:~w~ lens flares reload only when lensflare_m.xml, lensflare_f.xml and "
            "lensflare_t.xml are all present; missing: lensflare_f.xml, lensflare_t.xml",
        ])
        # The second press: only the name that is new since.
        self.assertEqual([l for l in frames[4] if l.startswith("feed: ")], [
            self.NOTE.format("Glowmender\\timecycle\\w_rian.xml", "; did you mean w_rain.xml?"),
        ])
        self.assertEqual(run.loader_calls(), [])

    def test_game_files_and_hidden_txt_names_are_told_as_the_checker_tells_them(self):
        # water.xml is the game's own, never a misspelt weather.xml; an editor's hidden ".txt"
        # gets the checker's suggestion.
        folder = game_with("names-game-files", {"clouds.xml.txt": "<c/>", "water.xml": "<w/>",
                                                "timecycle/timecycle_mods_1.xml": "<t/>"})
        run = run_game(folder, PRESS)
        self.assertEqual(run.lines("feed: "), [
            self.NOTE.format("Glowmender\\clouds.xml.txt",
                             "; did you mean clouds.xml? (Windows may be hiding the .txt)"),
            "feed: ~y~Note:~w~ Glowmender\\water.xml is a game file Glowmender does not reload",
            "feed: ~y~Note:~w~ Glowmender\\timecycle\\timecycle_mods_1.xml is a game file Glowmender does "
            "not reload",
        ])

    def test_files_kept_in_the_games_folder_tree_are_told_where_they_belong(self):
        # Looked for at start and at each key press, in the game's data folders only; each told
        # once. The plugin's own folders get no such note.
        folder = game_with("names-game-tree", {
            "common/data/levels/gta5/clouds.xml": "<c/>",
            "common/data/timecycle/w_rain.xml": "<t/>",
            "originals/clouds.xml": "<c/>",
            "timecycle/w_clear.xml": "<t/>",
        })
        run = run_game(folder, "frames 7\nat 2 key 121 press\n"
                               "at 3 mkdir Glowmender/platform\nat 3 mkdir Glowmender/platform/data\n"
                               "at 3 write Glowmender/platform/data/visualsettings.dat x\n"
                               "at 4 key 121 press\n")
        tree = "feed: ~y~Note:~w~ Glowmender\\{} is not reloaded there; it belongs at Glowmender\\{}"
        frames = run.frames()
        self.assertEqual([l for l in frames[0] if l.startswith("feed: ")], [
            tree.format("common\\data\\levels\\gta5\\clouds.xml", "clouds.xml"),
            tree.format("common\\data\\timecycle\\w_rain.xml", "timecycle\\w_rain.xml"),
        ])
        self.assertEqual([l for l in frames[2] if l.startswith("feed: ")],
                         ["feed: ~g~Successfully~w~ reloaded timecycles"])
        self.assertEqual([l for l in frames[4] if l.startswith("feed: ")], [
            "feed: ~g~Successfully~w~ reloaded timecycles",
            tree.format("platform\\data\\visualsettings.dat", "visualsettings.dat"),
        ])

    def test_with_live_editing_a_new_name_is_noted_once_the_folder_is_quiet(self):
        folder = game_with("names-live", {"clouds.xml": "<c/>"},
                           "[GLOBAL]\r\ncheck_files=1\r\nreload_on_save=1\r\n")
        run = run_game(folder, "realtime 10\nframes 80\nat 5 write Glowmender/cloud.xml <c/>\n"
                               "at 40 write Glowmender/cloud.xml <c>changed</c>\n")
        note = self.NOTE.format("Glowmender\\cloud.xml", "; did you mean clouds.xml?")
        # Once, without a key press and without a reload: only an unknown name changed.
        self.assertEqual(run.lines("feed: "), [note])
        self.assertEqual(run.loader_calls(), [])
        frame_of_write = 5
        noted = next(number for number, lines in run.frames().items() if f"feed: {note[6:]}" in lines)
        self.assertGreater(noted, frame_of_write + 20, "noted before the folder was quiet for 250 ms")

    def test_no_notes_without_the_switch(self):
        run = run_game(game_with("names-off", {"cloud.xml": "<c/>", "lensflare_m.xml": "<m/>"}, None), PRESS)
        self.assertEqual(run.lines("feed: "), [])

    def test_at_most_five_notes_then_a_count(self):
        files = {f"extra{i}.xml": "<x/>" for i in range(8)}
        run = run_game(game_with("many", files), TWO_PRESSES)
        frames = run.frames()
        notes = [l for l in frames[2] if l.startswith("feed: ")]
        self.assertEqual(notes[:5], [self.NOTE.format(f"Glowmender\\extra{i}.xml", "") for i in range(5)])
        self.assertEqual(notes[5:], ["feed: ~y~Note:~w~ and 3 more files Glowmender does not reload"])
        self.assertEqual([l for l in frames[4] if l.startswith("feed: ")], [])


class CaseOfNames(unittest.TestCase):
    """Where names have case (the host's folder here, as under Proton), the game reads the name in
    its own case when it is there; of others alone, any by chance, so the check judges none."""
    CLASH = ("feed: ~r~Error:~w~ clouds.xml is there as CLOUDS.XML and Clouds.xml, names that differ "
             "only in case: keep one; it was not reloaded")
    RELOADED = "feed: ~g~Successfully~w~ reloaded clouds.xml"

    def test_the_name_in_its_own_case_is_reloaded_and_a_clash_is_not(self):
        folder = game_with("case-names", {"Clouds.xml": "<clouds/>"}, CHECK_ON + "log_reloads=1\r\n")
        # A name the host makes is told by the folder watch a moment later: frames in real time.
        run = run_game(folder, "switch loader-hashes\nrealtime 20\nframes 42\nat 2 key 121 press\n"
                               "at 3 write-exact Glowmender/CLOUDS.XML <clouds>\n"
                               "at 14 key 121 press\n"
                               "at 15 write-exact Glowmender/clouds.xml <clouds own=\"1\"/>\n"
                               "at 26 key 121 press\n"
                               "at 27 delete Glowmender/clouds.xml\nat 38 key 121 press\n")
        self.assertEqual(sorted(p.name for p in (folder / "Glowmender").iterdir() if p.suffix.lower() == ".xml"),
                         ["CLOUDS.XML", "Clouds.xml"], "the stand-in made no second name")
        frames = run.frames()
        feed = {n: [line for line in frames[n] if line.startswith("feed: ")] for n in (2, 14, 26, 38)}
        # One name alone, in any case, is the file; two in other cases are a clash, judged by
        # neither, until the name in its own case comes, and again once it goes.
        self.assertEqual(feed, {2: [self.RELOADED], 14: [self.CLASH], 26: [self.RELOADED], 38: [self.CLASH]})
        reads = [read for read in loader_reads(run) if read.path.endswith("clouds.xml")]
        self.assertEqual([(read.size, read.hash) for read in reads],
                         [(9, fnv1a(b"<clouds/>")), (17, fnv1a(b'<clouds own="1"/>'))])
        self.assertIn("[WARN] Reload (key): clouds.xml not reloaded: it is there as CLOUDS.XML and "
                      "Clouds.xml, names that differ only in case: keep one",
                      "\n".join(run.normalized_log()).replace("[<time>] ", ""))


class ShapeNotes(unittest.TestCase):
    RAIN = "timecycle/w_rain.xml"
    RELOADED = "feed: ~g~Successfully~w~ reloaded timecycles"
    # The three notes of shape_edited_rain, in one, as the file's lines (CR LF or not) number them.
    NOTE = ('~y~Note:~w~ timecycle\\w_rain.xml line 6: "1.0.5" is not a number (it was 1.05); '
            "line 8: <sky_zenit_col_r> is new; did you mean sky_zenith_col_r?; "
            "line 16: sky_zenith_col_r has 12 values, 13 before")

    def test_each_note_against_the_games_copy_in_originals_once_for_the_same_bytes(self):
        files = {self.RAIN: shape_edited_rain("\r\n"), "originals/" + self.RAIN: original_timecycle("rain")}
        run = run_game(game_with("shapes-originals", files, CHECK_ON + "log_reloads=1\r\n"), TWO_PRESSES)
        frames = run.frames()
        self.assertEqual([l for l in frames[2] if l.startswith("feed: ")], [self.RELOADED, "feed: " + self.NOTE])
        self.assertEqual([l for l in frames[4] if l.startswith("feed: ")], [self.RELOADED])
        # A note refuses nothing: the game reads the file, and its parser finds it well-formed.
        records = as_copies(run.lines("loader:   timecycle 6 "))
        self.assertEqual(len(records), 2, records)
        self.assertIn('"<copy>/timecycle/w_rain.xml"', records[0])
        self.assertEqual([line for line in run.lines("loader:") if "XML error" in line], [])
        log = run.normalized_log()
        self.assertEqual([line for line in log if "Note:" in line],
                         ["[<time>] [INFO] " + self.NOTE.replace("~y~", "").replace("~w~", "")])
        at = log.index("[<time>] [INFO] " + self.NOTE.replace("~y~", "").replace("~w~", ""))
        self.assertRegex(log[at - 1], r"^\[<time>\] \[INFO\] Reload \(key\): timecycles ok, [0-9.]+ ms$")

        # Without the switch: no note, and the same file reaches the game.
        folder = game_with("shapes-unchecked", files, "[GLOBAL]\r\nlog_reloads=1\r\n")
        run = run_game(folder, PRESS)
        self.assertEqual(run.lines("feed: "), [self.RELOADED])
        self.assertNotIn("Note:", "\n".join(run.normalized_log()))

    def test_a_copy_in_originals_that_is_not_well_formed_compares_nothing_and_says_so(self):
        # The modder meant the copy as the reference: the first version stands in for nothing.
        # Said once per version, as a shape note is; the game gets each version all the same.
        folder = game_with("shapes-broken-copy", {"clouds.xml": "<clouds/>", "originals/clouds.xml": "<clouds>\n"})
        run = run_game(folder, "frames 8\nat 2 key 121 press\n"
                               "at 3 write Glowmender/clouds.xml <clouds>\\n  <layer/>\\n</clouds>\\n\n"
                               "at 4 key 121 press\nat 6 key 121 press\n")
        reloaded = "feed: ~g~Successfully~w~ reloaded clouds.xml"
        note = ("feed: ~y~Note:~w~ clouds.xml not compared: its copy in Glowmender\\originals is not valid XML "
                "at line 2, column 1: no element found")
        frames = run.frames()
        self.assertEqual([[l for l in frames[n] if l.startswith("feed: ")] for n in (2, 4, 6)],
                         [[reloaded, note], [reloaded, note], [reloaded]])

    def test_against_the_first_version_a_save_of_numbers_only_is_not_noted(self):
        # The modder's copy of the sample, CR LF; saved with only its numbers changed, then with
        # its shape changed, then the numbers-only version again: one note, for the second save.
        numbers_only = (SAMPLE_ORIGINALS.parent / "Glowmender" / self.RAIN).read_text().replace("\n", "\r\n")
        folder = game_with("shapes-saves", {self.RAIN: original_timecycle("rain", "\r\n")},
                           CHECK_ON + "reload_on_save=1\r\n")
        saves = [numbers_only, shape_edited_rain("\r\n"), numbers_only]
        scenario = "realtime 10\nframes 200\nat 2 key 121 press\n" + "".join(
            f"at {40 + 50 * i} write Glowmender/{self.RAIN} {scenario_text(text)}\n" for i, text in enumerate(saves))
        run = run_game(folder, scenario)
        self.assertEqual(run.lines("feed: "), [self.RELOADED] * 3 + ["feed: " + self.NOTE, self.RELOADED])
        self.assertEqual(len(run.lines("loader: timecycleReload(")), 4)


class CommentNotes(unittest.TestCase):
    """Comments the game's reader takes though XML does not: noted, and the same bytes handed over."""
    CLOUDS = ('<?xml version="1.0"?>\r\n<clouds>\r\n  <layer>1 2 3</layer>\r\n  <!---- sky ---->\r\n'
              "  <!--- Big Blue Flare --->\r\n</clouds>\r\n")
    CLOUDS_NOTE = "~y~Note:~w~ clouds.xml line 4: -- inside a comment; the game reads it"
    RAIN_COMMENT = "~y~Note:~w~ timecycle\\w_rain.xml line 2: -- inside a comment; the game reads it"

    def test_noted_once_per_version_on_the_feed_the_log_and_the_panel_beside_a_shape_note(self):
        # The rain timecycle with such a comment besides its shape notes against the game's copy.
        rain = shape_edited_rain().replace("<!-- Stand-in game original:", "<!---- Stand-in game original:", 1)
        files = {"clouds.xml": self.CLOUDS, ShapeNotes.RAIN: rain,
                 "originals/" + ShapeNotes.RAIN: original_timecycle("rain")}
        ini = CHECK_ON + "log_reloads=1\r\nshow_panel=1\r\n"
        run = run_game(game_with("comments", files, ini), TWO_PRESSES)
        frames = run.frames()
        notes = [self.CLOUDS_NOTE, self.RAIN_COMMENT, ShapeNotes.NOTE]
        self.assertEqual([line for line in frames[2] if line.startswith("feed: ")], [
            "feed: ~g~Successfully~w~ reloaded clouds.xml", "feed: " + notes[0], ShapeNotes.RELOADED,
            "feed: " + notes[1], "feed: " + notes[2]])
        self.assertEqual([line for line in frames[4] if line.startswith("feed: ")],
                         ["feed: ~g~Successfully~w~ reloaded clouds.xml", ShapeNotes.RELOADED],
                         "the same bytes are not noted again")
        # The game reads the very bytes, and its reader takes them.
        reads = run.lines("loader: cloudsLoad(")
        self.assertEqual(len(reads), 2, reads)
        self.assertTrue(reads[0].endswith(f": {len(self.CLOUDS)} bytes"), reads)
        self.assertEqual([line for line in run.lines("loader:") if "XML error" in line], [])
        self.assertEqual(len(as_copies(run.lines("loader:   timecycle 6 "))), 2)
        plain = [note.replace("~y~", "").replace("~w~", "") for note in notes]
        self.assertEqual([line for line in run.normalized_log() if "Note:" in line],
                         ["[<time>] [INFO] " + note for note in plain])
        panel = [line for line in run.lines("panel: ") if line != "panel: (nothing)"]
        self.assertEqual(len(panel), 1, panel)
        self.assertEqual(re.findall(r'"((?:[^"\\]|\\.)*)"', panel[0]), [
            "clouds.xml line 4: -- inside a comment; the game reads it",
            "timecycle\\\\w_rain.xml line 2: -- inside a comment; the game reads it",
            'timecycle\\\\w_rain.xml line 6: \\"1.0.5\\" is not a number (it was 1.05); and 2 more'])

    def test_a_fault_after_such_a_comment_is_refused_where_it_stands(self):
        # The fault in a line after the comment, and on its own line: the comment is no excuse.
        files = {"clouds.xml": "<clouds>\r\n  <!--- Big Blue Flare --->\r\n  <layer>\r\n</clouds>\r\n",
                 "weather.xml": "<weather>\n<!-- a -- b --> <c x='1' x='2'/>\n</weather>\n"}
        run = run_game(game_with("comment-faults", files), PRESS)
        self.assertEqual(run.lines("feed: "), [ERROR.format("clouds.xml", 4, 3, MISMATCH),
                                               ERROR.format("weather.xml", 2, 26, "duplicate attribute")])
        self.assertEqual(run.loader_calls(), [])


if __name__ == "__main__":
    unittest.main()
