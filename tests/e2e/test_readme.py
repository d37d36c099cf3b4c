"""Every command the developer README names works as the README says.

The README's sh blocks are run from the repository's root: a block of make commands one command
at a time, any other block as one script. `make test` itself is what runs this test, so it is
only checked to be there.
"""
import os
import re
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

SOURCE = Path(os.environ["GLOWMENDER_SOURCE_DIR"])
VERSION = os.environ["GLOWMENDER_VERSION"]
SCENARIOS = SOURCE / "tests/e2e/scenarios"


def sh_blocks():
    text = (SOURCE / "README.md").read_text()
    return [block.strip("\n").splitlines() for block in re.findall(r"```sh\n(.*?)```", text, re.S)]


def command_of(line):
    return line.split("#", 1)[0].strip()


def run(command, timeout=600, **kwargs):
    # Output to a file: Wine's server inherits it and would hold a pipe open after the command.
    with tempfile.TemporaryFile() as output:
        result = subprocess.run(["bash", "-euo", "pipefail", "-c", command], cwd=SOURCE,
                                stdin=subprocess.DEVNULL, stdout=output, stderr=subprocess.STDOUT,
                                timeout=timeout, **kwargs)
        output.seek(0)
        return result.returncode, output.read().decode("utf-8", "replace")


class ReadmeCommands(unittest.TestCase):
    def setUp(self):
        self.maxDiff = None

    def check_make(self, command):
        if command == "make test":
            return
        if command == "make play":
            return self.check_play()
        code, output = run(command)
        self.assertEqual(code, 0, output[-3000:])
        if command == "make demo":
            self.assertIn("[feed] Successfully reloaded clouds.xml", re.sub(r"\x1b\[[0-9;]*m", "", output))
            self.assertIn("[INIT] Successfully retrieved MODULEINFO", output)
        elif command == "make dist":
            built = SOURCE / f"build/windows/dist/Glowmender-{VERSION}.zip"
            self.assertEqual((SOURCE / f"dist/Glowmender-{VERSION}.zip").read_bytes(), built.read_bytes())
        elif command == "make bench":
            self.assertIn("memchr", output)

    def check_play(self):
        with tempfile.TemporaryFile() as output:
            play = subprocess.Popen(["make", "play"], cwd=SOURCE, stdin=subprocess.PIPE,
                                    stdout=output, stderr=subprocess.STDOUT)
            deadline = time.time() + 120
            while b"script started" not in Path(f"/proc/self/fd/{output.fileno()}").read_bytes():
                self.assertLess(time.time(), deadline, "play mode did not start")
                time.sleep(0.2)
            play.stdin.write(b"\x1b[21~")  # F10 as a terminal sends it
            play.stdin.flush()
            time.sleep(1.5)
            play.stdin.write(b"\x04")  # Ctrl-D
            play.stdin.close()
            self.assertEqual(play.wait(timeout=120), 0)
            output.seek(0)
            text = output.read().decode("utf-8", "replace")
        self.assertIn("[feed] Successfully reloaded clouds.xml", text)
        self.assertIn("hook: scriptUnregister(module=Glowmender.asi): 1 script(s) removed", text)

    def test_every_command_works(self):
        blocks = sh_blocks()
        commands = [command_of(line) for block in blocks for line in block]
        self.assertIn("make demo", commands)
        self.assertIn("make test", commands)
        goldens = {path.name: path.read_bytes() for path in SCENARIOS.glob("*.golden")}
        for block in blocks:
            lines = [command_of(line) for line in block if command_of(line)]
            with self.subTest(block=lines[0]):
                if all(line.startswith("make ") for line in lines):
                    for line in lines:
                        with self.subTest(command=line):
                            self.check_make(line)
                else:
                    code, output = run("\n".join(block))
                    self.assertEqual(code, 0, output[-3000:])
        # Rewriting the golden runs must not have changed them: they already hold the behaviour.
        self.assertEqual({path.name: path.read_bytes() for path in SCENARIOS.glob("*.golden")}, goldens)


if __name__ == "__main__":
    unittest.main()
