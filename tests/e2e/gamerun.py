"""Runs the real Glowmender.asi inside the stand-in game under Wine, in a fresh game folder.

Every end-to-end test goes through here: make a game folder holding GTA5.exe, ScriptHookV.dll
and Glowmender.asi (the very files the build produced), add whatever files the case needs, play
a scenario, and read back the game's transcript and the plugin's log.
"""
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor
from dataclasses import dataclass
from pathlib import Path

BIN = Path(os.environ.get("GLOWMENDER_BIN", Path(__file__).resolve().parents[2] / "build/windows/bin"))
WINE_RUN = os.environ.get("GLOWMENDER_WINE_RUN", str(BIN.parent / "wine-run"))
WORK = Path(os.environ.get("GLOWMENDER_WORK", BIN.parent / "e2e-work"))
GAME_FILES = ("GTA5.exe", "ScriptHookV.dll", "Glowmender.asi")
# The stand-in game's own copies of its files, which play mode and the demo put in a game folder.
SAMPLE_ORIGINALS = Path(__file__).resolve().parents[2] / "sim/samples/originals"
# Set for the second run of the key tests: every scenario then has its key messages arrive
# while the script runs, at random points inside the tick of their frame.
# One seed for every run of a test process, so that two runs of a case that behave the same
# also get their keys at the same points; GLOWMENDER_KEY_SEED replays a failed one.
KEYS_DURING_TICKS = os.environ.get("GLOWMENDER_KEYS_DURING_TICKS") == "1"
KEY_SEED = int(os.environ.get("GLOWMENDER_KEY_SEED") or random.randrange(2 ** 32))
# A file that gathers every run's longest text component, one line a run, when set: how near the
# texts the plugin sends come to what the game keeps of one.
LONGEST_COMPONENT = os.environ.get("GLOWMENDER_LONGEST_COMPONENT")
if KEYS_DURING_TICKS:
    print(f"key messages arrive during ticks; seed {KEY_SEED} (GLOWMENDER_KEY_SEED replays it)",
          file=sys.stderr)

# The demo's pace in the tests (DEMO_FRAME_MS): 15 ms a frame, not its 50, for half a minute of
# real time made 9 s. Its scenes are then 40 frames (600 ms) and more, still twice the quarter
# second in which a save is checked and reloaded, and the frames the weather and clock count are
# the same.
DEMO_TEST_FRAME_MS = "15"

# What is left on a terminal's screen of an escape sequence whose escape byte was torn off.
STRAY_SEQUENCE = re.compile(r"\[[0-9;]+m")
TIME_STAMP = re.compile(rb"^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] ")
# What a real-time run (scenario statement `realtime <ms>`) puts before each transcript line.
EVENT_TIME = re.compile(r"^\[(\d+) ms\] ")
# The plugin's two hidden folders of checked copies, which the game reads with check_files or
# reload_on_save on: either, in a loader line, as "<copy>".
COPY_FOLDER = re.compile(r'"Glowmend\.[12]/')


# One file a loader read, in a run with switch loader-hashes: its path, its size, the hash of its
# bytes and, for XML the game's parser refused, its words. A loader line may name several (the
# lens flares) and a timecycle record line names one.
LOADER_READ = re.compile(r'"([^"]*)"[^"]*?: (original )?(\d+) bytes \[fnv1a ([0-9a-f]{8})\]'
                         r'(?: \(XML error: (.*?)\)(?=, "|$| -> ))?')


@dataclass
class LoaderRead:
    ms: int  # in a real-time run; else None
    path: str  # as the game was pointed at it: a copy, a plugin path or a game path
    original: bool  # one of the game's own files
    size: int
    hash: str  # FNV-1a, 8 hex digits, as gamerun.fnv1a gives it
    fault: str  # the game's parser's words for malformed XML, else None


def fnv1a(data):
    """The 32-bit FNV-1a hash of `data` (bytes) as the loaders name it: 8 hex digits."""
    value = 2166136261
    for byte in data:
        value = ((value ^ byte) * 16777619) & 0xFFFFFFFF
    return f"{value:08x}"


def loader_reads(run):
    """Every file a loader read in `run` (a run with switch loader-hashes), in order."""
    reads = []
    for i, line in enumerate(run.transcript):
        if line.startswith("loader: "):
            for match in LOADER_READ.finditer(line):
                reads.append(LoaderRead(run.times[i] if run.times else None, match.group(1),
                                        bool(match.group(2)), int(match.group(3)), match.group(4),
                                        match.group(5)))
    return reads


def as_copies(lines):
    """`lines` with the copy folders' names as "<copy>", so a case need not know which of the two
    holds the last good copy."""
    return [COPY_FOLDER.sub('"<copy>/', line) for line in lines]


