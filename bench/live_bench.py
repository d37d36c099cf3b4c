#!/usr/bin/env python3
"""Live editing's cost and latency, measured in the stand-in game under Wine with the real plugin.

Three runs in a fresh game folder: idle frames with reload_on_save off and on (the script's time
per tick, as the stand-in game times each frame's scripts), and twenty saves of one file (from
each write to the loader call, by the times of the real-time transcript).
"""
import argparse
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests/e2e"))
from gamerun import EVENT_TIME  # noqa: E402

GAME_FILES = ("GTA5.exe", "ScriptHookV.dll", "Glowmender.asi")
SAMPLES = ["clouds.xml", "watertune.xml", "weather.xml", "timecycle/w_rain.xml", "timecycle/w_clear.xml"]
POLL_MS = 50


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))]


class Game:
    def __init__(self, build, work):
        build = build.resolve()  # the game runs in its own folder
        self.bin = build / "bin"
        self.wine_run = build / "wine-run"
        self.folder = Path(tempfile.mkdtemp(prefix="live-bench-", dir=work))
        for file in GAME_FILES:
            shutil.copy2(self.bin / file, self.folder / file)
        for sample in SAMPLES:
            path = self.folder / "Glowmender" / sample
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(f"<{Path(sample).stem}/>\n")

    def run(self, reload_on_save, scenario, tick_times=False):
        (self.folder / "Glowmender/Glowmender.ini").write_text(
            f"[GLOBAL]\r\nreload_on_save={reload_on_save}\r\n")
        (self.folder / "scenario.txt").write_text(scenario)
        args = [str(self.wine_run), "GTA5.exe", "--scenario", "scenario.txt", "--transcript",
                "transcript.txt", "--echo", "none", "--color", "never"]
        if tick_times:
            args += ["--tick-times", "ticks.txt"]
        with tempfile.TemporaryFile() as out:
            result = subprocess.run(args, cwd=self.folder, stdin=subprocess.DEVNULL, stdout=out,
                                    stderr=subprocess.STDOUT, timeout=600)
            if result.returncode != 0:
                out.seek(0)
                sys.exit(f"stand-in game failed ({result.returncode}): {out.read().decode(errors='replace')}")
        transcript = (self.folder / "transcript.txt").read_text(encoding="latin-1").splitlines()
        ticks = None
        if tick_times:
            ticks = [int(line) for line in (self.folder / "ticks.txt").read_text().split()]
        return transcript, ticks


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
    transcript, _ = game.run(1, f"realtime {period_ms}\nframes {frames}\n" + "\n".join(actions) + "\n")
    writes, loads = [], []
    for line in transcript:
        match = EVENT_TIME.match(line)
        if not match:
            continue
        text = line[match.end():]
        if text.startswith("game: wrote Glowmender/clouds.xml"):
            writes.append(int(match.group(1)))
        # The game reads the checked copy of the file, in either of the copy folders.
        elif re.match(r'loader: cloudsLoad\(1\) reads "Glowmend\.[12]/clouds.xml"', text):
            loads.append(int(match.group(1)))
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
    args.build = args.build.resolve()
    work = args.build / "bench-work"
    work.mkdir(parents=True, exist_ok=True)
    game = Game(args.build, work)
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
