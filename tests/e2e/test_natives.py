"""The stand-in's natives beyond the feed: text drawing recorded as one panel line a frame, the
game's clock and its weather. NativeProbe.asi calls them as each test's program says and logs
what came back, so the natives are held to what a plugin relies on without the real plugin: the
arguments they take, the results they write through the addresses pushed, their state from frame
to frame, and the faults they catch."""
import re
import struct
import unittest

from gamerun import GAME_FILES, make_game_folder, run_game, write_file

PROBE_FILES = ("GTA5.exe", "ScriptHookV.dll", "NativeProbe.asi")

# The game's public natives, as the public native lists name them.
SET_TEXT_FONT = 0x66E0276CC5F6B9DA
SET_TEXT_SCALE = 0x07C837F9A01C34C9
SET_TEXT_COLOUR = 0xBE6B23FFA53FB442
BEGIN_DISPLAY_TEXT = 0x25FBB336DF1804CB
ADD_TEXT_COMPONENT = 0x6C188BE134E074AA
END_DISPLAY_TEXT = 0xCD015E5BB0D96A57
DRAW_RECT = 0x3A618A217E5154F0
BEGIN_FEED_TEXT = 0x202709F4C58A0424
POST_FEED_TICKER = 0x2ED7843F8F801023
GET_CLOCK_HOURS = 0x25223CA6B4D20B7F
GET_CLOCK_MINUTES = 0x13D2B8ADD79640F2
SET_CLOCK_TIME = 0x47C3B5848C3E45D8
PAUSE_CLOCK = 0x4055E40BD2DBEC1D
SET_WEATHER_PERSIST = 0xED712CA327900C8A
CLEAR_WEATHER_PERSIST = 0xCCC39339BEF76CF5
GET_WEATHER_STATE = 0xF3BBE884A14BB413
SET_WEATHER_STATE = 0x578C752848ECFA0C
# The weathers' hashes as the public lists give them.
WEATHER = {"EXTRASUNNY": 0x97AA0A79, "CLEAR": 0x36A83D84, "CLOUDS": 0x30FDAF5C, "SMOG": 0x10DCF4B5,
           "FOGGY": 0xAE737644, "OVERCAST": 0xBB898D2D, "RAIN": 0x54A69840, "THUNDER": 0xB677829F,
           "CLEARING": 0x6DB1A50D, "NEUTRAL": 0xA4CA1326, "SNOW": 0xEFB6EFF6,
           "BLIZZARD": 0x27EA2814, "SNOWLIGHT": 0x23FB812B, "XMAS": 0xAAC9C895,
           "HALLOWEEN": 0xC91A3202}
FILLER = 0xA5A5A5A5A5A5A5A5  # what the probe's slots hold before a call writes through them


def call(ticks, native, *arguments):
    return f"{ticks} {native:#x} {' '.join(arguments)}".rstrip()


def row(ticks, buffer, x, y, font=0, scale=(0.35, 0.35), rgba=(255, 255, 255, 255)):
    """One row of text, drawn as a plugin draws it; its text is in `buffer`, its label in 0."""
    return [call(ticks, SET_TEXT_FONT, f"i:{font}"),
            call(ticks, SET_TEXT_SCALE, *(f"f:{s}" for s in scale)),
            call(ticks, SET_TEXT_COLOUR, *(f"i:{c}" for c in rgba)),
            call(ticks, BEGIN_DISPLAY_TEXT, "t:0"),
            call(ticks, ADD_TEXT_COMPONENT, f"t:{buffer}"),
            call(ticks, END_DISPLAY_TEXT, f"f:{x}", f"f:{y}", "i:0")]


def rect(ticks, x, y, width, height, rgba):
    return call(ticks, DRAW_RECT, f"f:{x}", f"f:{y}", f"f:{width}", f"f:{height}",
                *(f"i:{c}" for c in rgba), "i:0")


def float_bits(value):
    return struct.unpack("<I", struct.pack("<f", value))[0]


