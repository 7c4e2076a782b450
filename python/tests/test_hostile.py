"""What a hostile caller gets: each meaningless or impossible request refused with the
documented error, before any long work (every case here takes well under a second)."""

import re
import resource
import subprocess
import time

import dask.dataframe
import numpy
import pandas
import pytest

import armafit
import armafit.dask
from armafit import _batch_request, _core
from conftest import simulated_arma

y = simulated_arma(11, 120, phi=(0.6,), mu=3.0)
fitted = armafit.fit(y, order=(1, 0, 0))
frame = pandas.DataFrame({"unique_id": numpy.repeat(["a", "b"], 60), "y": y})
dates = pandas.date_range("2001-01-01", periods=len(y), freq="MS")
# The request of every key of a batch, as fit_many gives it to the compiled module.
batch_options = _batch_request.options_for((1, 0, 0), None, 2, (80, 95), None, None, False,
                                           None, False, True, True)


def masked():
    values = numpy.ma.masked_array(y.copy(), mask=numpy.zeros(len(y), dtype=bool))
    values[7] = numpy.ma.masked
    return values


CASES = [
    # Models that the observations cannot carry: an exact fit would show sigma near 0.
    ("two values, ARMA(1,1)", lambda: armafit.fit([1.0, 2.0], order=(1, 0, 1)), ValueError,
     r"^order = \(1, 0, 1\): n = 2 is too short for ARMA\(1,1\) with mean \(4 parameters "
     r"with sigma need n > 4\)$"),
    ("one value", lambda: armafit.fit([5.0]), ValueError,
     r"^order = \(0, 0, 0\): n = 1 is too short for ARMA\(0,0\) with mean"),
    ("p = 5000 on 50", lambda: armafit.fit(y[:50], order=(5000, 0, 0)), ValueError,
     r"^order\[0\] \(p\) must be at most 1000, got 5000$"),
    ("p = 500 on 50", lambda: armafit.fit(y[:50], order=(500, 0, 0)), ValueError,
     r"^order = \(500, 0, 0\): n = 50 is too short"),
    ("p = 5000 on a long series", lambda: armafit.fit(numpy.zeros(20000), order=(5000, 0, 0)),
     ValueError, r"^order\[0\] \(p\) must be at most 1000, got 5000$"),
    ("q = 1001", lambda: armafit.fit(y, order=(0, 0, 1001)), ValueError,
     r"^order\[2\] \(q\) must be at most 1000"),
    ("select up to 2000", lambda: armafit.select(y, 2000, 0), ValueError, r"^max_p must be at most 1000"),
    ("p = 118 on 120", lambda: armafit.fit(y, order=(118, 0, 0)), ValueError,
     r"^order = \(118, 0, 0\): n = 120 is too short for ARMA\(118,0\) with mean"),
    ("differenced away", lambda: armafit.fit(y[:4], order=(2, 1, 0), mean=False), ValueError,
     r"^order = \(2, 1, 0\): n = 4 is too short for ARIMA\(2,1,0\) \(3 parameters with "
     r"sigma need n - 1 > 3\)$"),
    # Horizons beyond the documented limit, and so beyond what memory allows.
    ("h = 10**9", lambda: fitted.forecast(10**9), ValueError, r"^h must be at most 1000000 steps"),
    ("h one past the limit", lambda: fitted.forecast(armafit.max_horizon + 1), ValueError,
     r"^h must be at most 1000000 steps, got 1000001$"),
    ("plot h = 10**9", lambda: fitted.plot(10**9), ValueError, r"^h must be at most"),
    ("predict far ahead", lambda: fitted.predict(0, 10**9), ValueError, r"^end - nobs \+ 1 must be at most"),
    ("fit_many forecast = 10**9", lambda: armafit.fit_many(frame, forecast=10**9), ValueError,
     r"^forecast must be at most 1000000 steps"),
    # What is no series, or holds a value that is none.
    ("None", lambda: armafit.fit(None), TypeError, r"^y must be a sequence of numbers, got None$"),
    ("a masked value", lambda: armafit.fit(masked()), ValueError,
     r"^y at position 7 is masked; every value must be a finite number$"),
    ("NaN in a Series", lambda: armafit.fit(pandas.Series(numpy.r_[y[:5], numpy.nan], index=dates[:6])),
     ValueError, r"^y at position 5 \(index label 2001-06-01 00:00:00\) is nan; "
     r"every value must be a finite number$"),
    # Dates that do not increase: forecasts would run backwards or be numbered.
    ("reversed dates", lambda: armafit.fit(pandas.Series(y, index=dates[::-1])), ValueError,
     r"^y: its index must increase strictly, but position 1 \(2010-11-01 00:00:00\) does not "
     r"come after position 0"),
    ("all-duplicate dates", lambda: armafit.fit(pandas.Series(y, index=[dates[0]] * len(y))),
     ValueError, r"^y: its index must increase strictly"),
    ("repeated periods", lambda: armafit.fit(pandas.Series(y[:4], index=pandas.PeriodIndex(
        ["2001Q1", "2001Q2", "2001Q2", "2001Q3"], freq="Q"))), ValueError,
     r"^y: its index must increase strictly, but position 2"),
    # Frames whose columns would clash with the results.
    *[(f"key column named {name!r}",
       (lambda name=name: armafit.fit_many(frame.rename(columns={"unique_id": name}), by=name,
                                           order=(1, 0, 0), forecast=2)),
       ValueError, rf"^by: the key column '{name}' has the name of a column of the results")
      for name in ("mean", "model", "sigma", "n", "p", "error", "h", "ar1", "lower_95", "warnings")],
    ("two columns named y", lambda: armafit.fit_many(
        pandas.concat([frame, frame[["y"]]], axis=1)), ValueError,
     r"^value: df has more than one column named 'y'$"),
    ("select with p in order", lambda: armafit.fit_many(frame, select=(1, 1), order=(2, 0, 0)),
     ValueError, r"^order = \(2, 0, 0\) with select: the selection chooses p and q"),
    # What the automatic search chooses itself, given all the same: it would be ignored (a
    # quadratic term left an all-NaN column), so it is refused as the tool refuses --auto
    # with --ar, --diff, --mean, --drift, --quadratic or --allow-inadmissible.
    *[(f"{name} auto=True with {given}", (lambda call=call, keywords=keywords: call(auto=True, **keywords)),
       ValueError, "^auto=True chooses the differencing, the constant and the orders itself "
                   r"\(admissible models only\): drop " + re.escape(given) + "$")
      for name, call in [("fit_many", lambda **k: armafit.fit_many(frame, **k)),
                         ("fit_many holdout", lambda **k: armafit.fit_many(frame, holdout=3, **k)),
                         ("backtest", lambda **k: armafit.backtest(y, 3, **k)),
                         ("backtest_many", lambda **k: armafit.backtest_many(frame, 3, **k)),
                         ("dask fit_many", lambda **k: armafit.dask.fit_many(
                             dask.dataframe.from_pandas(frame, npartitions=1), **k)),
                         ("dask backtest_many", lambda **k: armafit.dask.backtest_many(
                             dask.dataframe.from_pandas(frame, npartitions=1), 3, **k))]
      for keywords, given in [(dict(order=(1, 0, 0)), "order=(1, 0, 0)"),
                              (dict(order=(0, 1, 0)), "order=(0, 1, 0)"),
                              (dict(mean=True), "mean=True"), (dict(mean=False), "mean=False"),
                              (dict(drift=True), "drift=True"), (dict(drift=False), "drift=False"),
                              (dict(quadratic=True), "quadratic=True"),
                              (dict(allow_inadmissible=True), "allow_inadmissible=True")]],
    # A horizon's fault names the argument it was given as.
    ("fit_many holdout of 0", lambda: armafit.fit_many(frame, holdout=0), ValueError,
     r"^holdout must be at least 1, got 0$"),
    ("fit_many holdout of 2.5", lambda: armafit.fit_many(frame, holdout=2.5), TypeError,
     r"^holdout must be an integer, got 2.5$"),
    ("backtest h of 7.5", lambda: armafit.backtest(y, 7.5), TypeError, r"^h must be an integer, got 7.5$"),
    ("backtest_many h of 0", lambda: armafit.backtest_many(frame, 0), ValueError, r"^h must be at least 1, got 0$"),
    ("dask backtest_many h of 0", lambda: armafit.dask.backtest_many(
        dask.dataframe.from_pandas(frame, npartitions=1), 0), ValueError, r"^h must be at least 1, got 0$"),
    # Offsets that do not cut the values into series: the compiled batch refuses them
    # before it copies or fits anything.
    *[(f"{name} offsets {offsets}", (lambda run=run, offsets=offsets: run(
        numpy.arange(3.0), numpy.array(offsets, dtype=numpy.int64))), ValueError,
       r"^offsets must rise from 0 to the number of values$")
      for name, run in [("compiled analyse_many", lambda v, o: _core.analyse_many(v, o, batch_options, 1)),
                        ("compiled backtest_many",
                         lambda v, o: _core.backtest_many(v, o, batch_options, 2, 1, 1, 1))]
      for offsets in ([], [1, 3], [0, 2], [0, 4], [0, 3, 2, 3])],
    # Arguments of the statistics.
    ("alpha of 0", lambda: fitted.conf_int(0.0), ValueError, r"^alpha must lie strictly between 0 and 1"),
    ("alpha of 5", lambda: fitted.conf_int(5), ValueError, r"^alpha must lie strictly between 0 and 1"),
    ("predict backwards", lambda: fitted.predict(10, 5), ValueError, r"^end \(5\) comes before start \(10\)"),
    ("predict a date of no series", lambda: fitted.predict("2001-01-01"), TypeError,
     r"^start must be a position \(an integer\): the series has no index"),
]


