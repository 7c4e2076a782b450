#!/usr/bin/env bash
# Our regression with ARIMA errors beside R's forecast::Arima(xreg =, method = "ML") (not run
# in CI): installs what is missing (R, its forecast and jsonlite packages among it), builds
# regression_at and the armafit tool in the bench preset and runs bench/compare_xreg.R on
# one core, which prints the Markdown table and summary; a copy goes to
# build/bench/compare_xreg.md.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/packages.sh

ensure_packages "${armafit_build_packages[@]}" libbenchmark-dev r-base-core r-cran-forecast \
  r-cran-jsonlite
cmake --preset bench >/dev/null
cmake --build --preset bench --target regression_at armafit_cli >/dev/null
work=build/bench/compare_xreg
mkdir -p "$work"
# One core for both sides, so that the times compare one fit with one fit.
pin=()
if command -v taskset >/dev/null; then
  pin=(taskset -c "$(taskset -cp $$ | sed 's/.*: *//; s/[,-].*//')")
fi
OMP_NUM_THREADS=1 OPENBLAS_NUM_THREADS=1 \
  "${pin[@]}" Rscript bench/compare_xreg.R build/bench/bench/regression_at "$work" \
  build/bench/cli/armafit | tee "$work.md"
