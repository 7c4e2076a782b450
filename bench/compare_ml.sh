#!/usr/bin/env bash
# Our exact likelihood and maximum-likelihood fits beside R's arima (not run in CI):
# installs what is missing (R and its forecast package among it), builds exact_fits in the
# bench preset and runs bench/compare_ml.R on one core, which prints the Markdown table
# and summary; a copy goes to build/bench/compare_ml.md.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/packages.sh

ensure_packages "${armafit_build_packages[@]}" libbenchmark-dev r-base-core r-cran-forecast
cmake --preset bench >/dev/null
cmake --build --preset bench --target exact_fits >/dev/null
work=build/bench/compare_ml
mkdir -p "$work"
# One core for both sides, so that the times compare one fit with one fit.
pin=()
if command -v taskset >/dev/null; then
  pin=(taskset -c "$(taskset -cp $$ | sed 's/.*: *//; s/[,-].*//')")
fi
OMP_NUM_THREADS=1 OPENBLAS_NUM_THREADS=1 \
  "${pin[@]}" Rscript bench/compare_ml.R build/bench/bench/exact_fits "$work" | tee "$work.md"
