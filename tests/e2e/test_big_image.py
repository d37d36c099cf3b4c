"""The plugin in the stand-in game of a real game's size (GTA5-big.exe: 64 MiB of filler code
before the signatures), large enough for the scanner to sample its bytes, with pages of its image
made unreadable before the plugin loads."""
import re
import unittest

from gamerun import make_game_folder, run_game, side_by_side
from test_binding import FILES, PARKED, REDIRECTED, buffer_report, loader_lines, log_entries, read_addresses

MODULE_SIZE = re.compile(r"\[INIT\] Successfully retrieved MODULEINFO: .* => 0x[0-9A-F]{16} \(0x([0-9A-F]{8})\)")
LOADERS = ("visualSettingsLoad", "waterTuneLoad", "cloudsLoad", "vfxLightningLoad", "weatherLoad",
           "timecycleReload", "cloudKeyframesLoad", "lensFlareLoad")


def big_game(name, *switches):
    folder = make_game_folder(name, game="GTA5-big.exe", plugin=FILES)
    scenario = "".join(f"switch {switch}\n" for switch in switches) + "frames 4\nat 2 key 121 press\n"
    return folder, run_game(folder, scenario, args=("--addresses", "addresses.txt"), check=False)


class BigImage(unittest.TestCase):
    def assert_ran_through(self, run):
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertNotIn("Unhandled", run.stderr)

    def test_every_signature_is_bound_around_unreadable_pages(self):
        cases = [
            ("whole image", ()),
            ("last page no-access", ("unreadable-page end",)),
            ("last page guard", ("unreadable-page end guard",)),
            ("middle page no-access", ("unreadable-page middle",)),
            ("middle page guard", ("unreadable-page middle guard",)),
            # Signature 8 ends right where the page begins: it must still be found.
            ("no-access right after signature 8", ("unreadable-page after-signature 8",)),
            ("guard right after signature 8", ("unreadable-page after-signature 8 guard",)),
            ("all three", ("unreadable-page end", "unreadable-page middle guard",
                           "unreadable-page after-signature 8")),
        ]
        for (case, switches), played in side_by_side(cases, lambda case: big_game("big-image", *case[1]), 4):
            with self.subTest(case):
                folder, run = played()
                self.assert_ran_through(run)
                addresses = read_addresses(folder)

                # An image of this size has its byte frequencies sampled before the scan.
                size = [int(m.group(1), 16) for line in run.log_lines() if (m := MODULE_SIZE.search(line))]
                self.assertEqual(len(size), 1)
                self.assertGreaterEqual(size[0], 64 << 20)

                # Bound right: no ERROR, the DEBUG entry names the game's own lens-flare loader and
                # buffers, every buffer took the plugin's path, and the pass called every loader.
                entries = log_entries(run)
                self.assertEqual([e for e in entries if e[0] == "ERROR"], [])
                self.assertIn(("DEBUG", f"{addresses['lensFlareLoad']:X}\r\n"
                                        + ", ".join(f"{addresses[f'lensFlarePaths[{i}]']:X}" for i in range(3))
                                        + "\r\n"), entries)
                report = buffer_report(run)
                for name, text in REDIRECTED.items():
                    self.assertTrue(report[name].startswith(f'"{text}"'), f"{name}: {report[name]}")
                called = {line.split()[1].split("(")[0] for line in loader_lines(run) if "(" in line}
                self.assertEqual(called, set(LOADERS))
                self.assertNotIn(PARKED, run.transcript)
                for switch in switches:
                    where = switch[len("unreadable-page "):]
                    self.assertIn(f"game: unreadable page {where} untouched", run.transcript)

    def test_operands_on_an_unreadable_page_make_their_signature_missing(self):
        # Signature 1's operands lie beyond its bytes, on the page after them: the signature
        # counts as not found, and the script parks instead of reading there.
        def play(kind):
            return big_game("big-image-operands", f"unreadable-page after-signature 1{kind}")

        for kind, played in side_by_side(("", " guard"), play):
            with self.subTest(kind.strip() or "no-access"):
                _, run = played()
                self.assert_ran_through(run)
                errors = [e for e in log_entries(run) if e[0] == "ERROR"]
                self.assertEqual(errors, [("ERROR", "Unable to find address #1. Aborting...")])
                self.assertIn(PARKED, run.transcript)
                self.assertEqual(loader_lines(run), [])
                self.assertIn(f"game: unreadable page after-signature 1{kind} untouched", run.transcript)


if __name__ == "__main__":
    unittest.main()
