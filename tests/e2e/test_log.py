"""The log of a real attach in the stand-in game, checked against facts gathered apart from the
plugin: the build stamp compiled into Glowmender.asi, the product name in Wine's registry, the
version resources and PE headers of KernelBase.dll and GTA5.exe, and the game's path as Wine
names it."""
import datetime
import os
import re
import shutil
import subprocess
import unittest
from pathlib import Path

import pefile

from gamerun import BIN, WINE_RUN, make_game_folder, run_game, write_file

PLUGIN = "Glowmender.asi"
RULER = "=" * 110
TIME = r"\[(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)\] "
ATTACH_ONLY = "frames 0\n"  # the script never starts: the log holds the attach alone
SCRIPT_ENTRY = re.compile(TIME + r"\[(ERROR|DEBUG)\] ")  # the script's first entry, whichever


def wine(*args):
    return subprocess.run([WINE_RUN, *args], check=True, capture_output=True,
                          text=True, encoding="latin-1").stdout


def build_stamp():
    """The compiler's __DATE__ and __TIME__ texts as they sit in the plugin's image."""
    image = (BIN / PLUGIN).read_bytes()
    months = b"Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec"
    dates = set(re.findall(rb"(?<![ -~])((?:" + months + rb") [ \d]\d \d{4})\0", image))
    times = set(re.findall(rb"(?<![ -~])(\d\d:\d\d:\d\d)\0", image))
    assert len(dates) == 1 and len(times) == 1, (dates, times)
    return dates.pop().decode(), times.pop().decode()


