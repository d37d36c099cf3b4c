#!/usr/bin/env python3
"""Live editing's cost and latency, measured in the stand-in game under Wine with the real plugin.

Runs in a fresh game folder: idle frames with reload_on_save off and on (the script's time per
tick, as the stand-in game times each frame's scripts); twenty saves of one file (from each write
to the loader call, by the times of the real-time transcript), then ten saves each made after
1000 other files, more notices than the folder watch holds; frames with the problems panel
drawn, against the same frames with show_panel=0; idle frames, back to back, with the hold keys
and follow_weather set, with and without an hour held, against frames without them; and frames
while the day key plays the day, against frames with an hour held.
"""
import argparse
import importlib.util
import os
import re
import shutil
import statistics
import sys
import threading
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
SAMPLES = ["clouds.xml", "watertune.xml", "weather.xml", "timecycle/w_rain.xml", "timecycle/w_clear.xml"]
POLL_MS = 50


def load_gamerun(build):
    """The end-to-end tests' game-folder and program helpers, set to this build tree (they read
    it from the environment when they are loaded)."""
    os.environ.update(GLOWMENDER_BIN=str(build / "bin"), GLOWMENDER_WINE_RUN=str(build / "wine-run"),
                      GLOWMENDER_WORK=str(build / "bench-work"))
    # Key messages in the middle of ticks would be measured with them.
    os.environ.pop("GLOWMENDER_KEYS_DURING_TICKS", None)
    spec = importlib.util.spec_from_file_location("gamerun", ROOT / "tests/e2e/gamerun.py")
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


# The lines a phase of a quick run says, kept to be printed in the phases' order: that run plays
# its phases side by side.
_output = threading.local()


def say(text):
    lines = getattr(_output, "lines", None)
    if lines is None:
        print(text)
    else:
        lines.append(text)


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))]


class Game:
    def __init__(self, gamerun):
        self.gamerun = gamerun
        self.folder = gamerun.make_game_folder(
            "live-bench", plugin={sample: f"<{Path(sample).stem}/>\n" for sample in SAMPLES})

    def run(self, settings, scenario, tick_times=False):
        """The run's transcript (its lines with their times taken off) and, with `tick_times`,
        each frame's script time in ns. `settings` are the [GLOBAL] lines of the INI, or a
        reload_on_save value."""
        if isinstance(settings, int):
            settings = [f"reload_on_save={settings}"]
        self.gamerun.write_file(self.folder, "Glowmender/Glowmender.ini",
                                "[GLOBAL]\r\n" + "".join(line + "\r\n" for line in settings))
        args = ("--tick-times", "ticks.txt", "--standin-times", "standin.txt") if tick_times else ()
        try:
            run = self.gamerun.run_game(self.folder, scenario, timeout=600, args=args)
        except AssertionError as failure:
            sys.exit(str(failure))
        ticks = None
        if tick_times:
            read = lambda name: [int(line) for line in (self.folder / name).read_text().split()]
            self.standin = read("standin.txt")
            ticks = read("ticks.txt")
        return run, ticks


def idle(game, ticks, period_ms):
    """Script time per idle tick, off and on, in ns; and the ticks that made a poll."""
    scenario = f"realtime {period_ms}\nframes {ticks}\n"
    # The first frames start the script and bind the game: not idle.
    _, off = game.run(0, scenario, tick_times=True)
    _, on = game.run(1, scenario, tick_times=True)
    return off[10:], on[10:]


def latency(game, saves, spacing_ms, period_ms, unpacked=0):
    """From each save's write to its loader call, in ms, and how many saves the next one overtook
    before they were reloaded. With `unpacked`, each save comes after that many files written in
    the same frame, as a checkout writes them: more notices than the folder watch holds, so that
    the save's own is lost with theirs. The next such frame deletes them first, so that the folder
    does not grow (under Wine each new name costs a look through the folder). That takes the frame
    a second or more on a busy machine, and the frames it made late run back to back, so that the
    next save may come inside this one's quiet window: such a save is reloaded with the next."""
    frames_per_save = spacing_ms // period_ms
    actions = []
    for i in range(saves):
        at = f"at {20 + i * frames_per_save} "
        if unpacked and i > 0:
            actions.append(at + f"delete-files Glowmender/unpacked-{{n}}.txt {unpacked}")
        if unpacked:
            actions.append(at + f"files Glowmender/unpacked-{{n}}.txt {unpacked} x")
        actions.append(at + f"write Glowmender/clouds.xml <clouds save=\"{i}\"/>")
    frames = 20 + saves * frames_per_save + 2 * frames_per_save
    # The reload log says when the watch's notices ran over.
    settings = ["reload_on_save=1"] + (["log_reloads=1"] if unpacked else [])
    run, _ = game.run(settings, f"realtime {period_ms}\nframes {frames}\n" + "\n".join(actions) + "\n")
    if unpacked:
        for name in (game.folder / "Glowmender").glob("unpacked-*.txt"):
            name.unlink()
        lost = [line for line in run.log_lines() if "Folder watch: more changes at once" in line]
        if len(lost) < saves:
            sys.exit(f"the watch's notices ran over {len(lost)} times in {saves} saves among new names")
    # Each loader call with the last write before it, in the transcript's order. The game reads
    # the checked copy of the file, in either of the copy folders.
    delays, overtaken, written, writes = [], 0, None, 0
    for ms, line in zip(run.times, run.transcript):
        if line.startswith("game: wrote Glowmender/clouds.xml"):
            overtaken += written is not None
            written, writes = ms, writes + 1
        elif re.match(r'loader: cloudsLoad\(1\) reads "Glowmend\.[12]/clouds.xml"', line) and written is not None:
            delays.append(ms - written)
            written = None
    if writes != saves or written is not None or not delays or (overtaken and not unpacked):
        sys.exit(f"expected {saves} writes and as many reloads, saw {writes} and {len(delays)}")
    return delays, overtaken


