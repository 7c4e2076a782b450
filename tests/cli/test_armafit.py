#!/usr/bin/env python3
"""Runs the built armafit tool on small files and checks its output and exit status.

    test_armafit.py ARMAFIT DIRECT_FIT SIMULATE_ARMA [unittest arguments, e.g. a class name]

DIRECT_FIT is a host that calls min_wrapper directly (direct_fit.cpp); SIMULATE_ARMA is
scripts/simulate_arma.py, which makes the simulated series at test time.
Expected values come from that host, from hand calculations, or from the model's recursion
written out again below in plain Python (IEEE doubles, the same order of operations), with
logarithms from the decimal module rounded once to a double.
"""
import decimal
import fractions
import json
import math
import itertools
import os
import statistics
import subprocess
import sys
import tempfile
import unittest

ARMAFIT = DIRECT_FIT = SIMULATE = None
HERE = os.path.dirname(os.path.abspath(__file__))
ARMA11 = os.path.join(HERE, "..", "..", "examples", "data", "arma11.txt")
VERSION = os.environ.get("ARMAFIT_EXPECTED_VERSION", "")


def run(args, stdin=None, cwd=None):
    done = subprocess.run([ARMAFIT] + args, input=stdin, capture_output=True, text=True,
                          timeout=120, cwd=cwd)
    return done.returncode, done.stdout, done.stderr


def fit_json(testcase, args, stdin=None):
    status, out, err = run(args + ["--json"], stdin)
    testcase.assertEqual(status, 0, err)
    return json.loads(out)


def table_block(text):
    """The name/value rows of the fit block of a table, as strings (a parameter's value is
    followed by its standard error)."""
    rows = {}
    lines = text.splitlines()
    start = next(i for i, line in enumerate(lines) if line.startswith("model "))
    for line in lines[start:]:
        if not line.strip():
            break
        if not line.startswith(" "):
            name, value = line.split(None, 1)
            rows[name] = value.strip()
    return rows


def table_estimate(rows, name):
    """The estimate of a parameter row, without its standard error."""
    return float(rows[name].split()[0])


def only_warnings(testcase, err):
    """Standard error holds warnings only (a fit may be non-invertible, say)."""
    testcase.assertTrue(all(line.startswith("armafit: warning: ") for line in err.splitlines()),
                        err)


def table_forecast(text):
    lines = text.splitlines()
    start = lines.index("forecast")
    return [float(line.split()[1]) for line in lines[start + 2:] if line.strip()]


def read_numbers(path):
    with open(path) as f:
        return [float(line) for line in f if line.strip() and not line.startswith("#")]


def write(directory, name, text):
    path = os.path.join(directory, name)
    with open(path, "w", newline="") as f:
        f.write(text)
    return path


def write_bytes(directory, name, data):
    path = os.path.join(directory, name)
    with open(path, "wb") as f:
        f.write(data)
    return path


def simulate(directory, name, args):
    path = os.path.join(directory, name)
    with open(path, "w") as f:
        subprocess.run([sys.executable, SIMULATE] + args, stdout=f, check=True)
    return path


def exact_log(x):
    """ln x correctly rounded to a double."""
    with decimal.localcontext() as context:
        context.prec = 60
        return float(decimal.Decimal(x).ln())


def sample_mean(y):
    total = 0.0
    for v in y:  # in index order, one rounding per addition (not math.fsum)
        total = total + v
    return total / len(y)


def default_start(y, p, q, mean, drift, quadratic):
    start = [0.0] * (p + q + mean + drift + quadratic)
    if mean:
        start[p + q] = sample_mean(y)
    return start


def direct_fit(path, p, q, mean, drift, quadratic, start):
    out = subprocess.run([DIRECT_FIT, path, str(p), str(q), str(mean), str(drift),
                          str(quadratic)] + [repr(v) for v in start],
                         capture_output=True, text=True, check=True).stdout
    values = [float(v) for v in out.split()]
    return values[:-2], values[-2], values[-1]


def unpack(params, p, q, mean, drift, quadratic):
    phi, theta = params[:p], params[p:p + q]
    rest = list(params[p + q:])
    mu = rest.pop(0) if mean else 0.0
    delta = rest.pop(0) if drift else 0.0
    gamma = rest.pop(0) if quadratic else 0.0
    return phi, theta, mu, delta, gamma


def intercept(phi, mu):
    total = 0.0
    for v in phi:
        total = total + v
    return (1.0 - total) * mu


def residuals(y, phi, theta, mu, delta, gamma):
    """The model's one-step residuals e[0 .. n+M-1], oldest lag first in each sum."""
    p, q, n = len(phi), len(theta), len(y)
    M = max(q - p, 0)
    c = intercept(phi, mu)
    e = [0.0] * (n + M)
    for t in range(p + M, n + M):
        s = t - M
        td = float(t)
        r = y[s] - td * delta
        r = r - (td * gamma) * td
        r = r - c
        if p:
            ar = phi[p - 1] * y[s - p]
            for j in range(p - 1, 0, -1):
                ar = ar + phi[j - 1] * y[s - j]
            r = r - ar
        if q:
            ma = theta[q - 1] * e[t - q]
            for j in range(q - 1, 0, -1):
                ma = ma + theta[j - 1] * e[t - j]
            r = r - ma
        e[t] = r
    return e, M


def fit_of(record):
    orders = (record["ar"], record["ma"], int(record["mean"]), int(record["drift"]),
            int(record["quadratic"]))
    return orders, list(record["parameters"].values())


class AgreesWithMinWrapper(unittest.TestCase):
    """With --no-polish the table and the JSON carry exactly what min_wrapper reports."""

    def test_table_and_json_equal_a_direct_call(self):
        with tempfile.TemporaryDirectory() as tmp:
            short = write(tmp, "short.txt", "1.0\n2.5\n2.0\n3.5\n3.0\n4.2\n5.1\n4.8\n6.0\n6.3\n")
            cases = [
                # name, file, (p, q, mean, drift, quadratic), starting values or None
                ("ARMA(1,1) with mean from the default start", ARMA11, (1, 1, 1, 0, 0), None),
                ("AR(2) with mean and drift from --start", ARMA11, (2, 0, 1, 1, 0),
                 [0.1, 0.1, 9.0, 0.001]),
                ("MA(2) without deterministic terms", ARMA11, (0, 2, 0, 0, 0), None),
                ("mean only: the single-variable search", ARMA11, (0, 0, 1, 0, 0), None),
                ("ARMA(1,2) with quadratic trend on a short series", short, (1, 2, 0, 0, 1),
                 [0.2, 0.1, 0.1, 0.05]),
                ("nothing to fit", short, (0, 0, 0, 0, 0), None),
            ]
            for name, path, orders, start in cases:
                with self.subTest(name):
                    p, q, mean, drift, quadratic = orders
                    y = read_numbers(path)
                    args = ["--ar", str(p), "--ma", str(q), "--no-polish", "--no-scale"]
                    args += [flag for flag, on in (("--mean", mean), ("--drift", drift),
                                                   ("--quadratic", quadratic)) if on]
                    if start is not None:
                        args += ["--start", ",".join(repr(v) for v in start)]
                    else:
                        start = default_start(y, *orders)
                    params, sigma, value = direct_fit(path, p, q, mean, drift, quadratic, start)
                    k = len(params)
                    aic = 2.0 * value + 2.0 * (k + 1)
                    bic = 2.0 * value + float(k + 1) * exact_log(len(y))

                    record = fit_json(self, args + [path])
                    self.assertEqual(list(record["parameters"].values()), params)
                    self.assertEqual((record["sigma"], record["neg_log_likelihood"]),
                                     (sigma, value))
                    self.assertEqual((record["aic"], record["bic"]), (aic, bic))
                    self.assertEqual((record["n"], record["refits"]), (len(y), 0))
                    self.assertEqual((record["ar"], record["ma"]), (p, q))

                    status, out, err = run(args + [path])
                    self.assertEqual(status, 0)
                    only_warnings(self, err)
                    rows = table_block(out)
                    self.assertEqual([table_estimate(rows, n) for n in record["parameters"]],
                                     params)
                    self.assertEqual([float(rows[n]) for n in
                                      ("sigma", "neg_log_likelihood", "aic", "bic")],
                                     [sigma, value, aic, bic])
                    self.assertEqual((rows["n"], rows["refits"]), (str(len(y)), "0"))

    def test_parameters_are_named_in_slot_order(self):
        record = fit_json(self, ["--ar", "2", "--ma", "1", "--mean", "--drift", "--quadratic",
                                 "--no-polish", ARMA11])
        self.assertEqual(list(record["parameters"]),
                         ["ar1", "ar2", "ma1", "mean", "drift", "quadratic"])
        self.assertEqual(record["model"], "ARMA(2,1) with mean, drift and quadratic trend")


