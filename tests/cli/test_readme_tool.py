#!/usr/bin/env python3
"""The README's command-line examples print what the tool prints now.

    test_readme_tool.py ARMAFIT README [--host FIT_SERIES LIBRARY] [unittest arguments]

Every fenced block of README holding lines that start with "$ " is a terminal session: each
such line (with its "\\" continuation lines) is a command and the lines up to the next command
or the end of the block are what it shows. The commands run in a fresh temporary directory per
block in which examples/ is the repository's examples directory, so the README's relative
paths work and the files the commands write land there, not in the source tree.

- `$ armafit ...` runs the tool under test, `$ head -N FILE` shows the first N lines of a
  file a command before it wrote, `$ echo $?` shows the exit status of the command before
  it. With --host, `$ fit_series libarmafit.so ...` runs the example C host FIT_SERIES on
  the library LIBRARY under test. Any other command fails the test: a session the test
  cannot rerun is marked, never passed over.
- What a command shows is its standard output followed by its standard error. An exit status
  other than 0 must be shown by an `$ echo $?` right after the command.
- A line that is exactly "..." stands for one or more lines of output; every other line must
  equal its line of output, trailing blanks aside.
- A block whose output cannot be reproduced (timings, figures of one machine) is skipped, and
  reported as skipped, when the line right before its opening fence is
  `<!-- output not rerun: REASON -->`.

On a mismatch the failure is a unified diff of the block against the output, its line numbers
those of README and the output's lines in the block's shape (each "..." kept where it stood
for at least one line), so it reads as the edit that brings README up to date. Read it, then
from the repository root

    python3 tests/cli/test_readme_tool.py build/linux/cli/armafit README.md readme_sessions \
        2>&1 | patch -p0

applies it.
"""
import difflib
import os
import re
import shlex
import subprocess
import sys
import tempfile
import unittest

ARMAFIT = README = None
HOST = None  # (the example C host, the library it loads) with --host
ELLIPSIS = "..."
SKIP_MARKER = re.compile(r"<!--\s*output not rerun:\s*(\S.*?)\s*-->$")


class command:
    """One `$ ` command of a block: its README line, its words and the lines it shows."""

    def __init__(self, line_number, words):
        self.line_number = line_number
        self.words = words
        self.shown = []
        self.shown_from = line_number + 1


class session:
    """One fenced block with commands: where it starts, its commands, why it is skipped."""

    def __init__(self, line_number, skip_reason, document):
        self.line_number = line_number
        self.skip_reason = skip_reason
        self.commands = []
        self.document = document


def examples_directory():
    """ensures: the examples directory of the repository that holds README (a guide in docs/
    is a README whose repository lies one level up)."""
    here = os.path.dirname(os.path.abspath(README))
    while not os.path.isdir(os.path.join(here, "examples")) and os.path.dirname(here) != here:
        here = os.path.dirname(here)
    return os.path.join(here, "examples")


def read_sessions(text):
    """requires: text is a Markdown document.
    ensures: the fenced blocks of text that hold "$ " lines, in order, each with its commands
    and their shown lines; line numbers count from 1. A skip marker before a block without
    commands is an error, so a stale marker does not linger."""
    lines = text.splitlines()
    sessions = []
    i = 0
    while i < len(lines):
        if not lines[i].startswith("```"):
            i += 1
            continue
        marker = SKIP_MARKER.match(lines[i - 1].strip()) if i > 0 else None
        block = session(i + 1, marker.group(1) if marker else None, lines)
        i += 1
        current = None
        while i < len(lines) and not lines[i].startswith("```"):
            if lines[i].startswith("$ "):
                start = i
                text_of_command = lines[i][2:]
                while text_of_command.endswith("\\") and i + 1 < len(lines):
                    i += 1
                    text_of_command = text_of_command[:-1] + " " + lines[i].strip()
                current = command(start + 1, shlex.split(text_of_command))
                current.shown_from = i + 2
                block.commands.append(current)
            elif current is not None:
                current.shown.append(lines[i])
            i += 1
        i += 1
        if block.commands:
            sessions.append(block)
        elif marker:
            raise ValueError(f"README line {block.line_number - 1}: skip marker before a block "
                             "without commands")
    return sessions


