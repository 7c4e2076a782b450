#!/usr/bin/env bash
# The decomposition with several periods beside R's forecast::mstl on taylor and
# sunspot.month (not part of CI): installs Debian's r-base-core and r-cran-forecast when
# missing, builds tests/analysis/mstl_decompose (linux preset) and runs
# bench/compare_mstl.py, which prints the largest absolute difference of each component.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/packages.sh

ensure_packages "${armafit_build_packages[@]}" r-base-core r-cran-forecast
cmake --preset linux >/dev/null
cmake --build build/linux --target mstl_decompose >/dev/null
python3 bench/compare_mstl.py build/linux/tests/analysis/mstl_decompose
