#!/usr/bin/env python3
"""--holdout and --backtest of the armafit tool against the tool run by hand on the
truncated series, on one series and per key of a batch.

    test_backtest.py ARMAFIT [unittest arguments, e.g. a class name]

A backtest origin's forecasts must be those of `--forecast H` on the first train_n values
alone, printed alike (so bit for bit); a batch's rows must be those of each key's series
backtested alone, the same bytes for any --jobs; the members are those docs/output.md lists.
"""
import csv
import importlib.util
import io
import json
import os
import statistics
import subprocess
import sys
import tempfile
import unittest

ARMAFIT = None
HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "..", "examples", "data")
VISITORS = os.path.join(DATA, "visitors.txt")
ARMA11 = os.path.join(DATA, "arma11.txt")
AIRPASS = os.path.join(DATA, "airpass.txt")
STORES = os.path.join(DATA, "stores.csv")
LOAD = os.path.join(DATA, "load.txt")
BATCH = ["--by", "store", "--column", "sales", "--time", "date"]


def schema():
    found = importlib.util.spec_from_file_location("output_schema", os.path.join(HERE, "test_output_schema.py"))
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


SCHEMA = schema()


def run(args, expect=0):
    done = subprocess.run([ARMAFIT] + args, capture_output=True, text=True, timeout=120)
    if done.returncode != expect:
        raise AssertionError("%s: status %d\n%s" % (" ".join(args), done.returncode, done.stderr))
    return done.stdout, done.stderr


def printed(text):
    """JSON with each real number kept as the text printed, so equal means bit for bit."""
    return json.loads(text, parse_float=str)


def values_of(path):
    with open(path) as f:
        return [line.strip() for line in f if line.strip() and not line.startswith("#")]


def store_series():
    with open(STORES, newline="") as f:
        rows = list(csv.DictReader(line for line in f if not line.startswith("#")))
    out = {}
    for row in rows:
        out.setdefault(row["store"], []).append(row["sales"])
    return out


def write_values(directory, name, values):
    path = os.path.join(directory, name)
    with open(path, "w") as f:
        f.write("\n".join(values) + "\n")
    return path


