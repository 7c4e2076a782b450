"""Ctrl-C during a long selection, batch or single fit: the analysis runs on a thread of its
own while the caller waits for signals, so a process sent SIGINT raises KeyboardInterrupt
within a second even inside one long min_wrapper call, and the process fits on after it."""

import os
import signal
import subprocess
import sys
import time

import pytest

# The child reports when its long call starts, then how it ended. Each call runs for
# seconds on any number of cores (the selection 25 s on 15, each candidate fitted from
# up to three starts, the nested one once its smaller fits are done; the automatic search, every
# candidate fitted up to order 12, 2.3 s, where order 8 takes 0.4 s and would end before the
# signal; the batch 9 s, far longer on 2), so the signal finds it running; each candidate takes well under a
# second. The single fit is one min_wrapper call of about 4.5 s (no scaling, no polish), so
# the signal lands in it. A small fit before and after the interrupt must agree: the stopped
# call's worker, still running, leaves this thread's fits alone.
CHILD = """
import numpy, pandas, sys, warnings, armafit
warnings.simplefilter("ignore")
rng = numpy.random.default_rng(1)
small = rng.normal(size=200)
before = repr(armafit.fit(small, order=(1, 0, 1)).params.tolist())
y = numpy.cumsum(rng.normal(size=2000)) * 0.1 + rng.normal(size=2000)
frame = pandas.DataFrame({"unique_id": numpy.repeat(numpy.arange(1000), 100),
                          "y": rng.normal(size=100000)})
calls = {"select": lambda: armafit.select(y, 12, 12),
         "auto": lambda: armafit.auto(y, max_order=12, search="exhaustive"),
         "fit_many": lambda: armafit.fit_many(frame, select=(3, 3)),
         "fit": lambda: armafit.fit(y[:500], order=(120, 0, 0), polish=False, scale=False),
         "backtest": lambda: armafit.backtest(y, 10, origins=20, select=(6, 6)),
         "backtest_many": lambda: armafit.backtest_many(frame, 5, origins=5, select=(3, 3))}
print("started", flush=True)
try:
    calls[sys.argv[1]]()
    print("finished", flush=True)
except KeyboardInterrupt:
    after = repr(armafit.fit(small, order=(1, 0, 1)).params.tolist())
    print("interrupted" if after == before else "changed: " + before + " " + after, flush=True)
"""


@pytest.mark.parametrize("call", ["select", "auto", "fit_many", "fit", "backtest", "backtest_many"])
def test_sigint_ends_the_call_within_a_second(call):
    child = subprocess.Popen([sys.executable, "-c", CHILD, call], stdout=subprocess.PIPE,
                             text=True, env=os.environ.copy())
    try:
        assert child.stdout.readline() == "started\n"
        time.sleep(0.5)
        sent = time.monotonic()
        child.send_signal(signal.SIGINT)
        ended = child.stdout.readline()
        delay = time.monotonic() - sent
        assert ended == "interrupted\n"
        print(f"{call}: SIGINT to KeyboardInterrupt in {delay:.3f} s")
        assert delay < 1.0
        assert child.wait(timeout=10) == 0
    finally:
        child.kill()
        child.wait()
