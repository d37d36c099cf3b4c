"""Random real-time save sequences against the plugin with check_files and reload_on_save on: files
saved in place, through a temporary, anew, in pieces, in bursts and held, valid and not, or
touched, while other files churn and the game pauses. From what the game read (each read's hash, switch
loader-hashes) and what the sequence wrote, every sequence must show that

- the game read only complete, well-formed versions the sequence wrote, from the checked copies:
  never a piece, never a version the check refuses, never bytes changed after the check, never
  its own file in place of the player's;
- each version was first read a quiet window after it was written: none was handed over while
  it was being written;
- no save is lost: a file's last version, once quiet, is the last the game read of it when it is
  well-formed, and is refused when it is not;
- no version is handed over twice: each is read at most once per file, but for the timecycle
  records the one call reloads besides the changed one (a record read again with the bytes the
  game read of it last).

The sequences follow from one seed, printed; GLOWMENDER_STRESS_SEED replays them and
GLOWMENDER_STRESS_SEQUENCE=N runs sequence N alone. GLOWMENDER_STRESS_SHARD=K/N runs the
sequences whose number is K modulo N, so that the shards run side by side.
"""
import math
import os
import random
import sys
import unittest
from dataclasses import dataclass, field

from gamerun import fnv1a, loader_reads, make_game_folder, run_game, write_file

SEQUENCES = 100
PERIOD_MS = 10
# Saves begin by this frame, and every background write or hold has ended by LAST_ACTIVITY, so
# that the rest of the run (well over the quiet window, a held file's retries and a look at the
# entries) lets each last save reach the game.
LAST_START = 90
LAST_ACTIVITY_MS = 1300
FRAMES = 230
# Frames from the end of one save of a file to the next: a busy machine wakes a writer thread
# late, and the next save must still find the last one done.
SPACING = 20
# A version is handed over no sooner than the quiet window after its notice. The plugin's clock
# moves in steps of about 16 ms and a writer records its write just after making it: what a read
# a whole window after the write may show as less.
MIN_QUIET_MS = 200
TAIL_MS = 700  # the least quiet time after the last save that the checks of the last versions rely on
FILES = ["clouds.xml", "watertune.xml", "weather.xml", "timecycle/w_rain.xml", "timecycle/w_clear.xml"]
INI = "[GLOBAL]\r\ncheck_files=1\r\nreload_on_save=1\r\n"
ORIGINALS = {"clouds.xml": "originals/common/data/levels/gta5/clouds.xml",
             "watertune.xml": "originals/common/data/levels/gta5/watertune.xml",
             "weather.xml": "originals/common/data/levels/gta5/weather.xml",
             "timecycle/w_rain.xml": "originals/common/data/timecycle/w_rain.xml",
             "timecycle/w_clear.xml": "originals/common/data/timecycle/w_clear.xml"}

SEED = int(os.environ.get("GLOWMENDER_STRESS_SEED") or random.randrange(2 ** 32))
SHARD = os.environ.get("GLOWMENDER_STRESS_SHARD", "0/1")
ONE = os.environ.get("GLOWMENDER_STRESS_SEQUENCE")


def shard_sequences():
    if ONE is not None:
        return [int(ONE)]
    index, count = (int(part) for part in SHARD.split("/"))
    return [n for n in range(SEQUENCES) if n % count == index]


@dataclass
class Version:
    text: str
    valid: bool  # well-formed XML, which the check accepts

    @property
    def hash(self):
        return fnv1a(self.text.encode())


@dataclass
class Save:
    """One save of one file: the scenario lines that make it, the complete versions it leaves in
    turn (a burst leaves one a write), the states on the way that are not versions (pieces), the
    transcript lines that show it, in order, and for each version the one of those that shows it
    written."""
    name: str
    frame: int
    lines: list
    versions: list
    partial: list = field(default_factory=list)
    shows: list = field(default_factory=list)
    written: list = field(default_factory=lambda: [0])