def interleaved(game, settings_pair, scenario, rounds, own=False):
    """Script time per tick of each of two settings, their runs taken in turn `rounds` times (a
    run's median moves by microseconds from one run to the next under Wine, so a pair measured
    once would show that, not the settings), the first 20 frames of each left out; with `own`,
    less the time the stand-in hook spent serving the frame's natives. Returns each side's
    per-round medians and all its ticks."""
    sides = ([], []), ([], [])
    for _ in range(rounds):
        for (medians, ticks), settings in zip(sides, settings_pair):
            _, times = game.run(settings, scenario, tick_times=True)
            if own:
                times = [total - standin for total, standin in zip(times, game.standin)]
            medians.append(statistics.median(times[20:]))
            ticks.extend(times[20:])
    return sides


def print_pair(names, sides):
    for name, (medians, ticks) in zip(names, sides):
        say(f"  {name}: median {statistics.median(ticks) / 1000:.2f} us, 99th percentile "
              f"{percentile(ticks, 0.99) / 1000:.2f} us (medians of the runs "
              + ", ".join(f"{value / 1000:.2f}" for value in medians) + " us)")
    difference = statistics.median(sides[1][1]) - statistics.median(sides[0][1])
    paired = statistics.median(b - a for a, b in zip(sides[0][0], sides[1][0]))
    say(f"  difference of the medians: {difference / 1000:+.2f} us "
          f"(median of the runs' differences {paired / 1000:+.2f} us)")
    return difference


def panel(game, ticks, period_ms, rounds):
    """A drawn frame's script time: a refused clouds.xml keeps a problem open from frame 5 on,
    so every later frame draws the panel; the same frames with show_panel=0 draw nothing."""
    game.gamerun.write_file(game.folder, "Glowmender/clouds.xml", "<clouds><a></b>\n")
    scenario = f"realtime {period_ms}\nframes {ticks}\nat 5 key 121 press\n"
    base = ["reload_on_save=0", "check_files=1"]
    pair = (base + ["show_panel=0"], base + ["show_panel=1"])
    sides = interleaved(game, pair, scenario, rounds)
    own = interleaved(game, pair, scenario, rounds, own=True)
    # The panel was drawn: the stand-in hook names what a changed frame drew.
    run, _ = game.run(base + ["show_panel=1"], "frames 12\nat 5 key 121 press\n")
    if not any(line.startswith("panel: rect") for line in run.transcript):
        sys.exit("the panel was not drawn: its frames measure nothing")
    game.gamerun.write_file(game.folder, "Glowmender/clouds.xml", "<clouds/>\n")
    say(f"Problems panel ({len(sides[0][1])} frames each, one refused file on screen, its two "
          "rows drawn with 13 natives):")
    print_pair(("show_panel=0", "show_panel=1, drawn"), sides)
    say("  the same less the stand-in hook's own time in its natives (each checks the memory it is "
          "given and formats what it drew, which the game's do not):")
    print_pair(("show_panel=0", "show_panel=1, drawn"), own)
    say("  (goal: a drawn frame within 20 us)")


def holds(game, ticks, rounds):
    """An idle tick's script time with the hold keys and follow_weather set, against none. The
    frames run flat out: a difference of a microsecond is lost in how long a tick after a 2 ms
    sleep takes from one run to the next, while ticks back to back stay within a few tenths."""
    keys = ["release_key=122", "hour_key=118", "hour_back_key=117", "follow_weather=1"]
    base = ["reload_on_save=1"]
    scenario = f"frames {ticks}\n"
    set_only = interleaved(game, (base, base + keys), scenario, rounds)
    held = interleaved(game, (base, base + keys), scenario + "at 5 key 118 press\n", rounds)
    run, _ = game.run(base + keys, "frames 12\nat 5 key 118 press\n")
    if not run.lines("game: clock") or not any("held" in line for line in run.lines("game: clock")):
        sys.exit("the hour was not held: its frames measure nothing")
    say(f"Weather and hour holds ({len(set_only[0][1])} idle ticks each, frames back to back, "
          "reload_on_save=1):")
    print_pair(("without the hold keys", "with the hold keys and follow_weather, nothing held"),
               set_only)
    print_pair(("without the hold keys", "with the hold keys and follow_weather, an hour held"), held)
    say("  (goal: within 1 us)")
    day(game, base + keys, ticks, rounds)


