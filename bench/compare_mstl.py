#!/usr/bin/env python3
"""Our decomposition with several periods beside R's forecast::mstl (not part of CI).

    compare_mstl.py MSTL_DECOMPOSE [RSCRIPT]

For each series, R's mstl with its default spans (7 + 4 k for the k-th period) and
iterations, s.jump = t.jump = l.jump = 1 passed on to stl so that every point is fitted as
ours does, against tests/analysis/mstl_decompose with the same periods. Prints the largest
absolute difference of each component and the largest |value| of the series. Where a
period has fewer cycles than its seasonal span (taylor's 12 weeks against the span 15 of
period 336) our loess stretches the cycle-subseries neighbourhood by span / m where R's stl
adds (span - m) / 2, and the components differ by that; the spans 11 and 11 show taylor
with that rule out of play.
"""
import os
import subprocess
import sys
import tempfile

# name, R expression of the series, periods, seasonal spans (None: the default)
SERIES = [
    ("taylor (half-hourly electricity demand)", "as.numeric(forecast::taylor)", [48, 336], None),
    ("sunspot.month (monthly, 11-year cycle)", "as.numeric(sunspot.month)", [12, 132], None),
    ("taylor, spans 11 and 11", "as.numeric(forecast::taylor)", [48, 336], [11, 11]),
]

R_PROGRAM = r"""
suppressMessages(library(forecast))
args <- commandArgs(trailingOnly = TRUE)
x <- eval(parse(text = args[2]))
a <- list(msts(x, seasonal.periods = as.integer(strsplit(args[3], ",")[[1]])),
          s.jump = 1, t.jump = 1, l.jump = 1)
if (args[4] != "NULL") a$s.window <- as.integer(strsplit(args[4], ",")[[1]])
m <- do.call(mstl, a)
cat(sprintf("%.17g\n", x), sep = "", file = file.path(args[1], "y"))
write.table(format(unclass(m)[, -1], digits = 17), file.path(args[1], "r"), quote = FALSE,
            row.names = FALSE, col.names = FALSE)
cat(colnames(m)[-1], "\n", file = file.path(args[1], "names"))
"""


def columns(text):
    rows = [[float(v) for v in line.split()] for line in text.splitlines() if line.strip()]
    return [list(c) for c in zip(*rows)]


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    rscript = sys.argv[2] if len(sys.argv) == 3 else "Rscript"
    for name, expr, periods, spans in SERIES:
        with tempfile.TemporaryDirectory() as work:
            program = os.path.join(work, "mstl.R")
            with open(program, "w") as f:
                f.write(R_PROGRAM)
            joined = ",".join(str(p) for p in periods)
            spans_arg = "NULL" if spans is None else ",".join(str(s) for s in spans)
            subprocess.run([rscript, "--vanilla", program, work, expr, joined, spans_arg], check=True)
            with open(os.path.join(work, "y")) as f:
                y = f.read()
            with open(os.path.join(work, "names")) as f:
                names = f.read().split()
            with open(os.path.join(work, "r")) as f:
                theirs = columns(f.read())
        options = ["periods=" + joined] + ([] if spans is None else ["seasonal=" + spans_arg])
        ours = columns(subprocess.run([sys.argv[1]] + options, input=y, capture_output=True,
                                      text=True, check=True).stdout)
        largest = max(abs(float(v)) for v in y.split())
        diffs = ["%s %.3g" % (c, max(abs(u - v) for u, v in zip(a, b)))
                 for c, a, b in zip(names, ours, theirs)]
        print("%s, n = %d, periods %s, max |y| %.6g: largest |ours - R's|: %s"
              % (name, len(y.split()), joined, largest, ", ".join(diffs)))


if __name__ == "__main__":
    main()
