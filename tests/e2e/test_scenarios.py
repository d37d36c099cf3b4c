"""Golden runs: each scenarios/NAME.scn is played in a fresh game folder, and the transcript
together with the plugin's log must equal scenarios/NAME.golden as a whole.

What most runs share (the plugin loading and unloading, the log's start-up report, the buffers
as a full pass leaves them) is kept once, in scenarios/shared.golden; a golden file names such a
block as "<shared: NAME>" where its lines stand, and holds the lines themselves only where its
run differs. So a golden file says what is particular to its scenario, and a change of a shared
block rewrites one file.

To rewrite the expected files on purpose, after checking that the new behaviour is right:

    GLOWMENDER_UPDATE_GOLDEN=1 ctest --test-dir build/windows -R e2e_test_scenarios

and review the diff before committing it. GLOWMENDER_GOLDEN_DIR names another folder of golden
files to compare with or rewrite (the README test uses a copy).
"""
import os
import re
import unittest
from collections import Counter
from pathlib import Path

from gamerun import make_game_folder, run_game

SCENARIOS = Path(__file__).resolve().parent / "scenarios"
GOLDEN = Path(os.environ.get("GLOWMENDER_GOLDEN_DIR") or SCENARIOS)
SHARED = "shared.golden"
UPDATE = os.environ.get("GLOWMENDER_UPDATE_GOLDEN") == "1"

# What differs from machine to machine and build to build is replaced by a placeholder.
LOG_PATTERNS = [
    (re.compile(r"^\[<time>\] \[INFO\] Glowmender\.asi \(built .*\)$"),
     "[<time>] [INFO] Glowmender.asi (built <build time>)"),
    (re.compile(r"^\[<time>\] \[INFO\] Detected .*$"), "[<time>] [INFO] Detected <windows> (<version>)"),
    (re.compile(r"^(\[<time>\] \[INIT\] Successfully retrieved MODULEINFO: ).*\\GTA5\.exe => 0x[0-9A-F]{16} \(0x[0-9A-F]{8}\)$"),
     r"\1<game folder>\\GTA5.exe => 0x<base> (0x<size>)"),
    (re.compile(r"^(\[<time>\] \[DEBUG\] )[0-9A-F]+$"), r"\1<lensFlareLoad>"),
    (re.compile(r"^[0-9A-F]+, [0-9A-F]+, [0-9A-F]+$"), "<lensFlarePath0>, <lensFlarePath1>, <lensFlarePath2>"),
]


def normalized_log(run):
    lines = run.normalized_log(final_line_end=False)
    if lines is None:
        return ["(no log)"]
    if not run.log_bytes().endswith(b"\r\n"):
        lines[-1] += "<no line end>"
    out = []
    for line in lines:
        for pattern, replacement in LOG_PATTERNS:
            line = pattern.sub(replacement, line)
        out.append(line)
    return out


def render(run):
    return run.transcript + ["--- Glowmender.log ---"] + normalized_log(run)


def between(first, last):
    """A block from the first line equal to `first` to the next equal to `last`."""
    def find(lines):
        if first in lines:
            start = lines.index(first)
            if last in lines[start:]:
                return start, lines.index(last, start) + 1
        return None
    return find


def log_start_up(lines):
    """The log's first entries, to the end of the start-up report (the DEBUG entry's paths)."""
    if "--- Glowmender.log ---" in lines:
        start = lines.index("--- Glowmender.log ---") + 1
        for end in range(start, len(lines)):
            if lines[end].startswith("<lensFlarePath0>"):
                return start, end + 1
    return None


def buffer_report(lines):
    """The buffer lines the game prints at its end, one after another."""
    starts = [n for n, line in enumerate(lines) if line.startswith("game: buffer ")]
    if not starts:
        return None
    end = starts[0]
    while end < len(lines) and lines[end].startswith("game: buffer "):
        end += 1
    return starts[0], end


BLOCKS = {
    "loading": between("game: loading Glowmender.asi", "game: loaded Glowmender.asi"),
    "unloading": between("game: unloading Glowmender.asi", "game: unloaded Glowmender.asi"),
    "buffers": buffer_report,
    "log start-up": log_start_up,
}


def blocks_of(lines):
    found = {}
    for name, find in BLOCKS.items():
        where = find(lines)
        if where:
            found[name] = where
    return found


def with_shared(lines, shared):
    """The run's text, each block that equals its shared version replaced by a line naming it."""
    out, at = [], 0
    for name, (start, end) in sorted(blocks_of(lines).items(), key=lambda item: item[1]):
        if start < at:
            continue
        out += lines[at:start]
        out += [f"<shared: {name}>"] if lines[start:end] == shared.get(name) else lines[start:end]
        at = end
    return "\n".join(out + lines[at:]) + "\n"


def read_shared(path):
    shared, current = {}, None
    for line in path.read_text().splitlines():
        match = re.fullmatch(r"@@ (.+) @@", line)
        if match:
            current = shared.setdefault(match.group(1), [])
        elif current is not None:
            current.append(line)
    return shared


def write_shared(path, shared):
    text = ["# What most golden runs share: a golden file names a block as <shared: NAME>.",
            "# Rewritten with the golden files (see test_scenarios.py)."]
    for name in BLOCKS:
        if name in shared:
            text += [f"@@ {name} @@"] + shared[name]
    path.write_text("\n".join(text) + "\n")


def most_common_blocks(runs):
    """Per block, the version most runs have; the first scenario's on a tie."""
    versions = {}
    for lines in runs:
        for name, (start, end) in blocks_of(lines).items():
            versions.setdefault(name, Counter())[tuple(lines[start:end])] += 1
    return {name: list(counts.most_common(1)[0][0]) for name, counts in versions.items()}


class Scenarios(unittest.TestCase):
    def test_scenarios_match_their_golden_runs(self):
        scenarios = sorted(SCENARIOS.glob("*.scn"))
        self.assertTrue(scenarios, "no scenarios found")
        runs = {}
        for scenario in scenarios:
            folder = make_game_folder("scenario-" + scenario.stem)
            runs[scenario.stem] = render(run_game(folder, scenario.read_text()))
        if UPDATE:
            shared = most_common_blocks(runs.values())
            write_shared(GOLDEN / SHARED, shared)
        else:
            self.assertTrue((GOLDEN / SHARED).exists(), f"{SHARED} is missing; run with GLOWMENDER_UPDATE_GOLDEN=1")
            shared = read_shared(GOLDEN / SHARED)
        self.maxDiff = None
        for name, lines in runs.items():
            with self.subTest(name):
                golden = GOLDEN / f"{name}.golden"
                actual = with_shared(lines, shared)
                if UPDATE:
                    golden.write_text(actual)
                    continue
                self.assertTrue(golden.exists(), f"{golden.name} is missing; run with GLOWMENDER_UPDATE_GOLDEN=1")
                self.assertEqual(actual, golden.read_text())


if __name__ == "__main__":
    unittest.main()
