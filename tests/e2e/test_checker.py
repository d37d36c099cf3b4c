"""The checker program on a folder of fixtures: its whole report, its exit status and its usage.

The same module runs the native glowmender-check (GLOWMENDER_CHECK names it) and, under Wine,
GlowmenderCheck.exe; both must print the same judgement of the same folder. The game folders hold
the built game files (the Windows build's, natively too): the plugin is told by its own version
resource, which both read.
"""
import os
import pty
import select
import shutil
import subprocess
import time
import unittest

from pathlib import Path

from gamerun import (BIN, SAMPLE_ORIGINALS, WINE_RUN, make_scratch_folder, original_timecycle, run_program,
                     shape_edited_rain, write_file)

NATIVE = os.environ.get("GLOWMENDER_CHECK")
VERSION = (Path(__file__).resolve().parents[2] / "VERSION").read_text().strip()
# What a game folder holds beside the plugin folder: the stand-in game and hook, the ASI loader's
# stand-in, and the plugin, as the Windows build made them.
INSTALL = ("GTA5.exe", "ScriptHookV.dll", "dinput8.dll", "Glowmender.asi")
# The game folder section of a whole install.
INSTALLED = f"""\
The game folder:
  GTA5.exe                    found
  ScriptHookV.dll             found
  dinput8.dll                 found
  Glowmender.asi              found, version {VERSION}
  Glowmender\\                 found
"""

# What the install section says of a plugin folder with no file to reload: a note, no problem.
NOTHING_TO_RELOAD = ("found, with no file to reload yet: copy there the game files you edit, under their own "
                     "names (clouds.xml, timecycle\\w_rain.xml, ...)")

# The settings section of a folder with no settings file.
DEFAULT_SETTINGS = """\
Settings: no Glowmender\\Glowmender.ini, so the defaults:
  reload_key                  F10 (121)
  compare_key                 off
  previous_key                off
  hour_key                    off
  hour_back_key               off
  day_key                     off
  release_key                 off
  check_files                 off
  log_reloads                 off
  show_problems               off
  reload_on_save              off
  show_panel                  off
  follow_weather              off
"""

# A game folder a modder might leave: names in the wrong case (Windows finds them all the same),
# each kind of fault, and files the plugin does not reload.
FIXTURE = {
    "Glowmender/VisualSettings.dat": "not XML, and never checked <\n",
    "Glowmender/WaterTune.XML": "<water>\n  <tune></water>\n",
    "Glowmender/clouds.xml": "\ufeff<clouds/>\n",
    "Glowmender/weather.xml": "\ufeff".encode("utf-16-le") + "<weather/>".encode("utf-16-le"),
    "Glowmender/TimeCycle/w_rain.xml": "<timecycle/>",
    "Glowmender/TimeCycle/W_CLEAR.xml": "<timecycle>",
    "Glowmender/TimeCycle/w_rian.xml": "<timecycle/>",
    "Glowmender/lensflare_m.xml": "<m/>",
    "Glowmender/lensflare_t.xml": "<t/>",
    "Glowmender/cloud.xml": "<c/>",
    "Glowmender/w_clouds.xml": "<c/>",
    "Glowmender/notes.dat": "x",
    "Glowmender/readme.txt": "x",
    "Glowmender/clouds.xml~": "x",
    # Saved by an editor as a text file, where Windows hides the ".txt".
    "Glowmender/visualsettings.dat.txt": "x",
    "Glowmender/clouds.xml.txt": "<clouds/>",
    "Glowmender/Glowmender.ini.txt": "[GLOBAL]\r\n",
    # An editor's lock file and an office program's owner file: not the modder's, never noted.
    "Glowmender/.#clouds.xml": "root@host.1234:1700000000",
    "Glowmender/TimeCycle/~$w_rain.xml": "x",
    "Glowmender/Glowmender.ini": "[GLOBAL]\r\n; the player's own settings\r\nreload_key = \"PageUp\"\r\n"
                                 "compare_key=Foo\r\ncheck_files=2\r\nlog_reloads=0x1\r\n",
}
REPORT = """\
Glowmender check of {folder}

""" + INSTALLED + """
Files the plugin reloads, in its order:
  visualsettings.dat          reload
! watertune.xml               not valid XML at line 2, column 11: mismatched tag
  clouds.xml                  reload
  weather.xml                 reload
! timecycle\\w_clear.xml       not valid XML at line 1, column 12: no element found
  timecycle\\w_rain.xml        reload
! lensflare_m.xml             not reloaded: lens flares incomplete, missing lensflare_f.xml
! lensflare_t.xml             not reloaded: lens flares incomplete, missing lensflare_f.xml

Files the plugin does not reload:
! Glowmender\\cloud.xml        did you mean clouds.xml?
! Glowmender\\clouds.xml.txt   did you mean clouds.xml? (Windows may be hiding the .txt)
! Glowmender\\Glowmender.ini.txt did you mean Glowmender.ini? (Windows may be hiding the .txt)
! Glowmender\\notes.dat        no name the plugin reloads is close
! Glowmender\\visualsettings.dat.txt did you mean visualsettings.dat? (Windows may be hiding the .txt)
! Glowmender\\w_clouds.xml     did you mean Glowmender\\timecycle\\w_clouds.xml?
! Glowmender\\timecycle\\w_rian.xml did you mean w_rain.xml?

Settings in Glowmender\\Glowmender.ini:
  reload_key                  PageUp (33)
  compare_key                 off
  previous_key                off
  hour_key                    off
  hour_back_key               off
  day_key                     off
  release_key                 off
  check_files                 on
  log_reloads                 on
  show_problems               off
  reload_on_save              off
  show_panel                  off
  follow_weather              off
! Note: compare_key Foo is not a key; compare is off

12 problems found (the lines marked !).
"""


