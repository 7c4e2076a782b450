"""What a fit_result shows: parameters by name, residuals and fitted values on the series'
index, forecasts indexed to continue it, the summary, the plot and to_dict."""

import json
import math
import subprocess
import sys

import matplotlib
matplotlib.use("Agg")
import matplotlib.collections
import matplotlib.pyplot as pyplot
import numpy
import pandas
import pytest

import armafit
from conftest import simulated_arma

y = simulated_arma(6, 144, phi=(0.7,), theta=(0.2,), mu=50.0)
monthly = pandas.Series(y, index=pandas.date_range("2012-01-01", periods=len(y), freq="MS"))


class TestFields:
    result = armafit.fit(monthly, order=(1, 0, 1))

    def test_params_and_bse_are_series_keyed_by_name(self):
        for field in (self.result.params, self.result.bse):
            assert isinstance(field, pandas.Series)
            assert list(field.index) == ["ar1", "ma1", "mean"]
        assert (self.result.bse > 0).all()

    def test_resid_and_fitted_sit_on_the_observations_they_belong_to(self):
        # Observation 0 has no computed residual (p = 1): the model takes it as zero.
        resid, fitted = self.result.resid, self.result.fittedvalues
        assert list(resid.index) == list(monthly.index[1:]) == list(fitted.index)
        assert (fitted == monthly[1:] - resid).all()

    def test_differenced_fit_residuals_belong_to_the_last_observations(self):
        walk = pandas.Series(numpy.cumsum(y - 50.0))
        result = armafit.fit(walk, order=(1, 1, 0))
        assert list(result.resid.index) == list(walk.index[2:])
        assert result.order == (1, 1, 0) and result.nobs == len(walk)

    def test_to_dict_is_plain_json(self):
        d = self.result.to_dict()
        again = json.loads(json.dumps(d))
        assert again["params"] == {k: float(v) for k, v in self.result.params.items()}
        assert again["order"] == [1, 0, 1] and len(again["resid"]) == len(y) - 1

    def test_summary_names_every_figure(self):
        text = str(self.result.summary())
        for word in ("ARMA(1,1) with mean", "ar1", "ma1", "mean", "std err", "sigma", "aic",
                     "bic", "Ljung-Box", "AR root modulus", "admissible"):
            assert word in text
        assert format(self.result.params["ar1"], ".6g") in text

    def test_summary_carries_the_warnings(self):
        explosive = numpy.cumsum(numpy.cumsum(y - 50.0))
        result = armafit.fit(explosive, order=(1, 0, 0))
        assert not result.admissible and result.warnings
        assert "warning: " + result.warnings[0] in result.summary()


class TestForecastIndex:
    def test_continues_a_monthly_datetime_index(self):
        frame = armafit.fit(monthly, order=(1, 0, 1)).forecast(4)
        assert list(frame.index) == list(pandas.date_range("2024-01-01", periods=4, freq="MS"))
        assert list(frame.columns) == ["mean", "lower_80", "upper_80", "lower_95", "upper_95"]
        assert (frame["lower_95"] < frame["lower_80"]).all()
        assert (frame["lower_80"] < frame["mean"]).all() and (frame["mean"] < frame["upper_80"]).all()

    def test_reads_the_frequency_off_regular_dates(self):
        dates = pandas.DatetimeIndex(list(monthly.index))   # the same dates, no freq set
        assert dates.freq is None
        frame = armafit.fit(pandas.Series(y, index=dates), order=(1, 0, 0)).forecast(2)
        assert list(frame.index) == [pandas.Timestamp("2024-01-01"), pandas.Timestamp("2024-02-01")]

    def test_continues_a_quarterly_period_index(self):
        quarters = pandas.Series(y[:40], index=pandas.period_range("2015Q1", periods=40, freq="Q"))
        frame = armafit.fit(quarters, order=(1, 0, 0)).forecast(3, level=90)
        assert list(frame.index) == list(pandas.period_range("2025Q1", periods=3, freq="Q"))
        assert list(frame.columns) == ["mean", "lower_90", "upper_90"]

    @pytest.mark.parametrize("series", [y, pandas.Series(y, index=[f"o{i}" for i in range(len(y))]),
                                        pandas.Series(y, index=pandas.DatetimeIndex(
                                            ["2020-01-01", "2020-01-05"] + list(
                                                pandas.date_range("2021-01-01", periods=142))))],
                             ids=["array", "text labels", "irregular dates"])
    def test_else_counts_steps_from_1(self, series):
        frame = armafit.fit(series, order=(1, 0, 0)).forecast(3)
        assert list(frame.index) == [1, 2, 3]

    def test_forecast_of_the_same_fit_is_the_same_every_time(self):
        result = armafit.fit(monthly, order=(1, 0, 1))
        first = result.forecast(6, level=(50, 99))
        pandas.testing.assert_frame_equal(first, result.forecast(6, level=(50, 99)))
        pandas.testing.assert_frame_equal(first.iloc[:3], result.forecast(3, level=(50, 99)))