def day(game, settings, ticks, rounds):
    """A tick's own script time while the day plays, against an hour held: the same keys, the
    hour held at frame 5 and F5 released at frame 6, which plays the day only where day_key is
    set. The run is far shorter than the day's 24 seconds, so every later tick sets the clock;
    the stand-in hook's time in that native is left out, as the game's own work."""
    scenario = f"frames {ticks}\nat 5 key 118 press\nat 6 key 116 press\n"
    pair = (settings, settings + ["day_key=116"])
    own = interleaved(game, pair, scenario, rounds, own=True)
    run, _ = game.run(pair[1], scenario)
    # The hour key's line first, then the day's; a day that went by would end at the hour held.
    sets = [line.split(",")[0] for line in run.lines("game: clock set to ")]
    if (len(sets) < 3 or sets[0] in sets[1:]
            or "~b~Playing the day" not in "\n".join(run.lines("feed: "))):
        sys.exit("the day did not play to the run's end: its frames measure nothing")
    say(f"The day played ({len(own[0][1])} ticks each, frames back to back, less the stand-in "
          "hook's own time in its natives):")
    print_pair(("an hour held", "the day played, the clock set every tick"), own)
    say("  (goal: within 1 us)")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build", type=Path, default=ROOT / "build/windows")
    parser.add_argument("--ticks", type=int, default=6000)
    parser.add_argument("--saves", type=int, default=20)
    parser.add_argument("--quick", action="store_true", help="a short run, for smoke tests")
    args = parser.parse_args()
    ticks, saves = (200, 3) if args.quick else (args.ticks, args.saves)
    gamerun = load_gamerun(args.build.resolve())
    period_ms = 2
    spacing_ms = 600
    rounds = 1 if args.quick else 3

    def idle_ticks(game):
        off, on = idle(game, ticks, period_ms)
        seconds = len(on) * period_ms / 1000
        say(f"Live editing, in the stand-in game under Wine ({len(on)} idle ticks each, "
            f"one every {period_ms} ms):")
        for name, values in (("reload_on_save=0", off), ("reload_on_save=1", on)):
            say(f"  script time per idle tick, {name}: median {statistics.median(values) / 1000:.2f} us, "
                f"99th percentile {percentile(values, 0.99) / 1000:.2f} us")
        say(f"  difference of the medians: {(statistics.median(on) - statistics.median(off)) / 1000:+.2f} us")
        # A poll makes system calls (two waits on the change notifications), so its tick stands
        # well out of the off run, whose ticks make none: counted above the off run's slowest 0.1 %.
        threshold = max(percentile(off, 0.999), 2 * statistics.median(off))
        polls = sum(1 for value in on if value > threshold)
        noise = sum(1 for value in off if value > threshold)
        say(f"  ticks that polled (slower than {threshold / 1000:.2f} us): {polls / seconds:.1f} per second "
            f"(off: {noise / seconds:.1f} per second; at most {1000 // POLL_MS} by design)")

    def save_latency(game):
        delays, _ = latency(game, saves, spacing_ms, period_ms)
        say(f"  last write to loader call over {saves} saves {spacing_ms} ms apart: median "
            f"{statistics.median(delays):.0f} ms, worst {max(delays)} ms, best {min(delays)} ms "
            f"(quiet window 250 ms; goal: worst within 400 ms)")

    def unpacked_latency(game):
        # About 100 bytes of notices for each file made: 1000 are half again what the watch holds.
        # A quick run's one save has no next to keep apart from: 1.8 s after it, not 4.8.
        unpacked, bursts = 1000, max(saves // 2, 1)
        burst_spacing_ms = (3 if args.quick else 8) * spacing_ms
        delays, overtaken = latency(game, bursts, burst_spacing_ms, period_ms, unpacked)
        say(f"  last write to loader call over {bursts} save{'s' if bursts != 1 else ''} {burst_spacing_ms} ms apart, each after "
            f"{unpacked} other files made in its frame (the watch's notices run over, and every file is "
            f"looked at again): median {statistics.median(delays):.0f} ms, worst {max(delays)} ms, best "
            f"{min(delays)} ms" + (f" ({overtaken} reloaded with the next: their frame's files took "
                                   "the quiet window's time)" if overtaken else ""))

    phases = [idle_ticks, save_latency, unpacked_latency,
              lambda game: panel(game, ticks // rounds, period_ms, rounds),
              lambda game: holds(game, ticks, 2 * rounds)]
    if not args.quick:
        game = Game(gamerun)  # the game runs in its own folder
        for phase in phases:
            phase(game)
        shutil.rmtree(game.folder)
        return

    # A quick run's figures mean little: its phases play side by side, each in a game folder of
    # its own, and are printed in order.
    def played(phase):
        _output.lines = []
        game = Game(gamerun)
        phase(game)
        shutil.rmtree(game.folder)
        return _output.lines

    with ThreadPoolExecutor(len(phases)) as pool:
        for lines in pool.map(played, phases):
            for line in lines:
                print(line)


if __name__ == "__main__":
    main()
