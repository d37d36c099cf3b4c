"""The checker's day report (--day) on a game folder of the play-mode samples and the game's copies
of them, loaded in headless Chromium: a chart for each changed variable and none for the others,
the values of the table and the tooltips, the files it cannot compare named, nothing the page
loads from elsewhere, and a page that cannot be written.

Like test_checker, the module runs the native glowmender-check (GLOWMENDER_CHECK names it) and,
under Wine, GlowmenderCheck.exe.
"""
import os
import re
import unittest
import xml.etree.ElementTree as ElementTree
from html.parser import HTMLParser

from gamerun import SAMPLE_ORIGINALS, make_scratch_folder, run_program, write_file
from test_checker import NATIVE, run_checker, shown

SAMPLES = SAMPLE_ORIGINALS.parent / "Glowmender"
# The hours of the game's 13 samples, as the page's axis and table name them.
HOURS = (0, 5, 6, 7, 8, 9, 13, 17, 18, 19, 20, 21, 22)
# What the browser may never be sent to fetch: elements that load, attributes that point.
LOADING_ELEMENTS = {"script", "link", "img", "iframe", "object", "embed", "audio", "video", "source"}
POINTING_ATTRIBUTES = {"src", "href", "xlink:href", "srcset", "action", "data", "poster"}
VOID_ELEMENTS = {"meta", "br", "hr", "img", "link", "input", "source", "wbr", "col", "area", "base"}


class Element:
    def __init__(self, tag, attrs, parent):
        self.tag, self.attrs, self.parent, self.children, self.text = tag, dict(attrs), parent, [], ""

    def all(self, tag=None, cls=None):
        for child in self.children:
            if (tag is None or child.tag == tag) and (cls is None or cls in child.attrs.get("class", "").split()):
                yield child
            yield from child.all(tag, cls)

    def one(self, tag=None, cls=None):
        found = list(self.all(tag, cls))
        assert len(found) == 1, f"{len(found)} <{tag} class={cls}> found"
        return found[0]

    def full_text(self):
        return self.text + "".join(child.full_text() for child in self.children)


class Dom(HTMLParser):
    """The tree of a page as Chromium serialises it."""

    def __init__(self, text):
        super().__init__(convert_charrefs=True)
        self.root = self.at = Element("#document", {}, None)
        self.feed(text)

    def handle_starttag(self, tag, attrs):
        element = Element(tag, attrs, self.at)
        self.at.children.append(element)
        if tag not in VOID_ELEMENTS:
            self.at = element

    def handle_startendtag(self, tag, attrs):
        self.at.children.append(Element(tag, attrs, self.at))

    def handle_endtag(self, tag):
        at = self.at
        while at is not None and at.tag != tag:
            at = at.parent
        if at is not None and at.parent is not None:
            self.at = at.parent

    def handle_data(self, data):
        if self.at.children:
            self.at.children[-1].text += data  # text after a child: kept in order enough for tests
        else:
            self.at.text += data


def browser_dom(page):
    """The page's DOM as headless Chromium builds it, in a profile and home of this test's own."""
    profile = make_scratch_folder("chromium")
    command = ["chromium", "--headless", "--disable-gpu", "--disable-background-networking", "--no-first-run",
               "--disable-component-update", "--disable-sync", f"--user-data-dir={profile / 'profile'}",
               "--dump-dom", page.resolve().as_uri()]
    if os.geteuid() == 0:
        command.insert(2, "--no-sandbox")  # Chromium refuses to run its sandbox as root
    env = dict(os.environ, HOME=str(profile), XDG_CONFIG_HOME=str(profile / "config"),
               XDG_CACHE_HOME=str(profile / "cache"))
    result = run_program(command, env=env, timeout=180)
    text = result.stdout.decode("utf-8")
    assert result.returncode == 0 and "<html" in text, f"chromium failed:\n{result.stderr.decode()[-2000:]}"
    return Dom(text).root


def regions_of(path):
    """{region name: {variable: [values]}} of a timecycle, read here with ElementTree."""
    return {region.get("name"): {row.tag: [float(v) for v in (row.text or "").split()] for row in region}
            for region in ElementTree.parse(path).getroot().iter("region")}


def expected_changes(reference, mine):
    """What the page should hold for two timecycles by the report's rules, worked out on their own
    here: the charts in order [(region, name, [rows])] and the table's rows."""
    charts = []
    for region, rows in mine.items():
        before = reference[region]
        grouped = set()
        for name in rows:
            if name in grouped:
                continue
            channels = [name]
            base = name[:-2]
            if name.endswith("_r") and all(base + c in rows and base + c in before for c in ("_g", "_b")):
                channels = [base + c for c in ("_r", "_g", "_b")]
                grouped.update(channels)
                name = base
            if all(rows[c] == before[c] for c in channels):
                continue
            change = 0
            for c in channels:
                spread = max(before[c]) - min(before[c])
                change = max([change] + [abs(m - r) / max(abs(r), spread, 1e-6) for r, m in zip(before[c], rows[c])])
            charts.append((change, region, name, channels))
    charts.sort(key=lambda chart: -chart[0])
    table = [(region, c, f"{HOURS[i]:02d}:00", r, m)
             for _, region, _, channels in charts for c in channels
             for i, (r, m) in enumerate(zip(reference[region][c], mine[region][c])) if r != m]
    return [(region, name, channels) for _, region, name, channels in charts], table