class ByHand(unittest.TestCase):
    """Each origin is the tool's forecast of the truncated series, bit for bit."""

    def check(self, path, options, backtest):
        b = printed(run(options + backtest + ["--json", path])[0])
        values = values_of(path)
        horizon = b["horizon"]
        with tempfile.TemporaryDirectory() as tmp:
            for o in b["origins"]:
                with self.subTest(options=options, train_n=o["train_n"]):
                    prefix = write_values(tmp, "prefix.txt", values[:o["train_n"]])
                    alone = printed(run(options + ["--forecast", str(horizon), "--json", prefix])[0])
                    fit = alone[0] if isinstance(alone, list) else alone  # a selection: the best first
                    self.assertEqual(o["forecast"], fit["forecast"])
                    self.assertEqual(o["intervals"], fit["intervals"])
                    self.assertEqual(o["model"], fit["model"])
                    season = fit.get("season")
                    if season:
                        self.assertEqual(o["transforms"], season["chosen"])
                    elif "--period" not in options:
                        self.assertEqual(o["transforms"], "none")
                    self.assertEqual([float(v) for v in o["actual"]],
                                     [float(v) for v in values[o["train_n"]:o["train_n"] + horizon]])
        return b

    def test_each_origin_as_alone(self):
        cases = [  # name, series, options, backtest, the origins' train_n and MASE's lag
            ("holdout", VISITORS, ["--ar", "1", "--diff", "1", "--mean"], ["--holdout", "6"], [114], 1),
            ("rolling origin of a selection", ARMA11, ["--select", "2,1", "--mean"],
             ["--backtest", "4", "--origins", "3", "--step", "5"], [486, 491, 496], 1),
            ("rolling origin of the automatic search", VISITORS, ["--auto", "--max-order", "2"],
             ["--backtest", "3", "--origins", "3"], [115, 116, 117], 1),
            ("seasonal difference", AIRPASS, ["--ar", "1", "--period", "12", "--seasonal-diff", "1", "--log"],
             ["--holdout", "12"], [132], 12),
            ("deseasoned selection", AIRPASS, ["--select", "1,1", "--diff", "1", "--period", "12",
                                               "--deseason", "stl"],
             ["--backtest", "6", "--origins", "2", "--step", "12"], [126, 138], 12),
            ("automatic season", AIRPASS, ["--auto", "--max-order", "2", "--period", "12"],
             ["--backtest", "12", "--origins", "3", "--step", "12"], [108, 120, 132], 12),
            # MASE follows the shortest of several seasons.
            ("days and weeks", LOAD, ["--ar", "1", "--mean", "--period", "24,168", "--deseason", "mstl"],
             ["--backtest", "24", "--origins", "2", "--step", "24"], [960, 984], 24),
        ]
        for name, path, options, backtest, train_n, lag in cases:
            with self.subTest(name):
                b = self.check(path, options, backtest)
                self.assertEqual([o["train_n"] for o in b["origins"]], train_n)
                self.assertEqual(b["mase_period"], lag)

    def test_measures_from_the_printed_forecasts(self):
        # The pooled and per-step measures of the printed forecasts, worked here in Python:
        # MASE scaled by the naive forecast's error, with a period the seasonal naive one's.
        for path, options, lag in [(ARMA11, ["--select", "1,1", "--mean"], 1),
                                   (AIRPASS, ["--ar", "1", "--period", "12", "--seasonal-diff", "1"], 12)]:
            with self.subTest(options=options):
                self.check_measures(path, options, lag)

    def check_measures(self, path, options, lag):
        b = json.loads(run(options + ["--backtest", "3", "--origins", "4", "--step", "2",
                                      "--level", "90", "--json", path])[0])
        values = [float(v) for v in values_of(path)]
        errors = []
        for o in b["origins"]:
            train = values[:o["train_n"]]
            scale = sum(abs(train[t] - train[t - lag]) for t in range(lag, len(train))) / (len(train) - lag)
            self.assertAlmostEqual(o["scale"], scale, delta=1e-12 * scale)
            band = o["intervals"][0]
            for h in range(3):
                errors.append((h, o["actual"][h] - o["forecast"][h], o["actual"][h], o["forecast"][h], scale,
                               band["lower"][h], band["upper"][h]))
        def close(got, want):
            self.assertAlmostEqual(got, want, delta=1e-12 * abs(want))
        for part, rows in [(b["pooled"], errors)] + [(b["by_horizon"][h], [e for e in errors if e[0] == h])
                                                      for h in range(3)]:
            count = len(rows)
            self.assertEqual(part["count"], count)
            close(part["mae"], sum(abs(e[1]) for e in rows) / count)
            close(part["rmse"], (sum(e[1] ** 2 for e in rows) / count) ** 0.5)
            close(part["bias"], sum(e[1] for e in rows) / count)
            close(part["mape"], sum(100 * abs(e[1]) / abs(e[2]) for e in rows) / count)
            close(part["smape"], sum(200 * abs(e[1]) / (abs(e[2]) + abs(e[3])) for e in rows) / count)
            close(part["mase"], sum(abs(e[1]) / e[4] for e in rows) / count)
            inside = sum(1 for e in rows if e[5] <= e[2] <= e[6])
            self.assertEqual(part["intervals"][0]["covered"], inside)
            winkler = sum(e[6] - e[5] + 20 * max(e[5] - e[2], 0) + 20 * max(e[2] - e[6], 0) for e in rows) / count
            close(part["intervals"][0]["winkler"], winkler)

    def test_measures_at_extreme_magnitudes(self):
        # The series times 1e-300 and 1e300: the squared errors of doubles under- and
        # overflow, so the measures are worked here exactly in rationals and decimals of 40
        # digits. The tool's figures are a handful of roundings of doubles away, as at an
        # ordinary magnitude, hence the same relative 1e-12.
        base = [float(v) for v in values_of(ARMA11)[:80]]
        with tempfile.TemporaryDirectory() as tmp:
            for scale in (1e-300, 1.0, 1e300):
                with self.subTest(scale=scale):
                    path = write_values(tmp, "scaled.txt", [repr(v * scale) for v in base])
                    out, err = run(["--ar", "1", "--mean", "--backtest", "3", "--origins", "2",
                                    "--level", "90", "--json", path])
                    self.assertEqual(err, "")
                    self.check_exactly(json.loads(out), [v * scale for v in base])

    def check_exactly(self, b, values):
        from decimal import Decimal, localcontext
        from fractions import Fraction
        rows = []
        for o in b["origins"]:
            train = [Fraction(v) for v in values[:o["train_n"]]]
            scale = sum(abs(train[t] - train[t - 1]) for t in range(1, len(train))) / (len(train) - 1)
            band = o["intervals"][0]
            for h in range(3):
                a, f = Fraction(o["actual"][h]), Fraction(o["forecast"][h])
                rows.append((a - f, a, f, scale, Fraction(band["lower"][h]), Fraction(band["upper"][h])))
        def close(got, want):
            self.assertIsNotNone(got)
            self.assertLessEqual(abs(Fraction(got) - want), Fraction(1, 10 ** 12) * abs(want))
        p, count = b["pooled"], len(rows)
        self.assertEqual(p["count"], count)
        close(p["mae"], sum(abs(e) for e, *_ in rows) / count)
        with localcontext() as c:
            c.prec = 40
            mean_square = sum(e * e for e, *_ in rows) / count
            root = (Decimal(mean_square.numerator) / Decimal(mean_square.denominator)).sqrt()
        close(p["rmse"], Fraction(root))
        close(p["bias"], sum(e for e, *_ in rows) / count)
        close(p["mape"], sum(100 * abs(e) / abs(a) for e, a, *_ in rows) / count)
        close(p["smape"], sum(200 * abs(e) / (abs(a) + abs(f)) for e, a, f, *_ in rows) / count)
        close(p["mase"], sum(abs(e) / s for e, a, f, s, *_ in rows) / count)
        self.assertEqual(p["intervals"][0]["covered"], sum(1 for e, a, f, s, lo, hi in rows if lo <= a <= hi))
        close(p["intervals"][0]["winkler"],
              sum(hi - lo + 20 * max(lo - a, 0) + 20 * max(a - hi, 0) for e, a, f, s, lo, hi in rows) / count)

    def test_a_constant_training_part_warns_that_mase_is_undefined(self):
        # The naive forecast errs nowhere on 5, 5, ..., 5: MASE divides by 0, 0 / 0 where the
        # forecast is exact too (null, no other warning) and 1 / 0 where it misses a 6.
        undefined = ("armafit: warning: origin 1 (10 observations): MASE is undefined: the "
                     "in-sample errors of the naive forecast (lag 1) on the training part are "
                     "all 0, so its scale is 0\n")
        with tempfile.TemporaryDirectory() as tmp:
            for last, mase, also in [("5", None, ""),
                                     ("6", None, "armafit: warning: values are not finite "
                                                 "(h1 mase, pooled mase); printed as null\n")]:
                with self.subTest(last=last):
                    path = write_values(tmp, "flat.txt", ["5"] * 10 + [last])
                    out, err = run(["--mean", "--holdout", "1", "--json", path])
                    self.assertEqual(json.loads(out)["pooled"]["mase"], mase)
                    self.assertEqual(err, undefined + also)
            # An ordinary training part has no such warning.
            path = write_values(tmp, "moving.txt", ["5", "6"] * 5 + ["5"])
            self.assertEqual(run(["--mean", "--holdout", "1", path])[1], "")

    def test_a_zero_actual_is_left_out_of_mape(self):
        with tempfile.TemporaryDirectory() as tmp:
            values = values_of(ARMA11)[:60] + ["0", "10.5"]
            path = write_values(tmp, "zero.txt", values)
            b = json.loads(run(["--ar", "1", "--mean", "--holdout", "2", "--json", path])[0])
        p = b["pooled"]
        self.assertEqual((p["count"], p["mape_count"], p["smape_count"]), (2, 1, 2))
        f = b["origins"][0]["forecast"]
        self.assertAlmostEqual(p["mape"], 100 * abs(10.5 - f[1]) / 10.5, delta=1e-12 * p["mape"])