class TestPlot:
    def test_draws_series_fitted_forecast_and_one_band_per_level(self, tmp_path):
        result = armafit.fit(monthly, order=(1, 0, 1))
        ax = result.plot(h=12, level=(50, 80, 95))
        lines = ax.get_lines()
        assert [line.get_label() for line in lines] == ["series", "fitted", "forecast"]
        assert len(lines[0].get_xdata()) == len(y) and len(lines[1].get_xdata()) == len(y) - 1
        assert len(lines[2].get_xdata()) == 12
        bands = [c for c in ax.collections if isinstance(c, matplotlib.collections.PolyCollection)]
        assert len(bands) == 3
        assert numpy.array_equal(lines[2].get_ydata(), result.forecast(12)["mean"].to_numpy())
        path = tmp_path / "fit.png"
        ax.figure.savefig(path)
        assert path.stat().st_size > 1000 and path.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
        pyplot.close(ax.figure)

    def test_draws_on_the_axes_given(self):
        figure, (left, right) = pyplot.subplots(1, 2)
        assert armafit.fit(y, order=(1, 0, 0)).plot(h=5, ax=right) is right
        assert len(right.get_lines()) == 3 and not left.get_lines()
        pyplot.close(figure)


class TestIntegerIndex:
    @pytest.mark.parametrize("index,after", [
        (pandas.Index(range(1880, 1880 + len(y))), [2024, 2025, 2026]),      # years
        (pandas.RangeIndex(0, 5 * len(y), 5), [720, 725, 730]),
        (pandas.RangeIndex(len(y)), [144, 145, 146]),                         # the default
        (pandas.Index(numpy.arange(len(y), dtype=numpy.uint32) * 2 + 7), [295, 297, 299]),
    ], ids=["years", "range with step 5", "default range", "unsigned, step 2"])
    def test_continues_into_the_forecasts(self, index, after):
        result = armafit.fit(pandas.Series(y, index=index), order=(1, 0, 0))
        assert list(result.forecast(3).index) == after
        assert list(result.predict(len(y) - 1, len(y) + 2).index) == [int(index[-1])] + after

    def test_an_irregular_integer_index_counts_steps_from_1(self):
        index = numpy.arange(len(y)) ** 2
        assert list(armafit.fit(pandas.Series(y, index=index), order=(1, 0, 0)).forecast(2).index) == [1, 2]