def line_cost(shown, actual):
    """The price of showing line actual where the block shows line shown: 0 when equal, below
    1 when alike (a figure changed), None when they have little in common."""
    if shown == actual:
        return 0.0
    matcher = difflib.SequenceMatcher(None, shown, actual, autojunk=False)
    if matcher.real_quick_ratio() < 0.6 or matcher.quick_ratio() < 0.6:
        return None
    ratio = matcher.ratio()
    return 1.0 - ratio if ratio >= 0.6 else None


def align(shown, actual):
    """requires: shown and actual are lists of lines without trailing blanks.
    ensures: actual in the shape of shown: each "..." of shown that stands for one or more
    lines of actual kept as "...", every other line of actual as it is, at the least cost
    (a missing or an extra line costs 1, a changed one less). Equal to shown exactly when
    actual matches it."""
    inf = float("inf")
    rows, cols = len(shown), len(actual)
    cost = [[inf] * (cols + 1) for _ in range(rows + 1)]
    step = [[None] * (cols + 1) for _ in range(rows + 1)]
    cost[0][0] = 0.0

    def relax(to_i, to_j, price, origin):
        if price < cost[to_i][to_j]:
            cost[to_i][to_j] = price
            step[to_i][to_j] = origin

    for i in range(rows + 1):
        elided = i < rows and shown[i] == ELLIPSIS
        cheapest = None  # for "...": the cheapest start among the earlier columns of row i
        for j in range(cols + 1):
            if elided and cheapest is not None:
                relax(i + 1, j, cost[i][cheapest], (i, cheapest, "elided"))
            here = cost[i][j]
            if elided and (cheapest is None or here < cost[i][cheapest]):
                cheapest = j
            if here == inf:
                continue
            if j < cols:
                relax(i, j + 1, here + 1.0, (i, j, "extra"))
            if i < rows:
                relax(i + 1, j, here + 1.0, (i, j, "missing"))
            if i < rows and not elided and j < cols:
                price = line_cost(shown[i], actual[j])
                if price is not None:
                    relax(i + 1, j + 1, here + price, (i, j, "line"))
    shaped = []
    i, j = rows, cols
    while (i, j) != (0, 0):
        from_i, from_j, kind = step[i][j]
        if kind == "elided":
            shaped.append(ELLIPSIS)
        elif kind in ("extra", "line"):
            shaped.append(actual[from_j])
        i, j = from_i, from_j
    return shaped[::-1]


def readme_diff(document, edits):
    """requires: edits are (first line, lines shown there, lines to show instead), in order
    and apart, the shown lines document's from that line on (line numbers from 1).
    ensures: a unified diff of document against document with the edits made, so its hunks
    carry README's line numbers and context, and patch applies them."""
    name = os.path.basename(README or "README.md")
    after = document[:]
    for first_line, shown, shaped in reversed(edits):
        after[first_line - 1:first_line - 1 + len(shown)] = shaped
    return "\n".join(difflib.unified_diff(document, after, name, name, "as shown",
                                         "as the tool prints it now", lineterm=""))


def run_command(words, directory, last_status):
    """requires: words is one README command, directory holds examples/.
    ensures: (the lines it shows, its exit status); throws ValueError for a command the test
    does not rerun."""
    if words[0] == "armafit":
        done = subprocess.run([ARMAFIT] + words[1:], cwd=directory, capture_output=True,
                              text=True, timeout=300)
        return (done.stdout + done.stderr).splitlines(), done.returncode
    if HOST and words[:2] == ["fit_series", "libarmafit.so"]:
        done = subprocess.run(list(HOST) + words[2:], cwd=directory, capture_output=True,
                              text=True, timeout=300)
        return (done.stdout + done.stderr).splitlines(), done.returncode
    if words[0] == "head" and len(words) == 3 and re.fullmatch(r"-\d+", words[1]):
        with open(os.path.join(directory, words[2])) as f:
            return f.read().splitlines()[:int(words[1][1:])], 0
    if words == ["echo", "$?"]:
        return [str(last_status)], 0
    raise ValueError(f"`$ {' '.join(words)}` is not a command this test reruns; a block that "
                     "cannot be rerun says so with `<!-- output not rerun: REASON -->` on the "
                     "line before its fence")