class Polish(unittest.TestCase):
    """Refits from its own result while the value decreases, at most three times, then Newton
    steps close the gap that the search's final trust radius leaves."""

    def test_refits_follow_min_wrapper_then_newton_steps_end_no_higher(self):
        with tempfile.TemporaryDirectory() as tmp:
            ma1 = simulate(tmp, "ma1.txt", ["--ma", "0.95", "--mean", "5", "--n", "1000",
                                            "--seed", "1"])
            cases = [(ARMA11, (1, 1, 1, 0, 0)), (ARMA11, (2, 1, 1, 1, 0)),
                     (ma1, (0, 1, 1, 0, 0)), (ma1, (1, 1, 1, 0, 0))]
            for path, orders in cases:
                with self.subTest(path=os.path.basename(path), orders=orders):
                    y = read_numbers(path)
                    params, sigma, value = direct_fit(path, *orders, default_start(y, *orders))
                    first = value
                    refits = 0
                    while refits < 3:
                        refits += 1
                        again = direct_fit(path, *orders, params)
                        if not again[2] < value:
                            break
                        params, sigma, value = again
                    p, q, mean, drift, quadratic = orders
                    args = ["--ar", str(p), "--ma", str(q), "--no-scale"]
                    args += [flag for flag, on in (("--mean", mean), ("--drift", drift)) if on]
                    record = fit_json(self, args + [path])
                    self.assertEqual(record["refits"], refits)
                    self.assertEqual(table_block(run(args + [path])[1])["refits"], str(refits))
                    polished = list(record["parameters"].values())
                    if record["newton_steps"] == 0:
                        self.assertEqual(polished, params)
                        self.assertEqual(record["neg_log_likelihood"], value)
                    # The search leaves each parameter open by about its final trust radius
                    # of 1e-8 (more along a ridge); the Newton steps move within that.
                    for a, b in zip(polished, params):
                        self.assertAlmostEqual(a, b, delta=1e-5 * max(1.0, abs(b)))
                    # No higher than the refits, but for the objective's rounding.
                    self.assertLessEqual(record["neg_log_likelihood"],
                                         value + 1e-12 * abs(value))
                    self.assertLessEqual(record["neg_log_likelihood"], first + 1e-12 * abs(first))
                    # sigma and the value belong to the reported parameters.
                    e, M = residuals(y, *unpack(polished, *orders))
                    S = 0.0
                    for r in e[M:]:
                        S = S + r * r
                    self.assertEqual(record["sigma"], math.sqrt(S * (1.0 / (len(y) - 1))))

    def test_reaches_the_optimum_of_a_near_non_invertible_ma1(self):
        poor_first_fits = 0
        with tempfile.TemporaryDirectory() as tmp:
            for seed in range(1, 6):
                with self.subTest(seed=seed):
                    path = simulate(tmp, "ma1_%d.txt" % seed,
                                    ["--ma", "0.95", "--mean", "5", "--n", "1000",
                                     "--seed", str(seed)])
                    y = read_numbers(path)
                    theta, mu, best = ma1_optimum(y)
                    polished = fit_json(self, ["--ma", "1", "--mean", path])
                    first = fit_json(self, ["--ma", "1", "--mean", "--no-polish", path])
                    S = polished["sigma"] ** 2 * (len(y) - 1)
                    S_first = first["sigma"] ** 2 * (len(y) - 1)
                    # BOBYQA stops at a trust radius of 1e-8, so the point agrees to about
                    # that and the sum of squares, flat at the optimum, far closer.
                    self.assertAlmostEqual(polished["parameters"]["ma1"], theta, delta=1e-6)
                    self.assertAlmostEqual(polished["parameters"]["mean"], mu, delta=1e-6)
                    self.assertLess(abs(S - best), 1e-9 * best)
                    self.assertLessEqual(polished["neg_log_likelihood"],
                                         first["neg_log_likelihood"] * (1 + 1e-12))
                    if S_first > 1.02 * best:
                        poor_first_fits += 1
        # Polishing is only tested when some first fits stop short.
        self.assertGreater(poor_first_fits, 0)


def ma1_optimum(y):
    """theta, mu and the least sum of squares of the MA(1) with mean, y[s] = mu + e + theta e'.

    For a fixed theta the residuals are a - mu b with a, b from the recursion, so the best
    mu is sum(ab) / sum(bb); theta is found on a grid over [0, 1), then by golden section.
    """
    def at(theta):
        a = b = saa = sab = sbb = 0.0
        for v in y:
            a = v - theta * a
            b = 1.0 - theta * b
            saa += a * a
            sab += a * b
            sbb += b * b
        mu = sab / sbb
        e, _ = residuals(y, [], [theta], mu, 0.0, 0.0)
        return sum(r * r for r in e), mu

    grid = [i / 200 for i in range(200)]
    centre = min(grid, key=lambda t: at(t)[0])
    lo, hi = centre - 0.005, centre + 0.005
    golden = (math.sqrt(5.0) - 1.0) / 2.0
    for _ in range(60):
        left, right = hi - golden * (hi - lo), lo + golden * (hi - lo)
        if at(left)[0] < at(right)[0]:
            hi = right
        else:
            lo = left
    theta = (lo + hi) / 2
    S, mu = at(theta)
    return theta, mu, S


class Forecast(unittest.TestCase):
    """Future residuals zero; the trend's time index runs on from the last observation."""

    def test_exact_models_worked_by_hand(self):
        with tempfile.TemporaryDirectory() as tmp:
            cases = [
                # y[s] = 5 + 0.5 y[s-1] exactly, so the start 0.5, 10 is the optimum and
                # each forecast is 5 + 0.5 times the previous value.
                ("AR(1) with mean", "2\n6\n8\n9\n9.5\n9.75\n",
                 ["--ar", "1", "--mean", "--start", "0.5,10"],
                 [9.875, 9.9375, 9.96875, 9.984375]),
                # MA(1) runs the time index one ahead (t = s + 1): y[s] = s + 1 fits exactly
                # with drift 1, and the forecasts of s = 6, 7, 8 are 7, 8, 9.
                ("MA(1) with drift", "1\n2\n3\n4\n5\n6\n",
                 ["--ma", "1", "--drift", "--start", "0,1"], [7.0, 8.0, 9.0]),
                # 2 t^2 for t = 0 .. 4; then 2 * 25 and 2 * 36.
                ("quadratic trend alone", "0\n2\n8\n18\n32\n",
                 ["--quadratic", "--start", "2"], [50.0, 72.0]),
            ]
            for name, text, args, expected in cases:
                with self.subTest(name):
                    path = write(tmp, "series.txt", text)
                    H = str(len(expected))
                    self.assertEqual(fit_json(self, args + ["--forecast", H, path])["forecast"],
                                     expected)
                    status, out, err = run(args + ["--forecast", H, path])
                    self.assertEqual(status, 0)
                    # An exact fit has a singular Hessian: no standard errors, a warning.
                    only_warnings(self, err)
                    self.assertEqual(table_forecast(out), expected)

    def test_ar1_with_mean_from_its_fitted_values(self):
        with tempfile.TemporaryDirectory() as tmp:
            y = [10.3, 9.1, 11.8, 10.9, 9.7, 12.2, 11.5, 10.1, 9.4, 10.8, 11.9, 10.6]
            path = write(tmp, "ar1.txt", "".join("%r\n" % v for v in y))
            record = fit_json(self, ["--ar", "1", "--mean", "--start", "0.3,10",
                                     "--forecast", "4", path])
            phi, mu = record["parameters"]["ar1"], record["parameters"]["mean"]
            c = (1.0 - phi) * mu
            expected, last = [], y[-1]
            for _ in range(4):
                last = c + phi * last
                expected.append(last)
            self.assertEqual(record["forecast"], expected)
            # And the textbook form mu + phi^h (y_n - mu), up to rounding.
            for h, value in enumerate(record["forecast"], 1):
                self.assertAlmostEqual(value, mu + phi ** h * (y[-1] - mu), delta=1e-12)

    def test_arma11_uses_the_last_residual(self):
        record = fit_json(self, ["--ar", "1", "--ma", "1", "--mean", "--forecast", "3", ARMA11])
        y = read_numbers(ARMA11)
        phi, theta, mu = (record["parameters"][n] for n in ("ar1", "ma1", "mean"))
        e, _ = residuals(y, [phi], [theta], mu, 0.0, 0.0)
        c = (1.0 - phi) * mu
        first = (c + phi * y[-1]) + theta * e[-1]
        second = c + phi * first
        third = c + phi * second
        self.assertEqual(record["forecast"], [first, second, third])


