"""The end-to-end runner tidies game folders: a passing test's go, a failing test's stay, named.
Game runs played side by side report each case's outcome to that case, and every program of the
tree, whatever temporary folder its caller has, runs under the prefix's one Wine server."""
import os
import re
import subprocess
import sys
import textwrap
import threading
import unittest
from pathlib import Path

from gamerun import WINE_RUN, make_scratch_folder, run_program, side_by_side

HERE = Path(__file__).resolve().parent

MODULE = textwrap.dedent('''
    import unittest
    from gamerun import make_scratch_folder

    class Cases(unittest.TestCase):
        @classmethod
        def setUpClass(cls):
            print("class", make_scratch_folder("class"))

        def test_passes(self):
            print("passes", make_scratch_folder("passes"))

        def test_fails(self):
            print("fails", make_scratch_folder("fails"))
            self.fail("on purpose")

        def test_fails_in_a_subtest(self):
            for n in (1, 2):
                with self.subTest(n):
                    print("subtest", make_scratch_folder("subtest"))
                    self.assertEqual(n, 1)
    ''')


class Runner(unittest.TestCase):
    def run_module(self, source, *names):
        work = make_scratch_folder("runner")
        (work / "module_under_test.py").write_text(source)
        env = dict(os.environ, GLOWMENDER_WORK=str(work / "folders"),
                   PYTHONPATH=os.pathsep.join([str(HERE), str(work)]))
        result = subprocess.run([sys.executable, str(HERE / "runner.py"), "module_under_test", *names],
                                cwd=work, env=env, capture_output=True, text=True, timeout=60)
        made = dict((kind, Path(path)) for kind, path in
                    re.findall(r"^(\w+) (/\S+)$", result.stdout, re.M))
        return result, made

    def test_keeps_only_a_failing_tests_folders_and_names_them(self):
        result, made = self.run_module(MODULE)
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertEqual(set(made), {"class", "passes", "fails", "subtest"})
        self.assertFalse(made["passes"].exists())
        for kind in ("fails", "subtest", "class"):
            self.assertTrue(made[kind].is_dir(), kind)
        kept = re.findall(r"^kept the game folder of (\S+): (\S+)$", result.stderr, re.M)
        self.assertIn(("module_under_test.Cases.test_fails", str(made["fails"])), kept)
        self.assertIn(("module_under_test", str(made["class"])), kept)
        self.assertNotIn(str(made["passes"]), result.stderr)

    def test_runs_only_the_cases_named(self):
        result, made = self.run_module(MODULE, "Cases.test_fails")
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertEqual(set(made), {"class", "fails"})
        self.assertIn(f"kept the game folder of module_under_test.Cases.test_fails: {made['fails']}\n",
                      result.stderr)

    def test_a_passing_module_leaves_no_folder(self):
        passing = MODULE.replace('self.fail("on purpose")', "").replace("assertEqual(n, 1)", "assertTrue(n)")
        result, made = self.run_module(passing)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(len(made), 4)
        self.assertEqual([kind for kind, path in made.items() if path.exists()], [])
        self.assertNotIn("kept", result.stderr)

    def test_a_class_with_no_test_fails(self):
        result, _ = self.run_module(MODULE + "\nclass Empty(unittest.TestCase):\n    pass\n", "Empty")
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn("module_under_test Empty: no test ran", result.stderr)



class SideBySide(unittest.TestCase):
    def test_each_case_gets_its_own_outcome_in_order_while_they_run_together(self):
        barrier = threading.Barrier(3, timeout=30)

        def play(case):
            barrier.wait()  # all three at once, or none gets past
            if case == "broken":
                raise AssertionError("the game of broken failed")
            return case.upper()

        outcomes = []
        for case, played in side_by_side(["a", "broken", "c"], play):
            try:
                outcomes.append((case, played()))
            except AssertionError as failure:
                outcomes.append((case, str(failure)))
        self.assertEqual(outcomes, [("a", "A"), ("broken", "the game of broken failed"), ("c", "C")])


class WineServer(unittest.TestCase):
    def test_a_caller_with_a_temporary_folder_of_its_own_reaches_the_prefixs_server(self):
        # Wine looks for a prefix's server under TMPDIR: one made here would be a second server
        # on the prefix, beside the one the other tests use.
        own = make_scratch_folder("own-tmp")
        result = run_program([WINE_RUN, "cmd", "/c", "exit", "0"], env=dict(os.environ, TMPDIR=str(own)),
                             stderr_to_stdout=True)
        self.assertEqual(result.returncode, 0, result.stdout.decode("latin-1"))
        self.assertEqual([path.name for path in own.iterdir()], [])


if __name__ == "__main__":
    unittest.main()
