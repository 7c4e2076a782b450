#!/usr/bin/env python3
"""Turns the JSON output of armafit_bench into the Markdown tables of docs/performance.md:
one evaluation against its chain, whole fits, and throughput on threads with its scaling."""
import json
import os
import re
import subprocess
import sys
import time


def machine():
    model = "unknown"
    try:
        for line in subprocess.run(["lscpu"], capture_output=True, text=True).stdout.splitlines():
            if line.startswith("Model name:"):
                model = line.split(":", 1)[1].strip()
    except OSError:
        pass
    return f"{model}, {os.cpu_count()} cores"


def arguments(name):
    return dict(re.findall(r"(\w+):(\d+)", name))


def main():
    with open(sys.argv[1]) as f:
        runs = [b for b in json.load(f)["benchmarks"] if b.get("run_type") != "aggregate"]
    print(f"{time.strftime('%Y-%m-%d', time.gmtime())}, {machine()}\n")

    evaluations = [b for b in runs if b["name"].startswith("evaluation_against_chain")]
    if evaluations:
        print("| p | q | n | evaluation ns/obs | chain ns/obs | ratio |")
        print("|---|---|---|---|---|---|")
        for b in evaluations:
            a = arguments(b["name"])
            print(f"| {a['p']} | {a['q']} | {int(a['n']):.0e} | {b['ns_per_obs']:.3f} | "
                  f"{b['chain_ns_per_obs']:.3f} | {b['ratio']:.2f} |".replace("e+0", "e"))
        print()

    fits = [b for b in runs if b["name"].startswith("whole_fit")]
    if fits:
        print("| model | n | fits/s | evaluations per fit | µs per evaluation | same as min_wrapper |")
        print("|---|---|---|---|---|---|")
        for b in fits:
            a = arguments(b["name"])
            pq = int(a["pq"])
            rate = b["fits_per_s"]
            count = b["evaluations"]
            print(f"| ARMA({pq},{pq}) + mean | {a['n']} | {rate:.1f} | {count:.0f} | "
                  f"{1e6 / rate / count:.2f} | {'yes' if b['same_as_min_wrapper'] else 'NO'} |")
        print()

    threads = [b for b in runs if b["name"].startswith("fits_on_threads")]
    if threads:
        single = {}
        print("| n | threads | fits/s | scaling | CPU ms per fit |")
        print("|---|---|---|---|---|")
        for b in threads:
            a = arguments(b["name"])
            n = a["n"]
            count = int(re.search(r"threads:(\d+)", b["name"]).group(1))
            rate = b["items_per_second"]
            if count == 1:
                single[n] = rate
            scaling = rate / single[n] if n in single else float("nan")
            # Thread CPU time per fit: flat when the threads do not slow each other down.
            cpu_ms = b["cpu_time"] * {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
            print(f"| {n} | {count} | {rate:.1f} | {scaling:.2f} | {cpu_ms:.3f} |")
        print()


if __name__ == "__main__":
    main()
