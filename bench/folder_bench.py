#!/usr/bin/env python3
"""What a cluttered plugin folder costs the game's frames, measured in the stand-in game under Wine
with the real plugin, check_files=1, reload_on_save=1 and show_panel=1 (whose panel keeps a row
for every unknown name).

Two game folders: a tidy one (five small plugin files) and a cluttered one, the same but for
clouds.xml, a sparse file of 1 GB (over the size limit: never to be read), and 5000 .xml names the
plugin does not reload. In each, the script's time per tick (the stand-in game times each frame's
scripts with --tick-times) of idle ticks, of the ticks that serve a key release (after the first
one, which notes each unknown name once), and of the worst tick after another file's name
changes (notes.txt written) and after another file's save (watertune.xml), the median over the
rounds. The goal: the cluttered folder within 2 ms of the tidy one in each. Of those changes, the
tick that takes the folder watch's notice, in the first 50 ms, on its own: the names are judged
once and then only as they change, so the goal is a notice within 1 ms of the tidy folder's.

Both once more holding every file the pass tests: Wine finds that a name is not there only by
reading the whole folder, case blind, so a pass looks for no file that the names the folder watch
keeps lack, nor in an originals folder that is not there; with every file present there is none
to skip, and the two runs show what the unknown names cost a key press by themselves.
"""
import argparse
import shutil
import statistics
import sys
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from live_bench import load_gamerun, percentile  # noqa: E402

ROOT = Path(__file__).resolve().parents[1]
SAMPLES = ["clouds.xml", "watertune.xml", "weather.xml", "timecycle/w_rain.xml", "timecycle/w_clear.xml"]
# The plugin-folder files the pass tests that the samples lack.
OTHERS = ["visualsettings.dat", "vfxlightningsettings.xml", "cloudkeyframes.xml", "lensflare_m.xml",
          "lensflare_f.xml", "lensflare_t.xml"]
INI = "[GLOBAL]\r\ncheck_files=1\r\nreload_on_save=1\r\nshow_panel=1\r\n"
PERIOD_MS = 2
START = 500  # frames: the script starts, the game is bound and the first key notes every name
CYCLE = 750  # frames: a key press, then notes.txt written, then watertune.xml saved
KEY, NOTES, SAVE = 50, 200, 450  # each cycle's frames of its three events
NOTICE_FRAMES = 25  # frames: a change's notice is taken within 50 ms
UNKNOWN_NAMES = 5000
LARGE_FILE = 1 << 30


def folder_with(gamerun, name, cluttered, every_file=False):
    files = SAMPLES + (OTHERS if every_file else [])
    folder = gamerun.make_game_folder(name, ini=INI, plugin={
        file: "sky 1\n" if file.endswith(".dat") else f"<{Path(file).stem}/>\n" for file in files})
    if cluttered:
        # Sparse: a gigabyte of size and none of disk.
        with open(folder / "Glowmender/clouds.xml", "r+b") as large:
            large.truncate(LARGE_FILE)
        for n in range(UNKNOWN_NAMES):
            (folder / f"Glowmender/unknown_{n:04}.xml").write_bytes(b"<unknown/>")
    return folder


def scenario(cycles):
    lines = [f"realtime {PERIOD_MS}", f"frames {START + cycles * CYCLE}", f"at {START // 2} key 121 press"]
    for cycle in range(cycles):
        base = START + cycle * CYCLE
        lines += [f"at {base + KEY} key 121 press",
                  f"at {base + NOTES} write Glowmender/notes.txt note {cycle}",
                  f"at {base + SAVE} write Glowmender/watertune.xml <watertune save=\"{cycle}\"/>"]
    return "\n".join(lines) + "\n"