class Select(unittest.TestCase):
    """--select ranks every ARMA(p, q) on the common sample of observations P .. n-1."""

    def test_a_series_fitted_exactly_ranks_its_minus_infinite_criteria(self):
        # Zeros: every candidate has sigma 0 and the criterion -inf, a number, so it is
        # estimable and ranked, the fewest terms first; JSON prints the criterion null and
        # the warning names it.
        for args, model in [(["--auto"], "ARMA(0,0)"), (["--select", "1,1"], "ARMA(0,0)"),
                            (["--auto", "--method", "css"], "ARMA(0,0)")]:
            with self.subTest(args=args, model=model):
                status, out, err = run(args + ["--json", "-"], stdin="0\n" * 20)
                self.assertEqual(status, 0, err)
                ranked = json.loads(out)
                self.assertEqual(ranked[0]["model"], model)
                self.assertEqual([c["rank"] for c in ranked], list(range(1, len(ranked) + 1)))
                for c in ranked:
                    self.assertEqual((c["estimable"], c["ranking_criterion"], c["sigma"]),
                                     (True, None, 0))
                self.assertIn(model + " ranking_criterion", err)

    def test_picks_the_true_order_by_bic(self):
        truths = [(["--ar", "0.7"], (1, 0)), (["--ma", "0.6"], (0, 1)),
                  (["--ar", "0.5", "--ma", "0.4"], (1, 1)), (["--ar", "0.5,-0.3"], (2, 0)),
                  (["--ma", "0.5,0.4"], (0, 2)), (["--ar", "0.6,-0.3", "--ma", "0.5"], (2, 1))]
        with tempfile.TemporaryDirectory() as tmp:
            for model, order in truths:
                for seed in range(1, 6):
                    with self.subTest(model=" ".join(model), seed=seed):
                        path = simulate(tmp, "series.txt", model + [
                            "--mean", "3", "--n", "5000", "--seed", str(seed)])
                        ranked = fit_json(self, ["--select", "2,2", "--mean", path])
                        self.assertEqual((ranked[0]["ar"], ranked[0]["ma"]), order)
                        self.assertEqual([r["best"] for r in ranked], [True] + [False] * 8)
                        bics = [r["common_sample"]["bic"] for r in ranked]
                        self.assertEqual(bics, sorted(bics))

    def test_common_sample_measures(self):
        with tempfile.TemporaryDirectory() as tmp:
            path = simulate(tmp, "series.txt", ["--ar", "0.5", "--ma", "0.4", "--mean", "3",
                                                "--n", "300", "--seed", "7"])
            y = read_numbers(path)
            P = 2
            ranked = fit_json(self, ["--select", "%d,1" % P, "--mean", path])
            self.assertEqual(sorted((r["ar"], r["ma"]) for r in ranked),
                             [(p, q) for p in range(P + 1) for q in range(2)])
            log_two_pi = exact_log(6.283185307179586)
            for r in ranked:
                with self.subTest(model=r["model"]):
                    orders, params = fit_of(r)
                    e, M = residuals(y, *unpack(params, *orders))
                    S = 0.0
                    for s in range(P, len(y)):
                        S = S + e[s + M] * e[s + M]
                    m = len(y) - P
                    variance = S / m
                    ll = -0.5 * m * (log_two_pi + exact_log(variance) + 1.0)
                    k1 = float(len(params) + 1)
                    expected = {"observations": m, "sum_of_squares": S,
                                "sigma": math.sqrt(variance), "log_likelihood": ll,
                                "aic": -2.0 * ll + 2.0 * k1,
                                "aicc": (-2.0 * ll + 2.0 * k1) + 2.0 * k1 * (k1 + 1.0) / (m - k1 - 1.0),
                                "bic": -2.0 * ll + k1 * exact_log(m)}
                    self.assertEqual(r["common_sample"], expected)

    def test_aic_ranking_and_the_table(self):
        with tempfile.TemporaryDirectory() as tmp:
            path = simulate(tmp, "series.txt", ["--ar", "0.6", "--mean", "1", "--n", "400",
                                                "--seed", "3"])
            ranked = fit_json(self, ["--select", "1,1", "--mean", "--criterion", "aic",
                                     "--forecast", "2", path])
            aics = [r["common_sample"]["aic"] for r in ranked]
            self.assertEqual(aics, sorted(aics))
            status, out, err = run(["--select", "1,1", "--mean", "--criterion", "aic",
                                    "--forecast", "2", path])
            self.assertEqual((status, err), (0, ""))
            lines = out.splitlines()
            header = lines.index(next(l for l in lines if l.startswith("rank")))
            rows = [l.split() for l in lines[header + 1:header + 5]]
            column = lines[header].split().index("common_aic")
            best = ranked[0]
            self.assertEqual(rows[0][:2], ["1", "ARMA(%d,%d)" % (best["ar"], best["ma"])])
            self.assertTrue(lines[header + 1].endswith("<- best"))
            self.assertEqual([float(r[column]) for r in rows], aics)
            self.assertEqual(table_block(out)["model"], best["model"])
            self.assertEqual(table_forecast(out), best["forecast"])
            # Forecasts come from the best candidate alone; the others say so with null.
            self.assertEqual([(c["forecast"], c["intervals"]) for c in ranked[1:]],
                             [(None, None)] * (len(ranked) - 1))


class Automatic(unittest.TestCase):
    """--auto on one series: its screen and fits on any number of threads, its orders cut
    where the series cannot carry them."""

    def test_same_bytes_for_any_jobs(self):
        # 500 values, orders up to 6: 56 candidates screened in seven waves of p + q on
        # the threads, finishing in whatever order the machine gives.
        for form in ([], ["--json"]):
            outs = []
            for jobs in ("1", "2", "4", "8"):
                status, out, err = run(["--auto", "--max-order", "6", "--forecast", "3",
                                        "--jobs", jobs] + form + [ARMA11])
                self.assertEqual(status, 0, err)
                outs.append(out)
            with self.subTest(form=form):
                self.assertEqual(outs[1:], [outs[0]] * 3)

    def test_a_huge_max_order_is_cut_to_ten_log10_n(self):
        # 60 values: trunc(10 log10 60) = trunc(17.78) = 17 (59 or 58 values after
        # differencing give 17 too), which leaves the common sample 43 observations for at
        # most 19 parameters. Before the cut, p + q <= 28 was searched: 2 * 435 candidates
        # of up to 30 parameters each.
        with tempfile.TemporaryDirectory() as tmp:
            path = simulate(tmp, "short.txt", ["--ar", "0.5", "--n", "60", "--seed", "3"])
            ranked = fit_json(self, ["--auto", "--max-order", "1000", path])
            choice = ranked[0]["choice"]
            self.assertEqual(choice["max_order"], {"max_p": 1000, "max_q": 1000, "max_total": 1000})
            self.assertEqual(choice["searched_order"], {"max_p": 17, "max_q": 17, "max_total": 17})
            status, out, err = run(["--auto", "--max-order", "1000", path])
            self.assertEqual(status, 0, err)
            self.assertIn("p <= 17, q <= 17, p + q <= 17", out)


def psi_weights(phi, theta, d, H):
    """psi_0 .. psi_{H-1} of the ARIMA(p, d, q): phi(B) (1 - B)^d multiplied out."""
    a = [1.0] + [-v for v in phi]  # the AR operator's coefficients, lag 0 first
    for _ in range(d):
        a = [x - y for x, y in zip(a + [0.0], [0.0] + a)]
    psi = []
    for j in range(H):
        value = 1.0 if j == 0 else (theta[j - 1] if j <= len(theta) else 0.0)
        for i in range(1, min(j, len(a) - 1) + 1):
            value -= a[i] * psi[j - i]
        psi.append(value)
    return psi


