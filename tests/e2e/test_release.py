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
        # Nothing loose in the game folder but the plugin: the readme lies in Glowmender\.
        self.assertEqual(self.names, ["Glowmender.asi", "Glowmender/", "Glowmender/Glowmender.ini",
                                      "Glowmender/README.txt", "Glowmender/licenses/",
                                      "Glowmender/licenses/pugixml.txt", "Glowmender/timecycle/"])
        self.assertTrue(self.zip.getinfo("Glowmender/timecycle/").is_dir())
        self.assertIn("MIT License", self.zip.read("Glowmender/licenses/pugixml.txt").decode())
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
        readme = self.zip.read("Glowmender/README.txt").decode("ascii")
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

    def test_text_files_have_windows_line_ends(self):
        for name in ("Glowmender/README.txt", "Glowmender/Glowmender.ini"):
            with self.subTest(name=name):
                data = self.zip.read(name)
                self.assertTrue(data.endswith(b"\r\n"))
                self.assertNotRegex(data, rb"(?<!\r)\n", "a line feed without carriage return")
                self.assertNotIn(b"\r\r", data)

    def readme_parts(self):
        """The readme's parts by title: a title is a line underlined with dashes."""
        lines = self.zip.read("Glowmender/README.txt").decode("ascii").splitlines()
        titles = [i for i in range(1, len(lines)) if re.fullmatch(r"-{3,}", lines[i])]
        return {lines[i - 1]: "\n".join(lines[i + 1:(following - 1)])
                for i, following in zip(titles, titles[1:] + [len(lines) + 1])}

    def test_readme_for_players(self):
        parts = self.readme_parts()
        # Uninstalling removes everything the zip and the plugin put into the game folder.
        uninstall = " ".join(parts["Installing"].split()).split("To uninstall", 1)[1]
        for name in self.names:
            top = name.split("/")[0]
            self.assertIn(top, uninstall)
        self.assertIn("Glowmender.log", uninstall)
        self.assertIn("readme", uninstall)

        requirements = " ".join(parts["Requirements"].split())
        for text in ("ScriptHookV.dll", "dinput8.dll", "single player", "signature",
                     "Using game version"):
            self.assertIn(text, requirements)

        # Where the files come from names only the game paths the plugin itself works with.
        origin = parts["Where the files come from"]
        paths = re.findall(r"\b(?:common|platform):/\S+", origin)
        self.assertEqual(sorted(set(paths)), ["common:/data/levels/gta5/weather.xml",
                                              "common:/data/timecycle/",
                                              "common:/data/timecycle/w_extrasunny.xml,"])
        self.assertIn("update archive", origin)

        messages = parts["What the messages on screen mean"]
        answering, told = messages.split("The game loaded the file.")[0], messages.split(
            "The game loaded the file.")[1].split("Error:")[0]
        for name in ("visualsettings.dat", "watertune.xml", "CloudKeyframes.xml"):
            self.assertIn(name, answering)
        for name in ("clouds.xml", "vfxlightningsettings.xml", "weather.xml", "timecycles",
                     "lensflare data"):
            self.assertIn(f"reloaded {name}", told)
            self.assertNotIn(name, answering)
        self.assertIn("reports nothing back", told)

        self.assertIn("whenever it loads", parts["Known issues"])
        report = parts["Reporting a problem"]
        for line in ("Glowmender.asi (built", "Detected", "Using game version", "[ERROR]"):
            self.assertIn(line, report)

    def test_changelog_names_this_version_first(self):
        changes = self.readme_parts()["Changes"].split("\n")
        self.assertEqual(changes[0], VERSION)

    def test_unpacked_into_a_game_folder_it_works_and_its_key_can_be_changed(self):
        folder = make_game_folder("unpacked", files=("GTA5.exe", "ScriptHookV.dll"))
        self.zip.extractall(folder)
        write_file(folder, "Glowmender/clouds.xml", "<clouds/>\n")
        run = run_game(folder, "frames 6\nat 2 key 121 press\nat 4 key 65 press\n")
        self.assertEqual(run.lines("feed: "), ["feed: ~g~Successfully~w~ reloaded clouds.xml"])
        self.assertEqual([frame for frame, lines in run.frames().items() if any(l.startswith("feed:") for l in lines)], [2])

        # A player edits the shipped file as its comments tell: the new key takes over.
        ini = folder / "Glowmender" / "Glowmender.ini"
        ini.write_bytes(ini.read_bytes().replace(b"reload_key=121", b"reload_key=65"))
        run = run_game(folder, "frames 6\nat 2 key 121 press\nat 4 key 65 press\n")
        self.assertEqual([frame for frame, lines in run.frames().items() if any(l.startswith("feed:") for l in lines)], [4])
        # The plugin only reads its settings file.
        self.assertEqual(ini.read_bytes(), self.zip.read("Glowmender/Glowmender.ini").replace(
            b"reload_key=121", b"reload_key=65"))


class StandInVersion(unittest.TestCase):
    def test_game_reports_the_project_version(self):
        folder = make_game_folder("version")
        run = run_game(folder, args=("--version",))
        self.assertEqual(run.stdout.strip(), f"GTA5.exe stand-in for Glowmender {VERSION}")
        shutil.rmtree(folder)


if __name__ == "__main__":
    unittest.main()
