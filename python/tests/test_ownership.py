"""A FitResult owns its data: nothing done to the input or to what it hands out changes it,
and it pickles to an equal result that forecasts the same bits, in this process or another
(multiprocessing, Dask)."""

import multiprocessing
import pickle

import dask
import numpy
import pandas
import pytest

import armafit
from conftest import simulated_arma

y = simulated_arma(21, 150, phi=(0.6,), theta=(0.3,), mu=10.0)


def bits(frame):
    return numpy.asarray(frame, dtype=float).view(numpy.uint64).tolist()


def fit_copy(values):
    # Runs in a child process: a fit to return across the process boundary.
    return armafit.fit(values, order=(1, 0, 1))


class TestMutation:
    def test_changing_the_array_afterwards_changes_no_forecast(self):
        fresh = armafit.fit(y.copy(), order=(1, 0, 1))
        buffer = y.copy()
        result = armafit.fit(buffer, order=(1, 0, 1))
        buffer[:] = y + 100.0
        assert result == fresh
        assert bits(result.forecast(5)) == bits(fresh.forecast(5))
        assert bits(result.predict()) == bits(fresh.predict())

    def test_an_automatic_choice_keeps_its_own_series(self):
        walk = numpy.cumsum(y)
        fresh = armafit.auto(walk.copy(), max_order=2)[1]
        buffer = walk.copy()
        result = armafit.auto(buffer, max_order=2)[1]
        buffer[:] = walk[::-1]
        assert isinstance(result, armafit.FitResult) and result == fresh
        assert bits(result.forecast(5)) == bits(fresh.forecast(5))

    def test_changing_the_series_afterwards_changes_no_forecast(self):
        series = pandas.Series(y.copy(), index=pandas.date_range("2000-01", periods=len(y), freq="MS"))
        result = armafit.fit(series, order=(1, 0, 1))
        before = result.forecast(4)
        series.iloc[-1] = 1e6
        pandas.testing.assert_frame_equal(result.forecast(4), before)

    def test_what_it_hands_out_are_copies(self):
        result = armafit.fit(y, order=(1, 0, 1))
        summary, forecast, resid = str(result.summary()), result.forecast(3), result.resid.copy()
        params = result.params
        params["ar1"] = 0.0
        result.bse[:] = 0.0
        result.resid[:] = 0.0
        result.fittedvalues[:] = 0.0
        assert result.params["ar1"] != 0.0
        assert str(result.summary()) == summary
        assert bits(result.forecast(3)) == bits(forecast)
        assert bits(result.resid) == bits(resid)

    def test_its_arrays_are_read_only(self):
        result = armafit.fit(y, order=(1, 0, 1))
        for name in ("params", "bse", "resid", "fitted"):
            with pytest.raises(ValueError, match="read-only"):
                result._record[name][0] = 0.0
        with pytest.raises(ValueError, match="read-only"):
            result._series[0] = 0.0


class TestPickle:
    @pytest.mark.parametrize("make", [
        lambda: armafit.fit(y, order=(1, 0, 1)),
        lambda: armafit.fit(pandas.Series(y, index=pandas.period_range("1990Q1", periods=len(y), freq="Q"),
                                          name="sales"), order=(2, 1, 0), drift=True),
        lambda: armafit.select(y, 2, 1)[1],
        lambda: armafit.auto(numpy.cumsum(y), max_order=2)[1],
    ], ids=["array", "named quarterly series, differenced", "selection", "automatic search"])
    def test_round_trip_gives_an_equal_result_with_the_same_forecasts(self, make):
        result = make()
        again = pickle.loads(pickle.dumps(result))
        assert again == result and again is not result
        pandas.testing.assert_frame_equal(again.forecast(6, level=(50, 99)),
                                          result.forecast(6, level=(50, 99)))
        assert bits(again.forecast(6)) == bits(result.forecast(6))
        assert bits(again.resid) == bits(result.resid)
        assert again.summary() == result.summary()
        assert not again._record["params"].flags.writeable

    def test_a_different_fit_is_not_equal(self):
        one = armafit.fit(y, order=(1, 0, 1))
        assert one != armafit.fit(y, order=(1, 0, 0))
        assert one != armafit.fit(y[:-1], order=(1, 0, 1))
        assert one != armafit.fit(pandas.Series(y), order=(1, 0, 1))

    def test_a_corrupt_state_is_refused(self):
        kept = armafit.fit(y, order=(1, 0, 1))._record["analysis"]
        state = kept.__getstate__()
        with pytest.raises(ValueError, match="does not hold together"):
            type(kept).__new__(type(kept)).__setstate__(state[:5] + ([1.0],) + state[6:])

    def test_a_fit_comes_back_from_another_process(self):
        with multiprocessing.get_context("spawn").Pool(1) as pool:
            result = pool.apply(fit_copy, (y,))
        assert result == armafit.fit(y, order=(1, 0, 1))
        assert bits(result.forecast(3)) == bits(armafit.fit(y, order=(1, 0, 1)).forecast(3))

    def test_a_dask_task_returns_a_fit(self):
        task = dask.delayed(armafit.fit)(y, order=(1, 0, 1))
        (result,) = dask.compute(task, scheduler="processes", num_workers=1)
        assert result == armafit.fit(y, order=(1, 0, 1))
