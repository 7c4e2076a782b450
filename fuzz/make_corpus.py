#!/usr/bin/env python3
"""Writes the seed corpus of both fuzzers: the evaluation's edge cases as inputs.

Run from anywhere: python3 fuzz/make_corpus.py. The byte layouts are described at the top of
fuzz/fit_fuzzer.cpp and fuzz/rejected_arguments_fuzzer.cpp.
"""
import math
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))


def fit_input(p, q, mean, drift, quadratic, series, starts, reserved=0):
    n = len(series)
    assert 0 <= p < 5 and 0 <= q < 5 and 1 <= n <= 64
    k = p + q + (mean != 0) + (drift != 0) + (quadratic != 0)
    assert len(starts) == k
    head = bytes([p, q, mean, drift, quadratic, n - 1]) + struct.pack("<i", reserved)
    return head + struct.pack("<%dd" % (n + k), *series, *starts)


def rejected_input(faults, p, q, n, switches=(1, 0, 0), reserved=0):
    return bytes([faults - 1]) + struct.pack("<iii", p, q, n) + bytes(switches) + \
        struct.pack("<i", reserved)


ten = [1.0, 2.5, 2.0, 3.5, 3.0, 4.2, 5.1, 4.8, 6.0, 6.3]
tiny = 5e-324  # the smallest subnormal
fit_cases = {
    "k0_no_parameters": fit_input(0, 0, 0, 0, 0, [1.0, 2.0, 4.0], []),
    "k1_mean_only": fit_input(0, 0, 1, 0, 0, [1.0, 2.0, 4.0], [2.0]),
    "k1_ar1": fit_input(1, 0, 0, 0, 0, [1.0, 0.5, 0.25], [0.5]),
    "k1_ma1": fit_input(0, 1, 0, 0, 0, [1.0, 1.0, 1.0], [0.5]),
    "k1_drift": fit_input(0, 0, 0, 1, 0, [5.0, 5.0, 5.0], [1.0]),
    "k1_quadratic": fit_input(0, 0, 0, 0, 1, [1.0, 3.0, 9.0], [2.0]),
    "q_above_p_time_index": fit_input(1, 3, 1, 1, 0, ten, [0.2, 0.1, 0.4, 0.3, 0.2, 1.0]),
    "q_above_p_no_ar": fit_input(0, 2, 0, 1, 0, [5.0, 5.0, 5.0], [0.0, 0.0, 1.0]),
    "full_model": fit_input(1, 1, 1, 1, 1, ten, [0.5, 0.2, 1.0, 0.1, 0.01]),
    "largest_orders": fit_input(4, 4, 1, 1, 1, ten * 6, [0.1] * 8 + [1.0, 0.1, 0.01]),
    "n1_positive_sum": fit_input(0, 0, 1, 0, 0, [3.0], [1.0]),
    "n1_zero_sum_ar": fit_input(1, 0, 0, 0, 0, [3.0], [0.5]),
    "p_equals_n": fit_input(2, 0, 0, 0, 0, [1.0, 2.0], [0.5, 0.5]),
    "p_above_n": fit_input(4, 1, 1, 0, 0, [1.0, 2.0, 3.0], [0.1, 0.2, 0.3, 0.4, 0.5, 0.0]),
    "switch_bytes_2": fit_input(0, 0, 2, 2, 2, [1.0, 3.0, 9.0, 4.0], [0.0, 0.0, 2.0]),
    "switch_bytes_255": fit_input(1, 0, 255, 0, 255, ten, [0.3, 1.0, 0.0], reserved=-1),
    "perfect_fit": fit_input(1, 0, 1, 0, 0, [10.0, 10.0, 10.0], [0.5, 10.0]),
    "nan_start_later_slot": fit_input(1, 1, 1, 0, 0, ten, [0.1, 0.1, math.nan]),
    "start_outside_bounds": fit_input(0, 0, 1, 0, 0, ten, [1e103]),
    "start_below_bounds": fit_input(1, 0, 1, 0, 0, ten, [0.5, -2e102]),
    "infinite_start": fit_input(0, 1, 0, 1, 0, ten, [-math.inf, 0.0]),
    "nan_observation": fit_input(1, 0, 1, 0, 0, [1.0, math.nan, 2.0, 3.0], [0.1, 1.0]),
    "huge_observations": fit_input(1, 1, 1, 0, 0, [1e308, -1e308, 1e308, 1e308], [0.5, 0.5, 0.0]),
    "infinite_observation": fit_input(0, 0, 0, 1, 0, [math.inf, 1.0, 2.0], [1.0]),
    "subnormal_series": fit_input(0, 1, 1, 0, 0, [tiny, -tiny, tiny, 0.0], [tiny, -0.0]),
}

rejected_cases = {
    "zero_length": rejected_input(1, 1, 1, 0),
    "negative_length": rejected_input(1, 0, 0, -5),
    "negative_ar_order": rejected_input(2, -1, 0, 10),
    "negative_ma_order": rejected_input(4, 0, -2147483648, 10),
    "null_series": rejected_input(8, 1, 1, 100),
    "null_params": rejected_input(16, 2, 0, 10),
    "every_fault": rejected_input(31, -1, -1, 0),
    "null_series_huge_length": rejected_input(8, 2147483647, 2147483647, 2147483647),
}

for folder, cases in (("fit", fit_cases), ("rejected_arguments", rejected_cases)):
    path = os.path.join(here, "corpus", folder)
    os.makedirs(path, exist_ok=True)
    for name, data in cases.items():
        with open(os.path.join(path, name), "wb") as f:
            f.write(data)
