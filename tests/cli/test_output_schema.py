#!/usr/bin/env python3
"""One schema for a fit: docs/output.md against what the armafit tool prints.

    test_output_schema.py ARMAFIT [unittest arguments, e.g. a class name]

The tables of docs/output.md are read here and are the expected member names, their order,
their types and when they are present, so the page cannot drift from the tool. The tool
runs on the bundled examples/data files in every mode (a single fit, --select, a batch as
jsonl and csv, the forecast and residual files), and the figures that two modes share must
be printed alike: a --select candidate as the single fit of its order, a batch row as the
single run of its key's series, a csv row as the jsonl row of the same key.
"""
import base64
import csv
import io
import json
import math
import os
import re
import subprocess
import sys
import tempfile
import unittest

ARMAFIT = None
HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..")
DOC = os.path.join(ROOT, "docs", "output.md")
DATA = os.path.join(ROOT, "examples", "data")
ARMA11 = os.path.join(DATA, "arma11.txt")
VISITORS = os.path.join(DATA, "visitors.txt")
STORES = os.path.join(DATA, "stores.csv")
BATCH = ["--by", "store", "--column", "sales", "--time", "date"]
PROMO = os.path.join(DATA, "weekly_sales.csv")
PROMO_FUTURE = os.path.join(DATA, "weekly_sales_future.csv")
PROMO_STORES = os.path.join(DATA, "promo_stores.csv")


def run(args, expect=0):
    done = subprocess.run([ARMAFIT] + args, capture_output=True, text=True, timeout=120)
    if done.returncode != expect:
        raise AssertionError("%s: status %d\n%s" % (" ".join(args), done.returncode, done.stderr))
    return done.stdout


def printed(text):
    """JSON with each real number kept as the text printed, so equal means bit for bit."""
    return json.loads(text, parse_float=str)


