#!/usr/bin/env bash
# The long-format reader on an interleaved file: KEYS keys of ROWS rows each, every row a
# different key than the one before (bench/make_read_input.py --keys), read by read_bench
# (the reader alone) on each of JOBS threads in turn, RUNS rounds, under /usr/bin/time -v;
# prints per thread count the median wall time, the median peak resident memory, the peak
# against the doubles, and the speed against one thread.
#     bench/read_interleaved.sh [READ_BENCH [KEYS [ROWS [RUNS [JOBS...]]]]]
# defaults: build/bench/bench/read_bench, 10^6, 10, 5, and 1 2 15; the file is made once
# in build/read_interleaved (some 400 MB for 10^6 x 10).
set -euo pipefail
cd "$(dirname "$0")/.."
bench=${1:-build/bench/bench/read_bench}
keys=${2:-1000000}
rows=${3:-10}
runs=${4:-5}
shift $(( $# < 4 ? $# : 4 ))
jobs=("$@")
[ ${#jobs[@]} -gt 0 ] || jobs=(1 2 15)
dir=build/read_interleaved
mkdir -p "$dir"
n=$((keys * rows))
input=$dir/keys_${keys}_x_${rows}.csv
[ -s "$input" ] || python3 bench/make_read_input.py "$n" "$input" --keys "$keys"

run_once() {  # run_once JOBS: "seconds peak_kib" of one reading
  /usr/bin/time -v -o "$dir/time.txt" "$bench" "$input" value key "$1" > "$dir/out.txt"
  echo "$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$dir/time.txt")" \
    "$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$dir/time.txt")"
}

# Every thread count in each round, so that a busy spell of the machine slows them all.
declare -A seconds peaks
for i in $(seq "$runs"); do
  for j in "${jobs[@]}"; do
    read -r s p < <(run_once "$j")
    seconds[$j]+="$s " peaks[$j]+="$p "
  done
done
python3 - "$n" "${jobs[@]}" <<PY
import sys
n, jobs = int(sys.argv[1]), sys.argv[2:]
seconds = {$(for j in "${jobs[@]}"; do printf '"%s": "%s", ' "$j" "${seconds[$j]}"; done)}
peaks = {$(for j in "${jobs[@]}"; do printf '"%s": "%s", ' "$j" "${peaks[$j]}"; done)}
def seconds_of(t):
    parts = t.split(":")
    return sum(float(x) * 60 ** i for i, x in enumerate(reversed(parts)))
def median(xs):
    xs = sorted(xs)
    return xs[len(xs) // 2]
doubles_mib = n * 8 / 2**20
one = median([seconds_of(t) for t in seconds[jobs[0]].split()])
print(f"{n} observations, {doubles_mib:.1f} MiB of doubles; medians of {len(seconds[jobs[0]].split())}")
print("| --jobs | seconds | peak MiB | peak / doubles | speed against " + jobs[0] + " |")
print("|---|---|---|---|---|")
for j in jobs:
    s = median([seconds_of(t) for t in seconds[j].split()])
    p = median([int(x) for x in peaks[j].split()]) / 1024
    print(f"| {j} | {s:.2f} | {p:.1f} | {p / doubles_mib:.2f} | {one / s:.1f} |")
PY