class ProbeRun:
    """A game run with NativeProbe.asi and its program, and what the probe logged."""

    def __init__(self, name, program, scenario, files=PROBE_FILES, before=()):
        self.folder = make_game_folder(name, files=files)
        write_file(self.folder, "NativeProbe.txt", "\n".join(["1- text 0 STRING", *program]) + "\n")
        for path, content in before:
            write_file(self.folder, path, content)
        self.run = run_game(self.folder, scenario)
        self.log = (self.folder / "NativeProbe.log").read_text().splitlines()
        assert not any(line.startswith(("line ", "no NativeProbe")) for line in self.log), self.log
        self.frames = self.run.frames()

    def results(self, native):
        """(tick, first result word, {slot: value}) of every call of `native`, in order."""
        found = []
        for line in self.log:
            words = line.split()
            if int(words[2], 16) == native:
                slots = dict(re.findall(r"slot(\d) 0x([0-9A-F]{16})", line))
                found.append((int(words[1]), int(words[4], 16),
                              {int(n): int(v, 16) for n, v in slots.items()}))
        return found

    def lines_by_frame(self, prefix):
        return [(frame, line) for frame, lines in self.frames.items() for line in lines
                if line.startswith(prefix)]


class Panel(unittest.TestCase):
    def test_a_frame_is_one_line_recorded_only_when_it_changes(self):
        # Frames 0 to 5 draw a box with two rows, frames 6 and 7 change one row, then nothing.
        # The real plugin posts its feed message in frame 2, with the same text component
        # native: each text goes to its own command.
        program = [
            "1-8 text 1 ~r~Error~w~ clouds.xml: line 2, column 3",
            "1-6 text 2 ~y~Held:~w~ weather.xml",
            "7-8 text 2 ~g~All good",
            rect("1-8", 0.5, 0.1, 0.4, 0.2, (0, 0, 0, 160)),
            *row("1-8", 1, 0.31, 0.02, font=4, scale=(0.3, 0.35), rgba=(255, 0, 0, 255)),
            *row("1-8", 2, 0.31, 0.05),
        ]
        probe = ProbeRun("panel", program, "frames 12\nat 2 key 121 press\n",
                         files=GAME_FILES + ("NativeProbe.asi",),
                         before=[("Glowmender/clouds.xml", "<clouds/>\n")])
        box = "rect 0.500,0.100 0.400x0.200 rgba 0,0,0,160"
        first = ('text 0.310,0.020 font 4 scale 0.300,0.350 rgba 255,0,0,255 '
                 '"~r~Error~w~ clouds.xml: line 2, column 3"')
        second = 'text 0.310,0.050 font 0 scale 0.350,0.350 rgba 255,255,255,255 "~y~Held:~w~ weather.xml"'
        changed = 'text 0.310,0.050 font 0 scale 0.350,0.350 rgba 255,255,255,255 "~g~All good"'
        self.assertEqual(probe.lines_by_frame("panel: "), [
            (0, f"panel: {box} | {first} | {second} (13 natives)"),
            (6, f"panel: {box} | {first} | {changed} (13 natives)"),
            (8, "panel: (nothing)"),
        ])
        self.assertEqual(probe.run.lines("feed: "), ["feed: ~g~Successfully~w~ reloaded clouds.xml"])
        self.assertFalse(probe.run.lines("hook: native text"), "a drawing native recorded a line")
        # The panel line is the frame's last: it is recorded when the frame's scripts are done.
        self.assertEqual(probe.frames[0][-1], f"panel: {box} | {first} | {second} (13 natives)")

    def test_a_plugin_that_draws_nothing_records_no_panel(self):
        probe = ProbeRun("panel-none", [call("3", GET_CLOCK_HOURS)], "frames 5\n")
        self.assertEqual(probe.run.lines("panel: "), [])

    def test_faults_of_the_calls_are_named_in_the_frames_panel(self):
        # One case a tick, so that each frame's panel line holds only its own; text buffer 1
        # holds "Hello" and 2 "World" at the start of every tick.
        begin, add, end = BEGIN_DISPLAY_TEXT, ADD_TEXT_COMPONENT, END_DISPLAY_TEXT
        plain = "font 0 scale 1.000,1.000 rgba 255,255,255,255"
        cases = [
            ("no style set: the game's defaults",
             [(begin, "t:0"), (add, "t:1"), (end, "f:0.1", "f:0.2", "i:0")],
             f'text 0.100,0.200 {plain} "Hello" (3 natives)'),
            ("components joined under a label of ten slots, then the style reset for the next row",
             [("text 3 CELL_EMAIL_BCON",), (SET_TEXT_FONT, "i:7"), (begin, "t:3"), (add, "t:1"), (add, "t:2"),
              (end, "f:0.1", "f:0.2", "i:0"), (begin, "t:0"), (add, "t:2"), (end, "f:0.1", "f:0.3", "i:0")],
             'text 0.100,0.200 font 7 scale 1.000,1.000 rgba 255,255,255,255 "HelloWorld" | '
             f'text 0.100,0.300 {plain} "World" (8 natives)'),
            ("a label other than STRING",
             [(begin, "t:2"), (add, "t:1"), (end, "f:0.1", "f:0.2", "i:0")],
             f'text 0.100,0.200 {plain} "Hello" [label "World" is neither "STRING" nor "CELL_EMAIL_BCON"] '
             "(3 natives)"),
            ("ended without being begun", [(end, "f:0.1", "f:0.2", "i:0")],
             "text.end 0.100,0.200 [no display text begun] (1 natives)"),
            ("the text changed before the command ended",
             [(begin, "t:0"), (add, "t:1"), ("text 1 Jello",), (end, "f:0.1", "f:0.2", "i:0")],
             f'text 0.100,0.200 {plain} "Hello" [text changed before the command ended: now "Jello"] '
             "(3 natives)"),
            ("begun and never ended", [(begin, "t:0"), (add, "t:1")],
             'text.begin ["Hello" not ended by the frame\'s end: dropped] (2 natives)'),
            ("begun again before it ended",
             [(begin, "t:0"), (add, "t:1"), (begin, "t:0"), (add, "t:2"), (end, "f:0.1", "f:0.2", "i:0")],
             f'text.begin [the text "Hello" was not ended: dropped] | text 0.100,0.200 {plain} "World" '
             "(5 natives)"),
            ("wrong counts of arguments", [(SET_TEXT_SCALE, "f:0.3"), (DRAW_RECT, *["i:0"] * 8)],
             "text.scale [expected 2 argument(s), got 1] | rect [expected 9 argument(s), got 8] (2 natives)"),
            ("an int pushed with its upper half set",
             [(SET_TEXT_COLOUR, "w:0xFFFFFFFF000000FF", "i:0", "i:0", "i:255")],
             "text.colour [argument 1 has its upper half set: 0xFFFFFFFF000000FF] (1 natives)"),
            ("a colour out of range, a last argument other than 0",
             [(SET_TEXT_COLOUR, "i:300", "i:0", "i:0", "i:255"), (begin, "t:0"), (add, "t:1"),
              (end, "f:0.1", "f:0.2", "i:1")],
             'text 0.100,0.200 font 0 scale 1.000,1.000 rgba 300,0,0,255 "Hello" '
             "[colour component 300 outside 0 to 255] [third argument 1, not 0] (4 natives)"),
            ("a rectangle with its flag set",
             [(DRAW_RECT, "f:0.25", "f:0.5", "f:1", "f:0.125", "i:1", "i:2", "i:3", "i:4", "i:1")],
             "rect 0.250,0.500 1.000x0.125 rgba 1,2,3,4 bool 1 (1 natives)"),
        ]
        program = []
        for tick, (_, steps, _) in enumerate(cases, start=1):
            program += [f"{tick} text 1 Hello", f"{tick} text 2 World"]
            program += [f"{tick} {step[0]}" if isinstance(step[0], str) else call(tick, *step)
                        for step in steps]
        probe = ProbeRun("panel-faults", program, f"frames {len(cases) + 2}\n")
        panels = dict(probe.lines_by_frame("panel: "))
        for frame, (name, _, expected) in enumerate(cases):
            with self.subTest(name):
                self.assertEqual(panels.get(frame), "panel: " + expected)
        self.assertEqual(panels.get(len(cases)), "panel: (nothing)")

    def test_a_text_component_with_no_text_or_both_begun_is_refused(self):
        program = [
            "1 text 1 Hello",
            call(1, ADD_TEXT_COMPONENT, "t:1"),
            call(2, BEGIN_FEED_TEXT, "t:0"),
            call(2, BEGIN_DISPLAY_TEXT, "t:0"),
            call(2, ADD_TEXT_COMPONENT, "t:1"),
            call(2, END_DISPLAY_TEXT, "f:0.5", "f:0.5", "i:0"),
        ]
        probe = ProbeRun("text-component", program, "frames 4\n")
        self.assertIn('hook: native feed.addText("Hello" in NativeProbe.asi) '
                      "[no feed text or display text begun]", probe.frames[0])
        self.assertIn('hook: native text.add("Hello" in NativeProbe.asi) '
                      "[a feed text and a display text are both begun: ignored]", probe.frames[1])
        self.assertIn('panel: text 0.500,0.500 font 0 scale 1.000,1.000 rgba 255,255,255,255 "" '
                      "(2 natives)", probe.frames[1])


