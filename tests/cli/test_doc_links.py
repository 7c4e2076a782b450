#!/usr/bin/env python3
"""Every relative link between the pages leads somewhere.

    test_doc_links.py ROOT [unittest arguments]

Reads README.md and docs/*.md under ROOT. Each inline Markdown link `[text](target)` outside
code whose target has no scheme (http:, mailto:, ...) must name an existing file or
directory, relative to the page that holds it; a target with `#anchor` (or a bare `#anchor`,
the page itself) must also name a heading of that page, by the anchors a Markdown page gets
on the hosting site: the heading's text in lower case, punctuation dropped, each space a
hyphen, and a repeated anchor numbered -1, -2, ...
"""
import os
import re
import sys
import tempfile
import unittest
from collections import Counter

ROOT = None
FENCE = re.compile(r"^\s*(```|~~~)")
LINK = re.compile(r"\[([^\]]*)\]\(\s*<?([^)\s>]+)>?(?:\s+\"[^\"]*\")?\s*\)")
CODE_SPAN = re.compile(r"`+[^`\n]*`+")
HEADING = re.compile(r"^ {0,3}(#{1,6})\s+(.*?)\s*#*\s*$")


def without_code(text):
    """ensures: text with its fenced blocks blanked and its code spans emptied, line by line,
    so what is left holds the page's links at their own line numbers."""
    lines, inside = [], False
    for line in text.splitlines():
        if FENCE.match(line):
            inside = not inside
            lines.append("")
        elif inside:
            lines.append("")
        else:
            lines.append(CODE_SPAN.sub(lambda m: "x" * len(m.group(0)), line))
    return lines


def anchor_of(heading):
    """ensures: the anchor of a heading's text: lower case, inline links read as their text,
    every character but letters, digits, '_', '-' and spaces dropped, spaces as hyphens."""
    text = re.sub(r"\[([^\]]*)\]\([^)]*\)", r"\1", heading).lower()
    text = "".join(c for c in text if c.isalnum() or c in "_- ")
    return text.replace(" ", "-")


def anchors(path):
    """ensures: the anchors of every heading of the page at path, repeats numbered."""
    seen, found = Counter(), set()
    with open(path, encoding="utf-8") as f:
        text = f.read()
    inside = False
    for line in text.splitlines():
        if FENCE.match(line):
            inside = not inside
            continue
        match = None if inside else HEADING.match(line)
        if match:
            base = anchor_of(match.group(2))
            found.add(base if seen[base] == 0 else f"{base}-{seen[base]}")
            seen[base] += 1
    return found


def pages(root):
    """ensures: README.md and docs/*.md under root, those that exist, in a fixed order."""
    docs = os.path.join(root, "docs")
    names = sorted(n for n in os.listdir(docs) if n.endswith(".md")) if os.path.isdir(docs) else []
    found = [os.path.join(docs, n) for n in names]
    readme = os.path.join(root, "README.md")
    return ([readme] if os.path.isfile(readme) else []) + found


def broken_links(root):
    """requires: root is a directory.
    ensures: one text per broken relative link of its pages, "PAGE:LINE: (TARGET) ...",
    PAGE relative to root; empty when every link leads to a file and, with an anchor, to a
    heading of it."""
    broken = []
    for page in pages(root):
        with open(page, encoding="utf-8") as f:
            lines = without_code(f.read())
        # A link's text may run over a line end; its target starts on the line counted here.
        text = "\n".join(lines)
        for match in LINK.finditer(text):
            target = match.group(2)
            if re.match(r"^[a-zA-Z][a-zA-Z0-9+.-]*:", target):
                continue
            line = text.count("\n", 0, match.start(2)) + 1
            where = f"{os.path.relpath(page, root)}:{line}: ({target})"
            path, _, anchor = target.partition("#")
            resolved = os.path.normpath(os.path.join(os.path.dirname(page), path)) if path else page
            if not os.path.exists(resolved):
                broken.append(f"{where} names no file")
            elif anchor and (not resolved.endswith(".md") or anchor not in anchors(resolved)):
                broken.append(f"{where} names no heading of {os.path.relpath(resolved, root)}")
    return broken


class repository(unittest.TestCase):
    def test_every_link_leads_somewhere(self):
        self.assertEqual(broken_links(ROOT), [])

    def test_the_pages_are_read(self):
        # The README and the guides it lists, so an empty reading cannot pass for a clean one.
        names = [os.path.relpath(p, ROOT) for p in pages(ROOT)]
        self.assertIn("README.md", names)
        self.assertIn(os.path.join("docs", "output.md"), names)


class checking(unittest.TestCase):
    """The check on small pages: what it passes and what it reports."""

    def test_anchors_follow_the_headings(self):
        cases = [
            # heading text, anchor (worked by hand from the rule)
            ("Seasonal series against the seasonal auto.arima",
             "seasonal-series-against-the-seasonal-autoarima"),
            ("`--auto` against auto.arima", "--auto-against-autoarima"),
            ("How good are the forecasts: `--holdout` and `--backtest`",
             "how-good-are-the-forecasts---holdout-and---backtest"),
            ("Python: fit_many against statsmodels", "python-fit_many-against-statsmodels"),
            ("A first fit from C", "a-first-fit-from-c"),
            ("See [the tool](tool.md) (1.0)", "see-the-tool-10"),
        ]
        for heading, anchor in cases:
            with self.subTest(heading):
                self.assertEqual(anchor_of(heading), anchor)

    def test_broken_links_are_reported(self):
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, "docs"))
            os.makedirs(os.path.join(root, "examples"))
            with open(os.path.join(root, "examples", "data.txt"), "w") as f:
                f.write("1\n")
            with open(os.path.join(root, "README.md"), "w") as f:
                f.write("\n".join([
                    "# Top",                                             # 1
                    "[guide](docs/guide.md), [part](docs/guide.md#part-two)",
                    "[gone](docs/gone.md) and [no part](docs/guide.md#part-three)",
                    "[self](#top) [not self](#bottom) [site](https://example.org/x)",
                    "`[code](not/a/link.md)` and",                       # 5
                    "```",
                    "[fenced](not/a/link.md)",
                    "```",
                    "[over a",
                    "line end](docs/missing.md)",                        # 10
                    "",
                ]))
            with open(os.path.join(root, "docs", "guide.md"), "w") as f:
                f.write("\n".join([
                    "# Guide",
                    "## Part two",
                    "## Part two",
                    "[back](../README.md#top) [data](../examples/data.txt)",
                    "[again](#part-two-1) [dir](../examples) [wrong dir](examples/data.txt)",
                    "[anchor in text](../examples/data.txt#top)",
                    "",
                ]))
            self.assertEqual(broken_links(root), [
                "README.md:3: (docs/gone.md) names no file",
                "README.md:3: (docs/guide.md#part-three) names no heading of docs/guide.md",
                "README.md:4: (#bottom) names no heading of README.md",
                "README.md:10: (docs/missing.md) names no file",
                "docs/guide.md:5: (examples/data.txt) names no file",
                "docs/guide.md:6: (../examples/data.txt#top) names no heading of examples/data.txt",
            ])


if __name__ == "__main__":
    ROOT = os.path.abspath(sys.argv[1])
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:], verbosity=2)
