#!/usr/bin/env python3
"""armafit.fit_many against a Python loop of statsmodels' ARIMA on the same series.

    OPENBLAS_NUM_THREADS=1 /usr/bin/python3 bench/python_fit_many.py COMPARE_FITS [--series N]
        [--n N] [--statsmodels N]

Simulates N ARMA(1,1) series with mean (phi = 0.6, theta = 0.3, mu = 10, sigma = 1, n = 200,
NumPy's generator seeded with 2026), fits them with armafit.fit_many(order=(1, 0, 1)) on one
core and on every core, and with ARIMA(y, order=(1, 0, 1)).fit() one after another (exact
maximum likelihood; the first --statsmodels series, all by default). Every solution is then
judged by one loop, the conditional sum of squares of compare_fits (bench/compare_fits.cpp),
since the two methods maximise different likelihoods. PYTHONPATH must reach the armafit
package (build/bench/python). Prints Markdown tables.
"""

import argparse
import os
import pathlib
import subprocess
import tempfile
import time
import warnings

import numpy
import pandas

import armafit


def simulate(count, n, seed=2026, burn_in=100):
    rng = numpy.random.default_rng(seed)
    e = rng.normal(0.0, 1.0, (count, n + burn_in))
    x = numpy.zeros_like(e)
    for t in range(n + burn_in):
        x[:, t] = e[:, t] + (0.6 * x[:, t - 1] + 0.3 * e[:, t - 1] if t else 0.0)
    return x[:, burn_in:] + 10.0


def sums_of_squares(compare_fits, y, parameter_sets, directory):
    """The conditional sum of squares of each (phi, theta, mu) on y, by compare_fits."""
    path = pathlib.Path(directory) / "series.txt"
    path.write_text("".join(repr(float(v)) + "\n" for v in y))
    sets = ";".join(",".join(repr(float(v)) for v in p) for p in parameter_sets)
    done = subprocess.run([compare_fits, "css", str(path), "1", "1", "1", sets],
                          capture_output=True, text=True, check=True)
    return [float(line) for line in done.stdout.split()]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("compare_fits")
    parser.add_argument("--series", type=int, default=10000)
    parser.add_argument("--n", type=int, default=200)
    parser.add_argument("--statsmodels", type=int, default=None)
    args = parser.parse_args()
    from statsmodels.tsa.arima.model import ARIMA

    Y = simulate(args.series, args.n)
    frame = pandas.DataFrame({"unique_id": numpy.repeat(numpy.arange(args.series), args.n),
                              "y": Y.ravel()})
    cores = armafit._core.available_cores()
    load_before = os.getloadavg()

    timings = {}
    fits = None
    for jobs in (1, cores):
        start = time.perf_counter()
        fits = armafit.fit_many(frame, order=(1, 0, 1), n_jobs=jobs)
        timings[jobs] = time.perf_counter() - start
    assert fits["error"].isna().all()
    # The compiled part alone: the series already grouped, one record per series back.
    options = armafit._many.options_for((1, 0, 1), None, None, (80, 95), True, False, False,
                                        "bic", False, True, True)
    offsets = numpy.arange(0, args.n * (args.series + 1), args.n, dtype=numpy.int64)
    core_timings = {}
    for jobs in (1, cores):
        start = time.perf_counter()
        armafit._core.analyse_many(Y.ravel(), offsets, options, jobs)
        core_timings[jobs] = time.perf_counter() - start

    count = args.statsmodels or args.series
    warnings.simplefilter("ignore")   # convergence chatter of the exact likelihood
    statsmodels_params = []
    start = time.perf_counter()
    for i in range(count):
        result = ARIMA(Y[i], order=(1, 0, 1)).fit()
        const, phi, theta = result.params[:3]
        statsmodels_params.append((phi, theta, const))
    statsmodels_time = time.perf_counter() - start
    load_after = os.getloadavg()

    lower = same = higher = 0
    relative = []
    with tempfile.TemporaryDirectory() as directory:
        for i in range(count):
            row = fits.iloc[i]
            ours, theirs = sums_of_squares(args.compare_fits, Y[i],
                                           [(row.ar1, row.ma1, row["mean"]), statsmodels_params[i]],
                                           directory)
            difference = (ours - theirs) / theirs
            relative.append(difference)
            if abs(difference) <= 1e-9:
                same += 1
            elif difference < 0:
                lower += 1
            else:
                higher += 1
    relative = numpy.array(relative)

    print(f"{args.series} ARMA(1,1) + mean series of n = {args.n}; {cores} cores; load average "
          f"{load_before[0]:.1f} before, {load_after[0]:.1f} after")
    print()
    print("| method | series | threads | seconds | fits/s | vs statsmodels per fit |")
    print("|---|---|---|---|---|---|")
    statsmodels_rate = count / statsmodels_time
    for name, table in (("armafit.fit_many", timings),
                        ("of it, armafit._core.analyse_many", core_timings)):
        for jobs, seconds in table.items():
            rate = args.series / seconds
            print(f"| {name} | {args.series} | {jobs} | {seconds:.2f} | {rate:.0f} | "
                  f"{rate / statsmodels_rate:.0f}x |")
    print(f"| statsmodels ARIMA(y, order=(1, 0, 1)).fit() loop | {count} | 1 | "
          f"{statsmodels_time:.1f} | {statsmodels_rate:.0f} | 1x |")
    print()
    print("| conditional sum of squares, armafit vs statsmodels | series |")
    print("|---|---|")
    print(f"| armafit lower by more than 1e-9 relative | {lower} |")
    print(f"| within 1e-9 | {same} |")
    print(f"| statsmodels lower by more than 1e-9 | {higher} |")
    print(f"| median (armafit - statsmodels) / statsmodels | {numpy.median(relative):.2e} |")
    print(f"| largest | {relative.max():.2e} |")
    print(f"| smallest | {relative.min():.2e} |")


if __name__ == "__main__":
    main()