@dataclass
class GameRun:
    folder: Path
    returncode: int
    stdout: str
    stderr: str
    transcript: list  # lines without their times, as untimed runs write them
    times: list = None  # in real-time runs, each line's time in ms since the run began

    def timed(self, prefix):
        """(ms, line) for each transcript line starting with `prefix`, in a real-time run."""
        assert self.times is not None, "not a real-time run: its lines carry no times"
        return [(ms, line) for ms, line in zip(self.times, self.transcript) if line.startswith(prefix)]

    @property
    def log_path(self):
        return self.folder / "Glowmender.log"

    def log_bytes(self):
        """The log exactly as written, or None when there is none."""
        return self.log_path.read_bytes() if self.log_path.exists() else None

    def log_lines(self, final_line_end=True):
        """The log's lines without their CR LF ends; fails on a line end other than CR LF and,
        unless told otherwise, on a last line without one (an entry may end without it)."""
        data = self.log_bytes()
        if data is None:
            return None
        if final_line_end:
            assert data == b"" or data.endswith(b"\r\n"), f"log does not end in CR LF: {data[-20:]!r}"
        lines = data.split(b"\r\n")
        if lines[-1] == b"":
            lines.pop()
        for line in lines:
            assert b"\n" not in line and b"\r" not in line, f"bare line end in log line {line!r}"
        return [line.decode("latin-1") for line in lines]

    def normalized_log(self, final_line_end=True):
        """Log lines with the time of writing replaced by <time>."""
        lines = self.log_lines(final_line_end)
        if lines is None:
            return None
        return [TIME_STAMP.sub(b"[<time>] ", line.encode("latin-1")).decode("latin-1") for line in lines]

    def lines(self, prefix):
        return [line for line in self.transcript if line.startswith(prefix)]

    def loader_calls(self, lines=None):
        """The loader calls among `lines` (the whole transcript unless given), without the
        per-record detail of the timecycle reload, which is indented under its call."""
        return [line for line in (self.transcript if lines is None else lines)
                if line.startswith("loader: ") and not line.startswith("loader:   ")]

    def frames(self):
        """Transcript lines grouped by frame: {frame number: [lines]}."""
        frames, current = {}, None
        for line in self.transcript:
            if line.startswith("frame "):
                current = int(line.split()[1])
                frames[current] = []
            elif current is not None:
                frames[current].append(line)
        return frames


# Every folder made here, in order; runner.py removes a passing test's and keeps a failing one's.
made_folders = []


def make_scratch_folder(name):
    """A fresh, empty folder under the work directory, tidied like a game folder."""
    WORK.mkdir(parents=True, exist_ok=True)
    folder = Path(tempfile.mkdtemp(prefix=re.sub(r"[^A-Za-z0-9_.-]", "_", name) + "-", dir=WORK))
    made_folders.append(folder)
    return folder


def make_game_folder(name, files=GAME_FILES, game="GTA5.exe", plugin=None, ini=None):
    """A fresh game folder under the work directory, holding the built game files; `game` is the
    stand-in copied in as GTA5.exe (GTA5-big.exe for the one of a real game's size). `ini`, when
    given, is written as Glowmender/Glowmender.ini, then `plugin` ({path under Glowmender/:
    content}) into the plugin's folder, so that a plugin file of that name replaces the ini."""
    folder = make_scratch_folder(name)
    for file in files:
        shutil.copy2(BIN / (game if file == "GTA5.exe" else file), folder / file)
    if ini is not None:
        write_file(folder, "Glowmender/Glowmender.ini", ini)
    for file, content in (plugin or {}).items():
        write_file(folder, "Glowmender/" + file, content)
    return folder


def original_timecycle(weather, line_end="\n"):
    """The stand-in game's own timecycle of `weather` ("rain"), as text with `line_end`."""
    text = (SAMPLE_ORIGINALS / f"common/data/timecycle/w_{weather}.xml").read_text()
    return text.replace("\n", line_end)


def shape_edited_rain(line_end="\n"):
    """The stand-in game's rain timecycle with one change of each kind a shape note tells: line 6's
    one number misspelt ("1.0.5"), line 8's variable misspelt (sky_zenit_col_r), and the second
    region's sky_zenith_col_r (line 16) one value short."""
    text = original_timecycle("rain", line_end)
    text = text.replace("<transition_hours>1.05<", "<transition_hours>1.0.5<", 1)
    text = text.replace("<sky_zenith_col_r>", "<sky_zenit_col_r>", 1)
    text = text.replace("</sky_zenith_col_r>", "</sky_zenit_col_r>", 1)
    end = text.index("</sky_zenith_col_r>")
    return text[:text.rindex(" ", 0, end)] + text[end:]


def scenario_text(text):
    """`text` as a scenario's write takes it: its line ends and backslashes escaped."""
    return text.replace("\\", "\\\\").replace("\r", "\\r").replace("\n", "\\n").replace("\t", "\\t")