class TextLimits(unittest.TestCase):
    """The game keeps 99 bytes of one text component, and a label takes one component a slot:
    "STRING" one, "CELL_EMAIL_BCON" ten. Each case is one text command, to the feed and as a
    display text: its label, its components (text buffers 1 to 11), what it shows and the notes."""

    # 100 bytes, ending in a character of two in UTF-8 (the probe's file is written byte for byte):
    # the game keeps its first byte only.
    LONG = "x" * 98 + "\xc3\xa9"
    CASES = [
        ("STRING", ["99"], "y" * 99, []),
        ("STRING", ["100"], LONG[:99], ["component 1 of 100 bytes: the game keeps the first 99"]),
        ("STRING", ["a", "b"], "a", ['2 components for the 1 slot(s) of "STRING": 1 not shown']),
        ("CELL_EMAIL_BCON", ["a"] * 10, "a" * 10, []),
        ("CELL_EMAIL_BCON", ["a", "100", "b"], "a" + LONG[:99] + "b",
         ["component 2 of 100 bytes: the game keeps the first 99"]),
        ("CELL_EMAIL_BCON", ["a"] * 10 + ["b"], "a" * 10,
         ['11 components for the 10 slot(s) of "CELL_EMAIL_BCON": 1 not shown']),
    ]
    TEXTS = {"99": "y" * 99, "100": LONG, "a": "a", "b": "b"}

    def program(self, feed):
        program = ["1- text 12 CELL_EMAIL_BCON"]
        for tick, (label, components, _, _) in enumerate(self.CASES, start=1):
            texts = [self.TEXTS[name] for name in components]
            program += [f"{tick} text {n} {text}" for n, text in enumerate(texts, start=1)]
            program.append(call(tick, BEGIN_FEED_TEXT if feed else BEGIN_DISPLAY_TEXT,
                                "t:0" if label == "STRING" else "t:12"))
            program += [call(tick, ADD_TEXT_COMPONENT, f"t:{n}") for n in range(1, len(texts) + 1)]
            program.append(call(tick, POST_FEED_TICKER, "i:0", "i:1") if feed
                           else call(tick, END_DISPLAY_TEXT, "f:0.1", "f:0.2", "i:0"))
        return program

    def test_a_component_keeps_99_bytes_and_a_label_as_many_as_its_slots(self):
        probe = ProbeRun("text-limits-feed", self.program(feed=True), f"frames {len(self.CASES) + 1}\n")
        for frame, (label, components, shown, notes) in enumerate(self.CASES):
            with self.subTest(f"feed: {label} {components}"):
                lines = probe.frames[frame]
                self.assertIn("feed: " + shown, lines)
                problems = re.findall(r"\[([^\[\]]*)\]", "\n".join(
                    line for line in lines if line.startswith("hook: native feed.")))
                self.assertEqual(problems, notes)
        probe = ProbeRun("text-limits-display", self.program(feed=False), f"frames {len(self.CASES) + 2}\n")
        panels = dict(probe.lines_by_frame("panel: "))
        for frame, (label, components, shown, notes) in enumerate(self.CASES):
            with self.subTest(f"display: {label} {components}"):
                escaped = "".join(c if " " <= c < "\x7f" else f"\\x{ord(c):02X}" for c in shown)
                natives = len(components) + 2
                self.assertEqual(panels.get(frame), f'panel: text 0.100,0.200 font 0 scale 1.000,1.000 '
                                 f'rgba 255,255,255,255 "{escaped}"' + "".join(f" [{note}]" for note in notes)
                                 + f" ({natives} natives)")