def run_checker(*args):
    """(exit status, stdout with LF line ends, stderr) of the checker."""
    if NATIVE:
        command = [NATIVE, *args]
    else:
        command = [WINE_RUN, str(BIN / "GlowmenderCheck.exe"), "--no-wait",
                   *map(windows_argument, args)]
    result = run_program(command)
    return (result.returncode, result.stdout.decode("latin-1").replace("\r\n", "\n"),
            result.stderr.decode("latin-1"))


def windows_argument(argument):
    """A path as Wine's Windows side names it; "/?", the Windows help switch, stays as it is."""
    return wine_path(argument) if os.path.isabs(argument) and argument != "/?" else argument


def read_terminal(master, process, until, timeout=60):
    """What the program wrote to its terminal until it wrote `until` or ended."""
    out = b""
    deadline = time.monotonic() + timeout
    while until not in out and time.monotonic() < deadline:
        if not select.select([master], [], [], 0.2)[0]:
            if process.poll() is not None:
                break
            continue
        try:
            out += os.read(master, 4096)
        except OSError:  # the terminal's other end is closed: the program has ended
            break
    return out


def wine_path(path):
    return "Z:" + path.replace("/", "\\")


def shown(folder):
    """The game folder as the report names it."""
    return str(folder) if NATIVE else wine_path(str(folder))


def game_folder(name, files, install=INSTALL):
    """A fresh game folder holding the built files `install` and `files` ({path: content})."""
    folder = make_scratch_folder(name)
    for file in install:
        assert (BIN / file).is_file(), f"{BIN / file} is not built: the Windows build makes it"
        shutil.copy2(BIN / file, folder / file)
    for path, content in files.items():
        write_file(folder, path, content if isinstance(content, bytes) else content.encode())
    return folder


def install_section(**verdicts):
    """The game folder section with the verdicts named (GTA5_exe="missing: ...") in place of
    "found"; a verdict that begins with "! " is a problem, on a line marked so."""
    lines = INSTALLED.splitlines(keepends=True)
    for key, verdict in verdicts.items():
        name = key.replace("_", ".") if key != "Glowmender" else "Glowmender\\"
        lead, verdict = ("! ", verdict[2:]) if verdict.startswith("! ") else ("  ", verdict)
        lines = [f"{lead}{name:<28}{verdict}\n" if line.startswith(f"  {name} ") else line for line in lines]
    return "".join(lines)


def summary(problems):
    """The report's last line."""
    if problems == 0:
        return "No problems found."
    return f"{problems} problem{'s' if problems > 1 else ''} found (the line{'s' if problems > 1 else ''} marked !)."


