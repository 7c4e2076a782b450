#!/usr/bin/env python3
"""The batch benchmark (scripts/bench runs it): the armafit tool fitting many series of a
long-format file with --by, on 1, 2, 4 and all cores, against min_wrapper in a loop and R.

    batch_bench.py ARMAFIT BATCH_BASELINE WORK_DIR [--no-r] [--large]

Sets: 10^4 simulated ARMA(1,1) + mean series of n = 200 and 10^3 of n = 2000 (phi = 0.6,
theta = 0.3, mean 10, unit shocks, each key its own seed). For each, the tool fits
ARMA(1,1) + mean with its default steps on --jobs 1, 2, 4 and all cores: fits per second,
scaling over --jobs 1, CPU time per fit (user + system, from wait4) and peak resident memory;
beside it the batch layer alone (batch_baseline batchJ: analyse_batch over the series in
memory), whose scaling has no serial reading in it. Then one min_wrapper call per key on one
core: the tool with --no-polish --no-scale against batch_baseline's loops of analyse_series
(the same call with standard errors and diagnostics) and of min_wrapper over the already
read series; and R's arima(method = "CSS") in a loop (bench/batch_r.R), if Rscript is
there. --large adds 10^5 series of n = 100 with --select 2,2 on all cores.
Prints Markdown tables.
"""
import os
import random
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def simulate(n, seed, phi=0.6, theta=0.3, mu=10.0, burn_in=200):
    rng = random.Random(seed)
    gauss = rng.gauss
    x = e = 0.0
    out = []
    for t in range(n + burn_in):
        shock = gauss(0.0, 1.0)
        x = phi * x + shock + theta * e
        e = shock
        if t >= burn_in:
            out.append(mu + x)
    return out


def long_file(work, name, keys, n):
    path = os.path.join(work, name)
    if os.path.exists(path):
        return path
    with open(path + ".part", "w") as f:
        f.write("key,value\n")
        for k in range(keys):
            key = f"s{k:06d}"
            f.write("".join(f"{key},{v!r}\n" for v in simulate(n, 1000003 * n + k)))
    os.replace(path + ".part", path)
    return path


def timed(command):
    """Runs command with standard output discarded; wall seconds, CPU seconds (the child's
    user + system time) and peak resident memory in MiB."""
    started = time.monotonic()
    with open(os.devnull, "wb") as sink:
        child = subprocess.Popen(command, stdout=sink, stderr=subprocess.PIPE)
        _, status, usage = os.wait4(child.pid, 0)
        child.returncode = os.waitstatus_to_exitcode(status)
    wall = time.monotonic() - started
    err = child.stderr.read().decode()
    if child.returncode not in (0,):
        sys.exit(f"{command[0]} failed ({child.returncode}): {err}")
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024.0


def field(text, name):
    parts = text.split()
    return float(parts[parts.index(name) + 1])


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    flags = [a for a in sys.argv[1:] if a.startswith("--")]
    tool, baseline, work = args[:3]
    os.makedirs(work, exist_ok=True)
    cores = len(os.sched_getaffinity(0))
    jobs_list = [j for j in (1, 2, 4) if j < cores] + [cores]
    model = ["--ar", "1", "--ma", "1", "--mean"]
    one_call = ["--no-polish", "--no-scale"]
    with open("/proc/loadavg") as f:
        load = f.read().split()[:3]
    print(f"cores: {cores} (CPU affinity); load average before the runs: {' '.join(load)}\n")

    sets = [("n200", 10000, 200), ("n2000", 1000, 2000)]
    threads_rows, floor_rows = [], []
    batch = ["--by", "key", "--column", "value", "--format", "csv"]
    for name, keys, n in sets:
        path = long_file(work, f"{name}.csv", keys, n)
        observations_mib = keys * n * 8 / 2**20
        base = base_layer = None
        for jobs in jobs_list:
            wall, cpu, peak = timed([tool] + batch + model + ["--jobs", str(jobs), path])
            layer = subprocess.run([baseline, path, f"batch{jobs}", "1", "1", "1"],
                                   capture_output=True, text=True, check=True).stdout
            rate, layer_rate = keys / wall, keys / field(layer, "seconds")
            base = base or rate
            base_layer = base_layer or layer_rate
            threads_rows.append(
                f"| {keys} | {n} | {jobs} | {rate:.1f} | {rate / base:.2f} | "
                f"{1000 * cpu / keys:.3f} | {peak:.0f} | {observations_mib:.1f} | "
                f"{layer_rate:.1f} | {layer_rate / base_layer:.2f} | "
                f"{layer_rate / base_layer / jobs:.2f} |")
        wall, cpu, peak = timed([tool] + batch + model + one_call + ["--jobs", "1", path])
        tool_rate = keys / wall
        floors = {}
        for mode in ("analyse", "min_wrapper"):
            out = subprocess.run([baseline, path, mode, "1", "1", "1"], capture_output=True,
                                 text=True, check=True).stdout
            floors[mode] = keys / field(out, "seconds")
        r_text = "not run"
        if "--no-r" not in flags and subprocess.run(["which", "Rscript"],
                                                    capture_output=True).returncode == 0:
            r = subprocess.run(["Rscript", os.path.join(HERE, "batch_r.R"), path, "1", "1"],
                               capture_output=True, text=True, check=True).stdout
            r_text = f"{keys / field(r, 'seconds'):.1f}"
        floor_rows.append(
            f"| {keys} | {n} | {tool_rate:.1f} | {floors['analyse']:.1f} | "
            f"{floors['analyse'] / tool_rate:.2f} | {floors['min_wrapper']:.1f} | "
            f"{floors['min_wrapper'] / tool_rate:.2f} | {r_text} |")

    print("**Threads**: ARMA(1,1) + mean with the tool's default steps (scaling, polish, "
          "standard errors, diagnostics). The tool: `--format csv`, output discarded, reading "
          "and printing included, CPU time user + system. The batch layer: analyse_batch on the "
          "series already in memory, the same fits\n")
    print("| series | n | jobs | tool fits/s | tool scaling | CPU ms per fit | peak MiB | "
          "observations MiB | batch layer fits/s | batch layer scaling | scaling / jobs |")
    print("|---|---|---|---|---|---|---|---|---|---|---|")
    print("\n".join(threads_rows))
    print(f"\n**One core, one min_wrapper call per key** (`{' '.join(one_call)}`): the tool, "
          "reading and printing included; analyse_series in a loop over the series already in "
          "memory (the same call, standard errors and diagnostics); min_wrapper in a loop; "
          "R's `arima(method = \"CSS\")` in a loop\n")
    print("| series | n | tool fits/s | analyse_series loop | loop / tool | min_wrapper loop | "
          "loop / tool | R fits/s |")
    print("|---|---|---|---|---|---|---|---|")
    print("\n".join(floor_rows))

    if "--large" in flags:
        path = long_file(work, "large.csv", 100000, 100)
        wall, cpu, peak = timed([tool, "--by", "key", "--column", "value", "--select", "2,2",
                                 "--mean", "--format", "csv", path])
        print(f"\n**10^5 series of n = 100, `--select 2,2 --mean`, all {cores} cores**: "
              f"{wall:.1f} s, CPU {cpu:.1f} s, peak {peak:.0f} MiB for "
              f"{100000 * 100 * 8 / 2**20:.0f} MiB of observations "
              f"({os.path.getsize(path) / 2**20:.0f} MiB of CSV)")
    with open("/proc/loadavg") as f:
        print(f"\nload average after the runs: {' '.join(f.read().split()[:3])}")


if __name__ == "__main__":
    main()