class Sequence:
    """One random sequence: the plugin files' first versions and the saves, the churn of other
    files and the pauses, as scenario lines."""

    def __init__(self, number):
        self.number = number
        self.rng = random.Random(f"{SEED}/{number}")
        self.count = 0
        self.first = {name: self.version(name, valid=True) for name in FILES}
        self.saves = []
        self.other = []
        free = {name: 5 for name in FILES}
        for _ in range(self.rng.randint(4, 9)):
            name = self.rng.choice(FILES)
            frame = max(free[name], self.rng.randint(5, LAST_START))
            if frame > LAST_START:
                continue
            save, busy_ms = self.save(name, frame)
            self.saves.append(save)
            # The next save of the file comes after this one has ended, with room to spare: the
            # stand-in's writers of one file never overlap, so each version is known.
            free[name] = frame + math.ceil(busy_ms / PERIOD_MS) + SPACING
            if self.rng.random() < 0.3 and free[name] + 40 <= LAST_START + 20:
                # A new write time and the same bytes, once the save was handed over: nothing to
                # hand over again.
                touch = free[name] + 40
                self.saves.append(Save(name, touch, [f"at {touch} touch Glowmender/{name}"], [],
                                       shows=[f"game: touched Glowmender/{name}"], written=[]))
                free[name] = touch + SPACING
        self.churn()

    def version(self, name, valid):
        """A version no other in the sequence has: a root element, sometimes with a comment after
        it, so that a piece ending at the root's end is well-formed and still not the version."""
        self.count += 1
        root = name.split("/")[-1].split(".")[0]
        body = "".join(f"<v{i} n=\"{self.rng.randint(0, 999)}\"/>" for i in range(self.rng.randint(0, 4)))
        tail = f"<!-- save {self.count} -->" if self.rng.random() < 0.5 else ""
        if valid:
            return Version(f"<{root} id=\"{self.number}-{self.count}\">{body}</{root}>{tail}", True)
        broken = self.rng.choice([f"<{root} id=\"{self.number}-{self.count}\">{body}",
                                  f"<{root} id=\"{self.number}-{self.count}\">{body}</{root}x>",
                                  f"<{root} id=\"{self.number}-{self.count}\"{body}</{root}>{tail}"])
        return Version(broken, False)

    def save(self, name, frame):
        """A save of `name` at `frame`, and how long its writes (or its hold) go on, in ms."""
        path = "Glowmender/" + name
        kind = self.rng.choice(["write", "replace", "recreate", "pieces", "burst", "hold"])
        valid = self.rng.random() < 0.75
        if kind == "pieces":
            version = self.version(name, valid)
            text = version.text
            count = self.rng.randint(2, 4)
            cuts = set(self.rng.sample(range(1, len(text)), count - 1))
            if "<!--" in text and self.rng.random() < 0.5:
                cuts = set(list(cuts)[:-1]) | {text.index("<!--")}  # a well-formed first part
            cuts = sorted(cuts)
            pieces = [text[a:b] for a, b in zip([0] + cuts, cuts + [len(text)])]
            gap = self.rng.randint(10, 80)
            partial = ["".join(pieces[:i]) for i in range(1, len(pieces))]
            shows = [f"game: piece {i} of {len(pieces)} to {path} " for i in range(1, len(pieces) + 1)]
            return Save(name, frame, [f"at {frame} pieces {path} {gap} " + "|".join(pieces)], [version],
                        [Version(p, False) for p in partial], shows, [len(shows) - 1]), gap * (len(pieces) - 1)
        if kind == "burst":
            count = self.rng.randint(2, 5)
            gap = self.rng.randint(10, 60)
            version = self.version(name, valid)
            template = version.text.replace(f"id=\"{self.number}-{self.count}\"", f"id=\"{self.number}-{self.count}-{{n}}\"")
            versions = [Version(template.replace("{n}", str(n)), valid) for n in range(1, count + 1)]
            shows = [f"game: burst write {n} of {count} to {path} " for n in range(1, count + 1)]
            return Save(name, frame, [f"at {frame} burst {path} {count} {gap} {template}"], versions,
                        shows=shows, written=list(range(count))), gap * (count - 1)
        version = self.version(name, valid)
        if kind == "hold":
            held = self.rng.randint(100, 450)
            return Save(name, frame, [f"at {frame} write {path} {version.text}", f"at {frame} hold {path} {held}"],
                        [version], shows=[f"game: wrote {path} ", f"game: holding {path} ",
                                          f"game: released {path}"]), held
        shows = {"write": f"game: wrote {path} ", "replace": f"game: replaced {path} ",
                 "recreate": f"game: deleted and created {path} "}[kind]
        return Save(name, frame, [f"at {frame} {kind} {path} {version.text}"], [version], shows=[shows]), 0

    def churn(self):
        """Other files written all the while, and the game's own pauses."""
        rng = self.rng
        if rng.random() < 0.7:
            self.other.append(f"at {rng.randint(3, 30)} burst Glowmender/notes.txt {rng.randint(5, 12)} "
                              f"{rng.randint(50, 100)} note {{n}}")
        for name in rng.sample([".clouds.xml.swp", "clouds.xml~", "4913", "~$watertune.xml",
                                "timecycle/.#w_rain.xml", "clouds.xml.bak"], rng.randint(1, 4)):
            frame = rng.randint(3, LAST_START)
            self.other.append(f"at {frame} write Glowmender/{name} x{rng.randint(0, 9)}")
            if rng.random() < 0.5:
                self.other.append(f"at {frame + rng.randint(1, 20)} delete Glowmender/{name}")
        for _ in range(rng.randint(0, 3)):
            self.other.append(f"at {rng.randint(5, LAST_START)} sleep {rng.randint(10, 80)}")

    def scenario(self):
        lines = [line for save in self.saves for line in save.lines] + self.other
        return (f"switch loader-hashes\nrealtime {PERIOD_MS}\nframes {FRAMES}\n"
                + "".join(line + "\n" for line in lines))