class Checker(unittest.TestCase):
    maxDiff = None

    def test_report_on_a_folder_of_fixtures(self):
        folder = game_folder("checker", FIXTURE)
        (folder / "Glowmender" / "weathr.xml").mkdir()  # a folder: never a misplaced file
        status, out, err = run_checker(str(folder))
        self.assertEqual(out, REPORT.format(folder=shown(folder)))
        self.assertEqual((status, err), (1, ""))

    def test_a_good_folder_is_reported_good(self):
        # A comment the game reads though XML does not is a note, no problem.
        folder = game_folder("checker-good", {
            "Glowmender/clouds.xml": "<clouds/>",
            "Glowmender/weather.xml": "<weather>\r\n  <!--- Big Blue Flare --->\r\n</weather>\r\n",
            "Glowmender/timecycle/w_snow.xml": "<t/>",
            "Glowmender/timecycle/readme.txt": "x",
        })
        status, out, _ = run_checker(str(folder))
        self.assertEqual(out, f"""\
Glowmender check of {shown(folder)}

{INSTALLED}
Files the plugin reloads, in its order:
  clouds.xml                  reload
  weather.xml                 reload (note: line 2: -- inside a comment; the game reads it)
  timecycle\\w_snow.xml        reload

{DEFAULT_SETTINGS}
No problems found.
""")
        self.assertEqual(status, 0)

    def test_shape_notes_against_the_games_copies_in_originals_are_no_problems(self):
        # The stand-in game's timecycles as the modder's copies of them; the rain timecycle with
        # each kind of note and one more (its second region's fog_start a value short), CR LF;
        # the clear one with other numbers only; a copy that is not well-formed.
        rain = shape_edited_rain("\r\n")
        end = rain.index("</fog_start>", rain.index('"URBAN"'))
        files = {"Glowmender/timecycle/w_rain.xml": rain[:rain.rindex(" ", 0, end)] + rain[end:],
                 "Glowmender/timecycle/w_clear.xml": original_timecycle("clear").replace("0.", "1."),
                 "Glowmender/clouds.xml": "<clouds/>", "Glowmender/Originals/Clouds.xml": "<clouds>\n"}
        for original in (SAMPLE_ORIGINALS / "common/data/timecycle").iterdir():
            files[f"Glowmender/Originals/timecycle/{original.name}"] = original.read_bytes()
        status, out, _ = run_checker(str(game_folder("checker-shapes", files)))
        section = out[out.index("\nShapes "):out.index("\nSettings")]
        self.assertEqual(section, """
Shapes against the game's copies in Glowmender\\Originals\\ (notes with check_files, not problems):
  clouds.xml                  not compared: its copy in Glowmender\\originals is not valid XML at line 2, column 1: no element found
  timecycle\\w_rain.xml        line 6: "1.0.5" is not a number (it was 1.05); line 8: <sky_zenit_col_r> is new; \
did you mean sky_zenith_col_r?; line 16: sky_zenith_col_r has 12 values, 13 before; and 1 more
""")
        self.assertTrue(out.endswith("\nNo problems found.\n"), out)
        self.assertEqual(status, 0)

    def test_folders_named_as_the_copies_but_not_marked_get_a_note(self):
        # A player's folder and a 1.1.0 one in any case are noted, not counted as problems; a
        # marked one, a file of such a name and another name are not.
        folder = game_folder("checker-copy-folders", {
            "Glowmender/clouds.xml": "<clouds/>",
            "Glowmend.1/clouds.xml": "<the player's/>",
            "GLOWMEND.2/timecycle/w_rain.xml": "<left by 1.1.0/>",
            "Glowmend.3/glowmender-copies.txt": "x",
            "Glowmend.4": "a file",
            "Glowmend.9/clouds.xml": "x",
        })
        status, out, _ = run_checker(str(folder))
        note = ("is not Glowmender's (it holds no glowmender-copies.txt), so Glowmender leaves it "
                "alone; if Glowmender 1.1.0 made it, you may delete it while the game is closed")
        self.assertIn(f"{INSTALLED}  Note: Glowmend.1\\ {note}\n  Note: GLOWMEND.2\\ {note}\n\nFiles ", out)
        self.assertTrue(out.endswith("\nNo problems found.\n"), out)
        self.assertEqual(status, 0)

    def test_the_plugin_folder_is_found_in_any_case(self):
        folder = game_folder("checker-case", {"glowmender/Clouds.xml": "<clouds/>"})
        status, out, _ = run_checker(str(folder))
        self.assertIn("  clouds.xml                  reload\n", out)
        self.assertEqual(status, 0)

    def test_names_that_differ_only_in_case_are_judged_as_the_game_reads_them(self):
        # Where names have case (the host's folder, as under Proton): the name in its own case is
        # the one the game reads; two others alone are a clash, of which it would read either.
        folder = game_folder("checker-case-clash", {
            "Glowmender/clouds.xml": "<clouds/>", "Glowmender/Clouds.xml": "<clouds>",
            "Glowmender/timecycle/W_RAIN.xml": "<t/>", "Glowmender/timecycle/w_Rain.xml": "<t>",
            "Glowmender/Weather.xml": "<w/>"})
        status, out, _ = run_checker(str(folder))
        section = out[out.index("\nFiles the plugin reloads"):out.index("\nSettings")]
        self.assertEqual(section, """
Files the plugin reloads, in its order:
  clouds.xml                  reload
  weather.xml                 reload
! timecycle\\w_rain.xml        not reloaded: it is there as W_RAIN.xml and w_Rain.xml, names that differ only in \
case: keep one

Files the plugin does not reload:
! Glowmender\\Clouds.xml       did you mean clouds.xml? (names have case in this folder)
""")
        self.assertEqual(status, 1)

    def test_files_kept_in_the_games_folder_tree_are_named_with_where_they_belong(self):
        # Looked for in the game's data folders only, in any case; the plugin's own folders and a
        # game file the plugin does not reload get no such line.
        folder = game_folder("checker-game-tree", {
            "Glowmender/weather.xml": "<w/>",
            "Glowmender/common/data/levels/gta5/clouds.xml": "<c/>",
            "Glowmender/common/data/levels/gta5/water.xml": "<w/>",
            "Glowmender/common/data/Effects/vfxlightningsettings.xml": "<v/>",
            "Glowmender/common/data/timecycle/w_rain.xml": "<t/>",
            "Glowmender/Platform/DATA/visualsettings.dat": "x",
            "Glowmender/common/data/somewhere/else/lensflare_m.xml": "<m/>",
            "Glowmender/originals/clouds.xml": "<c/>",
            "Glowmender/timecycle/w_clear.xml": "<t/>"})
        status, out, _ = run_checker(str(folder))
        section = out[out.index("\nFiles the plugin does not reload"):out.index("\nShapes")]
        self.assertEqual(section, """
Files the plugin does not reload:
! Glowmender\\common\\data\\Effects\\vfxlightningsettings.xml not reloaded there; it belongs at \
Glowmender\\vfxlightningsettings.xml
! Glowmender\\common\\data\\levels\\gta5\\clouds.xml not reloaded there; it belongs at Glowmender\\clouds.xml
! Glowmender\\common\\data\\timecycle\\w_rain.xml not reloaded there; it belongs at Glowmender\\timecycle\\w_rain.xml
! Glowmender\\Platform\\DATA\\visualsettings.dat not reloaded there; it belongs at Glowmender\\visualsettings.dat
""")
        self.assertEqual(status, 1)

    def test_keys_that_are_off(self):
        # Codes of 255 or more turn a key off, as the INI file says: no problem. A code no
        # keyboard sends, and 0 for the reload key, are noted, but do what they say.
        for ini, shown_key, note in [
            ("reload_key=300", "off (a code of 255 or more)", None),
            ("reload_key=255", "off (a code of 255 or more)", None),
            ("reload_key=-1", "off (a code of 255 or more)", None),
            ("reload_key=1", "1 (no keyboard key sends this code: it never fires)",
             "Note: reload_key 1 names no keyboard key; it is off"),
            ("reload_key=0", "0 (no keyboard key sends this code: it never fires)",
             "Note: reload_key 0 names no keyboard key; it is off"),
        ]:
            with self.subTest(ini):
                folder = game_folder("checker-key", {"Glowmender/Glowmender.ini": f"[GLOBAL]\r\n{ini}\r\n",
                                                     "Glowmender/clouds.xml": "<clouds/>"})
                status, out, _ = run_checker(str(folder))
                self.assertIn(f"  reload_key                  {shown_key}\n", out)
                if note:
                    self.assertIn(f"  {note}\n", out)
                self.assertTrue(out.endswith("\nNo problems found.\n"), out)
                self.assertEqual(status, 0)

        # A note of a setting that does not do what the file says is a problem.
        folder = game_folder("checker-word", {"Glowmender/Glowmender.ini": "[GLOBAL]\r\ncheck_files=maybe\r\n",
                                              "Glowmender/clouds.xml": "<clouds/>"})
        status, out, _ = run_checker(str(folder))
        self.assertIn("! Note: check_files maybe is not on or off; using off\n", out)
        self.assertTrue(out.endswith(f"\n{summary(1)}\n"), out)
        self.assertEqual(status, 1)

    def test_the_ini_file_in_each_encoding_and_line_end(self):
        # Read by the plugin's rules: UTF-16 in either order with its mark, lines ended by CR alone.
        text = "[GLOBAL]\r\nreload_key=PageUp\r\ncheck_files=1\r\n"
        for case, ini in [("UTF-16 little-endian", b"\xff\xfe" + text.encode("utf-16-le")),
                          ("UTF-16 big-endian", b"\xfe\xff" + text.encode("utf-16-be")),
                          ("UTF-8 with its mark", b"\xef\xbb\xbf" + text.encode()),
                          ("CR-only lines", text.replace("\r\n", "\r").encode()),
                          ("LF-only lines", text.replace("\r\n", "\n").encode())]:
            with self.subTest(case):
                folder = game_folder("checker-ini", {"Glowmender/Glowmender.ini": ini,
                                                     "Glowmender/clouds.xml": "<clouds/>"})
                status, out, _ = run_checker(str(folder))
                self.assertIn("\nSettings in Glowmender\\Glowmender.ini:\n"
                              "  reload_key                  PageUp (33)\n", out)
                self.assertIn("  check_files                 on\n", out)
                self.assertTrue(out.endswith("\nNo problems found.\n"), out)
                self.assertEqual(status, 0)

    def test_the_game_folder(self):
        # Each piece the plugin needs beside it: missing, misnamed, or twice. A piece is found
        # in any case, as Windows finds it; a folder of that name is none.
        plugin = (BIN / "Glowmender.asi").read_bytes()
        other_asi = (BIN / "AUnloader.asi").read_bytes()
        ok = {"Glowmender/clouds.xml": "<clouds/>"}
        no = {}
        for case, remove, add, verdicts, problems in [
            ("no game", ["GTA5.exe"], ok,
             {"GTA5_exe": "! missing: this is not the game folder; Glowmender goes next to GTA5.exe"}, 1),
            ("a folder named as the game", ["GTA5.exe"], {**ok, "GTA5.exe/readme.txt": "x"},
             {"GTA5_exe": "! missing: this is not the game folder; Glowmender goes next to GTA5.exe"}, 1),
            ("no script hook", ["ScriptHookV.dll"], ok,
             {"ScriptHookV_dll": "! missing: the script hook, which runs the plugin; Glowmender does not ship it"}, 1),
            ("no ASI loader", ["dinput8.dll"], ok,
             {"dinput8_dll": "! missing: the ASI loader, which loads the plugin; it comes with the script hook"}, 1),
            ("no plugin", ["Glowmender.asi"], ok,
             {"Glowmender_asi": "! missing: no .asi file here is the plugin"}, 1),
            ("the plugin renamed so that the loader passes it by", ["Glowmender.asi"],
             {**ok, "Glowmender.asi.bak": plugin},
             {"Glowmender_asi": "! missing: no .asi file here is the plugin (Glowmender.asi.bak is the "
                                "plugin, but the loader loads only names ending in .asi)"}, 1),
            ("another program under the plugin's name", ["Glowmender.asi"],
             {**ok, "Glowmender.asi": other_asi, "AUnloader.asi": other_asi},
             {"Glowmender_asi": "! missing: no .asi file here is the plugin "
                                "(Glowmender.asi is another program's file)"}, 1),
            ("the plugin under another .asi name", ["Glowmender.asi"], {**ok, "GlowFix.ASI": plugin},
             {"Glowmender_asi": f"found as GlowFix.ASI, version {VERSION}"}, 0),
            ("the plugin twice", [], {**ok, "Glowmender - Copy.asi": plugin, "AUnloader.asi": other_asi},
             {"Glowmender_asi": "! found 2 times: Glowmender - Copy.asi, Glowmender.asi; the game "
                                "loads each, and each reloads the files: keep one"}, 1),
            ("names in other cases", INSTALL,
             {**ok, "gta5.EXE": "x", "scripthookv.DLL": "x", "DINPUT8.dll": "x", "glowmender.Asi": plugin},
             {}, 0),
            # A fresh install: nothing wrong with it, only nothing to reload yet.
            ("a plugin folder with nothing to reload", [],
             {"Glowmender/Glowmender.ini": "[GLOBAL]\r\n", "Glowmender/README.txt": "x",
              "Glowmender/timecycle/notes.txt": "x"},
             {"Glowmender": NOTHING_TO_RELOAD}, 0),
            ("a plugin folder holding only the settings", [], {"Glowmender/Glowmender.ini": "[GLOBAL]\r\n"},
             {"Glowmender": NOTHING_TO_RELOAD}, 0),
            ("no plugin folder", [], no,
             {"Glowmender": "! missing: the folder of the files the plugin reloads"}, 1),
        ]:
            with self.subTest(case):
                folder = game_folder("checker-install", add, [f for f in INSTALL if f not in remove])
                status, out, err = run_checker(str(folder))
                head = f"Glowmender check of {shown(folder)}\n\n{install_section(**verdicts)}"
                self.assertTrue(out.startswith(head), out)
                self.assertTrue(out.endswith(f"\n{summary(problems)}\n"), out)
                self.assertEqual((status, err), (1 if problems else 0, ""))

        # None of it: what the checker says of a folder that cannot work.
        empty = make_scratch_folder("checker-empty")
        write_file(empty, "Glowmender.asi.txt", plugin)
        write_file(empty, "Glowmender/readme.txt", "x")
        status, out, _ = run_checker(str(empty))
        self.assertEqual(out, f"Glowmender check of {shown(empty)}\n\n" + install_section(
            GTA5_exe="! missing: this is not the game folder; Glowmender goes next to GTA5.exe",
            ScriptHookV_dll="! missing: the script hook, which runs the plugin; Glowmender does not ship it",
            dinput8_dll="! missing: the ASI loader, which loads the plugin; it comes with the script hook",
            Glowmender_asi="! missing: no .asi file here is the plugin (Glowmender.asi.txt is the plugin, "
                           "but the loader loads only names ending in .asi)",
            Glowmender=NOTHING_TO_RELOAD) + """
Files the plugin reloads, in its order:
  (none)

""" + DEFAULT_SETTINGS + """
4 problems found (the lines marked !).
""")
        self.assertEqual(status, 1)

    def test_a_link_that_leads_nowhere_is_absent(self):
        # As the plugin and Windows find it: natively a symbolic link, and under Wine the same
        # link, which Wine sees through. A link that leads to a file is that file.
        files = {"Glowmender/clouds.xml": "<clouds/>", "Glowmender/Glowmender.ini": "[GLOBAL]\r\nreload_key=F5\r\n"}
        plain = game_folder("checker-links-plain", files)
        linked = game_folder("checker-links", {})
        elsewhere = make_scratch_folder("checker-links-targets")
        links = {path: write_file(elsewhere, path.replace("/", "_"), content.encode())
                 for path, content in files.items()}
        for dangling in ("Glowmender/weather.xml", "Glowmender/timecycle/w_rain.xml", "Glowmender/cloud.xml",
                         "Glowmender/lensflare_f.xml", "Glowmender/Glowmender.ini.txt"):
            links[dangling] = elsewhere / "gone" / dangling
        for path, target in links.items():
            (linked / path).parent.mkdir(parents=True, exist_ok=True)
            os.symlink(target, linked / path)
        expected = run_checker(str(plain))
        self.assertEqual(expected[0], 0, expected[1])
        status, out, err = run_checker(str(linked))
        self.assertEqual((status, out, err), (0, expected[1].replace(shown(plain), shown(linked)), ""))

        # The settings file and the plugin's own file as links that lead nowhere: not there.
        (linked / "Glowmender" / "Glowmender.ini").unlink()
        os.symlink(elsewhere / "gone.ini", linked / "Glowmender" / "Glowmender.ini")
        (linked / "dinput8.dll").unlink()
        os.symlink(elsewhere / "gone.dll", linked / "dinput8.dll")
        status, out, _ = run_checker(str(linked))
        self.assertIn(install_section(dinput8_dll="! missing: the ASI loader, which loads the plugin; "
                                                  "it comes with the script hook"), out)
        self.assertIn("\nSettings: no Glowmender\\Glowmender.ini, so the defaults:\n", out)
        self.assertTrue(out.endswith(f"\n{summary(1)}\n"), out)

    def test_version_and_help(self):
        status, out, err = run_checker("--version")
        self.assertEqual((status, out, err), (0, f"GlowmenderCheck {VERSION}\n", ""))
        for switch in ("/?", "-h", "--help"):
            with self.subTest(switch):
                status, out, err = run_checker(switch)
                self.assertEqual((status, err), (0, ""))
                self.assertIn("Usage: GlowmenderCheck [--no-wait] [--settings] [GAME_FOLDER]\n", out)
                self.assertIn("--version", out)

    def test_settings_in_effect_for_scripts(self):
        # What play mode shows the player: the settings as the report reads them, one per line.
        keys = "previous_key=0\nhour_key=0\nhour_back_key=0\nday_key=0\nrelease_key=0\n"
        switches = "show_panel=0\nfollow_weather=0\n"
        defaults = ("reload_key=121\ncompare_key=0\n" + keys + "check_files=0\nlog_reloads=0\nshow_problems=0\n"
                    "reload_on_save=0\n" + switches)
        for case, ini, expected in [
            ("no plugin folder", None, defaults),
            # Only the first section of a name counts, as for the INI functions.
            ("a second GLOBAL section", "[GLOBAL]\r\nother=1\r\n[GLOBAL]\r\nreload_key=F5\r\n",
             defaults + "note=other is not a Glowmender setting\n"
             "note=reload_key is in a second [GLOBAL]; Glowmender reads only the first\n"),
            ("the fixture's", FIXTURE["Glowmender/Glowmender.ini"],
             "reload_key=33\ncompare_key=0\n" + keys + "check_files=1\nlog_reloads=1\nshow_problems=0\n"
             "reload_on_save=0\n" + switches + "note=compare_key Foo is not a key; compare is off\n"),
            ("a key that is off", "[GLOBAL]\r\nreload_key=300\r\ncompare_key=F9\r\n"
             "show_problems=1\r\nreload_on_save=1\r\nreload_key=F5\r\n",
             "reload_key=300\ncompare_key=120\n" + keys + "check_files=0\nlog_reloads=0\nshow_problems=1\n"
             "reload_on_save=1\n" + switches + "note=reload_key is set twice; the first, 300, is used\n"),
            # The INI functions end a value at a NUL byte: both checkers read F11 as the plugin does.
            ("a NUL byte in a value", "[GLOBAL]\r\nreload_key=F11\0F12\r\ncompare_key=4294967417\r\n",
             "reload_key=122\ncompare_key=0\n" + keys + "check_files=0\nlog_reloads=0\nshow_problems=0\n"
             "reload_on_save=0\n" + switches + "note=compare_key 4294967417 is not a key; it is off\n"),
        ]:
            with self.subTest(case):
                # Found as the report finds them: folder and file in any case.
                folder = game_folder("checker-settings", {} if ini is None else {"glowmender/GLOWMENDER.INI": ini})
                self.assertEqual(run_checker("--settings", str(folder)), (0, expected, ""))

    def test_bad_usage_and_a_folder_that_does_not_exist(self):
        folder = make_scratch_folder("checker-usage")
        for args, says in [(["--frobnicate"], "Unknown option: --frobnicate"),
                           ([str(folder), str(folder)], "Name one game folder at most."),
                           ([str(folder / "missing")], "No such folder: "),
                           (["--settings", str(folder / "missing")], "No such folder: ")]:
            with self.subTest(args=args):
                status, out, err = run_checker(*args)
                self.assertEqual((status, out), (2, ""))
                self.assertIn(says, err)
                self.assertIn("Usage: GlowmenderCheck", err)

    def test_without_a_folder_it_checks_the_current_one(self):
        folder = game_folder("checker-cwd", {"Glowmender/clouds.xml": "<clouds>"})
        command = [NATIVE] if NATIVE else [WINE_RUN, str(BIN / "GlowmenderCheck.exe"), "--no-wait"]
        result = run_program(command, cwd=folder)
        out = result.stdout.decode("latin-1").replace("\r\n", "\n")
        self.assertIn("! clouds.xml                  not valid XML at line 1, column 9: no element found", out)
        self.assertEqual(result.returncode, 1)

    def test_without_a_folder_it_checks_the_one_it_lies_in(self):
        folder = game_folder("checker-own", {"Glowmender/clouds.xml": "<clouds>"})
        elsewhere = game_folder("checker-elsewhere", {"Glowmender/clouds.xml": "<clouds/>"})
        program = folder / os.path.basename(NATIVE or "GlowmenderCheck.exe")
        shutil.copy2(NATIVE or BIN / "GlowmenderCheck.exe", program)
        command = [str(program)] if NATIVE else [WINE_RUN, str(program), "--no-wait"]
        result = run_program(command, cwd=elsewhere)
        out = result.stdout.decode("latin-1").replace("\r\n", "\n")
        self.assertTrue(out.startswith(f"Glowmender check of {shown(folder)}\n"), out)
        self.assertEqual(result.returncode, 1)

    def test_a_game_folder_the_ansi_code_page_cannot_spell(self):
        # Named as an argument, found as the folder the program lies in, and as the current one
        # (by a program elsewhere); its report spells every name as it is.
        folder = make_scratch_folder("checker-unspellable") / "Кириллица 日本語 emoji😀"
        for path, content in {"Glowmender/clouds.xml": b"<clouds>", "Glowmender/雲.xml": b"<c/>",
                              "Glowmender/Glowmender.ini": b"[GLOBAL]\r\nreload_key=PageUp\r\n"}.items():
            write_file(folder, path, content)
        program = folder / os.path.basename(NATIVE or "GlowmenderCheck.exe")
        shutil.copy2(NATIVE or BIN / "GlowmenderCheck.exe", program)
        named = [NATIVE, str(folder)] if NATIVE else [WINE_RUN, str(program), "--no-wait", wine_path(str(folder))]
        own = [str(program)] if NATIVE else [WINE_RUN, str(program), "--no-wait"]
        current = [NATIVE] if NATIVE else [WINE_RUN, str(BIN / "GlowmenderCheck.exe"), "--no-wait"]
        elsewhere = make_scratch_folder("elsewhere")
        for how, command, cwd in (("named", named, elsewhere), ("its own", own, elsewhere),
                                  ("current", current, folder)):
            with self.subTest(how):
                result = run_program(command, cwd=cwd)
                out = result.stdout.decode("utf-8").replace("\r\n", "\n")
                self.assertTrue(out.startswith(f"Glowmender check of {shown(folder)}\n"), out)
                self.assertIn("! clouds.xml                  not valid XML at line 1, column 9: no element found", out)
                self.assertIn("! Glowmender\\雲.xml            no name the plugin reloads is close\n", out)
                self.assertIn("  reload_key                  PageUp (33)\n", out)
                self.assertEqual((result.returncode, result.stderr), (1, b""))

    @unittest.skipIf(NATIVE, "a console of its own exists only on Windows")
    def test_in_a_console_of_its_own_it_waits_for_enter_unless_told_not_to(self):
        # Under Wine a terminal of its own is such a console, as a double click makes one.
        folder = game_folder("checker-console", {"Glowmender/clouds.xml": "<clouds/>"})
        for args, waits in (([], True), (["--no-wait"], False)):
            with self.subTest(args=args):
                master, slave = pty.openpty()
                process = subprocess.Popen([WINE_RUN, str(BIN / "GlowmenderCheck.exe"), *args,
                                            wine_path(str(folder))], stdin=slave, stdout=slave, stderr=slave)
                os.close(slave)
                try:
                    out = read_terminal(master, process, b"Press Enter to close this window.")
                    self.assertIn(b"No problems found.", out)
                    if waits:
                        self.assertIn(b"Press Enter to close this window.", out)
                        self.assertIsNone(process.poll(), "closed before Enter")
                        # Again until it ends: a console that starts reading drops what was
                        # typed before.
                        deadline = time.monotonic() + 60
                        while process.poll() is None and time.monotonic() < deadline:
                            os.write(master, b"\r")
                            read_terminal(master, process, b"\n", timeout=0.5)
                    else:
                        self.assertNotIn(b"Press Enter", out)
                    self.assertEqual(process.wait(timeout=60), 0)
                finally:
                    if process.poll() is None:
                        process.kill()
                    os.close(master)

    @unittest.skipIf(NATIVE, "a console of its own exists only on Windows")
    def test_waits_for_enter_only_in_a_console_of_its_own(self):
        folder = game_folder("checker-wait", {"Glowmender/clouds.xml": "<clouds/>"})
        # Input that is no console: started from a script, it must not wait for anyone.
        result = run_program([WINE_RUN, str(BIN / "GlowmenderCheck.exe"), wine_path(str(folder))])
        self.assertNotIn(b"Press Enter", result.stdout)
        self.assertEqual(result.returncode, 0)


if __name__ == "__main__":
    unittest.main()