def measure(gamerun, folder, cycles):
    """(idle, key, notes, save) script times in ns: every idle tick, and per cycle the key
    release's tick and the worst tick after each of the two changes."""
    run = gamerun.run_game(folder, scenario(cycles), args=("--tick-times", "ticks.txt"), timeout=600)
    ticks = [int(line) for line in (folder / "ticks.txt").read_text().split()]
    keys = [ticks[START + c * CYCLE + KEY] for c in range(cycles)]
    # A change's notice is taken within 50 ms and its quiet window ends 250 ms later: the worst
    # tick of the 240 frames (480 ms) after it holds whatever the change cost.
    notes = [max(ticks[START + c * CYCLE + NOTES:START + c * CYCLE + NOTES + 240]) for c in range(cycles)]
    saves = [max(ticks[START + c * CYCLE + SAVE:START + c * CYCLE + SAVE + 240]) for c in range(cycles)]
    # The notice alone: the worst tick of the 25 frames (50 ms) in which it is taken, before the
    # quiet window ends. Live editing's once-a-second look at every file's entry falls in there
    # only now and then, the median over the rounds leaves it out.
    notices = [max(ticks[START + c * CYCLE + offset:START + c * CYCLE + offset + NOTICE_FRAMES])
               for c in range(cycles) for offset in (NOTES, SAVE)]
    busy = {START + c * CYCLE + offset + i for c in range(cycles) for offset in (NOTES, SAVE) for i in range(240)}
    busy |= {START + c * CYCLE + KEY for c in range(cycles)}
    idle = [t for frame, t in enumerate(ticks) if frame >= START and frame not in busy]
    if len(run.lines("feed: ~g~Successfully~w~ reloaded watertune.xml")) != 2 * cycles + 1:
        sys.exit(f"expected each key press and each save of watertune.xml reloaded, in {folder}")
    return idle, keys, notes, saves, ticks[START // 2], notices


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build", type=Path, default=ROOT / "build/windows")
    parser.add_argument("--cycles", type=int, default=8)
    parser.add_argument("--quick", action="store_true", help="a short run, for smoke tests")
    args = parser.parse_args()
    cycles = 2 if args.quick else args.cycles
    gamerun = load_gamerun(args.build.resolve())
    kinds = (("tidy", False, False), ("cluttered", True, False),
             ("tidy, every file", False, True), ("cluttered, every file", True, True))

    def measured(kind):
        _, cluttered, every_file = kind
        folder = folder_with(gamerun, "folder-bench", cluttered, every_file)
        result = measure(gamerun, folder, cycles)
        shutil.rmtree(folder)
        return result

    # One folder after the other, so that none is measured while another runs; a quick run, whose
    # figures mean little, plays them side by side.
    with ThreadPoolExecutor(len(kinds) if args.quick else 1) as pool:
        results = dict(zip((kind[0] for kind in kinds), pool.map(measured, kinds)))
    tidy, cluttered = results["tidy"], results["cluttered"]
    ms = 1e6
    print(f"A cluttered plugin folder, in the stand-in game under Wine (check_files=1, reload_on_save=1, show_panel=1; "
          f"clouds.xml a sparse {LARGE_FILE >> 30} GB file and {UNKNOWN_NAMES} unknown .xml names, "
          f"against a tidy folder; {cycles} rounds, a tick every {PERIOD_MS} ms):")
    rows = [
        ("idle tick, median", statistics.median(tidy[0]), statistics.median(cluttered[0])),
        ("idle tick, 99th percentile", percentile(tidy[0], 0.99), percentile(cluttered[0], 0.99)),
        ("key press, median", statistics.median(tidy[1]), statistics.median(cluttered[1])),
        ("key press, worst", max(tidy[1]), max(cluttered[1])),
        # Each round's worst tick after the change, the median of those: one slow tick of a
        # shared machine does not decide it.
        ("after notes.txt is written, worst tick", statistics.median(tidy[2]), statistics.median(cluttered[2])),
        ("after watertune.xml is saved, worst tick", statistics.median(tidy[3]), statistics.median(cluttered[3])),
    ]
    for label, a, b in rows:
        print(f"  {label + ':':42} {a / ms:8.3f} ms tidy, {b / ms:8.3f} ms cluttered ({(b - a) / ms:+.3f} ms)")
    print(f"  {'first key press (notes every name once):':42} {tidy[4] / ms:8.3f} ms tidy, "
          f"{cluttered[4] / ms:8.3f} ms cluttered")
    # Judged by the typical cost: a single slowest tick of eight on a shared machine tells of the
    # machine as much as of the folder, so the worst key press and the 99th percentile are shown,
    # not judged.
    judged = {"idle tick, median", "key press, median", "after notes.txt is written, worst tick",
              "after watertune.xml is saved, worst tick"}
    worst = max(b - a for label, a, b in rows if label in judged)
    tidy_full, cluttered_full = results["tidy, every file"], results["cluttered, every file"]
    a, b = statistics.median(tidy_full[1]), statistics.median(cluttered_full[1])
    print(f"  {'key press, median, every file present:':42} {a / ms:8.3f} ms tidy, {b / ms:8.3f} ms cluttered "
          f"({(b - a) / ms:+.3f} ms)")
    # What a folder notice costs the tick in the cluttered folder beyond the tidy one's: names are
    # judged once, then only as they change, so it is not to grow with the folder.
    a, b = statistics.median(tidy[5]), statistics.median(cluttered[5])
    print(f"  {'a notice (new name or save), its tick:':42} {a / ms:8.3f} ms tidy, {b / ms:8.3f} ms cluttered "
          f"({(b - a) / ms:+.3f} ms)")
    print(f"  goal: a folder notice at most 1 ms more than in the tidy folder (medians): "
          f"{'met' if b - a <= 1 * ms else 'NOT met'} ({(b - a) / ms:+.3f} ms)")
    print(f"  goal: an idle tick, a key press and the ticks after a change each within 2 ms of the tidy "
          f"folder (medians): {'met' if worst <= 2 * ms else 'NOT met'} (largest difference {worst / ms:+.3f} ms)")


if __name__ == "__main__":
    main()