def doc_tables():
    """{heading: rows} for every table of docs/output.md whose first column is Member or
    Column; a row is (names, type, present), names as the backquoted words of its cell."""
    tables, heading, header = {}, None, None
    with open(DOC, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if line.startswith("#"):
                heading, header = line.lstrip("#").strip().replace("`", ""), None
                continue
            if not line.startswith("|"):
                header = None
                continue
            cells = [c.strip() for c in line.strip("|").split("|")]
            if header is None:
                header = cells
                if cells[:3] in (["Member", "Type", "Present"], ["Column", "Type", "Present"]):
                    if heading in tables:
                        raise AssertionError("two tables under " + heading)
                    tables[heading] = []
                continue
            if set(cells[0]) <= set("- ") or heading not in tables or header[0] not in ("Member", "Column"):
                continue
            tables[heading].append((re.findall(r"`([^`]+)`", cells[0]), cells[1], cells[2]))
    return tables


TABLES = doc_tables()


class context:
    """What a run was asked for, as the Present column speaks of it."""

    def __init__(self, p=0, q=0, mean=False, drift=False, quadratic=False, forecast=False,
                 levels=(80, 95), failed=False, not_utf8=False, exact=False, xreg=()):
        self.p, self.q, self.mean, self.drift, self.quadratic = p, q, mean, drift, quadratic
        self.forecast, self.levels, self.failed, self.not_utf8 = forecast, levels, failed, not_utf8
        self.exact, self.xreg = exact, list(xreg)


def expand(names, present, ctx):
    """The member names that one row of a table stands for in a run of ctx."""
    conditions = {
        "always": True, "with --forecast": ctx.forecast, "with --mean": ctx.mean,
        "with --drift": ctx.drift, "with --quadratic": ctx.quadratic, "a key that failed": ctx.failed,
        "a key that is not valid UTF-8": ctx.not_utf8,
        "with --method ml or css-ml": ctx.exact, "with --xreg": bool(ctx.xreg),
    }
    counted = {"one per AR lag": ctx.p, "one per MA lag": ctx.q}
    present = present.replace("`", "")
    if len(names) == 1 and present in conditions:
        return names if conditions[present] else []
    if len(names) == 2 and present in counted:
        first, last = names
        stem = first[:-1]
        if not (first.endswith("1") and last[:-1] == stem):
            raise AssertionError("a range reads stem1 … stemN: %r" % names)
        return ["%s%d" % (stem, i) for i in range(1, counted[present] + 1)]
    if names == ["COLUMN"] and present == "one per --xreg column":
        return ctx.xreg
    if names == ["loL", "hiL"] and present == "one pair per level":
        return [side + format(level, "g") for level in ctx.levels for side in ("lo", "hi")]
    raise AssertionError("docs/output.md: a row this test cannot read: %r, %r" % (names, present))


def members(table, ctx):
    out = []
    for names, _, present in TABLES[table]:
        out += expand(names, present, ctx)
    return out


def types_of(table, ctx):
    out = {}
    for names, kind, present in TABLES[table]:
        for name in expand(names, present, ctx):
            out[name] = kind
    return out


def has_type(value, kind):
    """value as json.loads gives it, against a Type cell: "number", "object or null",
    "array of numbers", ..."""
    for one in kind.split(" or "):
        if one == "null" and value is None:
            return True
        if one.startswith("array of "):
            item = one[len("array of "):].rstrip("s")
            if isinstance(value, list) and all(has_type(v, item) for v in value):
                return True
        elif one == "string" and isinstance(value, str):
            return True
        elif one == "boolean" and isinstance(value, bool):
            return True
        elif one == "integer" and isinstance(value, int) and not isinstance(value, bool):
            return True
        elif one == "number" and isinstance(value, (int, float)) and not isinstance(value, bool):
            return True
        elif one == "object" and isinstance(value, dict):
            return True
    return False


def csv_has_type(cell, kind):
    if kind == "integer":
        return re.fullmatch(r"-?[0-9]+", cell) is not None
    if kind == "number":
        try:
            float(cell)
        except ValueError:
            return False
        return True
    return kind == "string"


def store_series():
    """{store: its sales}, stores in order of first appearance."""
    with open(STORES, newline="") as f:
        rows = list(csv.DictReader(line for line in f if not line.startswith("#")))
    out = {}
    for row in rows:
        out.setdefault(row["store"], []).append(row["sales"])
    return out


def with_a_failing_key(directory):
    """stores.csv with one more key, of two observations, too few for any model here."""
    with open(STORES) as f:
        text = f.read()
    path = os.path.join(directory, "stores_and_tiny.csv")
    with open(path, "w") as f:
        f.write(text + "2026-01-01,tiny,5\n2026-01-02,tiny,6\n")
    return path


class Documented(unittest.TestCase):
    """Every object the tool prints has exactly the members docs/output.md lists for it,
    in its order, of its types."""

    def check_members(self, value, table, ctx, where):
        self.assertIsInstance(value, dict, where)
        self.assertEqual(list(value), members(table, ctx), where)
        for name, kind in types_of(table, ctx).items():
            self.assertTrue(has_type(value[name], kind), "%s: %s = %r is not %s" % (where, name, value[name], kind))

    def check_fit(self, fit, ctx, where, select=False, head=(), tail=()):
        """The members of a fit object (and of its selection), between the batch's head and
        tail, and the members of those inside it."""
        expected = members("Fit members", ctx) + (members("Selection members", ctx) if select else [])
        self.assertEqual(list(fit), list(head) + expected + list(tail), where)
        for table in ("Fit members",) + (("Selection members",) if select else ()):
            for name, kind in types_of(table, ctx).items():
                self.assertTrue(has_type(fit[name], kind), "%s: %s = %r is not %s" % (where, name, fit[name], kind))
        self.check_members(fit["parameters"], "parameters and standard_errors", ctx, where + " parameters")
        if fit["standard_errors"] is not None:
            self.check_members(fit["standard_errors"], "parameters and standard_errors", ctx,
                               where + " standard_errors")
        self.check_members(fit["roots"], "roots", ctx, where + " roots")
        if fit["ljung_box"] is not None:
            self.check_members(fit["ljung_box"], "ljung_box", ctx, where + " ljung_box")
        for band in fit.get("intervals") or []:
            self.check_members(band, "intervals items", ctx, where + " intervals")
        # A regression's search is over the ARMA coefficients alone.
        arma = context(ctx.p, ctx.q) if ctx.xreg else ctx
        self.check_members(fit["start_values"], "parameters and standard_errors", arma, where + " start_values")
        if ctx.xreg:
            self.check_members(fit["t_values"], "parameters and standard_errors", ctx, where + " t_values")
        if fit["choice"] is not None:
            self.check_members(fit["choice"], "choice", ctx, where + " choice")
            for test in fit["choice"]["kpss"]:
                self.check_members(test, "kpss items", ctx, where + " kpss")
            for item in fit["choice"]["screened"]:
                self.check_members(item, "screened items", ctx, where + " screened")
            if fit["choice"]["search"] == "fast":
                self.assertEqual(sum(item["fitted"] for item in fit["choice"]["screened"]),
                                 fit["choice"]["candidates"], where)
            for limits in ("max_order", "searched_order"):
                self.assertEqual(list(fit["choice"][limits]), ["max_p", "max_q", "max_total"])
            if fit["choice"]["season"] is not None:
                self.check_members(fit["choice"]["season"], "season", ctx, where + " season")
                for option in fit["choice"]["season"]["options"]:
                    self.assertEqual(list(option), ["transforms", "seasonal_diff", "deseason", "log",
                                                    "holdout_mase", "failure"], where)
        if select:
            self.check_members(fit["full_sample"], "full_sample", ctx, where + " full_sample")
            self.check_members(fit["common_sample"], "common_sample", ctx, where + " common_sample")

    def test_the_doc_has_every_table(self):
        for table in ("Fit members", "parameters and standard_errors", "roots", "choice", "screened items", "season",
                      "kpss items",
                      "ljung_box",
                      "intervals items", "Selection members", "full_sample", "common_sample",
                      "Batch rows", "CSV columns", "--forecast-file", "--residuals"):
            self.assertTrue(TABLES.get(table), table)

    def test_single_fit(self):
        cases = [
            ("ARMA(1,1) with mean, forecasts", ARMA11, ["--ar", "1", "--ma", "1", "--mean", "--forecast", "3"],
             context(1, 1, mean=True, forecast=True)),
            ("ARMA(2,0), no forecast", ARMA11, ["--ar", "2"], context(2, 0)),
            ("no parameters", ARMA11, [], context()),
            ("ARMA(1,1) with mean by ml, forecasts", ARMA11,
             ["--method", "ml", "--ar", "1", "--ma", "1", "--mean", "--forecast", "2"],
             context(1, 1, mean=True, forecast=True, exact=True)),
            ("ARIMA(1,1,0) with mean by css-ml", VISITORS, ["--method", "css-ml", "--ar", "1", "--diff", "1", "--mean"],
             context(1, 0, mean=True, exact=True)),
            ("ARIMA(1,1,0) with drift and quadratic", VISITORS,
             ["--ar", "1", "--diff", "1", "--mean", "--drift", "--quadratic", "--forecast", "2", "--level", "50,90,99"],
             context(1, 0, mean=True, drift=True, quadratic=True, forecast=True, levels=(50, 90, 99))),
        ]
        for name, path, args, ctx in cases:
            with self.subTest(name):
                self.check_fit(json.loads(run(args + ["--json", path])), ctx, name)

    def test_single_fit_with_regressors(self):
        cases = [
            ("ARMA(1,0) errors with mean and promo, forecasts",
             ["--ar", "1", "--mean", "--future", PROMO_FUTURE], context(1, 0, mean=True, forecast=True, exact=True,
                                                                        xreg=["promo"])),
            ("ARIMA(0,1,1) errors with drift", ["--ma", "1", "--diff", "1", "--drift"],
             context(0, 1, drift=True, exact=True, xreg=["promo"])),
        ]
        for name, args, ctx in cases:
            with self.subTest(name):
                fit = json.loads(run(["--column", "sales", "--xreg", "promo", "--json"] + args + [PROMO]))
                self.check_fit(fit, ctx, name)

    def test_select(self):
        cases = [
            ("2,1 with mean, forecasts", ARMA11, ["--select", "2,1", "--mean", "--forecast", "2"], 2, 1,
             dict(mean=True, forecast=True)),
            ("1,2 differenced, by aic", VISITORS, ["--select", "1,2", "--diff", "1", "--mean", "--criterion", "aic"],
             1, 2, dict(mean=True)),
            ("1,1 by the exact likelihood", ARMA11, ["--select", "1,1", "--mean", "--method", "css-ml"], 1, 1,
             dict(mean=True, exact=True)),
        ]
        for name, path, args, P, Q, terms in cases:
            with self.subTest(name):
                ranked = json.loads(run(args + ["--json", path]))
                self.assertEqual(len(ranked), (P + 1) * (Q + 1))
                for c in ranked:
                    self.check_fit(c, context(c["ar"], c["ma"], **terms), "%s: %s" % (name, c["model"]),
                                   select=True)

    def test_auto(self):
        # --auto ranks by the exact likelihood unless --method css asks for the conditional one.
        for name, path, args in [("visitors, forecasts", VISITORS, ["--forecast", "2"]),
                                 ("arma11, at most d = 0, by bic", ARMA11, ["--max-diff", "0", "--criterion", "bic"]),
                                 ("arma11, exhaustive", ARMA11, ["--max-diff", "0", "--auto-search", "exhaustive"]),
                                 ("visitors by css", VISITORS, ["--forecast", "2", "--method", "css"]),
                                 ("arma11, exhaustive by css", ARMA11,
                                  ["--max-diff", "0", "--auto-search", "exhaustive", "--method", "css"])]:
            with self.subTest(name):
                ranked = json.loads(run(["--auto"] + args + ["--json", path]))
                choice = ranked[0]["choice"]
                self.assertIsNotNone(choice)
                # 21 orders with p + q <= 5, each with and without the constant
                if "exhaustive" in args:
                    self.assertEqual(len(ranked), 42)
                    self.assertEqual(choice["screened"], [])
                else:
                    self.assertEqual(len(choice["screened"]), 42)
                    fitted = sorted((s["ar"], s["ma"], s["constant"] != "none")
                                    for s in choice["screened"] if s["fitted"])
                    self.assertEqual(fitted, sorted((c["ar"], c["ma"], c["mean"]) for c in ranked))
                    self.assertEqual(self.fitted_as_documented(choice["screened"], exact="css" not in args),
                                     [s["fitted"] for s in choice["screened"]])
                for c in ranked:
                    self.check_fit(c, context(c["ar"], c["ma"], mean=c["mean"], forecast="--forecast" in args,
                                              exact="css" not in args),
                                   "%s: %s" % (name, c["model"]), select=True)

    @staticmethod
    def fitted_as_documented(screened, exact):
        """The `fitted` flags as the screened items' table says: the 3 best (admissible
        first, then by screen_criterion, a null last, ties in list order), those of
        p + q <= 1 when fewer than 3 are admissible; with an exact method every one when
        none of those fits is admissible, which the list cannot show, so that case is
        recognised by every flag being set."""
        if exact and all(s["fitted"] for s in screened):
            return [True] * len(screened)
        def rank(i):
            s = screened[i]
            score = s["screen_criterion"]
            return (not s["screen_admissible"], score is None, float(score) if score is not None else 0.0, i)
        best = set(sorted(range(len(screened)), key=rank)[:3])
        few = sum(s["screen_admissible"] for s in screened) < 3
        return [i in best or (few and s["ar"] + s["ma"] <= 1) for i, s in enumerate(screened)]

    def test_auto_with_a_season(self):
        ranked = json.loads(run(["--auto", "--period", "12", "--max-order", "1", "--forecast", "2",
                                 "--json", VISITORS]))
        season = ranked[0]["choice"]["season"]
        self.assertIsNotNone(season)
        self.assertEqual(season["period"], 12)
        for c in ranked:
            self.check_fit(c, context(c["ar"], c["ma"], mean=c["mean"], forecast=True, exact=True),
                           "season: %s" % c["model"], select=True)

    def test_batch_jsonl(self):
        cases = [
            ("ARMA(1,1) with mean, forecasts", ["--ar", "1", "--ma", "1", "--mean", "--forecast", "2"], False,
             dict(mean=True, forecast=True)),
            ("select 2,1 with drift", ["--select", "2,1", "--mean", "--drift"], True, dict(mean=True, drift=True)),
            ("auto", ["--auto", "--max-order", "2"], True, dict(exact=True)),
            ("auto by css", ["--auto", "--max-order", "2", "--method", "css"], True, dict()),
            ("ARMA(1,0) with mean by ml", ["--method", "ml", "--ar", "1", "--mean"], False,
             dict(mean=True, exact=True)),
        ]
        with tempfile.TemporaryDirectory() as tmp:
            path = with_a_failing_key(tmp)
            for name, args, select, terms in cases:
                with self.subTest(name):
                    rows = [json.loads(line) for line in
                            run(BATCH + args + ["--format", "jsonl", path], expect=3).splitlines()]
                    self.assertEqual([r["key"] for r in rows], list(store_series()) + ["tiny"])
                    tail = ["warnings"]
                    for row in rows[:-1]:
                        ctx = context(row["ar"], row["ma"], **dict(dict(mean=row["mean"]), **terms))
                        self.check_fit(row, ctx, "%s: %s" % (name, row["key"]), select=select,
                                       head=["key"], tail=tail)
                    failed = rows[-1]
                    self.assertEqual(list(failed), ["key", "n", "error"] + tail)
                    batch = types_of("Batch rows", context(failed=True))
                    self.assertEqual(list(batch), ["key", "error", "warnings"])
                    for row in rows:
                        for member in ["key"] + tail + (["error"] if "error" in row else []):
                            self.assertTrue(has_type(row[member], batch[member]), member)

    def test_batch_key_not_utf8(self):
        # Two keys that differ only in a byte that is not UTF-8 print the same "key".
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "bytes.csv")
            rows = [b"key,value"] + [b'"a\xff",%d\n"a\xfe",%d\nok,%d' % (i, i * i % 7, i % 3) for i in range(12)]
            with open(path, "wb") as f:
                f.write(b"\n".join(rows) + b"\n")
            lines = [json.loads(line) for line in
                     run(["--by", "key", "--column", "value", "--mean", "--format", "jsonl", path]).splitlines()]
        ctx = context(mean=True, not_utf8=True)
        kinds = types_of("Batch rows", ctx)
        self.assertEqual(list(kinds), ["key", "key_bytes", "warnings"])
        self.assertEqual([l["key"] for l in lines], ["a\ufffd", "a\ufffd", "ok"])
        for line, raw in zip(lines[:2], [b"a\xff", b"a\xfe"]):
            self.check_fit(line, ctx, repr(raw), head=["key", "key_bytes"], tail=["warnings"])
            self.assertTrue(has_type(line["key_bytes"], kinds["key_bytes"]))
            self.assertEqual(base64.b64decode(line["key_bytes"], validate=True), raw)
        self.check_fit(lines[2], context(mean=True), "ok", head=["key"], tail=["warnings"])

    def test_batch_csv(self):
        cases = [
            ("ARMA(1,1) with mean", ["--ar", "1", "--ma", "1", "--mean"], context(1, 1, mean=True)),
            ("select 2,2 with drift", ["--select", "2,2", "--drift"], context(2, 2, drift=True)),
            ("ARIMA(0,1,1) with quadratic", ["--ma", "1", "--diff", "1", "--mean", "--quadratic"],
             context(0, 1, mean=True, quadratic=True)),
            ("ARMA(1,1) with mean by ml", ["--method", "ml", "--ar", "1", "--ma", "1", "--mean"],
             context(1, 1, mean=True, exact=True)),
        ]
        with tempfile.TemporaryDirectory() as tmp:
            path = with_a_failing_key(tmp)
            for name, args, ctx in cases:
                with self.subTest(name):
                    rows = list(csv.reader(io.StringIO(run(BATCH + args + ["--format", "csv", path], expect=3))))
                    header = rows[0]
                    expected = members("CSV columns", ctx)
                    self.assertEqual(header, expected)
                    kinds = types_of("CSV columns", ctx)
                    for row in rows[1:]:
                        self.assertEqual(len(row), len(header))
                        for column, cell in zip(header, row):
                            if cell:
                                self.assertTrue(csv_has_type(cell, kinds[column]), "%s %s %r" % (row[0], column, cell))
                    tiny = dict(zip(header, rows[-1]))
                    self.assertEqual([c for c in header if tiny[c]], ["key", "n", "error"])
                    # The table has the same columns, warnings aside.
                    table = run(BATCH + args + ["--format", "table", path], expect=3)
                    self.assertEqual(table.splitlines()[0].split(), [c for c in expected if c != "warnings"])

    def test_batch_with_regressors(self):
        args = ["--by", "store", "--column", "sales", "--xreg", "promo", "--ar", "1", "--mean"]
        ctx = context(1, 0, mean=True, exact=True, xreg=["promo"])
        rows = list(csv.reader(io.StringIO(run(args + ["--format", "csv", PROMO_STORES]))))
        self.assertEqual(rows[0], members("CSV columns", ctx))
        kinds = types_of("CSV columns", ctx)
        for row in rows[1:]:
            for column, cell in zip(rows[0], row):
                if column not in ("error", "warnings"):
                    self.assertTrue(csv_has_type(cell, kinds[column]), "%s %s %r" % (row[0], column, cell))
        for line in run(args + ["--format", "jsonl", PROMO_STORES]).splitlines():
            row = json.loads(line)
            self.check_fit(row, ctx, row["key"], head=["key"], tail=["warnings"])

    def test_forecast_and_residual_files(self):
        with tempfile.TemporaryDirectory() as tmp:
            forecasts = os.path.join(tmp, "forecasts.csv")
            run(BATCH + ["--ar", "1", "--mean", "--forecast", "2", "--level", "90,99.5", "--format", "csv",
                         "--forecast-file", forecasts, STORES])
            with open(forecasts, newline="") as f:
                rows = list(csv.reader(f))
            ctx = context(levels=(90, 99.5))
            self.assertEqual(rows[0], members("--forecast-file", ctx))
            self.assertEqual(rows[0][3:], ["lo90", "hi90", "lo99.5", "hi99.5"])
            kinds = types_of("--forecast-file", ctx)
            for row in rows[1:]:
                for column, cell in zip(rows[0], row):
                    self.assertTrue(csv_has_type(cell, kinds[column]), "%s %r" % (column, cell))
            residuals = os.path.join(tmp, "residuals.csv")
            run(["--ar", "2", "--mean", "--residuals", residuals, ARMA11])
            with open(residuals, newline="") as f:
                rows = list(csv.reader(f))
            self.assertEqual(rows[0], members("--residuals", context()))
            kinds = types_of("--residuals", context())
            for row in rows[1:]:
                for column, cell in zip(rows[0], row):
                    if cell:
                        self.assertTrue(csv_has_type(cell, kinds[column]), "%s %r" % (column, cell))
            # The first p = 2 observations have no residual, the third has both.
            self.assertEqual([row[2:] for row in rows[1:3]], [["", ""], ["", ""]])
            self.assertTrue(rows[3][2] and rows[3][3])

    def test_residual_file_of_a_series_with_gaps(self):
        # By the exact likelihood every observation has a residual but the gaps, whose
        # observation is empty too; with one difference, the one after a gap has none.
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "gaps.txt")
            with open(VISITORS) as f:
                values = [line.strip() for line in f if line.strip() and not line.startswith("#")]
            gaps = {5, 40}
            with open(path, "w") as f:
                f.write("".join(("NA" if t in gaps else v) + "\n" for t, v in enumerate(values)))
            cases = [("ARMA(1,0) with mean", ["--ar", "1", "--mean"], 0, set()),
                     ("ARIMA(1,1,0) with mean", ["--ar", "1", "--diff", "1", "--mean"], 1,
                      {t + 1 for t in gaps})]
            for name, args, d, reach in cases:
                with self.subTest(name):
                    residuals = os.path.join(tmp, "residuals.csv")
                    run(["--method", "ml"] + args + ["--residuals", residuals, path])
                    with open(residuals, newline="") as f:
                        rows = list(csv.reader(f))
                    self.assertEqual(rows[0], members("--residuals", context()))
                    self.assertEqual(len(rows), 1 + len(values))
                    for t, row in enumerate(rows[1:]):
                        self.assertEqual(row[1] == "", t in gaps, row)
                        empty = t < d or t in gaps or t in reach
                        self.assertEqual(row[2:] == ["", ""], empty, row)
                        if not empty:
                            self.assertTrue(all(math.isfinite(float(c)) for c in row[1:]), row)

    def test_help_and_readme_name_the_page(self):
        lines = [line for line in run(["--help"]).splitlines() if "docs/output.md" in line]
        self.assertEqual(len(lines), 1)
        with open(os.path.join(ROOT, "README.md"), encoding="utf-8") as f:
            self.assertTrue("(docs/output.md)" in f.read(), "README.md links docs/output.md")


