#!/usr/bin/env bash
# Rolling-origin backtests at scale (not part of CI): 10,000 simulated series of n = 200,
# 10 origins of 12-step forecasts each, with `--select 2,2 --mean` and with `--auto` on
# every core, against forecast::tsCV over auto.arima in R on 100 of them; prints the times
# and the cost per series-origin of each, and the accuracy summary over the keys. Then the
# real series of bench/compare_auto.R from 5 origins each (bench/backtest_real.R).
#   bench/backtest.sh [COUNT [R_COUNT [AUTO_COUNT]]]   (ARMAFIT=path/to/armafit: a built tool)
# AUTO_COUNT (default COUNT) runs --auto on the first AUTO_COUNT series only.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/packages.sh

count=${1:-10000}
r_count=${2:-100}
auto_count=${3:-$count}
n=200
h=12
origins=10
ensure_packages "${armafit_build_packages[@]}" r-base-core r-cran-forecast r-cran-jsonlite
if [ -z "${ARMAFIT:-}" ]; then
  cmake --preset bench >/dev/null
  cmake --build --preset bench --target armafit_cli >/dev/null
  ARMAFIT=build/bench/cli/armafit
fi
work=build/bench/backtest
mkdir -p "$work"
python3 bench/backtest_series.py "$count" "$n" "$r_count" "$work/series.csv" "$work/r_series.csv"

run() {
  local name=$1 count=$2 series=$3
  shift 3
  local start end
  start=$(date +%s.%N)
  "$ARMAFIT" --by id --column y "$@" --backtest "$h" --origins "$origins" --format csv \
    --accuracy-file "$work/$name.accuracy.csv" "$series" >"$work/$name.csv" 2>"$work/$name.err" || true
  end=$(date +%s.%N)
  python3 - "$name" "$start" "$end" "$count" "$origins" "$work/$name.accuracy.csv" <<'PY'
import csv, sys
name, start, end, count, origins, accuracy = sys.argv[1:]
seconds = float(end) - float(start)
per = seconds / (int(count) * int(origins)) * 1e3
print(f"{name}: {seconds:.2f} s for {count} series x {origins} origins, {per:.4f} ms per series-origin")
with open(accuracy.replace(".accuracy.csv", ".per"), "w") as f:
    f.write(f"{per}\n")
with open(accuracy) as f:
    rows = {r["measure"]: r for r in csv.DictReader(f)}
print("  over keys: " + ", ".join(f"{m} mean {float(rows[m]['mean']):.4g} median {float(rows[m]['median']):.4g}"
                                 for m in ("mae", "rmse", "mase", "smape")) +
      f", coverage80 {float(rows['coverage80']['pooled']):.4f}, coverage95 {float(rows['coverage95']['pooled']):.4f}")
PY
}

echo "armafit at $(git rev-parse --short HEAD), $(nproc) cores, $(Rscript --version 2>&1 | head -n 1)"
run select "$count" "$work/series.csv" --select 2,2 --mean
head -n $((auto_count * n + 1)) "$work/series.csv" >"$work/auto_series.csv"
run auto "$auto_count" "$work/auto_series.csv" --auto
read -r r_seconds r_fits < <(Rscript bench/backtest_r.R "$work/r_series.csv" "$h" "$origins")
python3 - "$r_seconds" "$r_fits" "$work/auto.per" "$work/select.per" <<'PY'
import sys
seconds, fits = float(sys.argv[1]), int(sys.argv[2])
r_per = seconds / fits * 1e3
auto, select = (float(open(path).read()) for path in sys.argv[3:5])
print(f"R tsCV(auto.arima), one core: {seconds:.2f} s for {fits} series-origins, {r_per:.3f} ms per series-origin")
print(f"ratio R / armafit per series-origin: --auto {r_per / auto:.1f}, --select 2,2 --mean {r_per / select:.1f}")
PY
echo
Rscript bench/backtest_real.R "$ARMAFIT" "$work/real" 5
