"""Play mode's view of what the game shows besides the feed: the panel a plugin draws on the game's
screen, read back from the stand-in hook's "panel: " line, and the game's weather and clock from
the stand-in game's "status: " line, each as a box of text with the game's colour codes as
terminal colours. The panel line's format is in the README's "Reading a transcript"."""
import re
import shutil

# The game's inline colour codes, as terminal colours as the feed shows them (white the
# terminal's own colour, blue a bright one); ~s~ goes back to the text's own colour.
CODE_COLOURS = {"r": 31, "g": 32, "y": 33, "b": 94, "w": 39}
NATIVES = re.compile(r" \((\d+) natives\)$")
TEXT_ITEM = re.compile(r"text (-?[\d.]+),(-?[\d.]+) font (-?\d+) scale (\S+) "
                       r"rgba (-?\d+),(-?\d+),(-?\d+),(-?\d+) ")


def split_items(panel):
    """The items of a panel line's drawing, split at " | " outside its quoted texts."""
    items, current, quoted, i = [], "", False, 0
    while i < len(panel):
        char = panel[i]
        if quoted and char == "\\":
            current += panel[i:i + 2]
            i += 2
            continue
        if char == '"':
            quoted = not quoted
        if not quoted and panel.startswith(" | ", i):
            items.append(current)
            current, i = "", i + 3
            continue
        current += char
        i += 1
    return items + [current] if current else items


def unquote(text):
    """A text as the transcript quotes it ("...", with \\", \\\\ and \\xNN for each byte outside
    printable ASCII), and what follows it."""
    out, i = bytearray(), 1
    while i < len(text) and text[i] != '"':
        if text[i] == "\\" and text[i + 1:i + 2] == "x":
            out.append(int(text[i + 2:i + 4], 16))
            i += 4
        elif text[i] == "\\":
            out += text[i + 1:i + 2].encode()
            i += 2
        else:
            out += text[i].encode()
            i += 1
    return out.decode("utf-8", "replace"), text[i + 1:]


def parse_panel(line):
    """What a "panel: " line says was drawn: (texts, problems, natives), each text a dict of x,
    y, rgba, text and notes; None when nothing is drawn."""
    panel = line[len("panel: "):]
    if panel == "(nothing)":
        return None
    natives = NATIVES.search(panel)
    if natives:
        panel = panel[:natives.start()]
    texts, problems = [], []
    for item in ([] if panel == "(nothing drawn)" else split_items(panel)):
        match = TEXT_ITEM.match(item)
        if match:
            text, notes = unquote(item[match.end():])
            texts.append({"x": float(match[1]), "y": float(match[2]),
                          "rgba": tuple(int(match[n]) for n in range(5, 9)),
                          "text": text, "notes": notes.strip()})
        elif not item.startswith("rect "):
            problems.append(item)
    return texts, problems, int(natives[1]) if natives else 0


def base_colour(rgba):
    """The terminal colour nearest a text's own colour."""
    red, green, blue = rgba[:3]
    if min(red, green, blue) > 160:
        return 39
    if max(red, green, blue) < 90:
        return 90
    strong = [c > 0.6 * max(red, green, blue) for c in (red, green, blue)]
    return {(True, False, False): 31, (False, True, False): 32, (True, True, False): 33,
            (False, False, True): 94}.get(tuple(strong), 39)


def visible(text):
    return re.sub(r"\x1b\[[0-9;]*m", "", text)


def render_text(text, rgba, colour):
    """One drawn text as terminal lines: its colour codes as colours (or dropped), ~n~ a line
    break, as the game shows it."""
    own = base_colour(rgba)
    lines, current, code = [], "", own
    parts = re.split(r"(~[a-z]~)", text)
    for part in parts:
        if re.fullmatch(r"~[a-z]~", part):
            letter = part[1]
            if letter == "n":
                lines.append(current)
                current = f"\x1b[{code}m" if colour else ""
                continue
            if letter in CODE_COLOURS or letter == "s":
                code = CODE_COLOURS.get(letter, own)
                current += f"\x1b[{code}m" if colour else ""
                continue
        current += part
    lines.append(current)
    return [(f"\x1b[{own}m" + line + "\x1b[0m") if colour else line for line in lines]


def box(title, rows, colour, width=None):
    """Rows (text with colour sequences) in an ASCII frame titled `title`, at most `width`
    columns wide."""
    width = width or shutil.get_terminal_size((100, 24)).columns
    inner = max([len(title) + 2] + [len(visible(row)) for row in rows])
    inner = min(inner, max(10, width - 5))
    frame = (lambda text: f"\x1b[2m{text}\x1b[0m") if colour else (lambda text: text)
    lines = [frame(f"+- {title} " + "-" * (inner - len(title) - 1) + "+")]
    for row in rows:
        shown = visible(row)
        if len(shown) > inner:
            row = shown[:inner - 3] + "..."
            shown = row
        lines.append(frame("| ") + row + " " * (inner - len(shown)) + frame(" |"))
    lines.append(frame("+" + "-" * (inner + 2) + "+"))
    return lines


def panel_rows(panel, colour):
    """The rows of a panel's box: its texts top to bottom (those on one height left to right),
    then any problem of the calls that drew them."""
    texts, problems, _ = panel
    rows, line_y = [], None
    for text in sorted(texts, key=lambda t: (round(t["y"], 3), t["x"])):
        rendered = render_text(text["text"], text["rgba"], colour)
        if text["notes"]:
            rendered[-1] += " " + text["notes"]
        if rows and round(text["y"], 3) == line_y:
            rows[-1] += "   " + rendered[0]
            rows += rendered[1:]
        else:
            rows += rendered
        line_y = round(text["y"], 3)
    rows += problems
    return rows or ["(nothing drawn)"]


def shown_weather(status):
    """A status line without what moves on its own every frame: a running clock's time and the
    share a drifting weather has of the next."""
    return re.sub(r" at \d+\.\d+", "", re.sub(r"\d\d:\d\d running", "running", status))


class Footer:
    """What play mode keeps below the events: the panel the plugin draws and the game's weather
    and clock, each in a box. On a terminal it stays at the bottom and is redrawn in place; on
    anything else a box is printed whenever it changes."""

    def __init__(self, colour, in_place):
        self.colour = colour
        self.in_place = in_place
        self.panel = None
        self.status = None
        self.drawn = 0  # lines of it on the screen now

    def update(self, line):
        """Takes a panel or status line; answers what to print for it when not in place."""
        text = line.decode("utf-8", "replace")
        if text.startswith("panel: "):
            self.panel = parse_panel(text)
            if self.panel is None:
                return [] if self.in_place else ["(the plugin draws nothing now)"]
            return box("on screen", panel_rows(self.panel, self.colour), self.colour)
        before = self.status
        self.status = text[len("status: "):]
        # Off a terminal, a running clock's every minute, and a drifting weather's share of the
        # next at every frame, would each be a line of their own: printed are the changes of the
        # weathers shown and of what is held.
        if before is not None and shown_weather(before) == shown_weather(self.status):
            return []
        return [f"[game] {self.status}"]

    def lines(self):
        lines = []
        if self.panel is not None:
            lines += box("on screen", panel_rows(self.panel, self.colour), self.colour)
        if self.status is not None:
            lines += box("game", [self.status], self.colour)
        return lines

    def erase(self):
        erased, self.drawn = self.drawn, 0
        return f"\r\x1b[{erased}A\x1b[J".encode() if erased else b""

    def draw(self):
        lines = self.lines()
        self.drawn = len(lines)
        return "".join(line + "\n" for line in lines).encode()
