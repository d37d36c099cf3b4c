#!/usr/bin/env python3
"""Live editing's cost and latency, measured in the stand-in game under Wine with the real plugin.

Three runs in a fresh game folder: idle frames with reload_on_save off and on (the script's time
per tick, as the stand-in game times each frame's scripts), and twenty saves of one file (from
each write to the loader call, by the times of the real-time transcript).
"""
import argparse
import importlib.util
import os
import re
import shutil
import statistics
import sys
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


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))]


class Game:
    def __init__(self, gamerun):
        self.gamerun = gamerun
        self.folder = gamerun.make_game_folder(
            "live-bench", plugin={sample: f"<{Path(sample).stem}/>\n" for sample in SAMPLES})

    def run(self, reload_on_save, scenario, tick_times=False):
        """The run's transcript (its lines with their times taken off) and, with `tick_times`,
        each frame's script time in ns."""
        self.gamerun.write_file(self.folder, "Glowmender/Glowmender.ini",
                                f"[GLOBAL]\r\nreload_on_save={reload_on_save}\r\n")
        try:
            run = self.gamerun.run_game(self.folder, scenario, timeout=600,
                                        args=("--tick-times", "ticks.txt") if tick_times else ())
        except AssertionError as failure:
            sys.exit(str(failure))
        ticks = None
        if tick_times:
            ticks = [int(line) for line in (self.folder / "ticks.txt").read_text().split()]
        return run, ticks


def idle(game, ticks, period_ms):
    """Script time per idle tick, off and on, in ns; and the ticks that made a poll."""
    scenario = f"realtime {period_ms}\nframes {ticks}\n"
    # The first frames start the script and bind the game: not idle.
    _, off = game.run(0, scenario, tick_times=True)
    _, on = game.run(1, scenario, tick_times=True)
    return off[10:], on[10:]


def latency(game, saves, spacing_ms, period_ms):
    frames_per_save = spacing_ms // period_ms
    actions = [f"at {20 + i * frames_per_save} write Glowmender/clouds.xml <clouds save=\"{i}\"/>"
               for i in range(saves)]
    frames = 20 + saves * frames_per_save + 2 * frames_per_save
    run, _ = game.run(1, f"realtime {period_ms}\nframes {frames}\n" + "\n".join(actions) + "\n")
    writes = [ms for ms, _ in run.timed("game: wrote Glowmender/clouds.xml")]
    # The game reads the checked copy of the file, in either of the copy folders.
    loads = [ms for ms, line in run.timed("loader: cloudsLoad(1) reads ")
             if re.match(r'loader: cloudsLoad\(1\) reads "Glowmend\.[12]/clouds.xml"', line)]
    if len(writes) != saves or len(loads) != saves:
        sys.exit(f"expected {saves} writes and reloads, saw {len(writes)} and {len(loads)}")
    return [load - write for write, load in zip(writes, loads)]


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build", type=Path, default=ROOT / "build/windows")
    parser.add_argument("--ticks", type=int, default=6000)
    parser.add_argument("--saves", type=int, default=20)
    parser.add_argument("--quick", action="store_true", help="a short run, for smoke tests")
    args = parser.parse_args()
    ticks, saves = (600, 3) if args.quick else (args.ticks, args.saves)
    game = Game(load_gamerun(args.build.resolve()))  # the game runs in its own folder
    period_ms = 2

    off, on = idle(game, ticks, period_ms)
    seconds = len(on) * period_ms / 1000
    print(f"Live editing, in the stand-in game under Wine ({len(on)} idle ticks each, "
          f"one every {period_ms} ms):")
    for name, values in (("reload_on_save=0", off), ("reload_on_save=1", on)):
        print(f"  script time per idle tick, {name}: median {statistics.median(values) / 1000:.2f} us, "
              f"99th percentile {percentile(values, 0.99) / 1000:.2f} us")
    print(f"  difference of the medians: {(statistics.median(on) - statistics.median(off)) / 1000:+.2f} us")
    # A poll makes system calls (two waits on the change notifications), so its tick stands
    # well out of the off run, whose ticks make none: counted above the off run's slowest 0.1 %.
    threshold = max(percentile(off, 0.999), 2 * statistics.median(off))
    polls = sum(1 for value in on if value > threshold)
    noise = sum(1 for value in off if value > threshold)
    print(f"  ticks that polled (slower than {threshold / 1000:.2f} us): {polls / seconds:.1f} per second "
          f"(off: {noise / seconds:.1f} per second; at most {1000 // POLL_MS} by design)")

    spacing_ms = 600
    delays = latency(game, saves, spacing_ms, period_ms)
    print(f"  last write to loader call over {saves} saves {spacing_ms} ms apart: median "
          f"{statistics.median(delays):.0f} ms, worst {max(delays)} ms, best {min(delays)} ms "
          f"(quiet window 250 ms; goal: worst within 400 ms)")
    shutil.rmtree(game.folder)


if __name__ == "__main__":
    main()
