"""Two builds of one commit give the same bytes: the plugin and the release zip are built once
more, in a fresh build tree of their own, and compared with the build tree's."""
import os
import unittest
from pathlib import Path

from gamerun import BIN, make_scratch_folder, run_program

SOURCE = Path(os.environ["GLOWMENDER_SOURCE_DIR"])
ZIP = Path(os.environ["GLOWMENDER_DIST_ZIP"])
# Read when the test runs: the setup step may have configured the tree again since ctest began.
EPOCH_FILE = Path(os.environ["GLOWMENDER_SOURCE_DATE_EPOCH_FILE"])


def run(command, cwd, env):
    # No time limit: a whole build runs, and its length depends on the machine.
    result = run_program(command, cwd=cwd, env=env, timeout=None, stderr_to_stdout=True)
    text = result.stdout.decode("utf-8", "replace")
    assert result.returncode == 0, f"{' '.join(map(str, command))} failed:\n" + "\n".join(text.splitlines()[-25:])


class ReproducibleBuild(unittest.TestCase):
    def test_a_second_build_gives_the_same_plugin_and_zip(self):
        tree = make_scratch_folder("rebuild")
        epoch = EPOCH_FILE.read_text().strip()
        env = dict(os.environ, SOURCE_DATE_EPOCH=epoch) if epoch else dict(os.environ)
        run(["cmake", "--preset", "windows", "-B", str(tree)], cwd=SOURCE, env=env)
        # Twelve jobs, not all the cores: the other tests run meanwhile, and some of them race
        # threads or wait for the clock.
        run(["cmake", "--build", str(tree), "--target", "dist", "--parallel", "12"], cwd=SOURCE, env=env)
        for ours, theirs in ((BIN / "Glowmender.asi", tree / "bin/Glowmender.asi"),
                             (ZIP, tree / "dist" / ZIP.name)):
            with self.subTest(ours.name):
                first, second = ours.read_bytes(), theirs.read_bytes()
                if first != second:
                    at = next((n for n, (x, y) in enumerate(zip(first, second)) if x != y),
                              min(len(first), len(second)))
                    self.fail(f"{theirs} differs from {ours}: {len(second)} and {len(first)} bytes, "
                              f"the first difference at offset {at:#x}")


if __name__ == "__main__":
    unittest.main()
