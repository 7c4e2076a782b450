#!/usr/bin/env bash
# A plain fit of a long series against the floor of reading it: `armafit FILE` (ARMA(0,0),
# nothing to search) on N observations, one a line, beside bench/strtod_loop.c (fgets and
# strtod into an array), each run RUNS times under /usr/bin/time -v; prints the medians of
# wall time and peak resident memory, and their ratios to the loop and to the doubles.
#     bench/long_fit.sh [ARMAFIT [N [RUNS [FILE]]]]
# defaults: build/linux/cli/armafit, 10^7, 5, and a FILE of N lines made once in
# build/long_fit by bench/make_read_input.py (some 180 MB for 10^7).
set -euo pipefail
cd "$(dirname "$0")/.."
armafit=${1:-build/linux/cli/armafit}
n=${2:-10000000}
runs=${3:-5}
dir=build/long_fit
mkdir -p "$dir"
input=${4:-$dir/plain_$n.txt}
[ -s "$input" ] || python3 bench/make_read_input.py "$n" "$input"
cc -O2 -Wall -Wextra -o "$dir/strtod_loop" bench/strtod_loop.c

run_once() {  # run_once COMMAND...: "seconds peak_kb" of one run
  /usr/bin/time -v -o "$dir/time.txt" "$@" > "$dir/out.txt"
  echo "$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$dir/time.txt")" \
    "$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$dir/time.txt")"
}

# The two in turn, so that a busy spell of the machine slows both.
loop_seconds=() loop_peaks=() tool_seconds=() tool_peaks=()
for i in $(seq "$runs"); do
  read -r s p < <(run_once "$dir/strtod_loop" "$input")
  loop_seconds+=("$s") loop_peaks+=("$p")
  read -r s p < <(run_once "$armafit" "$input")
  tool_seconds+=("$s") tool_peaks+=("$p")
done

{
  echo "loop ${loop_seconds[*]} / ${loop_peaks[*]}"
  echo "armafit ${tool_seconds[*]} / ${tool_peaks[*]}"
} | python3 -c '
import statistics, sys
n = int(sys.argv[1])
def seconds(clock):  # m:ss.ss or h:mm:ss
    total = 0.0
    for part in clock.split(":"):
        total = total * 60 + float(part)
    return total
rows = {}
for line in sys.stdin:
    name, rest = line.split(None, 1)
    clocks, peaks = rest.split("/")
    rows[name] = ([seconds(c) for c in clocks.split()], [int(p) * 1024 / 1e6 for p in peaks.split()])
doubles = 8.0 * n / 1e6
loop = statistics.median(rows["loop"][0])
print("%d observations, doubles %.1f MB, median of %d runs" % (n, doubles, len(rows["loop"][0])))
print("| program | seconds | / loop | peak MB | / doubles | all seconds |")
print("|---|---|---|---|---|---|")
for name in ("loop", "armafit"):
    times, peaks = rows[name]
    t, p = statistics.median(times), statistics.median(peaks)
    print("| %s | %.3f | %.2f | %.1f | %.2f | %s |" % (name, t, t / loop, p, p / doubles,
          " ".join("%.2f" % v for v in times)))
' "$n"
