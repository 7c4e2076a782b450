#!/usr/bin/env bash
# Forecasts of two-period series beside R's stlf and Fourier-term auto.arima (not run in CI):
# installs what is missing (R, its forecast and jsonlite packages among it), builds the
# armafit tool in the bench preset and runs bench/compare_multi_seasonal.R, which holds out
# the last long period of taylor and of sunspot.month and the one before it, and prints a
# Markdown table of MASE and 95% coverage; a copy goes to build/bench/compare_multi_seasonal.md.
# CORES (default 4) is how many cores R's grid of Fourier fits may take; R's forecasts are
# kept in build/bench/compare_multi_seasonal/r_*.rds and reused until those files are deleted.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/packages.sh

ensure_packages "${armafit_build_packages[@]}" libbenchmark-dev r-base-core r-cran-forecast \
  r-cran-jsonlite
cmake --preset bench >/dev/null
cmake --build --preset bench --target armafit_cli >/dev/null
work=build/bench/compare_multi_seasonal
mkdir -p "$work"
{
  echo "armafit at $(git rev-parse --short HEAD)$(git diff --quiet HEAD -- . || echo ' with local changes'), $(Rscript --version 2>&1 | head -n 1)"
  echo
  OMP_NUM_THREADS=1 OPENBLAS_NUM_THREADS=1 \
    Rscript bench/compare_multi_seasonal.R build/bench/cli/armafit "$work" "${CORES:-4}"
} | tee "$work.md"
