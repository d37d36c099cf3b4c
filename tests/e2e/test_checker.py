"""The checker program on a folder of fixtures: its whole report, its exit status and its usage.

The same module runs the native glowmender-check (GLOWMENDER_CHECK names it) and, under Wine,
GlowmenderCheck.exe; both must print the same judgement of the same folder.
"""
import os
import pty
import select
import shutil
import subprocess
import time
import unittest

from gamerun import BIN, WINE_RUN, make_scratch_folder, run_program, write_file

NATIVE = os.environ.get("GLOWMENDER_CHECK")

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
    "Glowmender/Glowmender.ini": "[GLOBAL]\r\n; the player's own settings\r\nreload_key = \"PageUp\"\r\n"
                                 "compare_key=Foo\r\ncheck_files=2\r\nlog_reloads=0x1\r\n",
}
REPORT = """\
Glowmender check of {folder}

Files the plugin reloads, in its order:
  visualsettings.dat          reload
  watertune.xml               not valid XML at line 2, column 11: mismatched tag
  clouds.xml                  reload
  weather.xml                 reload
  timecycle\\w_clear.xml       not valid XML at line 1, column 12: no element found
  timecycle\\w_rain.xml        reload
  lensflare_m.xml             not reloaded: lens flares incomplete, missing lensflare_f.xml
  lensflare_t.xml             not reloaded: lens flares incomplete, missing lensflare_f.xml

Files the plugin does not reload:
  Glowmender\\cloud.xml        did you mean clouds.xml?
  Glowmender\\notes.dat        no name the plugin reloads is close
  Glowmender\\w_clouds.xml     did you mean Glowmender\\timecycle\\w_clouds.xml?
  Glowmender\\timecycle\\w_rian.xml did you mean w_rain.xml?

Settings in Glowmender\\Glowmender.ini:
  reload_key                  PageUp (33)
  compare_key                 off
  previous_key                off
  hour_key                    off
  hour_back_key               off
  release_key                 off
  check_files                 on
  log_reloads                 on
  show_problems               off
  reload_on_save              off
  show_panel                  off
  follow_weather              off
  Note: compare_key Foo is not a key; compare is off

8 problems found.
"""


def run_checker(*args):
    """(exit status, stdout with LF line ends, stderr) of the checker."""
    if NATIVE:
        command = [NATIVE, *args]
    else:
        command = [WINE_RUN, str(BIN / "GlowmenderCheck.exe"), "--no-wait",
                   *[wine_path(a) if os.path.isabs(a) else a for a in args]]
    result = run_program(command)
    return (result.returncode, result.stdout.decode("latin-1").replace("\r\n", "\n"),
            result.stderr.decode("latin-1"))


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
    """The plugin folder as the report names it."""
    return str(folder) + "/Glowmender" if NATIVE else wine_path(str(folder)) + "\\Glowmender"


def game_folder(name, files):
    folder = make_scratch_folder(name)
    for path, content in files.items():
        write_file(folder, path, content if isinstance(content, bytes) else content.encode())
    return folder


class Checker(unittest.TestCase):
    maxDiff = None

    def test_report_on_a_folder_of_fixtures(self):
        folder = game_folder("checker", FIXTURE)
        (folder / "Glowmender" / "weathr.xml").mkdir()  # a folder: never a misplaced file
        status, out, err = run_checker(str(folder))
        self.assertEqual(out, REPORT.format(folder=shown(folder)))
        self.assertEqual((status, err), (1, ""))

    def test_a_good_folder_is_reported_good(self):
        folder = game_folder("checker-good", {
            "Glowmender/clouds.xml": "<clouds/>",
            "Glowmender/timecycle/w_snow.xml": "<t/>",
            "Glowmender/timecycle/readme.txt": "x",
        })
        status, out, _ = run_checker(str(folder))
        self.assertEqual(out, f"""\
Glowmender check of {shown(folder)}

Files the plugin reloads, in its order:
  clouds.xml                  reload
  timecycle\\w_snow.xml        reload

Settings: no Glowmender\\Glowmender.ini, so the defaults:
  reload_key                  F10 (121)
  compare_key                 off
  previous_key                off
  hour_key                    off
  hour_back_key               off
  release_key                 off
  check_files                 off
  log_reloads                 off
  show_problems               off
  reload_on_save              off
  show_panel                  off
  follow_weather              off

No problems found.
""")
        self.assertEqual(status, 0)

    def test_the_plugin_folder_is_found_in_any_case(self):
        folder = game_folder("checker-case", {"glowmender/Clouds.xml": "<clouds/>"})
        status, out, _ = run_checker(str(folder))
        self.assertIn("  clouds.xml                  reload\n", out)
        self.assertEqual(status, 0)

    def test_keys_that_are_off_and_a_missing_plugin_folder(self):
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
                folder = game_folder("checker-key", {"Glowmender/Glowmender.ini": f"[GLOBAL]\r\n{ini}\r\n"})
                status, out, _ = run_checker(str(folder))
                self.assertIn(f"  reload_key                  {shown_key}\n", out)
                if note:
                    self.assertIn(f"  {note}\n", out)
                self.assertIn("  (none)\n", out)
                self.assertTrue(out.endswith("\nNo problems found.\n"), out)
                self.assertEqual(status, 0)

        # A note of a setting that does not do what the file says is a problem.
        folder = game_folder("checker-word", {"Glowmender/Glowmender.ini": "[GLOBAL]\r\ncheck_files=maybe\r\n"})
        status, out, _ = run_checker(str(folder))
        self.assertIn("  Note: check_files maybe is not on or off; using off\n", out)
        self.assertTrue(out.endswith("\n1 problem found.\n"), out)
        self.assertEqual(status, 1)

        empty = make_scratch_folder("checker-empty")
        status, out, _ = run_checker(str(empty))
        self.assertEqual(out, f"Glowmender check of {shown(empty)}\n\n"
                              "There is no Glowmender folder here: the plugin has nothing to reload.\n")
        self.assertEqual(status, 1)

    def test_settings_in_effect_for_scripts(self):
        # What play mode shows the player: the settings as the report reads them, one per line.
        keys = "previous_key=0\nhour_key=0\nhour_back_key=0\nrelease_key=0\n"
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
        self.assertIn("  clouds.xml                  not valid XML at line 1, column 9: no element found", out)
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
                self.assertIn("  clouds.xml                  not valid XML at line 1, column 9: no element found", out)
                self.assertIn("  Glowmender\\雲.xml            no name the plugin reloads is close\n", out)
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