def fixed_versions(path):
    """(file version, product version) from the version resource of `path`, or None."""
    image = pefile.PE(str(path), fast_load=True)
    image.parse_data_directories(directories=[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_RESOURCE"]])
    fixed = getattr(image, "VS_FIXEDFILEINFO", None)
    if not fixed:
        return None
    text = lambda ms, ls: f"{ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}"
    return (text(fixed[0].FileVersionMS, fixed[0].FileVersionLS),
            text(fixed[0].ProductVersionMS, fixed[0].ProductVersionLS))


def image_extent(path):
    """ImageBase and SizeOfImage from the PE32+ optional header of `path`."""
    image = pefile.PE(str(path), fast_load=True)
    assert image.OPTIONAL_HEADER.Magic == 0x20B, "not a PE32+ image"
    return image.OPTIONAL_HEADER.ImageBase, image.OPTIONAL_HEADER.SizeOfImage


def _prefix_copy_ignores(directory, names):
    """What a private copy of the prefix leaves out: the registry (rewritten by the caller), the
    server socket, and what lies in the users' temporary folders, where tests running at the same
    time create and remove their scratch folders while the copy walks the tree."""
    if Path(directory).name == "Temp" and Path(directory).parent.parent.name == "users":
        return set(names)
    return set(shutil.ignore_patterns("*.reg", "wineserver")(directory, names))


class AttachLog(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        date, time = build_stamp()
        cls.built = f"{date[:4]}{int(date[4:6]):02d}{date[6:]} {time}"
        query = wine("reg", "query", r"HKLM\SOFTWARE\Microsoft\Windows NT\CurrentVersion", "/v", "ProductName")
        cls.product = re.search(r"ProductName\s+REG_SZ\s+(.*?)\r?$", query, re.M).group(1)
        kernel_base = wine("winepath", "-u", r"C:\windows\system32\KernelBase.dll").strip()
        versions = fixed_versions(Path(kernel_base))
        cls.kernel_base = versions[1] if versions else "<unknown>"

    def attach(self, name, scenario=ATTACH_ONLY, env=None):
        folder = make_game_folder(name)
        return folder, run_game(folder, scenario, env=env)

    def expected_log(self, folder):
        game = folder / "GTA5.exe"
        file_version, product_version = fixed_versions(game)
        self.assertNotEqual(file_version, product_version, "the stand-in must tell them apart")
        base, size = image_extent(game)
        path = wine("winepath", "-w", str(game)).strip()
        return [
            f"[<time>] [INFO] {PLUGIN} (built {self.built})",
            RULER,
            f"[<time>] [INFO] Detected {self.product} ({self.kernel_base})",
            f"[<time>] [INFO] Using game version {file_version}",
            f"[<time>] [INIT] Successfully retrieved MODULEINFO: {path} => 0x{base:016X} (0x{size:08X})",
        ]

    def test_whole_log_of_an_attach(self):
        before = datetime.datetime.now(datetime.timezone.utc).replace(microsecond=0, tzinfo=None)
        folder, run = self.attach("log-attach")
        after = datetime.datetime.now(datetime.timezone.utc).replace(tzinfo=None)
        self.assertEqual(run.normalized_log(), self.expected_log(folder))  # CR LF checked there
        # Written while the game ran, in this machine's zone (UTC here unless TZ says otherwise).
        times = [datetime.datetime.fromisoformat(t) for t in re.findall(TIME, "\n".join(run.log_lines()))]
        self.assertEqual(len(times), 4)
        self.assertEqual(times, sorted(times))
        self.assertLessEqual(before, times[0])
        self.assertLessEqual(times[-1], after)

    def test_failed_main_module_check_still_reports_and_ends_with_the_error(self):
        folder, run = self.attach("log-hidden-main-module", "switch hide-main-module\nexpect no-script\n" + ATTACH_ONLY)
        self.assertEqual(run.normalized_log(), self.expected_log(folder)[:4] + [
            "[<time>] [ERROR] Unable to retrieve MODULEINFO from GTA5.exe. Aborting...",
        ])

    def test_log_of_an_earlier_run_is_replaced(self):
        folder = make_game_folder("log-replaced")
        write_file(folder, "Glowmender.log", "[2001-01-01 00:00:00] [ERROR] from an earlier run\r\n" * 500)
        run = run_game(folder, ATTACH_ONLY)
        self.assertEqual(run.normalized_log(), self.expected_log(folder))

    def test_build_time_keeps_its_clock_in_any_zone(self):
        for zone, hours in (("JST-9", 9), ("HST10", -10)):
            with self.subTest(zone=zone):
                now = datetime.datetime.now(datetime.timezone.utc).replace(tzinfo=None)
                _, run = self.attach("log-zone", env={"TZ": zone})
                lines = run.log_lines()
                match = re.fullmatch(TIME + r"\[INFO\] Glowmender\.asi \(built (.*)\)", lines[0])
                self.assertEqual(match.group(2), self.built)
                written = datetime.datetime.fromisoformat(match.group(1))
                self.assertLess(abs(written - now - datetime.timedelta(hours=hours)),
                                datetime.timedelta(minutes=5), "entries carry the local time")

    def test_log_deleted_while_the_game_runs_is_recreated_without_header(self):
        _, run = self.attach("log-deleted", "frames 2\nat 0 delete Glowmender.log\n")
        data = run.log_bytes()
        self.assertIsNotNone(data, "the script's entry did not re-create the log")
        # The missing-signature entry has no line end of its own, so the bytes are read as they are.
        log = data.decode("latin-1")
        self.assertRegex(log, "^" + SCRIPT_ENTRY.pattern)
        for attach_only in (RULER, "[INFO]", "[INIT]"):
            self.assertNotIn(attach_only, log)

    def test_a_long_windows_product_name_is_read_whole(self):
        # A private copy of the prefix (files linked, registry copied) whose product name needs
        # more than the first buffer's 104 units.
        folder = make_game_folder("log-long-product")
        prefix = folder / "wineprefix"
        shutil.copytree(BIN.parent / "wineprefix", prefix, symlinks=True, copy_function=os.link,
                        ignore=_prefix_copy_ignores)
        product = ("Glowmender Test Edition with a Product Name Far Longer Than One Hundred and "
                   "Four Code Units, As Some Localised Windows Editions Have")
        self.assertGreater(len(product), 104)
        for registry in (BIN.parent / "wineprefix").glob("*.reg"):
            text = registry.read_text(encoding="latin-1")
            if registry.name == "system.reg":
                text, count = re.subn(r'^"ProductName"=".*"$', f'"ProductName"="{product}"', text,
                                      count=1, flags=re.M)
                self.assertEqual(count, 1)
            (prefix / registry.name).write_text(text, encoding="latin-1")
        try:
            run = run_game(folder, ATTACH_ONLY, env={"GLOWMENDER_WINEPREFIX": str(prefix)})
        finally:
            subprocess.run([shutil.which("wineserver") or shutil.which("wineserver64"), "-k"],
                           env=dict(os.environ, WINEPREFIX=str(prefix)), check=False)
        self.assertEqual(run.normalized_log()[2],
                         f"[<time>] [INFO] Detected {product} ({self.kernel_base})")

    def test_plugin_runs_where_the_log_cannot_be_written(self):
        folder = make_game_folder("log-unwritable")
        (folder / "Glowmender.log").mkdir()
        run = run_game(folder, "frames 3\n")
        attach = run.transcript[run.transcript.index(f"game: loading {PLUGIN}") + 1:
                                run.transcript.index(f"game: loaded {PLUGIN}")]
        self.assertEqual(attach, [f"hook: scriptRegister(module={PLUGIN}, script in {PLUGIN})",
                                  f"hook: keyboardHandlerRegister(handler in {PLUGIN})"])
        self.assertIn(f"hook: {PLUGIN} script started", run.transcript)
        self.assertTrue([line for line in run.lines(f"hook: {PLUGIN} scriptWait(")], run.transcript)
        self.assertTrue((folder / "Glowmender.log").is_dir())
        self.assertEqual(list((folder / "Glowmender.log").iterdir()), [])


if __name__ == "__main__":
    unittest.main()
