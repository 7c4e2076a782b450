"""Python threads fitting at once: the interpreter lock is released for every fit, and each
thread gets the serial result bit for bit."""

import os
import threading
import time

import numpy

import armafit
from conftest import simulated_arma

# Sixteen different series, long enough that a fit (some 25 ms here) dwarfs the
# conversions around it, which hold the lock.
series = [simulated_arma(100 + i, 10000, phi=(0.5,), theta=(0.3,), mu=float(i)) for i in range(16)]


def fingerprint(result):
    values = list(result.params.values) + [result.sigma, result.neg_log_likelihood]
    return numpy.array(values).view(numpy.uint64).tolist()


def fit_one(i):
    return fingerprint(armafit.fit(series[i], order=(2, 0, 2)))


def run_serial_and_threaded():
    start = time.perf_counter()
    serial = [fit_one(i) for i in range(16)]
    serial_time = time.perf_counter() - start

    results = [None] * 16
    barrier = threading.Barrier(16)

    def worker(i):
        barrier.wait()
        results[i] = fit_one(i)

    threads = [threading.Thread(target=worker, args=(i,)) for i in range(16)]
    start = time.perf_counter()
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    parallel_time = time.perf_counter() - start
    return serial, serial_time, results, parallel_time


def test_sixteen_threads_give_the_serial_results_and_run_at_once():
    cores = len(os.sched_getaffinity(0))
    # A burst of other work on the machine can take a core for a moment, so the timing gets
    # three tries; a lock held through the fits fails every one of them.
    for attempt in range(3):
        serial, serial_time, results, parallel_time = run_serial_and_threaded()
        assert results == serial
        print(f"16 fits: serial {serial_time:.3f} s, on 16 threads {parallel_time:.3f} s")
        # With the lock held the threads would take the serial time or more; released, two
        # cores halve it. 0.8 leaves room for a busy machine while no lock-bound run passes.
        if cores < 2 or parallel_time < 0.8 * serial_time:
            break
    if cores >= 2:
        assert parallel_time < 0.8 * serial_time, (parallel_time, serial_time, cores)
