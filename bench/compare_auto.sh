#!/usr/bin/env bash
# The automatic search side by side with R on held-out data (not part of CI): installs
# Debian's r-base-core, r-cran-forecast and r-cran-jsonlite when missing, builds the armafit
# tool (bench preset) and runs bench/compare_auto.R, which exports 22 non-seasonal series
# from R's datasets, forecasts their last observations with `armafit --auto` and with
# forecast::auto.arima (stepwise and exhaustive), and checks every candidate of
# `--select 3,3` against arima(method = "CSS"). Prints Markdown tables.
# AUTO_WINDOWS_BACK=1 holds out the window before the last instead (the last dropped),
# written to build/bench/compare_auto_back1.md.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/packages.sh

ensure_packages "${armafit_build_packages[@]}" libbenchmark-dev r-base-core r-cran-forecast \
  r-cran-jsonlite
cmake --preset bench >/dev/null
cmake --build --preset bench --target armafit_cli >/dev/null
work=build/bench/compare_auto
if [ "${AUTO_WINDOWS_BACK:-0}" != 0 ]; then
  work=${work}_back${AUTO_WINDOWS_BACK}
fi
mkdir -p "$work"
{
  echo "armafit at $(git rev-parse --short HEAD)$(git diff --quiet HEAD -- . || echo ' with local changes'), $(Rscript --version 2>&1 | head -n 1)"
  echo
  Rscript bench/compare_auto.R build/bench/cli/armafit "$work"
} | tee "$work.md"