def check_session(block):
    """requires: block is a session of README.
    ensures: a list of failure texts, empty when every command shows what the block shows:
    one naming the README line of each command whose output differs, then one diff of the
    block against the output, and one for each command that could not be rerun or whose
    exit status goes unshown."""
    failures, edits = [], []
    document = block.document[:]
    with tempfile.TemporaryDirectory() as directory:
        os.symlink(examples_directory(), os.path.join(directory, "examples"))
        status = 0
        for index, one in enumerate(block.commands):
            where = f"README line {one.line_number}, `$ {' '.join(one.words)}`"
            document[one.shown_from - 1:one.shown_from - 1 + len(one.shown)] = one.shown
            try:
                output, status = run_command(one.words, directory, status)
            except (ValueError, OSError) as e:
                failures.append(f"{where}: {e}")
                break
            shown = [line.rstrip() for line in one.shown]
            shaped = align(shown, [line.rstrip() for line in output])
            if shaped != shown:
                failures.append(f"{where} shows other output")
                edits.append((one.shown_from, one.shown, shaped))
            following = block.commands[index + 1].words if index + 1 < len(block.commands) else []
            if status != 0 and following != ["echo", "$?"]:
                failures.append(f"{where} ends with exit status {status}, which the block "
                                "does not show with `$ echo $?`")
    if edits:
        failures.append(readme_diff(document, edits))
    return failures


class readme_sessions(unittest.TestCase):
    """One test per session of README, named after its line; filled in by add_session_tests."""


def add_session_tests(sessions):
    for block in sessions:
        def test(self, block=block):
            if block.skip_reason:
                self.skipTest(f"marked output not rerun: {block.skip_reason}")
            failures = check_session(block)
            if failures:
                self.fail("\n\n".join(failures))
        setattr(readme_sessions, f"test_block_at_line_{block.line_number:04d}", test)