def write_file(folder, relative, content=b"x"):
    path = folder / relative
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(content if isinstance(content, bytes) else content.encode("latin-1"))
    return path


def split_times(lines):
    """Takes the times off the lines of a real-time run: (lines, times), times None when the
    run was not one. Every comparison with a golden or an untimed run uses the bare lines. A
    line that continues the one before (a text holding a line end) takes its time."""
    if not lines or not EVENT_TIME.match(lines[0]):
        return lines, None
    bare, times = [], []
    for line in lines:
        match = EVENT_TIME.match(line)
        bare.append(line[match.end():] if match else line)
        times.append(int(match.group(1)) if match else times[-1])
    return bare, times


def run_program(command, cwd=None, env=None, timeout=120, stderr_to_stdout=False):
    """Runs `command` to its end with no input and returns the CompletedProcess, its output as
    bytes; with `stderr_to_stdout` both streams are in stdout, in the order written, and stderr
    is None. The output goes to files, not pipes: a wineserver that Wine starts inherits them,
    and a pipe would reach its end only when that server exits, seconds later."""
    with tempfile.TemporaryFile() as stdout, tempfile.TemporaryFile() as stderr:
        result = subprocess.run(command, cwd=cwd, env=env, stdin=subprocess.DEVNULL, stdout=stdout,
                                stderr=subprocess.STDOUT if stderr_to_stdout else stderr, timeout=timeout)
        stdout.seek(0)
        stderr.seek(0)
        return subprocess.CompletedProcess(command, result.returncode, stdout.read(),
                                           None if stderr_to_stdout else stderr.read())


def run_game(folder, scenario="frames 3\n", args=(), env=None, timeout=120, check=True, executable="GTA5.exe"):
    """Plays `scenario` in `folder` and returns what happened; `executable` may lie elsewhere
    (a game folder too long to be a current directory)."""
    return start_game(folder, scenario, args, env, executable=executable).wait(timeout, check)


def start_game(folder, scenario, args=(), env=None, name=None, executable="GTA5.exe"):
    """Starts playing `scenario` in `folder` and returns at once: wait() on the answer returns
    what happened. `name` tells the files of two games played in one folder at once apart: their
    scenarios and transcripts are then scenario-NAME.txt and transcript-NAME.txt."""
    folder = Path(folder)
    if KEYS_DURING_TICKS and "keys during-ticks" not in scenario:
        scenario = f"keys during-ticks {KEY_SEED}\n" + scenario
    suffix = f"-{name}" if name else ""
    (folder / f"scenario{suffix}.txt").write_text(scenario)
    transcript = folder / f"transcript{suffix}.txt"
    if transcript.exists():
        transcript.unlink()
    run_env = dict(os.environ)
    run_env.update(env or {})
    if LONGEST_COMPONENT:
        args = (*args, "--longest-component", LONGEST_COMPONENT)
    command = [str(WINE_RUN), str(executable), "--scenario", f"scenario{suffix}.txt",
               "--transcript", transcript.name, "--echo", "none", "--color", "never", *args]
    return StartedGame(folder, transcript, command, run_env)


class StartedGame:
    """A game start_game started; its output goes to files, as run_program's does."""

    def __init__(self, folder, transcript, command, env):
        self.folder, self._transcript = folder, transcript
        self._stdout, self._stderr = tempfile.TemporaryFile(), tempfile.TemporaryFile()
        self.process = subprocess.Popen(command, cwd=folder, env=env, stdin=subprocess.DEVNULL,
                                        stdout=self._stdout, stderr=self._stderr)

    def running(self):
        return self.process.poll() is None

    def wait(self, timeout=120, check=True):
        """Waits for the game's end and returns what happened, as a GameRun; with `check`, a
        game that ended with another status than 0 fails."""
        try:
            self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            raise
        finally:
            self._stdout.seek(0)
            self._stderr.seek(0)
            out, err = self._stdout.read().decode("latin-1"), self._stderr.read().decode("latin-1")
            self._stdout.close()
            self._stderr.close()
        lines = (self._transcript.read_text(encoding="latin-1").splitlines()
                 if self._transcript.exists() else [])
        lines, times = split_times(lines)
        run = GameRun(self.folder, self.process.returncode, out, err, lines, times)
        if check and self.process.returncode != 0:
            # What tells the failure: the end of what the game said, and of what it recorded.
            said = run.stderr.splitlines()[-20:]
            raise AssertionError(f"stand-in game in {self.folder} exited with {self.process.returncode}:\n"
                                 + "\n".join(said + ["--- the transcript's last lines:"] + lines[-30:]))
        return run


