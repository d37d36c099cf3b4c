"""The plugin bound to the stand-in game: the addresses it resolves, the buffers it redirects, and
what it does when a signature or the weather entry cannot be found."""
import re
import unittest

from gamerun import make_game_folder, run_game, write_file

PLUGIN = "Glowmender.asi"
ASI = f"in {PLUGIN}"
PARKED = f"hook: {PLUGIN} scriptWait(4294967295): parked"

# The plugin's text for each game buffer, as the game's report names the buffers.
REDIRECTED = {
    "visualSettingsPath": "Glowmender/visualsettings.dat",
    "waterTunePath": "Glowmender/watertune.xml",
    "cloudsPath": "Glowmender/clouds.xml",
    "lensFlarePath0": "Glowmender/lensflare_m.xml",
    "lensFlarePath1": "Glowmender/lensflare_f.xml",
    "lensFlarePath2": "Glowmender/lensflare_t.xml",
    "weatherEntry": "Glowmender/weather.xml",
}

# Every file the reload pass knows, each of its own length so that a loader reading the wrong
# one shows. The timecycles are the first and the last record of the table.
FILES = {
    "visualsettings.dat": "sky.intensity 1.4\n",
    "watertune.xml": "<watertune/>\n",
    "clouds.xml": "<clouds density=\"0.35\"/>\n",
    "vfxlightningsettings.xml": "<lightning/>\n\n",
    "weather.xml": "<weather kind=\"rain\"/>\n",
    "timecycle/w_extrasunny.xml": "<timecycle name=\"extrasunny\"/>\n",
    "timecycle/w_halloween.xml": "<timecycle name=\"halloween\"/>\n",
    "cloudkeyframes.xml": "<keyframes/>\n\n\n",
    "lensflare_m.xml": "<flare kind=\"m\"/>\n",
    "lensflare_f.xml": "<flare kind=\"f\"/>\n\n",
    "lensflare_t.xml": "<flare kind=\"t\"/>\n\n\n",
}

LOG_ENTRY = re.compile(r"\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] \[(INFO|INIT|ERROR|DEBUG)\] ")


def game_with_files(name):
    return make_game_folder(name, plugin=FILES)


def size(file):
    return len(FILES[file].encode())


def log_entries(run):
    """[(kind, body)] of the log, bodies exactly as written (CR LF included); entries written
    without a line end run on into the next one, which this splits apart again."""
    data = run.log_bytes()
    if data is None:
        return []
    text = data.decode("latin-1")
    starts = list(LOG_ENTRY.finditer(text))
    return [(m.group(1), text[m.end():starts[i + 1].start() if i + 1 < len(starts) else len(text)])
            for i, m in enumerate(starts)]


def read_addresses(folder):
    addresses = {}
    for line in (folder / "addresses.txt").read_text().splitlines():
        name, value = line.split()
        addresses[name] = int(value, 16)
    return addresses


def debug_entry(addresses):
    """The DEBUG entry the plugin should write for the game's real addresses."""
    paths = ", ".join(f"{addresses[f'lensFlarePaths[{i}]']:X}" for i in range(3))
    return ("DEBUG", f"{addresses['lensFlareLoad']:X}\r\n{paths}\r\n")


def buffer_report(run):
    """{buffer name: how the game found it at the end of the run}."""
    report = {}
    for line in run.lines("game: buffer "):
        name, state = line[len("game: buffer "):].split(" ", 1)
        report[name] = state
    return report


def loader_lines(run):
    return run.lines("loader: ")