def children_cpu_seconds():
    """User and system CPU seconds of the finished child processes, which the load of the
    machine does not inflate as it does wall time."""
    used = resource.getrusage(resource.RUSAGE_CHILDREN)
    return used.ru_utime + used.ru_stime


@pytest.mark.parametrize("call,error,pattern", [case[1:] for case in CASES],
                         ids=[case[0] for case in CASES])
def test_is_refused_quickly(call, error, pattern):
    # CPU time, not wall time: a busy machine may hold a refusal back, but only a fit or an
    # allocation that the refusal should have prevented costs the process a second of work.
    began = time.process_time()
    with pytest.raises(error, match=pattern):
        call()
    assert time.process_time() - began < 1.0


def test_the_tool_refuses_a_model_too_large_for_its_series(tool, tmp_path):
    # One line and status 2 for a single series, at once; an error row in a batch.
    data = tmp_path / "short.txt"
    data.write_text("".join(f"{v!r}\n" for v in y[:48]))
    began = children_cpu_seconds()
    done = subprocess.run([tool.path, "--ar", "100", str(data)], capture_output=True, text=True)
    assert children_cpu_seconds() - began < 1.0
    assert (done.returncode, done.stdout) == (2, "")
    assert done.stderr == ("armafit: n = 48 is too short for ARMA(100,0) (101 parameters with "
                           "sigma need n > 101)\n")
