#!/usr/bin/env python3
"""The decomposition against R's stl on real series from R's datasets, R run live.

    stl_against_r.py STL_DECOMPOSE

R's stl runs with the same spans, degrees and loops, and with s.jump = t.jump = l.jump = 1,
so that it too fits every point; both then do the same arithmetic in a different order, and
the components must agree to 1e-9 of their largest value (the weights to 1e-9), where
rounding alone leaves some 1e-13. R's stl takes the median of the absolute remainders with a
partial sort that, for an even number of observations, can pick another pair than the middle
one (on nottem, robust with seasonal span 7, its eighth pass takes the 120th and 130th of
240), so the robust cases drop the first observation to have an odd count, and the script
first checks that R's weights of every pass are the bisquare of its previous pass's
remainders over six times their true median.
"""
import os
import shutil
import subprocess
import sys
import tempfile

TOLERANCE = 1e-9

# name, R expression of the series, seasonal span and degree, trend span (None: default)
# and degree, low-pass span (None: default) and degree, inner passes, robustness passes.
CASES = [
    ("nottem, default spans, seasonal degree 0", "nottem", 7, 0, None, 1, None, 1, 2, 0),
    ("co2, trend and low-pass of degree 0", "co2", 13, 1, 21, 0, 13, 0, 2, 0),
    ("nottem less its first month, robust", "ts(nottem[-1], frequency = 12)",
     7, 1, 23, 1, 13, 1, 1, 15),
    ("co2 less its first month, robust, two inner passes", "ts(co2[-1], frequency = 12)",
     13, 1, None, 1, None, 1, 2, 15),
    ("log UKgas less its first quarter, robust", "ts(log(UKgas[-1]), frequency = 4)",
     9, 1, None, 1, None, 1, 1, 15),
]

R_PROGRAM = r"""
args <- commandArgs(trailingOnly = TRUE)
dir <- args[1]
expr <- args[2]
s <- as.integer(args[3]); sd <- as.integer(args[4])
t <- if (args[5] == "NULL") NULL else as.integer(args[5]); td <- as.integer(args[6])
l <- if (args[7] == "NULL") NULL else as.integer(args[7]); ld <- as.integer(args[8])
inner <- as.integer(args[9]); outer <- as.integer(args[10])
x <- eval(parse(text = expr))
run <- function(o) {
  a <- list(x, s.window = s, s.degree = sd, t.degree = td, l.degree = ld, s.jump = 1,
            t.jump = 1, l.jump = 1, inner = inner, outer = o)
  if (!is.null(t)) a$t.window <- t
  if (!is.null(l)) a$l.window <- l
  do.call(stl, a)
}
bisquare <- function(r) {
  u <- r / (6 * median(r))
  ifelse(u <= 0.001, 1, ifelse(u <= 0.999, (1 - u^2)^2, 0))
}
worst <- 0
previous <- run(0)
for (k in seq_len(outer)) {
  current <- run(k)
  r <- abs(as.numeric(x) - previous$time.series[, 1] - previous$time.series[, 2])
  worst <- max(worst, abs(bisquare(r) - current$weights))
  previous <- current
}
cat(sprintf("%.17g\n", as.numeric(x)), sep = "", file = file.path(dir, "y"))
m <- cbind(previous$time.series[, 1], previous$time.series[, 2], previous$time.series[, 3],
           previous$weights)
cat(sprintf("%.17g %.17g %.17g %.17g\n", m[, 1], m[, 2], m[, 3], m[, 4]), sep = "",
    file = file.path(dir, "r"))
cat(frequency(x), sprintf("%.17g", worst), "\n", file = file.path(dir, "meta"))
"""


def columns(text):
    rows = [[float(v) for v in line.split()] for line in text.splitlines() if line.strip()]
    return [list(c) for c in zip(*rows)]


def compare(decompose, case, work):
    name, expr, s, sd, t, td, l, ld, inner, outer = case
    program = os.path.join(work, "stl.R")
    with open(program, "w") as f:
        f.write(R_PROGRAM)
    subprocess.run(["Rscript", "--vanilla", program, work, expr, str(s), str(sd),
                    "NULL" if t is None else str(t), str(td), "NULL" if l is None else str(l),
                    str(ld), str(inner), str(outer)], check=True, timeout=60)
    with open(os.path.join(work, "meta")) as f:
        period, worst = f.read().split()
    if float(worst) > 1e-12:
        return ["%s: R's robustness weights are not the bisquare of the true median (%s off)"
                % (name, worst)]
    with open(os.path.join(work, "y")) as f:
        y = f.read()
    ours = subprocess.run([decompose, "period=" + period, "seasonal=%d" % s,
                           "seasonal_degree=%d" % sd, "trend=%d" % (t or 0), "trend_degree=%d" % td,
                           "low_pass=%d" % (l or 0), "low_pass_degree=%d" % ld,
                           "inner=%d" % inner, "outer=%d" % outer],
                          input=y, capture_output=True, text=True, check=True, timeout=60).stdout
    with open(os.path.join(work, "r")) as f:
        theirs = columns(f.read())
    ours = columns(ours)
    failures = []
    report = []
    for j, component in enumerate(("seasonal", "trend", "remainder", "weights")):
        a, b = ours[j], theirs[j]
        if len(a) != len(b):
            return ["%s: %d values against R's %d" % (name, len(a), len(b))]
        diff = max(abs(u - v) for u, v in zip(a, b))
        scale = 1.0 if component == "weights" else max(abs(v) for v in b)
        relative = diff / scale
        report.append("%s %.2g" % (component, relative))
        if not relative <= TOLERANCE:
            failures.append("%s: %s differs from R's by %.3g of its largest value"
                            % (name, component, relative))
    print("%s (n = %d): %s" % (name, len(ours[0]), ", ".join(report)))
    return failures


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    if shutil.which("Rscript") is None:
        sys.exit("Rscript not found: this test needs Debian's r-base-core (scripts/test installs it)")
    failures = []
    for case in CASES:
        with tempfile.TemporaryDirectory() as work:
            failures += compare(sys.argv[1], case, work)
    for f in failures:
        print("FAIL " + f)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