class matching(unittest.TestCase):
    """The comparison itself: what it accepts, what it rejects, and that its diff points at
    the lines to change."""

    def test_ellipsis_stands_for_one_or_more_lines(self):
        cases = [
            # shown, actual, matches
            (["a", "...", "d"], ["a", "b", "d"], True),
            (["a", "...", "d"], ["a", "b", "c", "d"], True),
            (["a", "...", "d"], ["a", "d"], False),
            (["a", "..."], ["a", "b", "c"], True),
            (["...", "c"], ["a", "b", "c"], True),
            (["a", "...", "c", "...", "e"], ["a", "b", "c", "d", "e"], True),
            (["a", "...", "c", "...", "e"], ["a", "b", "d", "e"], False),
            (["a", "b"], ["a", "b", "c"], False),
            (["a", "b", "c"], ["a", "b"], False),
            (["x 1.25"], ["x 1.26"], False),
            (["..."], [], False),
            ([], [], True),
        ]
        for shown, actual, matches in cases:
            with self.subTest(shown=shown, actual=actual):
                self.assertEqual(align(shown, actual) == shown, matches)

    def test_a_changed_figure_keeps_the_ellipses(self):
        shown = ["model AR(1)", "ar1 0.9795027546886723", "...", "admissible yes", "...",
                 "6 372.1"]
        actual = ["model AR(1)", "ar1 0.97950274758686", "sigma 2", "n 9", "admissible yes",
                  "1 360", "2 361", "6 372.1"]
        self.assertEqual(align(shown, actual),
                         ["model AR(1)", "ar1 0.97950274758686", "...", "admissible yes", "...",
                          "6 372.1"])

    def test_a_new_line_and_a_lost_one_show_as_such(self):
        self.assertEqual(align(["a,b,error", "1,2,"], ["a,b,error,warnings", "1,2,,", "done"]),
                         ["a,b,error,warnings", "1,2,,", "done"])
        self.assertEqual(align(["key", "Lyon 1", "Nantes 2"], ["key", "Nantes 2"]),
                         ["key", "Nantes 2"])

    def test_diff_names_readme_lines(self):
        document = [f"line {i}" for i in range(1, 300)]
        shown = ["one", "two 0.9795027546886723", "three"]
        shaped = ["one", "two 0.97950274758686", "three", "four"]
        document[199:202] = shown
        diff = readme_diff(document, [(200, shown, shaped), (250, ["line 250"], [])])
        diff = diff.splitlines()
        self.assertEqual(diff[2], "@@ -198,8 +198,9 @@")
        self.assertIn("@@ -247,7 +248,6 @@", diff)
        self.assertIn("-two 0.9795027546886723", diff)
        self.assertIn("+two 0.97950274758686", diff)

    def test_reads_commands_continuations_and_markers(self):
        text = "\n".join([
            "intro",                                    # 1
            "```",                                      # 2
            "$ armafit --ar 1 \\",                      # 3
            "      --mean 'a b.txt'",                   # 4
            "out 1",                                    # 5
            "$ head -2 r.csv",                          # 6
            "t,r",                                      # 7
            "```",                                      # 8
            "<!-- output not rerun: timings -->",       # 9
            "```",                                      # 10
            "$ armafit --bench",                        # 11
            "```",                                      # 12
            "```python",                                # 13
            "print(1)",                                 # 14
            "```",                                      # 15
        ])
        first, second = read_sessions(text)
        self.assertEqual((first.line_number, first.skip_reason), (2, None))
        self.assertEqual([(c.line_number, c.words, c.shown, c.shown_from)
                          for c in first.commands],
                         [(3, ["armafit", "--ar", "1", "--mean", "a b.txt"], ["out 1"], 5),
                          (6, ["head", "-2", "r.csv"], ["t,r"], 7)])
        self.assertEqual((second.line_number, second.skip_reason), (10, "timings"))
        with self.assertRaises(ValueError):
            read_sessions("<!-- output not rerun: old -->\n```\nno commands\n```\n")

    def test_one_digit_changed_fails(self):
        # The README's first command, shown with its own output, then with the last digit of
        # its first long figure changed: the least a drift can change.
        with open(README) as f:
            words = read_sessions(f.read())[0].commands[0].words
        with tempfile.TemporaryDirectory() as directory:
            os.symlink(examples_directory(), os.path.join(directory, "examples"))
            output, status = run_command(words, directory, 0)
        self.assertEqual(status, 0)

        def block_showing(lines):
            block = session(1, None, ["```", "$ " + shlex.join(words)] + lines + ["```"])
            block.commands.append(command(2, words))
            block.commands[0].shown = lines[:]
            return block

        self.assertEqual(check_session(block_showing(output)), [])
        index, figure = next((i, m) for i, line in enumerate(output)
                             for m in [re.search(r"\d{12,}", line)] if m)
        at = figure.end() - 1
        line = output[index]
        changed = line[:at] + str((int(line[at]) + 1) % 10) + line[at + 1:]
        failures = check_session(block_showing(output[:index] + [changed] + output[index + 1:]))
        self.assertEqual(len(failures), 2)
        self.assertIn("README line 2,", failures[0])
        diff = failures[1].splitlines()
        hunk_start = max(index, 1)  # the changed line is line index + 3; three lines of context
        self.assertEqual(diff[2][:len(f"@@ -{hunk_start},")], f"@@ -{hunk_start},")
        self.assertIn(f"-{changed}", diff)
        self.assertIn(f"+{line}", diff)

    def test_unknown_commands_and_unshown_status_fail(self):
        cases = [
            (["cat", "README.md"], "is not a command this test reruns"),
            (["armafit", "--no-such-option"], "ends with exit status 2"),
        ]
        for words, message in cases:
            with self.subTest(words=words):
                block = session(1, None, ["```", "$ " + " ".join(words), ELLIPSIS, "```"])
                block.commands.append(command(2, words))
                block.commands[0].shown = [ELLIPSIS]
                failures = check_session(block)
                self.assertTrue(any(message in f for f in failures), failures)

    def test_shown_status_passes(self):
        block = session(1, None, ["```", "$ armafit --no-such-option", ELLIPSIS, "$ echo $?",
                                  "2", "```"])
        block.commands = [command(2, ["armafit", "--no-such-option"]), command(4, ["echo", "$?"])]
        block.commands[0].shown = [ELLIPSIS]
        block.commands[1].shown = ["2"]
        self.assertEqual(check_session(block), [])


if __name__ == "__main__":
    # Absolute, since the commands run in a temporary directory.
    ARMAFIT, README = (os.path.abspath(path) for path in sys.argv[1:3])
    rest = sys.argv[3:]
    if rest[:1] == ["--host"]:
        HOST = tuple(os.path.abspath(path) for path in rest[1:3])
        rest = rest[3:]
    with open(README) as f:
        add_session_tests(read_sessions(f.read()))
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