def side_by_side(cases, play, at_once=10):
    """Plays the game runs of several cases at once: `play(case)` for each of `cases`, in threads,
    `at_once` at a time. Answers (case, outcome) in the order of `cases`; `outcome()` returns
    what `play` returned, or raises what it raised, so that a case checked in a subtest of its
    own fails there. Most of a real-time run is waiting for the clock, which runs side by side
    as well as one after the other."""
    cases = list(cases)
    pool = ThreadPoolExecutor(max(1, min(at_once, len(cases))))
    try:
        futures = [pool.submit(play, case) for case in cases]
        for case, future in zip(cases, futures):
            yield case, future.result
    finally:
        pool.shutdown(wait=True, cancel_futures=True)


class FileOpens:
    """Records, through inotify, which files of a folder are opened while a game runs.

    The plugin's existence test opens a file and reads nothing; this is how a test sees which
    files were tested, and in which order.
    """

    IN_ACCESS = 0x1
    IN_OPEN = 0x20
    IN_NONBLOCK = 0x800

    def __init__(self, folder, events=IN_OPEN):
        import ctypes
        import ctypes.util
        self._libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
        self._fd = self._libc.inotify_init1(self.IN_NONBLOCK)
        if self._fd < 0:
            raise OSError(ctypes.get_errno(), "inotify_init1")
        Path(folder).mkdir(parents=True, exist_ok=True)
        if self._libc.inotify_add_watch(self._fd, str(folder).encode(), events) < 0:
            raise OSError(ctypes.get_errno(), "inotify_add_watch")

    def events(self):
        """(event mask, name) of each event since the last call, in order; directories excluded."""
        import struct
        events = []
        while True:
            try:
                data = os.read(self._fd, 65536)
            except BlockingIOError:
                return events
            offset = 0
            while offset < len(data):
                _, mask, _, length = struct.unpack_from("iIII", data, offset)
                name = data[offset + 16:offset + 16 + length].rstrip(b"\0").decode()
                if name and not mask & 0x40000000:  # IN_ISDIR
                    events.append((mask, name))
                offset += 16 + length

    def names(self):
        """Names opened since the last call, in order; directories excluded."""
        return [name for mask, name in self.events() if mask & self.IN_OPEN]

    def close(self):
        os.close(self._fd)


class FileReads(FileOpens):
    """Counts, through inotify, how often each file of a folder is read while a game runs: the
    opens are watched too, so that two reads of one file (one event each) never merge into one
    the way repeated events do, and an open that reads nothing (a test of the file, a look at
    its entry) counts nothing."""

    def __init__(self, folder):
        super().__init__(folder, self.IN_OPEN | self.IN_ACCESS)

    def counts(self):
        """{name: times read} since the last call."""
        counts = {}
        for mask, name in self.events():
            if mask & self.IN_ACCESS:
                counts[name] = counts.get(name, 0) + 1
        return counts


class Terminal:
    """A program in a terminal of its own (a private tmux server), read back as a person at that
    terminal sees it. `command` is a shell command; `env` and `cwd` are the ones it starts with."""

    def __init__(self, command, width=220, height=60, env=None, cwd=None):
        self._dir = tempfile.mkdtemp(prefix="glowmender-tmux-")
        self._socket = os.path.join(self._dir, "socket")
        # The server starts with the first command, and its programs with the server's
        # environment: the one given, without a terminal's that the test itself may run in.
        self._env = {name: value for name, value in (env or os.environ).items()
                     if name not in ("TMUX", "TMUX_PANE")}
        config = os.path.join(self._dir, "tmux.conf")
        with open(config, "w") as file:
            file.write("set -g remain-on-exit on\nset -g history-limit 20000\n")
        self._tmux("-f", config, "new-session", "-d", "-s", "t", "-x", str(width), "-y",
                   str(height), *(["-c", str(cwd)] if cwd else []), command)

    def _tmux(self, *args):
        return subprocess.run(["tmux", "-S", self._socket, *args], check=True, text=True,
                              capture_output=True, timeout=30, env=self._env).stdout

    def screen(self, escapes=False):
        """Everything the terminal shows and scrolled past; with the escape sequences that
        render its colours when `escapes`."""
        return self._tmux("capture-pane", "-p", "-J", "-S", "-", "-t", "t", *(["-e"] if escapes else []))

    def wait_for(self, text, timeout=90):
        deadline = time.time() + timeout
        while text not in (screen := self.screen()):
            if time.time() > deadline:
                raise AssertionError(f"{text!r} never appeared; the screen:\n{screen[-3000:]}")
            time.sleep(0.2)
        return screen

    def pane(self):
        """What the terminal shows now, without what scrolled past."""
        return self._tmux("capture-pane", "-p", "-J", "-t", "t")

    def keys(self, *keys):
        self._tmux("send-keys", "-t", "t", *keys)

    def close(self):
        subprocess.run(["tmux", "-S", self._socket, "kill-server"], capture_output=True, env=self._env)
        shutil.rmtree(self._dir, ignore_errors=True)
