#!/usr/bin/env python3
"""A document's Python examples run and print what they show.

    doc_examples.py DOCUMENT [unittest arguments]

Every ```python block of DOCUMENT is run, in the order of the document and in one namespace,
so a block may use what the blocks before it made, as a reader who types them in turn would.
They run in a fresh temporary directory in which examples/ is the repository's examples
directory, so the document's relative paths work and the files the examples write land there.

- The lines right after a statement that start with "# " show what it prints and, for an
  expression, the value the interpreter would echo (its repr), line for line.
- A plain ``` block right after a ```python block (blank lines between aside) shows what the
  whole block prints (with print, not the values an interpreter would echo).
- A block that cannot run here (one that joins a cluster on another host) is skipped, and
  reported as skipped, when the line right before its opening fence is
  `<!-- example not run: REASON -->`. A marker before any other block is an error, so a
  stale one does not linger.
"""
import ast
import contextlib
import io
import os
import re
import sys
import tempfile
import traceback
import unittest

SKIP_MARKER = re.compile(r"<!--\s*example not run:\s*(\S.*?)\s*-->$")


class example:
    """One ```python block: where its code starts, the code, what it shows, why it is skipped."""

    def __init__(self, line_number, code, skip_reason):
        self.line_number = line_number
        self.code = code
        self.skip_reason = skip_reason
        self.printed = None  # the lines of the plain block after it, when there is one


def read_examples(text):
    """requires: text is a Markdown document.
    ensures: its ```python blocks in order, each with the plain block that follows it, if
    any; line numbers count from 1. Throws ValueError for a skip marker before a block that
    is not Python."""
    lines = text.splitlines()
    found = []
    i = 0
    while i < len(lines):
        if not lines[i].startswith("```"):
            i += 1
            continue
        fence = lines[i]
        marker = SKIP_MARKER.match(lines[i - 1].strip()) if i > 0 else None
        end = i + 1
        while end < len(lines) and not lines[end].startswith("```"):
            end += 1
        body = lines[i + 1:end]
        if fence.strip() == "```python":
            found.append(example(i + 2, body, marker.group(1) if marker else None))
        elif marker:
            raise ValueError(f"line {i}: example marker before a block that is not Python")
        elif fence.strip() == "```" and found and found[-1].printed is None and \
                all(not line.strip() for line in lines[found[-1].line_number - 1 +
                                                       len(found[-1].code) + 1:i]):
            found[-1].printed = body
        i = end + 1
    return found


def trimmed(lines):
    lines = [line.rstrip() for line in lines]
    while lines and not lines[-1]:
        lines.pop()
    while lines and not lines[0]:
        lines.pop(0)
    return lines


def shown_after(code, last_line):
    """The "# " lines of code right after its line last_line (counted from 1), marks dropped."""
    shown = []
    for line in code[last_line:]:
        if not line.startswith("# "):
            break
        shown.append(line[2:])
    return shown


def run_example(block, namespace):
    """requires: block is an example, namespace the one its document's examples share.
    ensures: a list of failure texts, empty when every statement shows what it prints and
    the block prints what the plain block after it shows."""
    failures = []
    where = f"line {block.line_number}"
    try:
        tree = ast.parse("\n".join(block.code), filename=where)
    except SyntaxError as e:
        return [f"{where}: not Python: {e}"]
    printed = io.StringIO()
    for statement in tree.body:
        out, echoed = io.StringIO(), []
        try:
            with contextlib.redirect_stdout(out):
                if isinstance(statement, ast.Expr):
                    value = eval(compile(ast.Expression(statement.value), where, "eval"),
                                 namespace)
                    if value is not None:
                        echoed = repr(value).splitlines()
                else:
                    exec(compile(ast.Module([statement], []), where, "exec"), namespace)
        except Exception:
            failures.append(f"line {block.line_number + statement.lineno - 1} raised:\n"
                            + traceback.format_exc())
            return failures
        gives = out.getvalue().splitlines() + echoed
        shown = shown_after(block.code, statement.end_lineno)
        if shown and trimmed(shown) != trimmed(gives):
            failures.append(f"line {block.line_number + statement.end_lineno} shows\n"
                            + "\n".join(shown) + "\nwhere the statement gives\n"
                            + "\n".join(gives))
        printed.write(out.getvalue())
    prints = trimmed(printed.getvalue().splitlines())
    if block.printed is not None and trimmed(block.printed) != prints:
        failures.append(f"the block after {where} shows\n" + "\n".join(block.printed)
                        + "\nwhere the code prints\n" + printed.getvalue())
    return failures


