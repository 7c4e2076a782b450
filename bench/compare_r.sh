#!/usr/bin/env bash
# Side by side with R (not part of CI): installs Debian's r-base-core when missing, builds
# the bench preset (compare_fits and the armafit tool), and runs bench/compare_r.R, which
# prints the Markdown table that docs/accuracy.md shows. An optional argument gives the series
# lengths of the simulated series, e.g. "1000,10000" (default 1000,10000,100000).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/packages.sh

ensure_packages "${armafit_build_packages[@]}" libbenchmark-dev r-base-core
cmake --preset bench >/dev/null
cmake --build --preset bench --target compare_fits armafit_cli >/dev/null
work=build/bench/compare_r
Rscript bench/compare_r.R build/bench/bench/compare_fits build/bench/cli/armafit "$work" "$@" \
  | tee "$work.md"