class DayReport(unittest.TestCase):
    maxDiff = None

    @classmethod
    def setUpClass(cls):
        # The play-mode samples and the game's copies of them, where the modder keeps those:
        # Glowmender\originals\timecycle\ (here in other cases, found as Windows finds them). One
        # file the check refuses, one that has no copy, and one whose copy the check refuses.
        cls.folder = make_scratch_folder("dayreport")
        for sample in (SAMPLES / "timecycle").iterdir():
            write_file(cls.folder, f"Glowmender/timecycle/{sample.name}", sample.read_bytes())
        for original in (SAMPLE_ORIGINALS / "common/data/timecycle").iterdir():
            if original.name != "w_xmas.xml":
                write_file(cls.folder, f"Glowmender/Originals/TimeCycle/{original.name}", original.read_bytes())
        smog = SAMPLE_ORIGINALS / "common/data/timecycle/w_smog.xml"
        write_file(cls.folder, "Glowmender/timecycle/w_smog.xml", smog.read_bytes())
        write_file(cls.folder, "Glowmender/Originals/TimeCycle/w_smog.xml", "<timecycle>\n<region>")
        write_file(cls.folder, "Glowmender/timecycle/w_snow.xml", "<timecycle>")
        xmas = (SAMPLE_ORIGINALS / "common/data/timecycle/w_xmas.xml").read_text()
        write_file(cls.folder, "Glowmender/timecycle/w_xmas.xml", xmas.replace("0.", "0.9", 1))
        cls.status, cls.out, cls.err = run_checker("--day", str(cls.folder))
        cls.page = cls.folder / "Glowmender-day.html"
        cls.dom = browser_dom(cls.page) if cls.page.is_file() else None

    def section(self, shown_name):
        sections = [s for s in self.dom.all("section", "file") if s.one("h2").full_text() == shown_name]
        self.assertEqual(len(sections), 1, shown_name)
        return sections[0]

    def test_written_beside_the_game_and_named(self):
        separator = "/" if NATIVE else "\\"
        self.assertEqual((self.status, self.err), (0, ""))
        self.assertEqual(self.out, f"Wrote the day report to {shown(self.folder)}{separator}Glowmender-day.html: "
                                   "5 timecycle files, 6 charts.\n")
        self.assertFalse((self.folder / "Glowmender" / "Glowmender-day.html").exists())
        self.assertEqual(self.dom.one("h1").full_text(), "Glowmender day report")
        # In the pass's order.
        self.assertEqual([s.one("h2").full_text() for s in self.dom.all("section", "file")],
                         ["timecycle\\w_clear.xml", "timecycle\\w_smog.xml", "timecycle\\w_rain.xml",
                          "timecycle\\w_snow.xml", "timecycle\\w_xmas.xml"])

    def test_one_chart_per_changed_variable_with_the_table_of_its_values(self):
        for weather in ("clear", "rain"):
            with self.subTest(weather):
                reference = regions_of(SAMPLE_ORIGINALS / f"common/data/timecycle/w_{weather}.xml")
                mine = regions_of(SAMPLES / f"timecycle/w_{weather}.xml")
                charts, table = expected_changes(reference, mine)
                section = self.section(f"timecycle\\w_{weather}.xml")
                figures = list(section.all("figure", "chart"))
                self.assertEqual([(f.attrs["data-region"], f.attrs["data-variable"]) for f in figures],
                                 [(region, name) for region, name, _ in charts])
                for figure, (_, _, channels) in zip(figures, charts):
                    self.assertIn("colour" if len(channels) == 3 else "curve", figure.attrs["class"].split())
                    # A tooltip on each of the 13 samples: hour, both values and the difference.
                    titles = [t.full_text() for t in figure.all("title")]
                    hover = [t for t in titles if t.endswith(tuple("0123456789"))]
                    self.assertEqual(sorted({t[:5] for t in hover}), sorted(f"{h:02d}:00" for h in HOURS))
                    self.assertTrue(all(", yours " in t and ", difference " in t for t in hover), titles)
                rows = [[td.full_text() for td in tr.all("td")] for tr in section.one("table", "changes").all("tr")]
                rows = [row for row in rows if row]
                self.assertEqual([(r[0], r[1], r[2]) for r in rows], [(t[0], t[1], t[2]) for t in table])
                self.assertEqual([(float(r[3]), float(r[4])) for r in rows], [(t[3], t[4]) for t in table])
                unchanged = sum(len(rows) for rows in mine.values()) - sum(
                    sum(1 for c in channels if reference[region][c] != mine[region][c]) for region, _, channels in charts)
                self.assertEqual(section.one("p", "unchanged").full_text(), f"{unchanged} variables unchanged")

    def test_tooltips_give_the_hour_both_values_and_the_difference(self):
        section = self.section("timecycle\\w_clear.xml")
        titles = {f.attrs["data-variable"]: [t.full_text() for t in f.all("title")] for f in section.all("figure")}
        self.assertIn("13:00: game 54.4, yours 62.6, difference +8.2", titles["fog_start"])
        self.assertIn("13:00: game r 0.388 g 0.473 b 0.689, yours r 0.446 g 0.544 b 0.792, "
                      "difference +0.058 +0.071 +0.103", titles["sky_zenith_col"])
        self.assertIn("20:00: game 0.028, yours 0.045, difference +0.017", titles["light_ambient"])

    def test_files_it_cannot_compare_are_named_with_why(self):
        # The refused file in the check's own words, as the report gives them.
        _, report, _ = run_checker(str(self.folder))
        verdict = re.search(r"^! timecycle\\w_snow\.xml +(.*)$", report, re.M)[1]
        self.assertIn(verdict, self.section("timecycle\\w_snow.xml").one("p", "refused").full_text())
        missing = self.section("timecycle\\w_xmas.xml").one("p", "missing").full_text()
        self.assertIn("Glowmender\\originals\\timecycle\\w_xmas.xml", missing)
        # The copy's refusal in the words the shape notes give it.
        copy = re.search(r"^  timecycle\\w_smog\.xml +not compared: its copy in Glowmender\\originals (.*)$",
                         report, re.M)[1]
        self.assertIn(f"the game's copy in Glowmender\\originals\\timecycle\\w_smog.xml {copy}",
                      self.section("timecycle\\w_smog.xml").one("p", "refused").full_text())
        for name in ("w_snow", "w_xmas", "w_smog"):
            self.assertEqual(list(self.section(f"timecycle\\{name}.xml").all("figure")), [])

    def test_nothing_outside_the_page(self):
        elements = list(self.dom.all())
        self.assertGreater(len(elements), 100)
        for element in elements:
            self.assertNotIn(element.tag, LOADING_ELEMENTS)
            self.assertEqual(POINTING_ATTRIBUTES & set(element.attrs), set(), element.tag)
            for value in element.attrs.values():
                for target in re.findall(r"url\(([^)]*)\)", value or ""):
                    self.assertTrue(target.startswith("#"), value)
        raw = self.page.read_text()
        self.assertEqual(re.findall(r"url\((?!#)|@import|<script|\bsrc=|\bhref=", raw), [])

    def test_out_writes_where_it_is_told(self):
        target = make_scratch_folder("dayreport-out") / "report.html"
        status, out, err = run_checker("--day", "--out", str(target), str(self.folder))
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(out, f"Wrote the day report to {shown(target)}: 5 timecycle files, 6 charts.\n")
        self.assertEqual(target.read_bytes(), self.page.read_bytes())

    def test_a_page_that_cannot_be_written(self):
        folder = make_scratch_folder("dayreport-unwritable")
        (folder / "a folder").mkdir()
        for target in (folder / "missing" / "report.html", folder / "a folder"):
            with self.subTest(target=target.name):
                status, out, err = run_checker("--day", "--out", str(target), str(self.folder))
                self.assertEqual((status, out), (1, ""))
                self.assertTrue(err.startswith(f"Cannot write the day report to {shown(target)}: "), err)
                # Nothing left behind, half written or whole.
                self.assertEqual(sorted(p.name for p in folder.rglob("*")), ["a folder"])

    def test_usage(self):
        for args, says in [(["--out", "x.html"], "--out names where --day writes its page; give --day too."),
                           (["--day", "--out"], "--out needs the path of the page to write."),
                           (["--day", "--settings"], "Give --day or --settings, not both.")]:
            with self.subTest(args=args):
                status, out, err = run_checker(*args)
                self.assertEqual((status, out), (2, ""))
                self.assertIn(says, err)
        status, out, _ = run_checker("--help")
        self.assertEqual(status, 0)
        self.assertIn("GlowmenderCheck --day [--out PATH] [GAME_FOLDER]", out)

    def test_no_timecycles(self):
        folder = make_scratch_folder("dayreport-none")
        (folder / "Glowmender").mkdir()
        status, out, _ = run_checker("--day", str(folder))
        self.assertEqual(status, 0)
        self.assertIn(": 0 timecycle files, 0 charts.", out)
        self.assertIn("No timecycle file in Glowmender\\timecycle\\.", (folder / "Glowmender-day.html").read_text())


if __name__ == "__main__":
    unittest.main()