def examples_directory(document):
    """ensures: the examples directory of the repository that holds document."""
    here = os.path.dirname(os.path.abspath(document))
    while not os.path.isdir(os.path.join(here, "examples")) and os.path.dirname(here) != here:
        here = os.path.dirname(here)
    return os.path.join(here, "examples")


def run_document(blocks, examples):
    """requires: blocks are the examples of one document, examples its examples directory.
    ensures: {line number: failures} for every block not skipped, run in order in one
    namespace and in a temporary directory that is gone afterwards."""
    results = {}
    namespace = {"__name__": "__doc_example__"}
    before = os.getcwd()
    with tempfile.TemporaryDirectory() as directory:
        os.symlink(examples, os.path.join(directory, "examples"))
        os.chdir(directory)
        try:
            for block in blocks:
                if not block.skip_reason:
                    results[block.line_number] = run_example(block, namespace)
        finally:
            os.chdir(before)
    return results


class document_examples(unittest.TestCase):
    """One test per example of the document, named after its line; filled in below."""


def add_example_tests(document):
    with open(document) as f:
        blocks = read_examples(f.read())
    results = {}

    for block in blocks:
        def test(self, block=block):
            if block.skip_reason:
                self.skipTest(f"marked not run: {block.skip_reason}")
            if not results:
                results.update(run_document(blocks, examples_directory(document)))
            failures = results[block.line_number]
            if failures:
                self.fail("\n\n".join(failures))
        setattr(document_examples, f"test_example_at_line_{block.line_number:04d}", test)


class checking(unittest.TestCase):
    """The check itself: what it passes and what it fails."""

    def run_text(self, text):
        blocks = read_examples(text)
        return [run_document(blocks, os.getcwd())[b.line_number] for b in blocks
                if not b.skip_reason]

    def test_what_passes(self):
        text = "\n".join([
            "```python",
            "x = [1, 2]",
            "x + [3]",
            "# [1, 2, 3]",
            "print('a')",
            "# a",
            "x.append(4)      # an inline comment is no output",
            "```",
            "",
            "```",
            "a",
            "```",
            "```python",
            "len(x)",          # uses the block before it
            "# 3",
            "```",
        ])
        self.assertEqual(self.run_text(text), [[], []])

    def test_what_fails(self):
        cases = [
            ("a wrong echoed value", ["```python", "1 + 1", "# 3", "```"], "shows"),
            ("a wrong print", ["```python", "print(2)", "# 3", "```"], "shows"),
            ("a missing line", ["```python", "print('a\\nb')", "# a", "```"], "shows"),
            ("a wrong block output", ["```python", "print(1)", "```", "", "```", "2", "```"],
             "the block after line 2 shows"),
            ("a raising example", ["```python", "y = 1", "undefined_name", "```"],
             "line 3 raised"),
        ]
        for name, lines, message in cases:
            with self.subTest(name):
                failures = self.run_text("\n".join(lines))[0]
                self.assertEqual(len(failures), 1, failures)
                self.assertIn(message, failures[0])

    def test_markers(self):
        blocks = read_examples("<!-- example not run: a cluster -->\n```python\nimport x\n```\n")
        self.assertEqual([(b.line_number, b.skip_reason) for b in blocks], [(3, "a cluster")])
        with self.assertRaises(ValueError):
            read_examples("<!-- example not run: old -->\n```sh\nls\n```\n")


if __name__ == "__main__":
    add_example_tests(os.path.abspath(sys.argv[1]))
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:], verbosity=2)