def clock_lines(run):
    return [line for line in run.transcript if line.startswith(("game: clock", "game: switch clock"))]


class Clock(unittest.TestCase):
    def test_it_runs_a_minute_a_frame_until_paused_and_answers_what_was_set(self):
        read = lambda tick: [call(tick, GET_CLOCK_HOURS), call(tick, GET_CLOCK_MINUTES)]
        program = [
            *read(1), *read(3),                        # 23:58, then past midnight
            call(4, PAUSE_CLOCK, "i:1"), call(5, PAUSE_CLOCK, "i:1"), *read(6),
            call(7, SET_CLOCK_TIME, "i:6", "i:30", "i:0"), call(7, SET_CLOCK_TIME, "i:6", "i:30", "i:0"),
            *read(8), call(8, PAUSE_CLOCK, "i:0"),
            call(9, SET_CLOCK_TIME, "i:24", "i:0", "i:0"), call(9, SET_CLOCK_TIME, "i:6", "i:30"),
            call(9, GET_CLOCK_HOURS, "i:1"),
            *read(10),
        ]
        probe = ProbeRun("clock", program, "switch clock 23:58\nframes 12\n")
        hours = [(tick, value) for tick, value, _ in probe.results(GET_CLOCK_HOURS)]
        minutes = [(tick, value) for tick, value, _ in probe.results(GET_CLOCK_MINUTES)]
        # The whole first result word: the int in its low half, the upper half zero.
        self.assertEqual(hours, [(1, 23), (3, 0), (6, 0), (8, 6), (9, 0), (10, 6)])
        self.assertEqual(minutes, [(1, 58), (3, 0), (6, 1), (8, 30), (10, 32)])
        self.assertEqual(clock_lines(probe.run), [
            "game: switch clock 23:58",
            "game: clock 00:01:00 held",              # a second pause changes nothing
            "game: clock set to 06:30:00, held",      # nor the same time set twice
            "game: clock runs from 06:30:00",
        ])
        self.assertEqual(probe.run.lines("hook: native clock"), [
            "hook: native clock.set(24, 0, 0) [not a time of day: ignored]",
            "hook: native clock.set [expected 3 argument(s), got 2]",
            "hook: native clock.hours [expected 0 argument(s), got 1]",
        ])
        self.assertEqual(probe.run.transcript[-2],
                         "game: at the end: weather CLEAR to CLOUDS at 0.30, 06:35 running")

    def test_a_malformed_clock_switch_is_refused(self):
        for value in ("24:00", "7:30", "12:60", "noon", ""):
            with self.subTest(value):
                folder = make_game_folder("clock-switch", files=PROBE_FILES)
                run = run_game(folder, f"switch clock {value}\nframes 1\n", check=False)
                self.assertEqual(run.returncode, 3)
                self.assertIn("refusing to run: expected: switch clock HH:MM", run.stderr)