def ljung_box(r, h, fitted):
    """Q in exact rational arithmetic, and its p-value for an even number of degrees of
    freedom from the closed form exp(-Q/2) sum_{i < df/2} (Q/2)^i / i!."""
    m = len(r)
    R = [fractions.Fraction(v) for v in r]
    mean = sum(R) / m
    c0 = sum((v - mean) ** 2 for v in R)
    Q = sum((sum((R[t] - mean) * (R[t - k] - mean) for t in range(k, m)) / c0) ** 2 / (m - k)
            for k in range(1, h + 1)) * m * (m + 2)
    df = h - fitted
    assert df % 2 == 0
    half = float(Q) / 2
    return float(Q), math.exp(-half) * sum(half ** i / math.factorial(i) for i in range(df // 2))


class Diagnostics(unittest.TestCase):
    """Differencing, intervals, residuals, the Ljung-Box test, admissibility and scaling, from
    the tool's own output against computations of their own."""

    def test_intervals_of_an_arima110_from_its_psi_weights(self):
        with tempfile.TemporaryDirectory() as tmp:
            path = simulate(tmp, "ar1.txt", ["--ar", "0.6", "--mean", "0.5", "--n", "300",
                                             "--seed", "5"])
            steps = "".join("%r\n" % v for v in itertools.accumulate(read_numbers(path)))
            record = fit_json(self, ["--ar", "1", "--diff", "1", "--forecast", "6",
                                     "--level", "80,95,99", "-"], stdin=steps)
            psi = psi_weights([record["parameters"]["ar1"]], [], 1, 6)
            # psi_j of ARIMA(1,1,0) is (1 - phi^(j+1)) / (1 - phi).
            phi = record["parameters"]["ar1"]
            for j, w in enumerate(psi):
                self.assertAlmostEqual(w, (1 - phi ** (j + 1)) / (1 - phi), delta=1e-14 * (j + 1))
            self.assertEqual([b["level"] for b in record["intervals"]], [80, 95, 99])
            for band in record["intervals"]:
                z = statistics.NormalDist().inv_cdf(0.5 + band["level"] / 200)
                total = 0.0
                for h, f in enumerate(record["forecast"]):
                    total += psi[h] ** 2
                    half = z * record["sigma"] * math.sqrt(total)
                    # The two quantile functions agree to a few units in the last place.
                    self.assertAlmostEqual(band["lower"][h], f - half, delta=1e-12 * abs(f))
                    self.assertAlmostEqual(band["upper"][h], f + half, delta=1e-12 * abs(f))

    def test_differencing_round_trip_on_a_pure_trend(self):
        line = "".join("%d\n" % (5 + 3 * t) for t in range(20))
        # Twice differenced, the line is all zero: nothing to fit, the future exact.
        record = fit_json(self, ["--diff", "2", "--forecast", "3", "-"], stdin=line)
        self.assertEqual(record["forecast"], [65.0, 68.0, 71.0])
        self.assertEqual((record["diff"], record["n_fitted"]), (2, 18))
        # Once differenced with a mean, the slope is the mean and the line goes on.
        record = fit_json(self, ["--diff", "1", "--mean", "--forecast", "3", "-"], stdin=line)
        self.assertAlmostEqual(record["parameters"]["mean"], 3.0, delta=1e-8)
        for h, f in enumerate(record["forecast"]):
            self.assertAlmostEqual(f, 62.0 + 3.0 * (h + 1), delta=1e-7)
        status, out, err = run(["--diff", "1", "--mean", "-"], stdin=line)
        self.assertEqual(table_block(out)["model"], "ARIMA(0,1,0) with mean")
        self.assertTrue(table_block(out)["terms_of"].startswith("the series differenced once"))

    def test_seasonal_round_trip_on_a_pattern_and_a_line(self):
        # A pattern of 4 integers plus 2 t: (1 - B)(1 - B^4) makes it all zero, so the
        # model has nothing to fit and the future is exact; psi-weights 1,1,1,1,2,2.
        pattern = [3, -1, 4, 1]
        text = "".join("%d\n" % (pattern[t % 4] + 2 * t) for t in range(24))
        record = fit_json(self, ["--period", "4", "--seasonal-diff", "1", "--diff", "1",
                                 "--forecast", "6", "-"], stdin=text)
        self.assertEqual(record["forecast"], [float(pattern[t % 4] + 2 * t) for t in range(24, 30)])
        self.assertEqual((record["period"], record["seasonal_diff"], record["n_fitted"]), (4, 1, 19))
        self.assertEqual((record["deseason"], record["log"]), ("none", False))
        status, out, err = run(["--period", "4", "--seasonal-diff", "1", "--diff", "1", "-"],
                               stdin=text)
        self.assertEqual(table_block(out)["season"], "seasonal difference at lag 4")
        self.assertEqual(table_block(out)["terms_of"],
                         "the series after seasonal difference at lag 4, then differenced once (19 values)")

    def test_mstl_at_days_and_weeks(self):
        # examples/data/load.txt: six weeks of hourly load, a daily and a weekly profile
        # (the script that made it gives both) and AR(1) noise of standard deviation 8.4.
        sys.path.insert(0, os.path.join(HERE, "..", "..", "scripts"))
        from make_hourly_example import daily, weekly
        load = os.path.join(HERE, "..", "..", "examples", "data", "load.txt")
        args = ["--ar", "1", "--mean", "--deseason", "mstl", "--forecast", "168", load]
        record = fit_json(self, ["--period", "24,168"] + args)
        self.assertEqual((record["period"], record["periods"], record["deseason"]), (0, [24, 168], "mstl"))
        status, out, err = run(["--period", "24,168"] + args)
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(table_block(out)["season"], "MSTL adjustment at periods 24, 168")

        def miss(forecast):
            """The mean distance of the forecasts of the seventh week from its profile."""
            profile = [500.0 + daily(h % 24) + weekly(h // 24) for h in range(168)]
            return sum(abs(f - p) for f, p in zip(forecast, profile)) / 168

        # Each reused season holds the noise of its last cycle's estimate (about 5 here); the
        # weekend, 43 below the weekday level on Sundays, is missed by 20 or more when the
        # weekly season is left out.
        self.assertLess(miss(record["forecast"]), 10.0)
        daily_only = fit_json(self, ["--period", "24"] + args)
        self.assertEqual(daily_only["periods"], [24])
        self.assertGreater(miss(daily_only["forecast"]), 15.0)
        # One period decomposes as the STL adjustment does: the same forecasts and bounds.
        stl = fit_json(self, ["--period", "24"] + [a if a != "mstl" else "stl" for a in args])
        self.assertEqual((daily_only["forecast"], daily_only["intervals"]), (stl["forecast"], stl["intervals"]))

    def test_auto_chooses_among_several_periods(self):
        # Both seasons of the hourly load pass their tests: the MSTL adjustment at both is
        # taken, with or without log as the last week's forecasts score them.
        load = os.path.join(HERE, "..", "..", "examples", "data", "load.txt")
        record = fit_json(self, ["--auto", "--period", "24,168", "--forecast", "3", load])[0]
        season = record["choice"]["season"]
        self.assertEqual([(p["period"], p["seasonal"]) for p in season["periods"]], [(24, True), (168, True)])
        self.assertEqual([o["transforms"] for o in season["options"]],
                         ["MSTL adjustment at periods 24, 168", "log, MSTL adjustment at periods 24, 168",
                          "Fourier terms 24:5, 168:6", "log, Fourier terms 24:5, 168:6"])
        best = min(season["options"], key=lambda o: o["holdout_mase"])
        self.assertEqual(season["chosen"], best["transforms"])
        self.assertEqual((record["periods"], record["deseason"]), ([24, 168], "mstl"))
        status, out, err = run(["--auto", "--period", "24,168", load])
        self.assertEqual(status, 0, err)
        first = out.splitlines()[0]
        self.assertTrue(first.startswith("automatic season, periods 24, 168: period 24 seasonal strength "), first)
        self.assertIn("; period 168 seasonal strength ", first)
        self.assertTrue(first.endswith("to all but the last 168 observations, scored by the MASE of its "
                                       "forecasts of them; each Fourier option's pairs per period chosen "
                                       "there by the AICc of its regression, the errors' order found once "
                                       "at one pair per period"), first)
        # White noise has neither season: nothing is taken out.
        with tempfile.TemporaryDirectory() as d:
            noise = simulate(d, "noise.txt", ["--n", "400", "--seed", "9"])
            record = fit_json(self, ["--auto", "--period", "6,20", noise])[0]
        self.assertEqual((record["choice"]["season"]["chosen"], record["deseason"]), ("none", "none"))

    def test_auto_season_asks_the_phase_means_test(self):
        # numpy's default_rng(5).standard_normal(30) + 10: white noise of two and a half
        # monthly cycles, whose decomposition's strength passes 0.64 and whose phase means
        # do not differ beyond a line. F and p by R 4.2.2: anova(lm(y ~ t), lm(y ~ t +
        # factor(t %% 12))), t = 0:29; R solves by QR, the tool by the normal equations, so
        # they agree to rounding, far inside 1e-12 relative.
        noise = [9.198068574746552, 8.675641004371855, 9.75163837790475, 10.420445238065522,
                 11.136046532489642, 10.109706399321809, 9.447352679463767, 9.215219644655722,
                 10.74874577073459, 11.634783042958578, 10.272768775844721, 8.766671335969228,
                 9.041734794563911, 11.600019088999112, 10.202882440508608, 8.267865157560415,
                 9.916303807182974, 8.83677402655525, 9.370711905938446, 9.511994176723142,
                 9.286686628367756, 10.55337847035329, 9.93691402807471, 9.410568741967396,
                 10.409637826557116, 10.829855307061324, 8.356976628594323, 9.743269873634507,
                 9.019252643955987, 9.826844775137968]
        text = "".join("%r\n" % v for v in noise)
        record = fit_json(self, ["--auto", "--period", "12", "-"], stdin=text)[0]  # the best
        season = record["choice"]["season"]
        self.assertGreaterEqual(season["strength"], 0.64)
        self.assertEqual((season["phase_means_trend_pieces"], season["phase_means_df"]), (1, [11, 17]))
        self.assertAlmostEqual(season["phase_means_f"], 0.78159918118752947, delta=1e-12)
        self.assertAlmostEqual(season["phase_means_p_value"], 0.65481684394787731, delta=1e-12)
        self.assertEqual((season["seasonal"], season["chosen"]), (False, "none"))
        self.assertEqual((record["seasonal_diff"], record["deseason"]), (0, "none"))
        status, out, err = run(["--auto", "--period", "12", "-"], stdin=text)
        self.assertEqual(status, 0, err)
        self.assertEqual(
            out.splitlines()[0],
            "automatic season, period 12: seasonal strength %r (at least 0.64); phase means beyond a "
            "trend of 1 line: F(11, 17) %r, p-value %r (at least 0.05): no seasonal step"
            % (season["strength"], season["phase_means_f"], season["phase_means_p_value"]))

    def test_log_forecasts_are_exp_of_the_log_series_forecasts(self):
        y = [100 + 10 * ((7 * t) % 5) + t for t in range(40)]
        logged = "".join("%r\n" % exact_log(v) for v in y)
        args = ["--ar", "1", "--mean", "--forecast", "4"]
        plain = fit_json(self, args + ["-"], stdin=logged)
        record = fit_json(self, args + ["--log", "-"], stdin="".join("%d\n" % v for v in y))
        self.assertEqual(record["parameters"], plain["parameters"])
        self.assertTrue(record["log"])
        for f, g in zip(record["forecast"], plain["forecast"]):
            # The tool's exp and Python's may differ in the last place.
            self.assertAlmostEqual(f, math.exp(g), delta=4e-16 * f)

    def test_residuals_file_and_ljung_box(self):
        with tempfile.TemporaryDirectory() as tmp:
            path = simulate(tmp, "arma11.txt", ["--ar", "0.5", "--ma", "0.4", "--mean", "2",
                                                "--n", "250", "--seed", "9"])
            y = read_numbers(path)
            out_csv = os.path.join(tmp, "res.csv")
            record = fit_json(self, ["--ar", "1", "--ma", "1", "--mean", "--diff", "1",
                                     "--residuals", out_csv, path])
            with open(out_csv) as f:
                rows = [line.rstrip("\n").split(",") for line in f]
            self.assertEqual(rows[0], ["t", "observation", "fitted", "residual"])
            self.assertEqual(len(rows), len(y) + 1)
            # The residuals of the differenced series, recomputed from the printed values.
            w = [b - a for a, b in zip(y, y[1:])]
            e, M = residuals(w, *unpack(list(record["parameters"].values()), 1, 1, 1, 0, 0))
            for t, row in enumerate(rows[1:]):
                self.assertEqual((int(row[0]), float(row[1])), (t, y[t]))
                if t < 2:  # the differencing and the AR lag take the first two
                    self.assertEqual(row[2:], ["", ""])
                    continue
                self.assertEqual(float(row[3]), e[t - 1 + M])
                self.assertEqual(float(row[2]), y[t] - e[t - 1 + M])
            # Ljung-Box on the residuals of observations p .. of the differenced series, at
            # lag min(10, m / 5), p + q = 2 degrees of freedom removed.
            computed = [float(row[3]) for row in rows[3:]]
            Q, p_value = ljung_box(computed, 10, 2)
            lb = record["ljung_box"]
            self.assertEqual((lb["lag"], lb["df"]), (10, 8))
            self.assertAlmostEqual(lb["statistic"], Q, delta=1e-12 * Q)
            self.assertAlmostEqual(lb["p_value"], p_value, delta=1e-10)

    def test_select_leaves_out_a_non_invertible_best(self):
        # White noise differenced once has an MA root on the unit circle: the unfiltered
        # best candidate here is non-invertible.
        with tempfile.TemporaryDirectory() as tmp:
            path = simulate(tmp, "noise.txt", ["--n", "400", "--seed", "4"])
            args = ["--select", "2,2", "--diff", "1", path]
            everything = fit_json(self, args + ["--allow-inadmissible"])
            self.assertFalse(everything[0]["admissible"])
            self.assertFalse(everything[0]["roots"]["invertible"])
            self.assertLess(everything[0]["roots"]["ma_min_modulus"], 1.01)
            ranked = fit_json(self, args)
            admissible = [c for c in ranked if c["admissible"]]
            self.assertEqual(ranked[:len(admissible)], admissible)
            self.assertEqual([c["rank"] for c in ranked],
                             list(range(1, len(admissible) + 1)) + [None] * (9 - len(admissible)))
            best = next(c for c in everything if c["admissible"])
            self.assertTrue(ranked[0]["best"])
            self.assertEqual((ranked[0]["ar"], ranked[0]["ma"]), (best["ar"], best["ma"]))
            self.assertEqual(ranked[0]["ranking_criterion"], ranked[0]["common_sample"]["bic"])
            self.assertEqual(ranked[0]["ranked_by"], "common_sample.bic")
            criteria = [c["ranking_criterion"] for c in admissible]
            self.assertEqual(criteria, sorted(criteria))
            status, out, err = run(args)
            self.assertEqual((status, err), (0, ""))
            self.assertIn("not ranked: not invertible", out)
            status, out, err = run(args + ["--allow-inadmissible"])
            self.assertIn("is not invertible: an MA root has modulus", err)

    def test_a_series_in_other_units_gives_the_same_model(self):
        with tempfile.TemporaryDirectory() as tmp:
            path = simulate(tmp, "arma11.txt", ["--ar", "0.6", "--ma", "0.3", "--mean", "10",
                                                "--n", "300", "--seed", "2"])
            y = read_numbers(path)
            args = ["--ar", "1", "--ma", "1", "--mean", "--forecast", "2", "-"]
            base = fit_json(self, args, stdin="".join("%r\n" % v for v in y))
            for k in (-30, 7, 40):
                scaled = fit_json(self, args,
                                  stdin="".join("%r\n" % math.ldexp(v, k) for v in y))
                self.assertEqual(scaled["scale_exponent"], base["scale_exponent"] + k)
                self.assertEqual([scaled["parameters"][n] for n in ("ar1", "ma1")],
                                 [base["parameters"][n] for n in ("ar1", "ma1")])
                self.assertEqual(scaled["parameters"]["mean"],
                                 math.ldexp(base["parameters"]["mean"], k))
                self.assertEqual(scaled["forecast"], [math.ldexp(f, k) for f in base["forecast"]])
            thousand = fit_json(self, args, stdin="".join("%r\n" % (v * 1000) for v in y))
            for n in ("ar1", "ma1"):
                self.assertAlmostEqual(thousand["parameters"][n], base["parameters"][n],
                                       delta=1e-8 * abs(base["parameters"][n]))


class Errors(unittest.TestCase):
    """Each fault: one line on standard error, status 2, nothing on standard output."""

    def test_each_fault(self):
        with tempfile.TemporaryDirectory() as tmp:
            good = write(tmp, "good.txt", "1\n2\n3\n4\n")
            write(tmp, "data.txt", "# header comment\n1.5\n\n2.5\nabc\n")
            write(tmp, "inf.txt", "1\ninf\n")
            write(tmp, "nan.txt", "1\n2\nnan\n")
            write(tmp, "big.txt", "1e999\n")
            write(tmp, "empty.txt", "# nothing here\n\n")
            write(tmp, "prices.csv", "date,price\n2024-01,3.5\n2024-02,4.0\n")
            write(tmp, "short.tsv", "a\tb\n1\t2\n3\n")
            write_bytes(tmp, "le.txt", "\ufeff1.5\n2.5\n".encode("utf-16-le"))
            write_bytes(tmp, "be.txt", "\ufeff1.5\n2.5\n".encode("utf-16-be"))
            write(tmp, "three.txt", "1\n2\n4\n")
            write_bytes(tmp, "bare.txt", "1.5\n2.5\n3.5\n".encode("utf-16-le"))
            write(tmp, "semi.csv", "date;price\n2024-01;3,5\n2024-02;4,0\n")
            write(tmp, "twice.csv", "a,price,b,c,price\n1,2,3,4,5\n")
            write_bytes(tmp, "nul.txt", b"1\n2\n1\x002\n")
            write_bytes(tmp, "utf8.txt", b"1\n\xff\x1b[2J\r\xc3\xa9\n")
            write(tmp, "long.txt", "1\nx" + "\u00e9" * 40 + "\n")
            write(tmp, "hex.txt", "1\n0x1p3\n")
            write(tmp, "open.csv", 't,v\n1,"2\n')
            write(tmp, "note.csv", "t,v\n1,2\n# made by hand\n2,3\n")
            write(tmp, "naninf.csv", "1,inf\n2,3\n")
            write(tmp, "two.txt", "1\n2\n")
            sixty = write(tmp, "sixty.txt", "".join("%d\n" % ((7 * i) % 11) for i in range(60)))
            write(tmp, "gap.txt", "1\nNA\n3\n4\n")
            write(tmp, "gap.csv", "t,v\n1,2\n2,\n3,4\n")
            write(tmp, "all_gaps.txt", "NA\nnan\nNULL\n")
            cases = [
                ("unknown method", ["--method", "mle", good], '--method: expected css, ml or css-ml, not "mle"'),
                ("method in the wrong case", ["--method=ML", good], '--method: expected css, ml or css-ml, not "ML"'),
                ("method without its value", [good, "--method"], "--method needs a value (see --help)"),
                # The conditional fit takes no gaps: the reader's messages stay as they were.
                ("NA under css", ["gap.txt"], 'gap.txt:2: not a number: "NA"'),
                ("NA under an explicit css", ["--method", "css", "gap.txt"], 'gap.txt:2: not a number: "NA"'),
                ("empty field under css", ["--column", "v", "gap.csv"], 'gap.csv:3: not a number: ""'),
                # A gap is a missing value, never an infinity.
                ("infinity under ml", ["--method", "ml", "inf.txt"], 'inf.txt:2: not a finite number: "inf"'),
                ("only gaps under ml", ["--method", "ml", "all_gaps.txt"],
                 "no observed values: every one is a gap"),
                ("missing file", ["nowhere.txt"],
                 "nowhere.txt: cannot open: No such file or directory"),
                ("unreadable file", [tmp], tmp + ": cannot read: Is a directory"),
                ("not a number", ["data.txt"], 'data.txt:5: not a number: "abc"'),
                ("infinity", ["inf.txt"], 'inf.txt:2: not a finite number: "inf"'),
                ("NaN", ["nan.txt"], 'nan.txt:3: not a finite number: "nan"'),
                ("overflow", ["big.txt"], 'big.txt:1: not a finite number: "1e999"'),
                ("empty series", ["empty.txt"], "empty.txt: no observations"),
                ("empty standard input", ["-"], "<stdin>: no observations"),
                ("missing column by name", ["--column", "volume", "prices.csv"],
                 'prices.csv:1: no column "volume" in the header'),
                ("missing column by number", ["--column", "2", "short.tsv"],
                 "short.tsv:3: no column 2 (the line has 1 field)"),
                ("negative AR order", ["--ar", "-1", good], '--ar: negative order: "-1"'),
                ("negative MA order", ["--ma=-2", good], '--ma: negative order: "-2"'),
                ("negative order in --select", ["--select", "2,-1", good],
                 '--select: negative order: "-1"'),
                ("too few starting values", ["--ar", "1", "--ma", "1", "--mean",
                                             "--start", "0.5,0.1", good],
                 "--start: 2 values given, the model has 3 (ar1, ma1, mean)"),
                ("too many starting values", ["--start", "1", good],
                 "--start: 1 value given, the model has 0"),
                ("starting value not a number", ["--mean", "--start", "x", good],
                 '--start: not a number: "x"'),
                ("unknown option", ["--arr", "1", good], 'unknown option "--arr" (see --help)'),
                ("option without its value", [good, "--ar"], "--ar needs a value (see --help)"),
                ("order not a number", ["--ar", "one", good], '--ar: not a whole number: "one"'),
                ("no file", ["--ar", "1"], "no input file (see --help)"),
                ("bad criterion", ["--select", "1,1", "--criterion", "hq", good],
                 '--criterion: expected aic, aicc or bic, not "hq"'),
                ("auto with orders", ["--auto", "--ar", "1", good],
                 "--auto chooses the differencing, the constant and the orders itself "
                 "(admissible models only): drop --ar and --ma"),
                ("auto with a difference", ["--auto", "--diff", "1", good],
                 "--auto chooses the differencing, the constant and the orders itself "
                 "(admissible models only): drop --diff"),
                ("max-diff without auto", ["--max-diff", "1", good],
                 "--max-diff limits the search of --auto, which is not given"),
                ("max-diff beyond 2", ["--auto", "--max-diff", "3", good],
                 '--max-diff: difference order "3" is above the limit of 2'),
                ("auto-search without auto", ["--auto-search", "fast", good],
                 "--auto-search says how --auto searches, which is not given"),
                ("auto-search unknown", ["--auto", "--auto-search", "stepwise", good],
                 '--auto-search: expected fast or exhaustive, not "stepwise"'),
                ("max-order of two values", ["--auto", "--max-order", "1,2", good],
                 '--max-order: expected N (p, q and p + q up to N) or P,Q,T, not "1,2"'),
                ("auto on three values", ["--auto", "three.txt"],
                 "the automatic search needs at least 4 observations, not 3"),
                ("UTF-16 little-endian", ["le.txt"], "le.txt: UTF-16 text; save it as UTF-8"),
                ("UTF-16 big-endian", ["be.txt"], "be.txt: UTF-16 text; save it as UTF-8"),
                ("UTF-16 without a byte-order mark", ["bare.txt"],
                 "bare.txt: UTF-16 text; save it as UTF-8"),
                ("semicolons, column by name", ["--column", "price", "semi.csv"],
                 'semi.csv:1: no column "price" in the header; its fields are split at '
                 "commas, give --sep ';' if they are split at ';'"),
                ("semicolons, column by number", ["--column", "2", "semi.csv"],
                 "semi.csv:1: no column 2 (the line has 1 field); its fields are split at "
                 "commas, give --sep ';' if they are split at ';'"),
                # With the separator given, the decimal commas are what is at fault.
                ("semicolons with --sep", ["--sep", ";", "--column", "price", "semi.csv"],
                 'semi.csv:2: not a number: "3,5"'),
                ("a column named twice", ["--column", "price", "twice.csv"],
                 'twice.csv:1: column "price" is in the header twice (fields 2 and 5)'),
                ("a NUL in a value", ["nul.txt"], 'nul.txt:3: not a number: "1\\x002"'),
                # The CR ends the line: the next one is a character alone.
                ("invalid UTF-8 and an escape sequence", ["utf8.txt"],
                 'utf8.txt:2: not a number: "\\xff\\x1b[2J"'),
                # 60 bytes would end inside the 30th two-byte character.
                ("a long value cut at a character", ["long.txt"],
                 'long.txt:2: not a number: "x' + "\u00e9" * 29 + '..."'),
                ("hexadecimal in a file", ["hex.txt"],
                 'hex.txt:2: hexadecimal numbers are not read (write it in decimal): "0x1p3"'),
                ("hexadecimal starting value", ["--mean", "--start", "0x1p3", good],
                 '--start: hexadecimal numbers are not read (write it in decimal): "0x1p3"'),
                # A comment line in a table is a row short of the column, not a row dropped.
                ("a comment line in a table", ["--column", "2", "note.csv"],
                 "note.csv:3: no column 2 (the line has 1 field)"),
                ("quote left open", ["--column", "2", "open.csv"],
                 "open.csv:2: a quoted field does not end"),
                # A field spelled inf is data when the rest of the line is a number.
                ("inf beside a number", ["--column", "2", "naninf.csv"],
                 'naninf.csv:1: not a finite number: "inf"'),
                ("separator of two characters", ["--sep", ";;", "--column", "1", good],
                 '--sep: expected one character, not ";;"'),
                ("quote as separator", ["--sep", '"', "--column", "1", good],
                 '--sep: "\\"" cannot separate fields'),
                ("separator without a column", ["--sep", ";", good],
                 "--sep splits the fields of --column, which is not given"),
                # Orders beyond what the series can estimate are refused before any fit.
                ("--select beyond the series", ["--select", "60,0", sixty],
                 "order selection up to ARMA(60,0): its largest candidate has 61 parameters "
                 "with sigma, too many for 60 observations (n must exceed them)"),
                ("--select far beyond the series", ["--select", "50,50", sixty],
                 "order selection up to ARMA(50,50): its largest candidate has 101 parameters "
                 "with sigma, too many for 60 observations (n must exceed them)"),
                ("--select beyond the common sample", ["--select", "20,20", "--mean", sixty],
                 "order selection up to ARMA(20,20) with mean: the common sample (observations "
                 "20 .. 59) has 40 residuals, too few for the largest candidate's 42 parameters "
                 "with sigma"),
                ("--select beyond the differenced series", ["--select", "1,0", "--diff", "2", good],
                 "order selection up to ARMA(1,0): its largest candidate has 2 parameters with "
                 "sigma, too many for 2 observations (n must exceed them)"),
                ("difference order above 2", ["--diff", "3", good],
                 '--diff: difference order "3" is above the limit of 2'),
                ("differencing the series away", ["--diff", "2", "two.txt"],
                 "differencing 2 times needs more than 2 observations, not 2"),
                ("interval level of 100", ["--forecast", "2", "--level", "80,100", good],
                 '--level: expected percentages between 0 and 100, not "100"'),
                ("--level without --forecast", ["--level", "90", good],
                 "--level sets the intervals of --forecast, which is not given"),
                ("--allow-inadmissible without --select", ["--allow-inadmissible", good],
                 "--allow-inadmissible changes the ranking of --select, which is not given"),
                ("seasonal difference without a period", ["--seasonal-diff", "1", good],
                 "--seasonal-diff needs the season's length: give --period S"),
                ("seasonal difference and adjustment", ["--period", "4", "--seasonal-diff", "1",
                                                        "--deseason", "stl", "sixty.txt"],
                 "--seasonal-diff and --deseason both take the season out: give one"),
                ("period of one", ["--period", "1", good],
                 "--period: a cycle has at least 2 observations, not 1"),
                ("unknown seasonal adjustment", ["--period", "4", "--deseason", "loess", good],
                 '--deseason: expected stl or mstl, not "loess"'),
                ("several periods and a seasonal difference", ["--period", "4,12", "--seasonal-diff", "1", good],
                 "--seasonal-diff takes one period, not several: take the seasons out with --deseason mstl"),
                ("several periods and stl", ["--period", "4,12", "--deseason", "stl", good],
                 "--deseason stl takes one period: several take --deseason mstl"),
                ("several periods and no adjustment", ["--period", "4,12", good],
                 "several periods are taken out by --deseason mstl, or chosen from by --auto"),
                ("periods descending", ["--period", "12,4", "--deseason", "mstl", good],
                 '--period: expected the periods ascending, each once, not "12,4"'),
                ("a period twice in the list", ["--period", "4,4", "--deseason", "mstl", good],
                 '--period: expected the periods ascending, each once, not "4,4"'),
                ("no season in a list", ["--period", "0,12", "--deseason", "mstl", good],
                 "--period: a list of periods has no 0 (no season) in it"),
                ("a period of one in a list", ["--period", "1,12", "--deseason", "mstl", good],
                 "--period: a cycle has at least 2 observations, not 1"),
                ("a fraction of a period", ["--period", "24,52.18", "--deseason", "mstl", good],
                 "--period: 52.18 is not a whole number of observations: the seasonal transforms take "
                 "whole periods, Fourier terms (--fourier 52.18:K) any period, and --auto without them "
                 "chooses Fourier terms at it"),
                ("MSTL adjustment of two cycles", ["--period", "30", "--deseason", "mstl", sixty],
                 "the seasonal adjustment needs at least three cycles (90 observations), not 60: "
                 "its smoother fits a line to each phase's values, and a line through two of "
                 "them leaves no remainder to measure the noise by"),
                # Two cycles of 30: every phase's line passes through both its values.
                ("seasonal adjustment of two cycles", ["--period", "30", "--deseason", "stl", sixty],
                 "the seasonal adjustment needs at least three cycles (90 observations), not 60: "
                 "its smoother fits a line to each phase's values, and a line through two of "
                 "them leaves no remainder to measure the noise by"),
                ("seasonal difference of one cycle", ["--period", "4", "--seasonal-diff", "1", good],
                 "a seasonal difference at lag 4 needs more than 4 observations, not 4"),
                ("log of a zero", ["--log", "sixty.txt"],
                 "the log transform needs positive values: observation 1 is 0"),
                ("log with a value", ["--log=yes", good], "--log takes no value"),
                # A second value silently replaced the first.
                ("an option given twice", ["--forecast", "5", "--forecast", "7", good],
                 "--forecast is given twice: give each option once"),
                ("an option given twice, once with =", ["--forecast=5", "--forecast", "5", good],
                 "--forecast is given twice: give each option once"),
                ("a list option given twice", ["--forecast", "2", "--level", "80", "--level=90", good],
                 "--level is given twice: give each option once"),
                ("a flag given twice", ["--mean", "--ar", "1", "--mean", good],
                 "--mean is given twice: give each option once"),
                ("a column given twice", ["--column", "1", "--column", "2", good],
                 "--column is given twice: give each option once"),
                ("a period given twice", ["--period", "4", "--period", "12", good],
                 "--period is given twice: give each option once"),
                ("help under both its names", ["-h", "--help"],
                 "--help is given twice: give each option once"),
                ("residuals file that cannot be written",
                 ["--residuals", os.path.join(tmp, "no", "such.csv"), good],
                 '--residuals: "%s": cannot write: No such file or directory'
                 % os.path.join(tmp, "no", "such.csv")),
            ]
            for name, args, message in cases:
                with self.subTest(name):
                    status, out, err = run(args, stdin="", cwd=tmp)
                    self.assertEqual((status, out, err), (2, "", "armafit: " + message + "\n"))

    def test_underflow_is_kept_with_one_warning(self):
        with tempfile.TemporaryDirectory() as tmp:
            tiny = write(tmp, "tiny.txt", "1\n1e-400\n2\n1e-310\n3\n-2e-330\n")
            # What strtod gives for them, written out: 0, the subnormals.
            kept = write(tmp, "kept.txt", "1\n0\n2\n%r\n3\n%r\n" % (1e-310, -2e-330))
            status, out, err = run(["--mean", "--no-polish", "--json", tiny])
            self.assertEqual(status, 0)
            self.assertEqual(err, "armafit: warning: %s:2: \"1e-400\" is below the smallest "
                                  "double and reads as 0 (2 more values underflow)\n" % tiny)
            self.assertEqual(json.loads(out), fit_json(self, ["--mean", "--no-polish", kept]))
            status, out, err = run(["-"], stdin="5\n1e-310\n")
            self.assertEqual((status, err), (0, "armafit: warning: <stdin>:2: \"1e-310\" is below "
                             "the normal doubles and reads with fewer digits as 1e-310\n"))

    def test_negative_zero_counts_are_zero(self):
        with tempfile.TemporaryDirectory() as tmp:
            path = write(tmp, "series.txt", "".join("%r\n" % v for v in read_numbers(ARMA11)[:40]))
            for args, same in [(["--ar", "-0", "--ma", "-00", "--mean"], ["--mean"]),
                               (["--select", "-0,1", "--mean"], ["--select", "0,1", "--mean"]),
                               (["--forecast", "-0", "--mean"], ["--mean"])]:
                with self.subTest(" ".join(args)):
                    self.assertEqual(run(args + [path]), run(same + [path]))
                    self.assertEqual(run(args + [path])[0], 0)
    def test_a_start_that_is_not_searched_from_is_reported(self):
        # The library does not search from a start outside [-1e102, 1e102]: it reports the
        # objective there, and the tool says so.
        y = "".join("%r\n" % v for v in read_numbers(ARMA11)[:60])
        status, out, err = run(["--ar", "1", "--start", "1e103", "--json", "-"], stdin=y)
        self.assertEqual(status, 0)
        record = json.loads(out)
        self.assertEqual((record["searched"], record["parameters"]["ar1"]), (False, 1e103))
        self.assertIn("armafit: warning: the start of ar1 is not a number or outside "
                      "[-1e102, 1e102], so no search ran: the values shown are the start and "
                      "the objective there\n", err)
        status, out, err = run(["--ar", "1", "--start", "1e103", "-"], stdin=y)
        self.assertEqual(table_block(out)["searched"], "no")
        self.assertEqual(fit_json(self, ["--ar", "1", "-"], stdin=y)["searched"], True)

    def test_a_series_near_the_largest_double_has_a_finite_mean(self):
        values = [1e308, 1.5e308, 1.2e308, 1.7e308]
        text = "".join("%r\n" % v for v in values)
        # The true mean, rounded once: the sum in exact rational arithmetic.
        true_mean = float(sum(fractions.Fraction(v) for v in values) / 4)
        one_rounding = true_mean - math.nextafter(true_mean, 0.0)
        # Unscaled, the default start (the mean, which must not overflow) lies outside the
        # library's bounds, so it is reported as it is.
        status, out, err = run(["--mean", "--no-scale", "--json", "-"], stdin=text)
        self.assertEqual(status, 0)
        record = json.loads(out)
        self.assertFalse(record["searched"])
        self.assertLessEqual(abs(record["parameters"]["mean"] - true_mean), one_rounding)
        # Scaled, the search runs on numbers of order one and the mean comes back finite.
        record = fit_json(self, ["--mean", "-"], stdin=text)
        self.assertTrue(record["searched"])
        self.assertAlmostEqual(record["parameters"]["mean"] / true_mean, 1.0, delta=1e-8)
        self.assertEqual(record["scale_exponent"], 1021)

    def test_too_short_a_series_is_refused(self):
        # An exact fit of 4 parameters with sigma to 3 or 4 values would show sigma near 0
        # and intervals of no width: one line and status 2 instead. Five values are enough.
        for values in ("1\n2\n3\n", "1\n2\n3\n5\n"):
            status, out, err = run(["--ar", "2", "--mean", "-"], stdin=values)
            n = values.count("\n")
            self.assertEqual((status, out), (2, ""))
            self.assertEqual(err, f"armafit: n = {n} is too short for ARMA(2,0) with mean "
                                  "(4 parameters with sigma need n > 4)\n")
        status, out, err = run(["--ar", "1", "--diff", "1", "-"], stdin="1\n2\n4\n")
        self.assertEqual((status, err), (2, "armafit: n = 3 is too short for ARIMA(1,1,0) "
                                            "(2 parameters with sigma need n - 1 > 2)\n"))
        status, out, err = run(["--ar", "2", "--mean", "-"], stdin="1\n2\n3\n5\n4\n")
        self.assertEqual(status, 0, err)


    def test_a_difference_that_overflows_is_refused(self):
        # 1.7e308 - (-1.7e308) is beyond the largest double: each path that differences the
        # series refuses it as bad input, naming the observation and the difference.
        alternating = "".join("%r\n" % (1.7e308 * (-1) ** t) for t in range(40))
        tail = " overflows (is not a finite number), so the series cannot be differenced\n"
        cases = [
            (["--diff", "1", "--ar", "1"], "observation 2: its difference at lag 1"),
            (["--diff", "1", "--method", "ml"], "observation 2: its difference at lag 1"),
            (["--auto"], "observation 2: its difference at lag 1"),
            (["--diff", "1", "--holdout", "4"], "observation 2: its difference at lag 1"),
            (["--period", "3", "--seasonal-diff", "1"], "observation 4: its seasonal difference at lag 3"),
        ]
        for args, says in cases:
            with self.subTest(args=args):
                status, out, err = run(args + ["-"], stdin=alternating)
                self.assertEqual((status, out, err), (2, "", "armafit: " + says + tail))


class Input(unittest.TestCase):
    """The same numbers give the same fit whatever the file looks like."""

    def test_file_layouts(self):
        y = read_numbers(ARMA11)[:60]
        plain = "".join("%r\n" % v for v in y)
        with tempfile.TemporaryDirectory() as tmp:
            reference = fit_json(self, ["--ar", "1", "--mean", write(tmp, "plain.txt", plain)])
            layouts = [
                ("comments, blanks, spaces and CRLF",
                 "# a comment\r\n\r\n" + "".join("  %r \r\n" % v for v in y), []),
                ("CSV by header name",
                 "t,value\n" + "".join('%d,"%r"\n' % (i, v) for i, v in enumerate(y)),
                 ["--column", "value"]),
                ("CSV by number with a header", "t,value\n" +
                 "".join("%d,%r\n" % (i, v) for i, v in enumerate(y)), ["--column", "2"]),
                ("TSV by number without a header",
                 "".join("%r\t%d\n" % (v, i) for i, v in enumerate(y)), ["--column", "1"]),
                # A '#' line of a table is a row: every row here was skipped as a comment.
                ("CSV rows that start with #", "id,value\n" +
                 "".join("#%d Main St,%r\n" % (i, v) for i, v in enumerate(y)),
                 ["--column", "value"]),
                ("a byte-order mark", "\ufeff" + plain, []),
                ("a byte-order mark before a CSV header",
                 "\ufeffvalue,t\n" + "".join("%r,%d\n" % (v, i) for i, v in enumerate(y)),
                 ["--column", "value"]),
                ("lone CR line ends", "# old Mac\r" + "".join("%r\r" % v for v in y), []),
                ("semicolons with --sep and a quoted header", '"t";"value"\r\n' +
                 "".join("%d;%r\r\n" % (i, v) for i, v in enumerate(y)),
                 ["--sep", ";", "--column", "value"]),
                ("tab given as \\t", "t\tvalue\n" +
                 "".join("%d\t%r\n" % (i, v) for i, v in enumerate(y)),
                 ["--sep", "\\t", "--column", "2"]),
                ("a header field spelled NaN", "date,NaN\n" +
                 "".join("2024-%d,%r\n" % (i, v) for i, v in enumerate(y)), ["--column", "2"]),
                ("a header field spelled inf", "inf\tt\n" +
                 "".join("%r\t%d\n" % (v, i) for i, v in enumerate(y)), ["--column", "1"]),
            ]
            for name, text, args in layouts:
                with self.subTest(name):
                    path = write(tmp, "layout.txt", text)
                    self.assertEqual(fit_json(self, ["--ar", "1", "--mean"] + args + [path]),
                                     reference)
            self.assertEqual(fit_json(self, ["--ar", "1", "--mean", "-"], stdin=plain),
                             reference)


    def test_gaps_by_the_exact_likelihood(self):
        # R's arima(y, order = c(1, 0, 1), method = "ML", optim.control = list(reltol =
        # 1e-14)) on examples/data/arma11.txt, as it is and with observations 10 and 200
        # (from 1) set to NA, gives these coefficients (ar1, ma1, intercept) and loglik.
        # Both fits stop near one flat optimum: the coefficients agree to about 1e-6, and
        # the log-likelihood, second order in their error, to about 1e-9.
        r_fits = {0: ([0.660082572733092, 0.190696433828148, 10.226332186808982], -705.980782086619),
                  2: ([0.660682108128376, 0.207435279692496, 10.233482197640349], -697.430143046317)}
        y = read_numbers(ARMA11)
        gaps = (9, 199)
        args = ["--method", "ml", "--ar", "1", "--ma", "1", "--mean"]
        with tempfile.TemporaryDirectory() as tmp:
            layouts = [("NA lines", "".join(("NA" if i in gaps else "%r" % v) + "\n" for i, v in enumerate(y)), []),
                       ("NaN and null lines", "".join(({9: "NaN", 199: "null"}.get(i, "%r" % v)) + "\n"
                                                      for i, v in enumerate(y)), []),
                       ("empty CSV fields", "t,y\n" + "".join("%d,%s\n" % (i, "" if i in gaps else "%r" % v)
                                                              for i, v in enumerate(y)), ["--column", "y"])]
            fits = []
            for name, text, column in layouts:
                with self.subTest(name):
                    fit = fit_json(self, args + column + [write(tmp, "gaps.txt", text)])
                    self.assertEqual((fit["n"], fit["missing"], fit["method"]), (len(y), 2, "ml"))
                    fits.append(fit)
            self.assertTrue(all(f == fits[0] for f in fits))
            whole = fit_json(self, args + [ARMA11])
            self.assertEqual(whole["missing"], 0)
            for missing, fit in ((0, whole), (2, fits[0])):
                coefficients, loglik = r_fits[missing]
                with self.subTest(missing=missing):
                    for got, want in zip(fit["parameters"].values(), coefficients):
                        self.assertAlmostEqual(got, want, delta=1e-5)
                    self.assertAlmostEqual(fit["loglik"], loglik, delta=1e-7)
                    self.assertEqual(fit["loglik"], -fit["neg_log_likelihood"])
            # The table says the same, with missing only when there are gaps.
            status, out, err = run(args + [write(tmp, "gaps.txt", layouts[0][1])])
            rows = table_block(out)
            self.assertEqual((rows["method"], rows["likelihood"], rows["missing"]), ("ml", "exact", "2"))
            self.assertEqual(float(rows["loglik"]), fits[0]["loglik"])
            self.assertEqual(float(rows["aicc"]), fits[0]["aicc"])
            self.assertNotIn("missing", table_block(run(args + [ARMA11])[1]))
            # The conditional fit's table has none of these lines.
            self.assertEqual([k for k in ("method", "likelihood", "loglik", "aicc", "missing")
                              if k in table_block(run(args[2:] + [ARMA11])[1])], [])


class Output(unittest.TestCase):
    def test_non_finite_values(self):
        # Values near 1e200 fitted unscaled: their squares overflow, so sigma and the value
        # are not finite.
        big = "".join("%r\n" % ((-1.0) ** i * 1e200 * (1 + i % 3)) for i in range(20))
        status, out, err = run(["--mean", "--no-scale", "--json", "-"], stdin=big)
        self.assertEqual(status, 0)
        record = json.loads(out)
        self.assertEqual([record[n] for n in ("sigma", "neg_log_likelihood", "aic", "bic")],
                         [None] * 4)
        self.assertIn("armafit: warning: values are not finite (sigma, neg_log_likelihood, "
                      "aic, bic); printed as null\n", err)
        status, out, err = run(["--mean", "--no-scale", "-"], stdin=big)
        rows = table_block(out)
        self.assertTrue(all(math.isinf(float(rows[n])) or math.isnan(float(rows[n]))
                            for n in ("sigma", "neg_log_likelihood")))

    def test_write_errors_and_the_residuals_file(self):
        tool = os.path.abspath(ARMAFIT)
        # Write errors are status 2, as --help says, in every mode of a single series.
        for args in (["--ar", "1", ARMA11], ["--ar", "1", "--json", ARMA11], ["--help"], ["--version"]):
            with self.subTest(args=args), open("/dev/full", "w") as full:
                done = subprocess.run([tool] + args, stdout=full, stderr=subprocess.PIPE, text=True,
                                      timeout=120)
                self.assertEqual(done.returncode, 2)
                self.assertEqual(done.stderr.splitlines()[-1],
                                 "armafit: standard output: No space left on device")
        status, out, err = run(["--ar", "1", "--residuals", "/dev/full", ARMA11])
        self.assertEqual((status, out), (2, ""))
        self.assertEqual(err.splitlines()[-1],
                         'armafit: --residuals: "/dev/full": cannot write: No space left on device')
        with tempfile.TemporaryDirectory() as d:
            with open(ARMA11) as f:
                data = f.read()
            with open(os.path.join(d, "y.txt"), "w") as f:
                f.write(data)
            os.symlink("y.txt", os.path.join(d, "link.txt"))
            # The input named again, by another path, is refused before it is read.
            for name in ["y.txt", "./y.txt", "link.txt"]:
                with self.subTest(residuals=name):
                    status, out, err = run(["--ar", "1", "--residuals", name, "y.txt"], cwd=d)
                    self.assertEqual((status, out), (2, ""))
                    self.assertEqual(err, 'armafit: --residuals "%s" is the input "y.txt"; refusing to '
                                          'write over it\n' % name)
            with open(os.path.join(d, "y.txt")) as f:
                self.assertEqual(f.read(), data)
            # An old file is replaced whole, its mode kept, and nothing else is left.
            residuals = os.path.join(d, "res.csv")
            with open(residuals, "w") as f:
                f.write("old\n")
            os.chmod(residuals, 0o600)
            status, _, err = run(["--ar", "1", "--residuals", "res.csv", "y.txt"], cwd=d)
            self.assertEqual(status, 0, err)
            with open(residuals) as f:
                self.assertEqual(len(f.read().splitlines()), 1 + len(read_numbers(ARMA11)))
            self.assertEqual(os.stat(residuals).st_mode & 0o777, 0o600)
            self.assertEqual(sorted(os.listdir(d)), ["link.txt", "res.csv", "y.txt"])

    def test_period_0_is_no_season(self):
        # As --help says: --period 0 prints, in every mode, what the run without it prints.
        airpass = os.path.join(HERE, "..", "..", "examples", "data", "airpass.txt")
        for args in (["--auto", "--forecast", "3"], ["--ar", "1", "--mean", "--json"],
                     ["--auto", "--holdout", "6", "--json"]):
            with self.subTest(args=args):
                without = run(args + [airpass])
                self.assertEqual(without[0], 0, without[2])
                self.assertEqual(run(args + ["--period", "0", airpass]), without)

    def test_help_and_version(self):
        status, out, err = run(["--help"])
        self.assertEqual((status, err), (0, ""))
        for option in ("--ar", "--ma", "--mean", "--drift", "--quadratic", "--start",
                       "--no-polish", "--no-scale", "--diff", "--level", "--residuals",
                       "--allow-inadmissible", "--select", "--criterion", "--forecast", "--json",
                       "--auto", "--max-diff", "--max-order", "aicc",
                       "--column", "--sep", "--method", "css-ml", "--help", "--version"):
            self.assertIn(option, out)
        self.assertIn("common sample", out)
        self.assertIn("0 means no season, as\n                       without --period.", out)
        self.assertIn("Each option is given once", out)
        # Which sigma the intervals use, and what they assume.
        self.assertIn("the fitted sigma, sqrt(S / (n - 1))", out)
        self.assertIn("assume Gaussian errors and ignore", out)
        self.assertIn("armafit --ar 1 --ma 1 --mean --forecast 5 examples/data/arma11.txt", out)
        # The worked example's quoted lines are what the tool prints.
        visitors = os.path.join(HERE, "..", "..", "examples", "data", "visitors.txt")
        status, fit, err = run(["--ar", "1", "--diff", "1", "--mean", "--forecast", "6", visitors])
        self.assertEqual(status, 0)
        for quoted_line in ("terms_of            the series differenced once (119 values)",
                            "ar1                 0.5283458654466194  0.07768261161232301",
                            "ljung_box_p         0.17865446654102193",
                            "1  367.4675811773804   364.74289828125177  370.192264073509    "
                            "363.3005382824384"):
            self.assertIn("      " + quoted_line, out)
            self.assertIn(quoted_line, fit)
        status, ranking, err = run(["--select", "2,2", "--diff", "1", "--mean", visitors])
        self.assertRegex(ranking, r"\n1 +ARIMA\(1,1,0\) +2 .* 522\.0991312702939 .*<- best\n")
        self.assertEqual(run(["--version"]), (0, "armafit %s\n" % VERSION, ""))


if __name__ == "__main__":
    ARMAFIT, DIRECT_FIT, SIMULATE = sys.argv[1:4]
    unittest.main(argv=[sys.argv[0]] + sys.argv[4:], verbosity=1)