class TestStatistics:
    result = armafit.fit(monthly, order=(1, 0, 1))

    def test_llf_tvalues_and_pvalues(self):
        import scipy.stats
        r = self.result
        assert r.llf == -r.neg_log_likelihood
        assert (r.tvalues == r.params / r.bse).all()
        # The two-sided normal tail, from SciPy: equal to a few roundings.
        expected = 2.0 * scipy.stats.norm.sf(numpy.abs(r.tvalues.to_numpy()))
        assert numpy.allclose(r.pvalues.to_numpy(), expected, rtol=1e-12, atol=0.0)
        assert list(r.pvalues.index) == ["ar1", "ma1", "mean"]

    @pytest.mark.parametrize("alpha,z", [(0.05, 1.959963984540054), (0.1, 1.6448536269514722)])
    def test_conf_int_is_params_plus_minus_the_normal_quantile(self, alpha, z):
        # z: scipy.stats.norm.ppf(1 - alpha / 2), pasted. The module's quantile comes from
        # another algorithm, equal to about 1e-16 relative, so the bounds agree to 1e-13.
        r = self.result
        interval = r.conf_int(alpha)
        assert list(interval.columns) == ["lower", "upper"] and list(interval.index) == list(r.params.index)
        assert numpy.allclose(interval["lower"], r.params - z * r.bse, rtol=1e-13, atol=0.0)
        assert numpy.allclose(interval["upper"], r.params + z * r.bse, rtol=1e-13, atol=0.0)

    def test_predict_is_the_fitted_values_then_the_forecasts(self):
        r = self.result
        inside = r.predict()
        assert list(inside.index) == list(monthly.index)
        assert numpy.isnan(inside.iloc[0]) and (inside.iloc[1:] == r.fittedvalues).all()
        ahead = r.predict(len(y), len(y) + 2)
        assert (ahead.to_numpy() == r.forecast(3)["mean"].to_numpy()).all()
        assert list(ahead.index) == list(pandas.date_range("2024-01-01", periods=3, freq="MS"))
        by_label = r.predict(pandas.Timestamp("2023-11-01"), len(y))
        assert list(by_label.index) == list(pandas.date_range("2023-11-01", periods=3, freq="MS"))
        assert by_label.iloc[-1] == ahead.iloc[0]

    def test_summary_is_the_table_with_the_coefficients_as_a_frame(self):
        r = self.result
        summary = r.summary()
        assert isinstance(summary, armafit.Summary) and isinstance(summary, str)
        assert str(summary).startswith("ARMA(1,1) with mean   n = 144\n")
        frame = summary.as_frame()
        assert list(frame.columns) == ["coef", "std_err", "z", "p_value", "lower_95", "upper_95"]
        assert (frame["coef"] == r.params).all() and (frame["std_err"] == r.bse).all()
        assert (frame["lower_95"] == r.conf_int()["lower"]).all()

    def test_to_dict_is_strict_json_even_when_figures_are_not_finite(self):
        # Values near 1e200 fitted unscaled: their squares overflow, sigma is not finite.
        big = [(-1.0) ** i * 1e200 * (1 + i % 3) for i in range(20)]
        with pytest.warns(armafit.ArmafitWarning):
            result = armafit.fit(big, scale=False)
        d = result.to_dict()
        json.dumps(d, allow_nan=False)
        assert d["sigma"] is None and d["aic"] is None and d["bse"] == {"mean": None}
        assert d["roots"] == {"ar": None, "ma": None}

    def test_resid_and_fitted_keep_the_series_name(self):
        r = armafit.fit(monthly.rename("visitors"), order=(1, 0, 0))
        assert r.resid.name == "visitors" and r.fittedvalues.name == "visitors"
        assert r.predict().name == "visitors"

    def test_levels_below_1_are_fractions(self):
        r = self.result
        pandas.testing.assert_frame_equal(r.forecast(3, level=(0.8, 0.95)), r.forecast(3, level=(80, 95)))
        assert list(r.forecast(2, level=0.9).columns) == ["mean", "lower_90", "upper_90"]

    def test_the_old_class_name_still_works(self):
        assert armafit.fit_result is armafit.FitResult and isinstance(self.result, armafit.fit_result)


def test_the_plot_legend_sits_outside_the_axes():
    result = armafit.fit(monthly, order=(1, 0, 1))
    ax = result.plot(h=24)
    figure = ax.figure
    figure.canvas.draw()
    legend = ax.get_legend().get_window_extent()
    assert legend.x0 >= ax.get_window_extent().x1
    pyplot.close(figure)


def test_import_and_fit_without_pandas_matplotlib_or_dask():
    # A fresh interpreter where those imports fail: the basic fit still works, with dicts.
    script = """
import builtins, sys
real_import = builtins.__import__
def blocked(name, *args, **kwargs):
    if name.split(".")[0] in ("pandas", "matplotlib", "dask", "distributed"):
        raise ImportError("blocked: " + name)
    return real_import(name, *args, **kwargs)
builtins.__import__ = blocked
import armafit
r = armafit.fit([10.2, 9.8, 10.5, 10.1, 9.7, 10.4, 10.0, 9.9, 10.3, 10.6], order=(1, 0, 0))
assert isinstance(r.params, dict) and set(r.params) == {"ar1", "mean"}
f = r.forecast(2)
assert list(f["h"]) == [1, 2] and len(f["upper_95"]) == 2
assert "pandas" not in sys.modules and "dask" not in sys.modules
print("ok")
"""
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True)
    assert done.stdout.strip() == "ok", done.stderr
