#!/usr/bin/env bash
# Seasonal forecasts side by side with R on held-out data (not part of CI): installs
# Debian's r-base-core, r-cran-forecast and r-cran-jsonlite when missing, builds the armafit
# tool (bench preset) and runs bench/compare_seasonal.R, which exports 20 monthly and
# quarterly series from R's datasets and the forecast package, holds out their last 18 or
# 8 observations and forecasts them with `armafit --auto --period S`, with the seasonal
# forecast::auto.arima and with the seasonal naive forecast. Prints Markdown tables.
# Options after the script's name go to every armafit run, e.g. --max-order 3.
# SEASONAL_WINDOWS_BACK=1 holds out the window before the last instead (the last dropped),
# written to build/bench/compare_seasonal_back1.md; SEASONAL_OPTIONS=1 adds the four
# transforms fixed, each with its coverage.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/packages.sh

ensure_packages "${armafit_build_packages[@]}" libbenchmark-dev r-base-core r-cran-forecast \
  r-cran-jsonlite
cmake --preset bench >/dev/null
cmake --build --preset bench --target armafit_cli >/dev/null
work=build/bench/compare_seasonal
if [ "${SEASONAL_WINDOWS_BACK:-0}" != 0 ]; then
  work=${work}_back${SEASONAL_WINDOWS_BACK}
fi
mkdir -p "$work"
{
  echo "armafit at $(git rev-parse --short HEAD)$(git diff --quiet HEAD -- . || echo ' with local changes'), $(Rscript --version 2>&1 | head -n 1)"
  echo
  Rscript bench/compare_seasonal.R build/bench/cli/armafit "$work" "$@"
} | tee "$work.md"