class SingleSeriesJobs(unittest.TestCase):
    """One series' origins are fitted on the --jobs threads, each kept in its place."""

    def test_same_bytes_for_any_jobs(self):
        cases = [  # name, series, options: many cheap origins, and a few searched ones
            ("a given model", ARMA11, ["--ar", "1", "--ma", "1", "--mean", "--backtest", "2",
                                      "--origins", "60"]),
            ("a selection", ARMA11, ["--select", "1,1", "--mean", "--backtest", "3", "--origins", "12",
                                     "--step", "2"]),
            ("the automatic search", VISITORS, ["--auto", "--max-order", "2", "--backtest", "3",
                                                "--origins", "5"]),
        ]
        for name, path, options in cases:
            for form in ([], ["--json"]):
                with self.subTest(name, form=form):
                    outs = [run(options + ["--jobs", jobs] + form + [path])[0] for jobs in ("1", "3", "8")]
                    self.assertEqual(outs[1:], [outs[0]] * 2)


class Batch(unittest.TestCase):
    """Per key as alone, the same bytes on any number of threads, failures kept to their key."""

    def with_tiny(self, tmp):
        with open(STORES) as f:
            text = f.read()
        path = os.path.join(tmp, "stores_and_tiny.csv")
        with open(path, "w") as f:
            f.write(text + "2026-01-01,tiny,5\n2026-01-02,tiny,6\n")
        return path

    def test_each_key_as_alone_and_a_short_key_fails_alone(self):
        for model in (["--select", "2,1", "--mean"], ["--ar", "1", "--period", "7", "--seasonal-diff", "1"],
                      ["--auto", "--max-order", "1", "--period", "7"]):
            with self.subTest(model=model):
                self.check_each_key(model + ["--backtest", "7", "--origins", "3", "--step", "2"])

    def check_each_key(self, args):
        with tempfile.TemporaryDirectory() as tmp:
            path = self.with_tiny(tmp)
            out, err = run(BATCH + args + ["--format", "jsonl", path], expect=3)
            lines = [printed(line) for line in out.splitlines()]
            rows, summary = lines[:-1], lines[-1]
            series = store_series()
            self.assertEqual([r["key"] for r in rows], list(series) + ["tiny"])
            self.assertIn('armafit: key "tiny": ', err)
            self.assertEqual(list(rows[-1]), ["key", "n", "error", "warnings"])
            for row in rows[:-1]:
                with self.subTest(key=row["key"]):
                    alone = printed(run(args + ["--json", write_values(tmp, "one.txt", series[row["key"]])])[0])
                    self.assertEqual(row["pooled"], alone["pooled"])
                    self.assertEqual(row["by_horizon"], alone["by_horizon"])
                    self.assertEqual(row["model"], alone["origins"][-1]["model"])
                    self.assertEqual(row["transforms"], alone["origins"][-1]["transforms"])
            s = summary["summary"]
            self.assertEqual((s["keys"], s["failed"], s["count"]), (4, 1, 4 * 21))
            maes = [float(r["pooled"]["mae"]) for r in rows[:-1]]
            self.assertEqual(float(s["mae"]["median"]), statistics.median(maes))
            self.assertAlmostEqual(float(s["mae"]["mean"]), statistics.fmean(maes), delta=1e-12 * max(maes))
            covered = sum(r["pooled"]["intervals"][1]["covered"] for r in rows[:-1])
            self.assertEqual(float(s["coverage95"]["pooled"]), covered / 84)

    def test_model_cells_name_the_fit_as_fit_rows_do(self):
        # A row's model is its last origin's; a batch fit of each key's first n - H values
        # names that fit in its own row, seasonal steps and all.
        air = ["date,store,sales"] + ["%d,air,%s" % (t, v) for t, v in enumerate(values_of(AIRPASS))]
        cases = [  # series, model, backtest, H, every key with a seasonal step
            (None, ["--ar", "1", "--period", "7", "--seasonal-diff", "1", "--log"], ["--holdout", "7"], 7, True),
            (None, ["--auto", "--max-order", "1", "--period", "7"],
             ["--backtest", "3", "--origins", "4", "--step", "2"], 3, False),
            (air, ["--auto", "--period", "12"], ["--holdout", "12"], 12, True),
            (air, ["--auto", "--period", "12"], ["--backtest", "3", "--origins", "4", "--step", "2"], 3, True),
        ]
        with tempfile.TemporaryDirectory() as tmp:
            for lines, model, backtest, H, seasonal in cases:
                with self.subTest(model=model, backtest=backtest, series="airpass" if lines else "stores"):
                    if lines is None:
                        with open(STORES) as f:
                            lines = [line.rstrip("\n") for line in f if not line.startswith("#")]
                    whole = write_values(tmp, "whole.csv", lines)
                    rows = list(csv.DictReader(io.StringIO(run(BATCH + model + backtest + ["--format", "csv", whole])[0])))
                    keys = [row["key"] for row in rows]
                    parsed = list(csv.reader(lines[1:]))
                    counts = {key: sum(1 for r in parsed if r[1] == key) for key in keys}
                    seen = {key: 0 for key in keys}
                    kept = [lines[0]]
                    for line, r in zip(lines[1:], parsed):
                        seen[r[1]] += 1
                        if seen[r[1]] <= counts[r[1]] - H:
                            kept.append(line)
                    part = write_values(tmp, "part.csv", kept)
                    fits = list(csv.DictReader(io.StringIO(run(BATCH + model + ["--format", "csv", part])[0])))
                    self.assertEqual([row["model"] for row in rows], [fit["model"] for fit in fits])
                    if seasonal:
                        self.assertTrue(all("; " in row["model"] for row in rows), [row["model"] for row in rows])

    def test_the_summary_of_keys_near_1e300(self):
        # Every key's values times 1e300: its RMSE is finite, and so is the mean over keys,
        # that of the rows' figures up to the four roundings of its sum (relative 1e-15).
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "huge.csv")
            with open(path, "w", newline="") as f:
                w = csv.writer(f, lineterminator="\n")
                w.writerow(["date", "store", "sales"])
                for key, values in store_series().items():
                    for t, v in enumerate(values):
                        w.writerow([t, key, repr(float(v) * 1e300)])
            accuracy = os.path.join(tmp, "accuracy.csv")
            out, err = run(BATCH + ["--ar", "1", "--mean", "--backtest", "7", "--origins", "2",
                                    "--format", "csv", "--accuracy-file", accuracy, path])
            self.assertEqual(err, "")
            rows = list(csv.DictReader(io.StringIO(out)))
            with open(accuracy) as f:
                summary = {r["measure"]: r for r in csv.DictReader(f)}
        from fractions import Fraction
        for measure in ("mae", "rmse", "bias", "winkler95"):
            with self.subTest(measure=measure):
                figures = [Fraction(float(r[measure])) for r in rows]
                mean = sum(figures) / len(figures)
                got = Fraction(float(summary[measure]["mean"]))
                self.assertLessEqual(abs(got - mean), Fraction(1, 10 ** 15) * abs(mean))

    def test_a_constant_key_warns_that_mase_is_undefined(self):
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "flat.csv")
            with open(path, "w") as f:
                f.write("date,store,sales\n")
                for t in range(12):
                    f.write("%d,flat,5\n%d,moving,%d\n" % (t, t, (t * t) % 7))
            out, err = run(BATCH + ["--mean", "--holdout", "2", "--format", "csv", path])
            rows = {r["key"]: r for r in csv.DictReader(io.StringIO(out))}
        self.assertEqual(rows["flat"]["mase"], "nan")
        self.assertEqual(rows["flat"]["warnings"],
                         "origin 1 (10 observations): MASE is undefined: the in-sample errors "
                         "of the naive forecast (lag 1) on the training part are all 0, so its "
                         "scale is 0")
        self.assertEqual(rows["moving"]["warnings"], "")
        self.assertIn('armafit: warning: 1 key: MASE undefined, a training part\'s naive errors '
                      'all 0 ("flat")\n', err)

    def test_same_bytes_for_any_jobs(self):
        args = BATCH + ["--auto", "--max-order", "2", "--holdout", "10"]
        with tempfile.TemporaryDirectory() as tmp:
            path = self.with_tiny(tmp)
            outputs = []
            for jobs in ("1", "3", "8"):
                texts = []
                for form in ("csv", "jsonl", "table"):
                    accuracy = os.path.join(tmp, "accuracy_%s_%s.csv" % (jobs, form))
                    texts.append(run(args + ["--jobs", jobs, "--format", form, "--accuracy-file", accuracy, path],
                                     expect=3)[0])
                    with open(accuracy) as f:
                        texts.append(f.read())
                outputs.append(texts)
            self.assertEqual(outputs[0], outputs[1])
            self.assertEqual(outputs[0], outputs[2])
            # The file's figures are the summary line's of jsonl without the file.
            summary = json.loads(run(args + ["--format", "jsonl", path], expect=3)[0].splitlines()[-1])
            rows = list(csv.DictReader(io.StringIO(outputs[0][1])))
            for row in rows:
                self.assertEqual(float(row["mean"]), summary["summary"][row["measure"]]["mean"])

    def test_forecast_file_holds_every_origin_as_alone(self):
        args = ["--ar", "1", "--mean", "--backtest", "3", "--origins", "2", "--step", "4", "--level", "90"]
        with tempfile.TemporaryDirectory() as tmp:
            path = self.with_tiny(tmp)
            files = []
            for jobs in ("1", "4"):
                forecasts = os.path.join(tmp, "forecasts%s.csv" % jobs)
                run(BATCH + args + ["--jobs", jobs, "--format", "csv", "--forecast-file", forecasts, path], expect=3)
                with open(forecasts, newline="") as f:
                    files.append(f.read())
            self.assertEqual(files[0], files[1])
            rows = list(csv.reader(io.StringIO(files[0])))
            self.assertEqual(rows[0], SCHEMA.members("Backtest --forecast-file", SCHEMA.context(levels=(90,))))
            series = store_series()
            self.assertEqual([r[0] for r in rows[1:]], [k for k in series for _ in range(6)])  # tiny has none
            for key, values in series.items():
                alone = json.loads(run(args + ["--json", write_values(tmp, "one.txt", values)])[0])
                expected = [[key, str(o["train_n"]), str(h + 1), o["actual"][h], o["forecast"][h],
                             o["intervals"][0]["lower"][h], o["intervals"][0]["upper"][h]]
                            for o in alone["origins"] for h in range(3)]
                got = [r[:3] + [float(v) for v in r[3:]] for r in rows[1:] if r[0] == key]
                self.assertEqual(got, expected, key)

    def test_warnings_are_summed_up_by_their_kind(self):
        _, err = run(BATCH + ["--auto", "--backtest", "7", "--origins", "4", "--step", "7", "--format", "csv",
                              STORES])
        self.assertIn('armafit: warning: 1 key: a KPSS p-value within 0.01 of 0.05', err)
        self.assertIn('("Nantes")', err)

    def test_option_faults(self):
        cases = [
            (["--holdout", "3", "--forecast", "2"], "drop --forecast"),
            (["--holdout", "3", "--backtest", "3"], "give one of them"),
            (["--origins", "3"], "--backtest, which is not given"),
            (["--holdout", "3", "--origins", "3"], "--backtest, which is not given"),
            (["--backtest", "0"], "at least 1 observation"),
            (["--backtest", "2", "--origins", "0"], "at least 1"),
            (["--holdout", "3", "--accuracy-file", "a.csv"], "with --by"),
            (["--holdout", "3", "--forecast-file", "f.csv"], "for many series"),
            (["--holdout", "500", "--ar", "1"], "needs more than 500 (H) observations"),
            (["--backtest", "2", "--origins", "100", "--step", "5", "--ar", "1", "--mean"], "too short for"),
        ]
        for args, part in cases:
            with self.subTest(args=args):
                _, err = run(args + [ARMA11], expect=2)
                self.assertIn(part, err)
                self.assertEqual(len(err.splitlines()), 1, err)


