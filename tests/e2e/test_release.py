"""The release: the zip a player downloads, its settings file, and the one version number."""
import configparser
import os
import re
import shutil
import unittest
import zipfile
from pathlib import Path

from gamerun import BIN, make_game_folder, run_game, write_file

ZIP = Path(os.environ["GLOWMENDER_DIST_ZIP"])
VERSION = os.environ["GLOWMENDER_VERSION"]
SOURCE = Path(os.environ["GLOWMENDER_SOURCE_DIR"])

DATA_FILES = ["visualsettings.dat", "watertune.xml", "clouds.xml", "vfxlightningsettings.xml",
              "weather.xml", "cloudkeyframes.xml", "lensflare_m.xml", "lensflare_f.xml",
              "lensflare_t.xml"]
TIMECYCLES = ["extrasunny", "clear", "clouds", "smog", "foggy", "overcast", "rain", "thunder",
              "clearing", "neutral", "snow", "blizzard", "snowlight", "xmas", "halloween"]


class ReleaseZip(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.zip = zipfile.ZipFile(ZIP)
        cls.names = sorted(cls.zip.namelist())

    def test_name_and_contents(self):
        self.assertEqual(ZIP.name, f"Glowmender-{VERSION}.zip")
        self.assertEqual((SOURCE / "VERSION").read_text().strip(), VERSION)
        self.assertEqual(self.names, ["Glowmender.asi", "Glowmender/", "Glowmender/Glowmender.ini",
                                      "Glowmender/timecycle/", "README.txt"])
        self.assertTrue(self.zip.getinfo("Glowmender/timecycle/").is_dir())
        self.assertFalse(any("scripthook" in name.lower() for name in self.names))

    def test_ships_the_plugin_the_tests_ran(self):
        self.assertEqual(self.zip.read("Glowmender.asi"), (BIN / "Glowmender.asi").read_bytes())

    def test_settings_file(self):
        text = self.zip.read("Glowmender/Glowmender.ini").decode("ascii")
        ini = configparser.ConfigParser(comment_prefixes=(";",))
        ini.read_string(text)
        self.assertEqual(ini.sections(), ["GLOBAL"])
        self.assertEqual(dict(ini["GLOBAL"]), {"reload_key": "121"})
        comments = "\n".join(line for line in text.splitlines() if line.startswith(";"))
        for number, code in enumerate(range(112, 124), start=1):
            self.assertRegex(comments, rf"F{number}\s*=\s*{code}\b")
        self.assertIn("decimal", comments)
        self.assertIn("255 or more", comments)

    def test_readme_covers_files_key_messages_and_errors(self):
        readme = self.zip.read("README.txt").decode("ascii")
        self.assertIn(f"Glowmender {VERSION}", readme)
        for file in DATA_FILES:
            self.assertIn(f"Glowmender\\{file}", readme)
        for name in TIMECYCLES:
            self.assertRegex(readme, rf"\bw_{name}\.xml\b")
        for text in ("F10", "reload_key", "Successfully reloaded", "Error: An unknown error occurred",
                     "Unable to find address #N. Aborting...",
                     "Unable to retrieve MODULEINFO from GTA5.exe. Aborting...",
                     "Using game version"):
            self.assertIn(text, readme)

    def test_unpacked_into_a_game_folder_it_works_and_its_key_can_be_changed(self):
        folder = make_game_folder("unpacked", files=("GTA5.exe", "ScriptHookV.dll"))
        self.zip.extractall(folder)
        write_file(folder, "Glowmender/clouds.xml", "<clouds/>\n")
        run = run_game(folder, "frames 6\nat 2 key 121 press\nat 4 key 65 press\n")
        self.assertEqual(run.lines("feed: "), ["feed: ~g~Successfully~w~ reloaded clouds.xml"])
        self.assertEqual([frame for frame, lines in run.frames().items() if any(l.startswith("feed:") for l in lines)], [2])

        # A player edits the shipped file as its comments tell: the new key takes over.
        ini = folder / "Glowmender" / "Glowmender.ini"
        ini.write_text(re.sub(r"reload_key=121", "reload_key=65", ini.read_text()))
        run = run_game(folder, "frames 6\nat 2 key 121 press\nat 4 key 65 press\n")
        self.assertEqual([frame for frame, lines in run.frames().items() if any(l.startswith("feed:") for l in lines)], [4])
        # The plugin only reads its settings file.
        self.assertEqual(ini.read_text(), re.sub(r"reload_key=121", "reload_key=65",
                                                 self.zip.read("Glowmender/Glowmender.ini").decode()))


class StandInVersion(unittest.TestCase):
    def test_game_reports_the_project_version(self):
        folder = make_game_folder("version")
        run = run_game(folder, args=("--version",))
        self.assertEqual(run.stdout.strip(), f"GTA5.exe stand-in for Glowmender {VERSION}")
        shutil.rmtree(folder)


if __name__ == "__main__":
    unittest.main()
