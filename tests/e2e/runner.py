"""Runs one end-to-end module as `python3 -m unittest -v MODULE` does, and tidies its folders.

    runner.py MODULE [NAME...]   NAME: a class or a test of MODULE, such as ReloadPass or
                                 ReloadPass.test_nothing_to_reload_changes_nothing

The folders a test made through gamerun are removed when it passed, and kept when it failed (or
one of its subtests did), with their paths printed so the failure can be looked at where it
happened. Folders made outside any test (in setUpClass, for example) go when the whole module
passed.
"""
import shutil
import sys
import unittest

import gamerun


class TidyingResult(unittest.TextTestResult):
    def startTest(self, test):
        self._problems_before = self._problems()
        self._folders_before = len(gamerun.made_folders)
        super().startTest(test)

    def stopTest(self, test):
        super().stopTest(test)
        made = gamerun.made_folders[self._folders_before:]
        del gamerun.made_folders[self._folders_before:]
        if self._problems() > self._problems_before:
            keep(made, test.id())
        else:
            remove(made)

    def _problems(self):
        return len(self.failures) + len(self.errors) + len(self.unexpectedSuccesses)


class TidyingRunner(unittest.TextTestRunner):
    resultclass = TidyingResult


def keep(folders, owner):
    for folder in folders:
        print(f"kept the game folder of {owner}: {folder}", file=sys.stderr)


def remove(folders):
    for folder in folders:
        shutil.rmtree(folder, ignore_errors=True)


def main():
    if len(sys.argv) < 2 or sys.argv[1].startswith("-"):
        sys.exit(f"usage: {sys.argv[0]} MODULE [NAME...]")
    program = unittest.main(module=sys.argv[1], argv=[sys.argv[0], *sys.argv[2:]], verbosity=2,
                            exit=False, testRunner=TidyingRunner)
    result = program.result
    if result.testsRun == 0:
        # A class renamed or emptied: its test entry would pass while testing nothing.
        print(f"{' '.join(sys.argv[1:])}: no test ran", file=sys.stderr)
        sys.exit(1)
    if result.wasSuccessful():
        remove(gamerun.made_folders)
    else:
        keep(gamerun.made_folders, sys.argv[1])
    sys.exit(0 if result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