class Interrupt(unittest.TestCase):
    """SIGINT stops a batch's backtests between keys: the rows, the forecast file and the
    summary cover the same keys, each whole, and one line says how far it got."""

    KEYS = 1500

    def test_outputs_are_whole_and_agree(self):
        import random
        import re
        import signal
        import time
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "many.csv")
            rng = random.Random(5)
            with open(path, "w") as f:
                f.write("id,value\n")
                for k in range(self.KEYS):
                    y = 0.0
                    for _ in range(80):
                        y = 0.6 * y + rng.gauss(0.0, 1.0)
                        f.write(f"k{k},{y:.6g}\n")
            forecasts, accuracy = os.path.join(d, "forecasts.csv"), os.path.join(d, "accuracy.csv")
            with open(os.path.join(d, "out"), "wb") as out:
                proc = subprocess.Popen([ARMAFIT, "--by", "id", "--column", "value", "--select", "2,2", "--mean",
                                         "--backtest", "3", "--origins", "3", "--jobs", "2", "--format", "csv",
                                         "--forecast-file", forecasts, "--accuracy-file", accuracy, path],
                                        stdout=out, stderr=subprocess.PIPE)
                deadline = time.monotonic() + 60
                while time.monotonic() < deadline:
                    temporaries = [n for n in os.listdir(d) if n.startswith(".forecasts.csv.armafit-")]
                    if temporaries and os.path.getsize(os.path.join(d, temporaries[0])) > 2000:
                        break
                    time.sleep(0.01)
                proc.send_signal(signal.SIGINT)
                _, err = proc.communicate(timeout=120)
            self.assertEqual(proc.returncode, 130)
            match = re.fullmatch(r"armafit: interrupted by SIGINT after (\d+) of %d keys: their rows, "
                                 r"forecasts and summary are written, no others\n" % self.KEYS, err.decode())
            self.assertTrue(match, err)
            done = int(match.group(1))
            self.assertTrue(0 < done < self.KEYS, done)
            with open(os.path.join(d, "out")) as f:
                rows = list(csv.reader(f))
            self.assertEqual([r[0] for r in rows[1:]], [f"k{k}" for k in range(done)])
            with open(forecasts) as f:
                lines = list(csv.reader(f))
            self.assertEqual([r[0] for r in lines[1:]], [f"k{k}" for k in range(done) for _ in range(9)])
            with open(accuracy) as f:
                summary = {r["measure"]: r for r in csv.DictReader(f)}
            self.assertEqual(summary["mae"]["keys"], str(done))
            self.assertEqual([n for n in os.listdir(d) if ".armafit-" in n], [])


