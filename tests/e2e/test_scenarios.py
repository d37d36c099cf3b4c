"""Golden runs: each scenarios/NAME.scn is played in a fresh game folder, and the transcript
together with the plugin's log must equal scenarios/NAME.golden as a whole.

To rewrite the expected files on purpose, after checking that the new behaviour is right:

    GLOWMENDER_UPDATE_GOLDEN=1 ctest --test-dir build/windows -R e2e_test_scenarios

and review the diff before committing it.
"""
import os
import re
import unittest
from pathlib import Path

from gamerun import make_game_folder, run_game

SCENARIOS = Path(__file__).resolve().parent / "scenarios"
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
    return "\n".join(run.transcript + ["--- Glowmender.log ---"] + normalized_log(run)) + "\n"


class Scenarios(unittest.TestCase):
    def test_scenarios_match_their_golden_runs(self):
        scenarios = sorted(SCENARIOS.glob("*.scn"))
        self.assertTrue(scenarios, "no scenarios found")
        for scenario in scenarios:
            with self.subTest(scenario.stem):
                folder = make_game_folder("scenario-" + scenario.stem)
                actual = render(run_game(folder, scenario.read_text()))
                golden = scenario.with_suffix(".golden")
                if UPDATE:
                    golden.write_text(actual)
                    continue
                self.assertTrue(golden.exists(), f"{golden.name} is missing; run with GLOWMENDER_UPDATE_GOLDEN=1")
                self.maxDiff = None
                self.assertEqual(actual, golden.read_text())


if __name__ == "__main__":
    unittest.main()