class Weather(unittest.TestCase):
    def state(self, probe, tick):
        """The three slots a weather-state call at `tick` wrote: (from, to, share bits), each
        with the upper half it kept."""
        ((_, _, slots),) = [found for found in probe.results(GET_WEATHER_STATE) if found[0] == tick]
        return slots[0], slots[1], slots[2]

    def test_it_drifts_unless_held_and_says_how_it_stands(self):
        get = lambda tick: [f"{tick} fill {n} {FILLER:#x}" for n in range(3)] + \
            [call(tick, GET_WEATHER_STATE, "slot:0", "slot:1", "slot:2")]
        program = [
            *get(1), *get(3),
            "9 text 1 clear",  # the game's names go by their hash: any case
            call("9-14", SET_WEATHER_PERSIST, "t:1"), *get(12),
            call("16-17", CLEAR_WEATHER_PERSIST),
            call(22, SET_WEATHER_STATE, f"i:{WEATHER['SMOG']}", f"i:{WEATHER['FOGGY']}", "f:0.5"),
            *get(23),
        ]
        probe = ProbeRun("weather", program, "switch weather RAIN\nswitch weather-drift 4\nframes 30\n")
        filler = FILLER & 0xFFFFFFFF00000000
        # Four bytes written through each address, the rest of each slot left as it was.
        self.assertEqual(self.state(probe, 1),
                         (filler | WEATHER["RAIN"], filler | WEATHER["THUNDER"], filler | float_bits(0.0)))
        self.assertEqual(self.state(probe, 3),
                         (filler | WEATHER["RAIN"], filler | WEATHER["THUNDER"], filler | float_bits(0.5)))
        self.assertEqual(self.state(probe, 12),
                         (filler | WEATHER["CLEAR"], filler | WEATHER["CLEAR"], filler | float_bits(0.0)))
        self.assertEqual(self.state(probe, 23),
                         (filler | WEATHER["SMOG"], filler | WEATHER["FOGGY"], filler | float_bits(0.75)))
        self.assertEqual(probe.lines_by_frame("game: weather"), [
            (3, "game: weather drifts to THUNDER"),
            (7, "game: weather drifts to CLEARING"),
            (8, "game: weather CLEAR held"),           # held again each tick to 14: one line
            (15, "game: weather persistence cleared"),  # cleared twice: one line
            (18, "game: weather drifts to CLOUDS"),
            (21, "game: weather state SMOG to FOGGY at 0.50"),
            (22, "game: weather drifts to FOGGY"),
            (26, "game: weather drifts to OVERCAST"),
        ])
        self.assertEqual(probe.run.transcript[-2],
                         "game: at the end: weather OVERCAST to RAIN at 0.75, 12:30 running")
        self.assertFalse(probe.run.lines("hook: native weather"))

    def test_names_hashes_shares_and_addresses_it_cannot_take_are_refused(self):
        program = [
            "1 text 1 RAINY",
            call(1, SET_WEATHER_PERSIST, "t:1"),
            call(1, SET_WEATHER_PERSIST, "t:1", "t:1"),
            call(1, SET_WEATHER_STATE, "i:0x12345678", f"i:{WEATHER['RAIN']}", "f:0.5"),
            call(1, SET_WEATHER_STATE, f"i:{WEATHER['RAIN']}", f"i:{WEATHER['THUNDER']}", "f:1.5"),
            f"1 fill 0 {FILLER:#x}",
            call(1, GET_WEATHER_STATE, "slot:0+4", "slot:1", "null"),
        ]
        probe = ProbeRun("weather-refused", program, "switch weather CLEAR\nframes 2\n")
        self.assertEqual(probe.run.lines("hook: native weather"), [
            'hook: native weather.persist("RAINY" in NativeProbe.asi) [not a weather: ignored]',
            "hook: native weather.persist [expected 1 argument(s), got 2]",
            "hook: native weather.setState(0x12345678, RAIN, 0.50) [not a weather: ignored]",
            "hook: native weather.setState(RAIN, THUNDER, 1.50) [share outside 0 to 1: ignored]",
            "hook: native weather.getState(in NativeProbe.asi, in NativeProbe.asi, null) "
            "[address 1 is not aligned to 8 bytes] [address 3 is null: not written]",
        ])
        self.assertFalse(probe.lines_by_frame("game: weather"), "a refused call changed the weather")
        # The game writes four bytes wherever it was told, aligned or not.
        (_, _, slots), = probe.results(GET_WEATHER_STATE)
        self.assertEqual(slots[0], WEATHER["CLEAR"] << 32 | (FILLER & 0xFFFFFFFF))

    def test_a_malformed_weather_switch_is_refused(self):
        for switch in ("weather RAINY", "weather", "weather-drift -1", "weather-drift many"):
            with self.subTest(switch):
                folder = make_game_folder("weather-switch", files=PROBE_FILES)
                run = run_game(folder, f"switch {switch}\nframes 1\n", check=False)
                self.assertEqual(run.returncode, 3)
                self.assertIn("refusing to run: expected: switch " + switch.split()[0], run.stderr)


class Quiet(unittest.TestCase):
    def test_nothing_of_them_is_recorded_until_a_plugin_asks(self):
        # The real plugin, which calls none of them, over more frames than a drift takes: the
        # transcript holds no line of them (every golden run is such a run).
        folder = make_game_folder("quiet", plugin={"clouds.xml": "<clouds/>\n"})
        run = run_game(folder, "frames 100\nat 50 key 121 press\n")
        self.assertEqual([line for line in run.transcript
                          if line.startswith(("panel:", "game: weather", "game: clock", "game: at the end"))], [])
        # A plugin that asks once, at tick 50: the drift of frame 39 goes unrecorded, that of
        # frame 79 is recorded, and the run ends saying how they stand.
        probe = ProbeRun("quiet-until-asked", [call(50, GET_CLOCK_MINUTES)], "frames 100\n")
        self.assertEqual(probe.results(GET_CLOCK_MINUTES), [(50, 49, {})])
        self.assertEqual(probe.lines_by_frame("game: weather"), [(79, "game: weather drifts to SMOG")])
        self.assertEqual(probe.run.transcript[-2],
                         "game: at the end: weather SMOG to FOGGY at 0.50, 13:40 running")


if __name__ == "__main__":
    unittest.main()