class Documented(unittest.TestCase):
    """The members and columns are those docs/output.md lists, of its types."""

    def members(self, table, levels=(80, 95), failed=False):
        out = []
        for names, _, present in SCHEMA.TABLES[table]:
            present = present.replace("`", "")
            if present == "one pair per level":
                out += [stem + format(level, "g") for level in levels for stem in ("coverage", "winkler")]
            elif present == "always" or (present == "a key that failed" and failed):
                out += names
        return out

    def check(self, value, table, where):
        self.assertEqual(list(value), self.members(table), where)
        for names, kind, _ in SCHEMA.TABLES[table]:
            for name in names:
                if name in value:
                    self.assertTrue(SCHEMA.has_type(value[name], kind), "%s: %s = %r" % (where, name, value[name]))

    def check_measures(self, m, where):
        self.check(m, "Measures", where)
        for item in m["intervals"]:
            self.check(item, "Measure intervals items", where)

    def test_single_series(self):
        b = json.loads(run(["--auto", "--max-order", "1", "--backtest", "2", "--origins", "2", "--json", VISITORS])[0])
        self.check(b, "Backtest members", "backtest")
        for o in b["origins"]:
            self.check(o, "Backtest origins items", "origin")
            for band in o["intervals"]:
                self.check(band, "intervals items", "origin intervals")
        for m in b["by_horizon"] + [b["pooled"]]:
            self.check_measures(m, "measures")

    def test_batch(self):
        args = BATCH + ["--ar", "1", "--mean", "--backtest", "2", "--origins", "2", "--level", "50,90"]
        with tempfile.TemporaryDirectory() as tmp:
            path = Batch.with_tiny(self, tmp)
            lines = [json.loads(l) for l in run(args + ["--format", "jsonl", path], expect=3)[0].splitlines()]
            for row in lines[:-2]:
                self.assertEqual(list(row), [m for m in self.members("Backtest batch rows") if m != "key_bytes"])
                self.check_measures(row["pooled"], "pooled")
            self.assertEqual(list(lines[-2]), ["key", "n", "error", "warnings"])
            header = next(csv.reader(io.StringIO(run(args + ["--format", "csv", path], expect=3)[0])))
            self.assertEqual(header, self.members("Backtest CSV columns", levels=(50, 90)))
            accuracy = os.path.join(tmp, "accuracy.csv")
            run(args + ["--format", "csv", "--accuracy-file", accuracy, path], expect=3)
            with open(accuracy) as f:
                rows = list(csv.reader(f))
            self.assertEqual(rows[0], self.members("--accuracy-file"))
            self.assertEqual([r[0] for r in rows[1:]], ["mae", "rmse", "mape", "smape", "mase", "bias",
                                                        "coverage50", "winkler50", "coverage90", "winkler90"])

    def test_help_defines_every_measure(self):
        text = run(["--help"])[0]
        for word in ("--holdout", "--backtest", "--origins", "--step", "--accuracy-file", "mae", "rmse", "mape",
                     "smape", "mase", "bias", "coverageL", "winklerL", "0 .. 200", "actual - forecast"):
            self.assertIn(word, text)


if __name__ == "__main__":
    ARMAFIT = sys.argv[1]
    unittest.main(argv=sys.argv[:1] + sys.argv[2:])
