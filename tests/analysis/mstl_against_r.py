#!/usr/bin/env python3
"""The decomposition with several periods against R's forecast::mstl, R run live.

    mstl_against_r.py MSTL_DECOMPOSE RSCRIPT

R's mstl runs with the same periods, spans, iterations and robustness, and with s.jump =
t.jump = l.jump = 1 passed on to its stl calls, so that each fits every point as ours does.
Both then do the same arithmetic in a different order inside each stl, and the components
must agree to 1e-9 of their largest value: one stl leaves some 1e-13 of rounding apart
(stl_against_r.py), and each later stl is a smoother, a weighted average whose weights add
to at most a few in absolute value, so the 2 x 3 chained calls here leave well under 1e-11.
The robust case has an odd number of observations, for the reason stl_against_r.py gives.
Every case has at least as many cycles of each period as that period's seasonal span: with
fewer, our loess stretches the neighbourhood of a cycle-subseries by span / m where R's stl
adds (span - m) / 2, so the two smooths differ by design there, not by rounding.
"""
import os
import subprocess
import sys
import tempfile

TOLERANCE = 1e-9

# name, R expression of the series, periods, seasonal spans (None: R's default), iterations,
# robust.
CASES = [
    ("nottem, periods 4 and 12", "as.numeric(nottem)", [4, 12], None, 2, False),
    ("co2, periods 12 and 3 given in that order, three iterations", "as.numeric(co2)", [12, 3], None, 3, False),
    ("log UKgas, periods 2 and 4, spans 9 and 13", "log(as.numeric(UKgas))", [2, 4], [9, 13], 2, False),
    ("co2, period 300 dropped as too long", "as.numeric(co2)", [6, 12, 300], None, 2, False),
    ("nottem less its first month, robust", "as.numeric(nottem)[-1]", [6, 12], None, 2, True),
    ("taylor, periods 48 and 336, spans 11 and 11", "as.numeric(forecast::taylor)",
     [48, 336], [11, 11], 2, False),
]

R_PROGRAM = r"""
suppressMessages(library(forecast))
args <- commandArgs(trailingOnly = TRUE)
dir <- args[1]
x <- eval(parse(text = args[2]))
periods <- as.integer(strsplit(args[3], ",")[[1]])
iterate <- as.integer(args[5]); robust <- args[6] == "TRUE"
a <- list(msts(x, seasonal.periods = periods), iterate = iterate, s.jump = 1, t.jump = 1,
          l.jump = 1, robust = robust)
if (args[4] != "NULL") a$s.window <- as.integer(strsplit(args[4], ",")[[1]])
m <- suppressWarnings(do.call(mstl, a))
cat(sprintf("%.17g\n", x), sep = "", file = file.path(dir, "y"))
write.table(format(unclass(m)[, -1], digits = 17), file.path(dir, "r"), quote = FALSE,
            row.names = FALSE, col.names = FALSE)
cat(colnames(m)[-1], "\n", file = file.path(dir, "names"))
"""


def columns(text):
    rows = [[float(v) for v in line.split()] for line in text.splitlines() if line.strip()]
    return [list(c) for c in zip(*rows)]


def compare(decompose, rscript, case, work):
    name, expr, periods, spans, iterate, robust = case
    program = os.path.join(work, "mstl.R")
    with open(program, "w") as f:
        f.write(R_PROGRAM)
    joined = ",".join(str(p) for p in periods)
    spans_arg = "NULL" if spans is None else ",".join(str(s) for s in spans)
    subprocess.run([rscript, "--vanilla", program, work, expr, joined, spans_arg, str(iterate),
                    "TRUE" if robust else "FALSE"], check=True, timeout=120)
    with open(os.path.join(work, "y")) as f:
        y = f.read()
    with open(os.path.join(work, "names")) as f:
        names = f.read().split()
    options = ["periods=" + joined, "iterate=%d" % iterate]
    if spans is not None:
        options.append("seasonal=" + spans_arg)
    if robust:
        options += ["inner=1", "outer=15"]
    ours = subprocess.run([decompose] + options, input=y, capture_output=True, text=True,
                          check=True, timeout=120).stdout
    with open(os.path.join(work, "r")) as f:
        theirs = columns(f.read())
    ours = columns(ours)
    if len(ours) != len(theirs):
        return ["%s: %d components against R's %s" % (name, len(ours), " ".join(names))]
    failures, report = [], []
    for component, a, b in zip(names, ours, theirs):
        if len(a) != len(b):
            return ["%s: %d values against R's %d" % (name, len(a), len(b))]
        relative = max(abs(u - v) for u, v in zip(a, b)) / max(abs(v) for v in b)
        report.append("%s %.2g" % (component, relative))
        if not relative <= TOLERANCE:
            failures.append("%s: %s differs from R's by %.3g of its largest value"
                            % (name, component, relative))
    print("%s (n = %d): %s" % (name, len(ours[0]), ", ".join(report)))
    return failures


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    failures = []
    for case in CASES:
        with tempfile.TemporaryDirectory() as work:
            failures += compare(sys.argv[1], sys.argv[2], case, work)
    for f in failures:
        print("FAIL " + f)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