# The fit members that the tool computes for the analysed fit alone: a --select candidate
# other than the best has null for them.
ANALYSED_ONLY = ["standard_errors", "choice", "ljung_box", "forecast", "intervals"]


class Agreement(unittest.TestCase):
    """A figure that two modes share is printed alike in both."""

    def test_each_candidate_is_the_single_fit_of_its_order(self):
        cases = [
            ("arma11 2,1 with mean", ARMA11, ["--mean", "--forecast", "3"], "2,1"),
            ("visitors 1,2 differenced", VISITORS, ["--diff", "1", "--mean", "--forecast", "2"], "1,2"),
            ("visitors 2,0 with drift, by aic", VISITORS, ["--diff", "1", "--drift", "--criterion", "aic"], "2,0"),
        ]
        for name, path, terms, orders in cases:
            ranked = printed(run(["--select", orders] + terms + ["--json", path]))
            single_terms = [t for t in terms if t not in ("--criterion", "aic")]
            for c in ranked:
                with self.subTest(name, model=c["model"]):
                    # A candidate kept the best of several starts: the single fit from that
                    # start is the same fit.
                    start = [] if c["start"] == "default" else ["--start", ",".join(str(v) for v in c["start_values"].values())]
                    single = printed(run(["--ar", str(c["ar"]), "--ma", str(c["ma"])] + single_terms +
                                         start + ["--json", path]))
                    self.assertEqual((single["starts"], single["start"]), (1, "given" if start else "default"))
                    for member in ("starts", "start") if start else ("starts",):
                        single.pop(member)
                        c.pop(member)
                    self.assertEqual([m for m in single if m not in c], [])
                    fit = {m: c[m] for m in single}
                    if not c["best"]:
                        self.assertEqual([fit[m] for m in ANALYSED_ONLY if m in single],
                                         [None] * len([m for m in ANALYSED_ONLY if m in single]))
                        for m in ANALYSED_ONLY:
                            fit.pop(m, None)
                            single.pop(m, None)
                    self.assertEqual(fit, single)
                    self.assertEqual(c["full_sample"], {"observations": c["n_fitted"],
                                                        "neg_log_likelihood": c["neg_log_likelihood"],
                                                        "aic": c["aic"], "bic": c["bic"]})
                    self.assertEqual(c[c["ranked_by"].split(".")[0]][c["ranked_by"].split(".")[1]],
                                     c["ranking_criterion"])

    def test_exact_members_follow_from_the_likelihood(self):
        # loglik is -neg_log_likelihood, bit for bit; aic, aicc and bic are the formulas of
        # docs/output.md on it with m = n - missing, worked here in Python's doubles. The
        # rounding of the formulas' few operations is 1e-13 relative at most.
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "gaps.txt")
            with open(ARMA11) as f:
                values = [line.strip() for line in f if line.strip() and not line.startswith("#")]
            with open(path, "w") as f:
                f.write("".join(("NaN" if t in (3, 97, 98) else v) + "\n" for t, v in enumerate(values)))
            for method in ("ml", "css-ml"):
                for name, file, missing in (("no gaps", ARMA11, 0), ("three gaps", path, 3)):
                    with self.subTest(method=method, series=name):
                        fit = json.loads(run(["--method", method, "--ar", "2", "--ma", "1", "--mean", "--json", file]))
                        self.assertEqual((fit["method"], fit["likelihood"], fit["missing"]), (method, "exact", missing))
                        self.assertEqual(fit["loglik"], -fit["neg_log_likelihood"])
                        k, m = 4, len(values) - missing
                        self.assertAlmostEqual(fit["aic"], 2 * fit["neg_log_likelihood"] + 2 * (k + 1),
                                               delta=1e-13 * fit["aic"])
                        self.assertAlmostEqual(fit["bic"], 2 * fit["neg_log_likelihood"] + (k + 1) * math.log(m),
                                               delta=1e-13 * fit["bic"])
                        self.assertAlmostEqual(fit["aicc"], fit["aic"] + 2 * (k + 1) * (k + 2) / (m - k - 2),
                                               delta=1e-13 * fit["aicc"])

    def test_each_batch_row_is_the_single_run_of_its_series(self):
        series = store_series()
        cases = [("ARMA(1,1) with mean, forecasts", ["--ar", "1", "--ma", "1", "--mean", "--forecast", "2"]),
                 ("select 2,1", ["--select", "2,1", "--mean", "--forecast", "2"]),
                 ("auto", ["--auto", "--max-order", "2", "--forecast", "2"]),
                 ("ARMA(1,1) with mean by ml", ["--method", "ml", "--ar", "1", "--ma", "1", "--mean",
                                                "--forecast", "2"])]
        with tempfile.TemporaryDirectory() as tmp:
            for name, args in cases:
                rows = [printed(line) for line in run(BATCH + args + ["--format", "jsonl", STORES]).splitlines()]
                self.assertEqual([r["key"] for r in rows], list(series))
                for row in rows:
                    with self.subTest(name, key=row["key"]):
                        path = os.path.join(tmp, "series.txt")
                        with open(path, "w") as f:
                            f.write("".join(v + "\n" for v in series[row.pop("key")]))
                        row.pop("warnings", None)
                        single = printed(run(args + ["--json", path]))
                        self.assertEqual(row, single[0] if isinstance(single, list) else single)

    def test_csv_rows_say_what_jsonl_rows_say(self):
        cases = [("ARMA(2,1) with mean", ["--ar", "2", "--ma", "1", "--mean"]),
                 ("select 2,2 with mean", ["--select", "2,2", "--mean"]),
                 ("auto", ["--auto", "--max-order", "2"]),
                 ("ARIMA(1,1,0) with drift", ["--ar", "1", "--diff", "1", "--drift"]),
                 ("ARMA(1,0) with mean by css-ml", ["--method", "css-ml", "--ar", "1", "--mean"])]
        with tempfile.TemporaryDirectory() as tmp:
            path = with_a_failing_key(tmp)
            for name, args in cases:
                with self.subTest(name):
                    lines = [json.loads(line) for line in
                             run(BATCH + args + ["--format", "jsonl", path], expect=3).splitlines()]
                    table = list(csv.DictReader(io.StringIO(run(BATCH + args + ["--format", "csv", path], expect=3))))
                    self.assertEqual([r["key"] for r in table], [r["key"] for r in lines])
                    for row, line in zip(table, lines):
                        self.assert_same_row(row, line)

    def assert_same_row(self, row, line):
        """Numbers compared as doubles: csv prints the shortest text that reads back exactly,
        JSON 17 digits, so equal doubles are equal bits."""
        self.assertEqual((row["n"], row["error"]), (str(line["n"]), line.get("error", "")))
        # No value here is not finite, the one warning that reads differently in the two.
        if "warnings" in row or "warnings" in line:
            self.assertEqual(row["warnings"], "; ".join(line["warnings"]))
        if "error" in line:
            return
        self.assertEqual((row["model"], row["p"], row["q"], row["refits"]),
                         (line["model"], str(line["ar"]), str(line["ma"]), str(line["refits"])))
        for name in ("sigma", "neg_log_likelihood", "aic", "bic") + (("loglik", "aicc") if "method" in line else ()):
            self.assertEqual(float(row[name]), line[name], name)
        self.assertEqual(("method" in row, "missing" in row), ("method" in line, "missing" in line))
        if "method" in line:
            self.assertEqual((row["method"], row["missing"]), (line["method"], str(line["missing"])))
        for name, value in line["parameters"].items():
            self.assertEqual(float(row[name]), value, name)
        names = list(line["parameters"])
        lacking = [c for c in row if re.fullmatch(r"(ar|ma)[0-9]+", c) and c not in names]
        self.assertEqual([row[c] for c in lacking], [""] * len(lacking))
        roots = line["roots"]
        self.assertEqual(row["admissible"], "yes" if roots["stationary"] and roots["invertible"] else "no")
        box = line["ljung_box"]
        p_value = None if box is None else box["p_value"]
        if p_value is None:
            self.assertEqual(row["ljung_box_p"], "")
        else:
            self.assertEqual(float(row["ljung_box_p"]), p_value)

    def test_the_forecast_file_holds_the_jsonl_forecasts(self):
        with tempfile.TemporaryDirectory() as tmp:
            forecasts = os.path.join(tmp, "forecasts.csv")
            args = BATCH + ["--select", "1,1", "--mean", "--forecast", "3", "--level", "80,99"]
            lines = [json.loads(line) for line in run(args + ["--format", "jsonl", STORES]).splitlines()]
            run(args + ["--format", "csv", "--forecast-file", forecasts, STORES])
            with open(forecasts, newline="") as f:
                rows = list(csv.DictReader(f))
            expected = []
            for line in lines:
                for h, value in enumerate(line["forecast"]):
                    bounds = {}
                    for band in line["intervals"]:
                        level = format(band["level"], "g")
                        bounds["lo" + level], bounds["hi" + level] = band["lower"][h], band["upper"][h]
                    expected.append(dict(key=line["key"], h=h + 1, value=value, **bounds))
            got = [{c: (v if c == "key" else int(v) if c == "h" else float(v)) for c, v in row.items()}
                   for row in rows]
            self.assertEqual(got, expected)


if __name__ == "__main__":
    ARMAFIT = sys.argv[1]
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:], verbosity=1)
