"""Texts longer than the game keeps of one text component (99 bytes), as the real plugin posts
and draws them in the stand-in game: the ready line of the shipped settings, the note that the
copies have no folder of their own and a panel row of a long UTF-8 excerpt each arrive whole, in
pieces the game keeps, with none of the stand-in's notes of a component cut or a slot missing."""
import os
import re
import unittest
from pathlib import Path

from gamerun import make_game_folder, run_game, write_file

SOURCE = Path(os.environ.get("GLOWMENDER_SOURCE_DIR", Path(__file__).resolve().parents[2]))
RELEASE_INI = (SOURCE / "package/Glowmender/Glowmender.ini").read_text()
# What the stand-in notes when the game would lose part of a text.
LOST = re.compile(r"\[component \d+ of \d+ bytes|slot\(s\) of|is neither \"STRING\"")
SMILE = "\xf0\x9f\x98\x80"  # one character, four bytes in UTF-8, as the probe's files are written


def unescaped(text):
    """A quoted text of the transcript as its bytes, decoded as Latin-1."""
    return re.sub(r"\\x([0-9A-F]{2})|\\(.)",
                  lambda m: chr(int(m.group(1), 16)) if m.group(1) else m.group(2), text)


class LongTexts(unittest.TestCase):
    def test_the_ready_line_of_the_shipped_settings_and_the_copies_note_arrive_whole(self):
        folder = make_game_folder("long-feed", ini=RELEASE_INI, plugin={"clouds.xml": "<clouds/>\n"})
        # Files where every pair of the copies' folders goes: no copy can be written.
        for n in range(1, 9):
            write_file(folder, f"Glowmend.{n}", "in the way")
        run = run_game(folder, "frames 4\nat 2 key 121 press\n")
        self.assertEqual([line for line in run.transcript if LOST.search(line)], [])
        ready = ("~b~Glowmender ready:~w~ F10 reloads, F9 shows the game's files, F8 shows your "
                 "previous save, F7 and F6 set the hour, F5 plays the day, F11 lets go, saving "
                 "reloads (1 file)")
        note = ("~y~Note:~w~ Glowmend.1 to Glowmend.8 are another program's or another game's; the "
                "game reads your files directly")
        feed = run.lines("feed: ")
        self.assertEqual(feed[0], "feed: " + ready)
        self.assertIn("feed: " + note, feed)
        # Each under the label of ten slots, in two pieces cut outside any code.
        for text in (ready, note):
            at = run.transcript.index("feed: " + text)
            self.assertEqual(run.transcript[at - 4][:len('hook: native feed.begin("CELL_EMAIL_BCON"')],
                             'hook: native feed.begin("CELL_EMAIL_BCON"')
            pieces = [re.match(r'hook: native feed.addText\("(.*)" outside any module\)$', line).group(1)
                      for line in run.transcript[at - 3:at - 1]]
            self.assertEqual("".join(pieces), text)
            self.assertTrue(all(len(piece) <= 99 for piece in pieces), pieces)
        # A short one as ever: one component under "STRING".
        at = run.transcript.index("feed: ~g~Successfully~w~ reloaded clouds.xml")
        self.assertTrue(run.transcript[at - 3].startswith('hook: native feed.begin("STRING"'))

    def test_a_panel_row_of_a_long_utf8_excerpt_is_drawn_whole(self):
        line = "<a>" + SMILE * 40 + "</b>" + SMILE * 40
        folder = make_game_folder("long-panel", ini="[GLOBAL]\r\ncheck_files=1\r\nshow_panel=1\r\n",
                                  plugin={"clouds.xml": f"<clouds>\n{line}\n</clouds>\n"})
        run = run_game(folder, "frames 4\nat 2 key 121 press\n")
        (panel,) = run.lines("panel: rect")
        self.assertIsNone(LOST.search(panel), panel)
        excerpt = unescaped(re.findall(r'"((?:[^"\\]|\\.)*)"', panel)[1])
        # Sixty characters around the column, the one there marked: 234 bytes, in three pieces.
        self.assertEqual(excerpt, SMILE * 28 + "</~r~b~w~>" + SMILE * 28)
        self.assertTrue(panel.endswith("(15 natives)"), panel)


if __name__ == "__main__":
    unittest.main()