class Binding(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # The game on its own: its buffers as it starts, and where its data lies.
        folder = make_game_folder("binding-baseline", files=("GTA5.exe", "ScriptHookV.dll"))
        run = run_game(folder, "expect no-plugin\nframes 1\n", args=("--addresses", "addresses.txt"))
        cls.original = buffer_report(run)
        cls.addresses = read_addresses(folder)
        cls.game_text = {}
        for name, state in cls.original.items():
            match = re.fullmatch(r'"([^"\\]*)", filler intact', state)
            assert match, f"untouched buffer {name} reported as {state}"
            cls.game_text[name] = match.group(1)
        cls.weather_index = ((cls.addresses["weatherPath"] - cls.addresses["dataFileEntries"]) // 168)

    def redirected(self, name):
        """A buffer holding the plugin's text, one zero, and the rest of the game's text intact."""
        text, game = REDIRECTED[name], self.game_text[name]
        self.assertGreater(len(game), len(text), f"the game's {name} must be the longer text")
        return f'"{text}", then "{game[len(text) + 1:]}", filler intact'

    def test_every_address_is_the_games_own(self):
        folder = game_with_files("binding-all")
        run = run_game(folder, "frames 4\nat 2 key 121 press\n", args=("--addresses", "addresses.txt"))
        addresses = read_addresses(folder)

        # Each loader was entered at its own address with its own object and read the plugin's
        # file through its own buffer, or the path it was handed, or its own timecycle record.
        self.assertEqual(loader_lines(run), [
            "loader: visualSettingsLoad(visualSettingsObject, [1000, 0, 0, 0] aligned 16) reads "
            f'"Glowmender/visualsettings.dat": {size("visualsettings.dat")} bytes -> 1',
            f'loader: waterTuneLoad() reads "Glowmender/watertune.xml": {size("watertune.xml")} bytes -> 1',
            f'loader: cloudsLoad(1) reads "Glowmender/clouds.xml": {size("clouds.xml")} bytes',
            f'loader: vfxLightningLoad(vfxLightningObject, "Glowmender/vfxlightningsettings.xml" {ASI}, '
            f'"xml" {ASI}, vfxLightningContext, 0) reads "Glowmender/vfxlightningsettings.xml": '
            f'{size("vfxlightningsettings.xml")} bytes',
            f'loader: weatherLoad(weatherObject, 4) reads "Glowmender/weather.xml": {size("weather.xml")} bytes',
            "loader: timecycleReload(timecycleObject, 4)",
            'loader:   timecycle 0 "Glowmender/timecycle/w_extrasunny.xml" zero-filled to byte 64, '
            f'tail intact: {size("timecycle/w_extrasunny.xml")} bytes',
            'loader:   timecycle 14 "Glowmender/timecycle/w_halloween.xml" zero-filled to byte 64, '
            f'tail intact: {size("timecycle/w_halloween.xml")} bytes',
            "loader:   13 other timecycle records untouched",
            f'loader: cloudKeyframesLoad(cloudKeyframesObject, "Glowmender/cloudkeyframes.xml" {ASI}, 0) '
            f'reads "Glowmender/cloudkeyframes.xml": {size("cloudkeyframes.xml")} bytes -> 1',
            f'loader: lensFlareLoad(lensFlareObject) reads "Glowmender/lensflare_m.xml": {size("lensflare_m.xml")} '
            f'bytes, "Glowmender/lensflare_f.xml": {size("lensflare_f.xml")} bytes, '
            f'"Glowmender/lensflare_t.xml": {size("lensflare_t.xml")} bytes',
        ])
        self.assertNotIn(PARKED, run.transcript)

        # One DEBUG entry naming the lens-flare loader and its three buffers, and no ERROR.
        entries = log_entries(run)
        self.assertEqual([e for e in entries if e[0] in ("DEBUG", "ERROR")], [debug_entry(addresses)])

        # Every buffer holds exactly the plugin's text and one zero; nothing after it was touched.
        self.assertEqual(buffer_report(run), {name: self.redirected(name) for name in REDIRECTED})
        self.assertEqual(run.lines("game: data-file entry "), [])
        self.assertEqual(run.lines("game: rewritten timecycle"), [
            'game: rewritten timecycle 0 "common:/data/timecycle/w_extrasunny.xml" zero-filled to byte 64, tail intact',
            'game: rewritten timecycle 14 "common:/data/timecycle/w_halloween.xml" zero-filled to byte 64, tail intact',
        ])
        self.assertEqual(run.lines("game: timecycle"), ["game: timecycle table: 13 records untouched"])

    def test_a_missing_signature_parks_the_script_before_anything_is_redirected(self):
        # A signature that does not occur, or one whose operands lead outside the image (as after
        # a game update that moved the code around a signature): a wild address is never called,
        # read through or written.
        moved = [(f"move-operand {operand}", number) for operand, number in (
            ("visualSettingsLoad past-image", 1), ("visualSettingsPath past-image", 1),
            ("cloudsLoad into-data", 1), ("timecycleFiles past-image", 1),
            ("waterTunePath past-image", 2), ("vfxLightningObjectRef past-image", 3),
            ("cloudKeyframesObject past-image", 5), ("lensFlareLoad into-data", 6),
            ("lensFlarePath2 past-image", 6), ("lensFlareObject past-image", 7))]
        cases = [(f"break-signature {number}", number) for number in range(1, 8)] + moved
        woken = f"hook: {PLUGIN} woken from its park"
        for switch, number in cases:
            with self.subTest(switch):
                folder = game_with_files(f"binding-{switch}")
                # Woken twice: however often the park ends, the script parks again.
                run = run_game(folder, f"switch {switch}\nframes 8\n"
                                       "at 2 key 121 press\nat 3 wake\nat 4 key 121 press\n"
                                       "at 5 wake\nat 6 key 121 press\n",
                               args=("--addresses", "addresses.txt"))
                addresses = read_addresses(folder)

                waits = [line for line in run.lines(f"hook: {PLUGIN} ") if "scriptWait" in line or "woken" in line]
                self.assertEqual(waits, [PARKED, woken, PARKED, woken, PARKED])
                self.assertEqual(loader_lines(run), [])
                self.assertEqual(run.lines("feed: "), [])
                self.assertEqual(buffer_report(run), self.original, "a buffer was redirected")

                # The failure line without a line end; the signatures before it were bound, and
                # once the park ends the later ones are too: the DEBUG entry comes before the
                # ERROR when only signature 7 is missing, after it (on waking) when one of 1 to 5
                # is, and never without signature 6.
                entries = [e for e in log_entries(run) if e[0] in ("DEBUG", "ERROR")]
                error = ("ERROR", f"Unable to find address #{number}. Aborting...")
                expected = {7: [debug_entry(addresses), error], 6: [error]}.get(
                    number, [error, debug_entry(addresses)])
                self.assertEqual(entries, expected)

    def test_the_games_other_edition_parks_the_script_before_the_scan(self):
        # Told by the main module's name alone: the same image under GTA5_Enhanced.exe, which the
        # signatures would match here, is never scanned, bound or redirected.
        woken = f"hook: {PLUGIN} woken from its park"
        for show_problems in (True, False):
            with self.subTest(show_problems=show_problems):
                folder = make_game_folder("binding-enhanced", plugin=FILES,
                                          ini=f"[GLOBAL]\r\nshow_problems={int(show_problems)}\r\n")
                (folder / "GTA5.exe").rename(folder / "GTA5_Enhanced.exe")
                run = run_game(folder, "frames 6\nat 2 key 121 press\nat 3 wake\nat 4 key 121 press\n",
                               executable="GTA5_Enhanced.exe")
                waits = [line for line in run.lines(f"hook: {PLUGIN} ") if "scriptWait" in line or "woken" in line]
                self.assertEqual(waits, [PARKED, woken, PARKED])
                self.assertEqual(loader_lines(run), [])
                self.assertEqual(buffer_report(run), self.original, "a buffer was redirected")
                self.assertEqual(run.lines("feed: "), ["feed: ~r~Glowmender is inactive:~w~ it works with GTA5.exe "
                                                       "only, not GTA5_Enhanced.exe"] if show_problems else [])
                entries = [e for e in log_entries(run) if e[0] in ("DEBUG", "ERROR")]
                self.assertEqual(entries, [("ERROR", "The game is GTA5_Enhanced.exe: Glowmender works with GTA5.exe "
                                                     "only. Aborting...\r\n")])

    def test_the_weather_entry_only_where_the_list_shows_it(self):
        found = self.redirected("weatherEntry")
        untouched = self.original["weatherEntry"]
        cases = [
            ("no weather entry", "datafile-weather absent", "(no weather entry)"),
            ("list variable null", "datafile-list null", untouched),
            ("count zero", "datafile-count 0", untouched),
            ("count negative", "datafile-count -1", untouched),
            ("count ends before the entry", f"datafile-count {self.weather_index}", untouched),
            ("count ends with the entry", f"datafile-count {self.weather_index + 1}", found),
            ("list signature missing", "break-signature 8", untouched),
            ("list variable outside the image", "move-operand dataFileListRef past-image", untouched),
        ]
        for case, switch, weather in cases:
            with self.subTest(case):
                folder = make_game_folder("binding-weather")
                run = run_game(folder, f"switch {switch}\nframes 2\n")
                expected = {name: self.redirected(name) for name in REDIRECTED}
                expected["weatherEntry"] = weather
                self.assertEqual(buffer_report(run), expected)
                # The entries that differ from the weather file's name only by a missing or an
                # extra tail are left alone.
                self.assertEqual(run.lines("game: data-file entry "), [])
                self.assertEqual([e[0] for e in log_entries(run) if e[0] in ("DEBUG", "ERROR")], ["DEBUG"])

    def test_a_weather_entry_left_by_an_earlier_copy_counts_as_found(self):
        # An earlier copy of the plugin in this process renamed the entry to the plugin's path:
        # this one reloads the weather through it instead of reporting a failure. The entry as
        # such a copy leaves it, and the plugin itself unloaded and loaded again.
        cases = {
            "left before the game starts": "switch datafile-weather redirected\nframes 4\n"
                                           "at 2 key 121 press\n",
            "plugin loaded again": "frames 9\nat 3 unload Glowmender.asi\nat 4 load Glowmender.asi\n"
                                   "at 7 key 121 press\n",
        }
        for case, scenario in cases.items():
            with self.subTest(case):
                folder = make_game_folder("binding-weather-left")
                write_file(folder, "Glowmender/weather.xml", FILES["weather.xml"])
                run = run_game(folder, scenario)
                self.assertEqual(run.lines("feed: "), ["feed: ~g~Successfully~w~ reloaded weather.xml"])
                self.assertEqual(loader_lines(run), [
                    f'loader: weatherLoad(weatherObject, 4) reads "Glowmender/weather.xml": {size("weather.xml")} bytes'])
                self.assertTrue(buffer_report(run)["weatherEntry"].startswith('"Glowmender/weather.xml", '))


class StandInGame(unittest.TestCase):
    """What the game itself does for the tests above: its loaders' rules and its refusals."""

    def test_loaders_judge_files_and_run_scenario_actions_inside_the_call(self):
        folder = make_game_folder("binding-loader-rules")
        # The visual settings are the game's own text, failed only by the "#broken" mark; every
        # XML file is parsed, and one that is not well-formed is named so, and failed where the
        # loader answers.
        for file, content in {"visualsettings.dat": "#broken\r\nsky 1\n", "watertune.xml": "",
                              "cloudkeyframes.xml": "<keyframes>\r\n</keyframe>\r\n", "clouds.xml": "<clouds/>",
                              "lensflare_m.xml": "<m/>", "lensflare_f.xml": "<f>", "lensflare_t.xml": "<t/>"}.items():
            write_file(folder, "Glowmender/" + file, content)
        run = run_game(folder, "frames 6\nat 2 key 121 press\nat 4 key 121 press\n"
                               "on cloudsLoad delete Glowmender/clouds.xml\n"
                               "on lensFlareLoad write Glowmender/lensflare_m.xml <m>12345\n"
                               "on lensFlareLoad append Glowmender/lensflare_m.xml 6</m>\n"
                               "on lensFlareLoad append Glowmender/lensflare_t.xml \\n\n")
        keyframes = (f'loader: cloudKeyframesLoad(cloudKeyframesObject, "Glowmender/cloudkeyframes.xml" {ASI}, 0) '
                     'reads "Glowmender/cloudkeyframes.xml": 26 bytes (XML error: mismatched tag at line 2, '
                     'column 3) -> 0')
        self.assertEqual(loader_lines(run), [
            'loader: visualSettingsLoad(visualSettingsObject, [1000, 0, 0, 0] aligned 16) reads '
            '"Glowmender/visualsettings.dat": 15 bytes -> 0',
            'loader: waterTuneLoad() reads "Glowmender/watertune.xml": 0 bytes '
            '(XML error: no element found at line 1, column 1) -> 0',
            'loader: cloudsLoad(1) reads "Glowmender/clouds.xml": missing',
            keyframes,
            'loader: lensFlareLoad(lensFlareObject) reads "Glowmender/lensflare_m.xml": 13 bytes, '
            '"Glowmender/lensflare_f.xml": 3 bytes (XML error: no element found at line 1, column 4), '
            '"Glowmender/lensflare_t.xml": 5 bytes',
            'loader: visualSettingsLoad(visualSettingsObject, [1000, 0, 0, 0] aligned 16) reads '
            '"Glowmender/visualsettings.dat": 15 bytes -> 0',
            'loader: waterTuneLoad() reads "Glowmender/watertune.xml": 0 bytes '
            '(XML error: no element found at line 1, column 1) -> 0',
            keyframes,
            'loader: lensFlareLoad(lensFlareObject) reads "Glowmender/lensflare_m.xml": 13 bytes, '
            '"Glowmender/lensflare_f.xml": 3 bytes (XML error: no element found at line 1, column 4), '
            '"Glowmender/lensflare_t.xml": 6 bytes',
        ])
        # The actions ran inside the call, before its line, in file order, on every call.
        frame = run.frames()[2]
        self.assertLess(frame.index("game: delete Glowmender/clouds.xml"),
                        frame.index('loader: cloudsLoad(1) reads "Glowmender/clouds.xml": missing'))

    def test_refuses_to_run_on_a_scenario_it_cannot_honour(self):
        cases = {
            "switch unheard-of\n": "unknown switch unheard-of",
            "switch break-signature 9\n": "expected: switch break-signature <1 to 8>",
            "switch datafile-count 7\n": "expected: switch datafile-count <-32768 to 6>",
            "on gameLoad delete x\n": "no loader named gameLoad",
            "switch move-operand weatherObject into-data\n":
                "expected: switch move-operand <operand> past-image, or <function> into-data",
        }
        for scenario, reason in cases.items():
            with self.subTest(scenario):
                run = run_game(make_game_folder("binding-refusal"), scenario, check=False)
                self.assertEqual(run.returncode, 3)
                self.assertEqual(run.transcript, [f"game: refusing to run: {reason}"])

    def test_a_change_past_a_buffers_room_fails_the_run(self):
        # Each buffer offers a plugin a room smaller than itself; a byte changed at or past its
        # end, as an overrun would, fails the run with a line that names it.
        cases = [
            ("cloudsPath", 21, None),
            ("cloudsPath", 22, "cloudsPath: byte 22 changed, at or past the end of its 22-byte room"),
            ("visualSettingsPath", 63, "visualSettingsPath: byte 63 changed, at or past the end of its 30-byte room"),
            ("lensFlarePath1", 27, "lensFlarePath1: byte 27 changed, at or past the end of its 27-byte room"),
            ("weatherEntry", 22, None),
            ("weatherEntry", 23, "weatherEntry: byte 23 changed, at or past the end of its 23-byte room"),
            ("dataFileEntry0", 0, "dataFileEntry0: byte 0 changed, at or past the end of its 0-byte room"),
            ("timecycle14", 64, None),
            ("timecycle14", 65, "timecycle14: byte 65 changed, at or past the end of its 65-byte room"),
        ]
        for buffer, offset, overrun in cases:
            with self.subTest(buffer=buffer, offset=offset):
                folder = make_game_folder("binding-room")
                run = run_game(folder, f"frames 3\nat 2 scribble {buffer} {offset}\n", check=False)
                self.assertIn(f"game: scribble byte {offset} of {buffer}", run.transcript)
                if overrun is None:
                    self.assertEqual(run.returncode, 0, run.stderr)
                    self.assertEqual(run.lines("game: OVERRUN"), [])
                else:
                    self.assertEqual(run.returncode, 5)
                    self.assertEqual(run.lines("game: OVERRUN"), [f"game: OVERRUN {overrun}"])
                    self.assertEqual(run.transcript[-1], "game: run failed: a buffer changed at or "
                                                         "past the end of the room it offers")


if __name__ == "__main__":
    unittest.main()