def shown_name(name):
    return name.replace("/", "\\")


class Stress(unittest.TestCase):
    maxDiff = None

    @classmethod
    def setUpClass(cls):
        print(f"stress: seed {SEED}, sequences {shard_sequences()[0]} to {shard_sequences()[-1]} "
              f"(shard {SHARD}; GLOWMENDER_STRESS_SEED={SEED} replays them)", file=sys.stderr)

    def test_random_save_sequences(self):
        for number in shard_sequences():
            with self.subTest(sequence=number, replay=f"GLOWMENDER_STRESS_SEED={SEED} GLOWMENDER_STRESS_SEQUENCE={number}"):
                self.play(Sequence(number))

    def play(self, sequence):
        folder = make_game_folder(f"stress-{sequence.number}", ini=INI,
                                  plugin={name: version.text for name, version in sequence.first.items()})
        # The game's own files are there, so that a read of one shows.
        for name in FILES:
            write_file(folder, ORIGINALS[name], f"<{name.split('/')[-1].split('.')[0]} the-games-own=\"1\"/>")
        run = run_game(folder, sequence.scenario())
        self.assertFalse([line for line in run.lines("game: ") if "cannot" in line or "failed" in line])
        written = self.check_writes(run, sequence)
        reads = {name: [] for name in FILES}
        for read in loader_reads(run):
            if read.original:
                self.fail(f"at {read.ms} ms the game read its own {read.path} in place of the player's file")
            folder_name, name = read.path.split("/", 1)
            self.assertRegex(folder_name, r"^Glowmend\.[12]$", f"the game read {read.path}, not a checked copy")
            reads[name].append(read)
        for name in FILES:
            with self.subTest(file=name):
                self.check_file(run, sequence, name, reads[name], written)

    def check_writes(self, run, sequence):
        """That each save's writes happened, in order and apart from the file's other saves, with
        quiet time after them; answers the line that shows each version written ({hash: index})."""
        last, written = {}, {}
        for save in sequence.saves:
            at = last.get(save.name, -1)
            lines = []
            for show in save.shows:
                found = next((i for i in range(at + 1, len(run.transcript))
                              if run.transcript[i].startswith(show)), None)
                self.assertIsNotNone(found, f"no {show!r} after line {at}: the sequence's writes overlapped")
                at = found
                lines.append(found)
            for version, show in zip(save.versions, save.written):
                written[version.hash] = lines[show]
            last[save.name] = at
        if last:
            activity = max(run.times[i] for i in last.values())
            last_frame = run.timed(f"frame {FRAMES - 1}")[0][0]
            self.assertGreater(last_frame - activity, TAIL_MS,
                               "the machine was too slow: the run left too little quiet time after the last save")
        return written

    def check_file(self, run, sequence, name, reads, written):
        versions = [sequence.first[name]] + [v for save in sequence.saves if save.name == name for v in save.versions]
        partial = {v.hash for save in sequence.saves if save.name == name for v in save.partial}
        good = {v.hash for v in versions if v.valid}
        refused = {v.hash for v in versions if not v.valid}
        for read in reads:
            what = ("a piece of a save" if read.hash in partial else "a version the check refuses"
                    if read.hash in refused else "bytes the sequence never wrote")
            self.assertIn(read.hash, good, f"at {read.ms} ms the game read {what} from {read.path}")
            self.assertIsNone(read.fault)
        firsts = {}
        for read in reads:
            firsts.setdefault(read.hash, read.ms)
        for hash, ms in firsts.items():
            if hash in written:
                at = run.times[written[hash]]
                self.assertGreaterEqual(ms - at, MIN_QUIET_MS,
                                        f"a version written at {at} ms was handed over at {ms} ms, "
                                        "inside its quiet window")
        # Handed over once: a record read again with the bytes the game read last is the one call
        # reloading every timecycle, not a second hand-over.
        handovers = [read.hash for i, read in enumerate(reads)
                     if not (name.startswith("timecycle/") and i > 0 and reads[i - 1].hash == read.hash)]
        twice = {h for h in handovers if handovers.count(h) > 1}
        self.assertFalse(twice, f"versions handed over more than once: {[r.ms for r in reads if r.hash in twice]} ms")
        final = versions[-1]
        if len(versions) == 1:
            return  # never saved (touched perhaps): the game may hold its own

        if final.valid:
            self.assertTrue(reads, "the last save never reached the game")
            self.assertEqual(reads[-1].hash, final.hash, "the last save was lost: the game's last read is another")
        else:
            refusal = f"feed: ~r~Error:~w~ {shown_name(name)} is not valid XML"
            self.assertTrue([line for line in run.transcript[written[final.hash]:] if line.startswith(refusal)],
                            "the last save, not well-formed, was never refused")


if __name__ == "__main__":
    unittest.main()
