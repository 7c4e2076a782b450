#!/usr/bin/env bash
# Order selection and prediction intervals side by side with R (not part of CI): installs
# Debian's r-base-core, r-cran-forecast and r-cran-jsonlite when missing, builds the armafit
# tool (bench preset) and runs bench/compare_r_select.R, which exports twelve series from
# R's datasets, compares the tool's --select with forecast::auto.arima and its prediction
# intervals with R's predict(), and prints the Markdown tables that docs/accuracy.md shows.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/packages.sh

ensure_packages "${armafit_build_packages[@]}" libbenchmark-dev r-base-core r-cran-forecast \
  r-cran-jsonlite
cmake --preset bench >/dev/null
cmake --build --preset bench --target armafit_cli >/dev/null
work=build/bench/compare_r_select
{
  echo "armafit at $(git rev-parse --short HEAD)$(git diff --quiet HEAD -- . || echo ' with local changes'), $(Rscript --version 2>&1 | head -n 1)"
  echo
  Rscript bench/compare_r_select.R build/bench/cli/armafit "$work"
} | tee "$work.md"
