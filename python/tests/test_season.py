"""The period read off a pandas index, and seasonal fits against the tool's, bit for bit."""

import math
import pickle

import numpy
import pandas
import pytest

import armafit
from armafit import _season
from test_same_as_tool import assert_fit_equals, assert_forecast_equals

# Ten years of a monthly series: a trend, a season that grows with it, a wobble for noise.
t = numpy.arange(120)
monthly_values = (100 + 0.8 * t) * (1 + 0.2 * numpy.sin(2 * math.pi * t / 12)) + 3 * numpy.sin(1.7 * t)


@pytest.mark.parametrize("index,period", [
    (pandas.period_range("2001-01", periods=24, freq="M"), 12),
    (pandas.date_range("2001-01-01", periods=24, freq="MS"), 12),
    (pandas.date_range("2001-01-31", periods=24, freq="M"), 12),
    (pandas.period_range("2001Q1", periods=24, freq="Q"), 4),
    (pandas.date_range("2001-01-01", periods=24, freq="QS"), 4),
    (pandas.date_range("2001-03-31", periods=24, freq="Q-DEC"), 4),
    (pandas.date_range("2001-01-07", periods=24, freq="W"), 52),
    (pandas.date_range("2001-01-01", periods=24, freq="D"), 7),
    (pandas.date_range("2001-01-01", periods=24, freq="H"), 24),
    (pandas.date_range("2001-01-01", periods=24, freq="2M"), None),
    (pandas.RangeIndex(24), None),
], ids=["monthly periods", "month starts", "month ends", "quarterly periods", "quarter starts",
        "quarter ends", "weekly", "daily", "hourly", "two-monthly", "integers"])
def test_period_of_index(index, period):
    assert _season.period_of_index(index) == period


def test_period_from_a_monthly_and_a_quarterly_index_and_overridden(tool, tmp_path):
    monthly = pandas.Series(monthly_values, index=pandas.period_range("2001-01", periods=120, freq="M"))
    fitted = armafit.fit(monthly, order=(1, 0, 0), seasonal_diff=1, log=True)
    assert fitted.seasonal == {"period": 12, "seasonal_diff": 1, "deseason": None, "log": True}
    report = tool(monthly_values, "--ar", "1", "--mean", "--period", "12", "--seasonal-diff", "1",
                  "--log", "--forecast", "13", tmp_path=tmp_path)
    assert_fit_equals(fitted, report)
    forecast = fitted.forecast(13)
    assert_forecast_equals(forecast, report, [80, 95])
    assert str(forecast.index[0]) == "2011-01"

    quarterly = pandas.Series(monthly_values[:40], index=pandas.date_range("2001-01-01", periods=40, freq="QS"))
    fitted = armafit.fit(quarterly, order=(0, 1, 1), deseason="stl")
    assert fitted.seasonal["period"] == 4
    report = tool(monthly_values[:40], "--ma", "1", "--diff", "1", "--mean", "--period", "4",
                  "--deseason", "stl", "--forecast", "6", tmp_path=tmp_path)
    assert_fit_equals(fitted, report)
    assert_forecast_equals(fitted.forecast(6), report, [80, 95])

    # A pickled seasonal fit forecasts through the same transforms.
    again = pickle.loads(pickle.dumps(fitted))
    assert again.seasonal == fitted.seasonal
    assert again.forecast(6).equals(fitted.forecast(6))

    # period=0 takes the season away; a plain array has none unless given.
    assert armafit.fit(monthly, period=0).seasonal["period"] == 0
    assert armafit.fit(monthly_values).seasonal["period"] == 0
    assert armafit.fit(monthly_values, period=6, seasonal_diff=1).seasonal["period"] == 6


def test_auto_chooses_the_season_as_the_tool_does(tool, tmp_path):
    monthly = pandas.Series(monthly_values, index=pandas.date_range("2001-01-01", periods=120, freq="MS"))
    ranking, best, choice = armafit.auto(monthly, max_order=2)
    report = tool(monthly_values, "--auto", "--period", "12", "--max-order", "2", "--forecast", "4",
                  tmp_path=tmp_path)
    season = report[0]["choice"]["season"]
    assert choice["season"]["strength"] == season["strength"]
    for name in ("phase_means_trend_pieces", "phase_means_f", "phase_means_p_value"):
        assert choice["season"][name] == season[name], name
    assert list(choice["season"]["phase_means_df"]) == season["phase_means_df"]
    assert [o["holdout_mase"] for o in choice["season"]["options"]] == \
        [o["holdout_mase"] for o in season["options"]]
    assert best.seasonal["log"] == report[0]["log"]
    assert best.seasonal["seasonal_diff"] == report[0]["seasonal_diff"]
    assert_fit_equals(best, report[0])
    assert_forecast_equals(best.forecast(4), report[0], [80, 95])
    # period=0 overrides the index: no season is looked for.
    _, plain, choice = armafit.auto(monthly, max_order=1, period=0)
    assert "season" not in choice and plain.seasonal["period"] == 0


@pytest.mark.parametrize("keywords,message", [
    (dict(seasonal_diff=1), "seasonal_diff needs a period"),
    (dict(period=12, seasonal_diff=2), "seasonal_diff must be 0 or 1"),
    (dict(period=1), "period must be 0"),
    (dict(period=12, deseason="loess"), "deseason must be None or"),
    (dict(period=12, seasonal_diff=1, deseason="stl"), "both take the season out"),
])
def test_seasonal_arguments_are_checked(keywords, message):
    with pytest.raises(ValueError, match=message):
        armafit.fit(monthly_values, **keywords)


def test_log_of_a_series_with_a_zero_is_refused():
    y = monthly_values.copy()
    y[5] = 0.0
    with pytest.raises(ValueError, match="observation 6 is 0"):
        armafit.fit(y, log=True)


def test_fit_many_gives_every_key_its_season():
    frame = pandas.DataFrame({"unique_id": ["a"] * 120 + ["b"] * 120,
                              "y": numpy.concatenate([monthly_values, monthly_values[::-1]])})
    fits, forecasts = armafit.fit_many(frame, order=(1, 0, 0), period=12, seasonal_diff=1,
                                       forecast=3)
    alone = armafit.fit(monthly_values[::-1], order=(1, 0, 0), period=12, seasonal_diff=1)
    assert fits["ar1"].iloc[1] == alone.params["ar1"]
    assert fits["model"].iloc[1].endswith("seasonal difference at lag 12")
    assert list(forecasts["mean"].iloc[3:]) == list(alone.forecast(3)["mean"])


# Ten days of an hourly-like series with cycles of 6 and 24: MSTL's two seasons.
hours = numpy.arange(240)
two_season_values = (50 + 3 * numpy.sin(2 * math.pi * hours / 6) + 5 * numpy.cos(2 * math.pi * hours / 24)
                     + 0.3 * numpy.sin(1.7 * hours))


def test_mstl_at_two_periods_as_the_tool_fits_it(tool, tmp_path):
    fitted = armafit.fit(two_season_values, order=(1, 0, 0), period=[6, 24], deseason="mstl")
    assert fitted.seasonal == {"period": 0, "periods": [6, 24], "seasonal_diff": 0, "deseason": "mstl",
                               "log": False}
    report = tool(two_season_values, "--ar", "1", "--mean", "--period", "6,24", "--deseason", "mstl",
                  "--forecast", "30", tmp_path=tmp_path)
    assert report["periods"] == [6, 24]
    assert_fit_equals(fitted, report)
    assert_forecast_equals(fitted.forecast(30), report, [80, 95])
    again = pickle.loads(pickle.dumps(fitted))
    assert again.seasonal == fitted.seasonal
    assert again.forecast(30).equals(fitted.forecast(30))
    # One period in a list is that period.
    assert armafit.fit(two_season_values, period=[24], deseason="mstl").seasonal["periods"] == [24]


def test_a_period_with_fewer_than_three_cycles_is_left_out_with_a_warning():
    with pytest.warns(armafit.PeriodDroppedWarning, match="period 24 left out of the MSTL adjustment"):
        fitted = armafit.fit(two_season_values[:60], order=(1, 0, 0), period=(6, 24), deseason="mstl")
    assert (fitted.seasonal["period"], fitted.seasonal["periods"]) == (6, [6])


@pytest.mark.parametrize("keywords,message", [
    (dict(period=[6, 24]), "several periods \\(6, 24\\) are taken out only by deseason=\"mstl\""),
    (dict(period=[6, 24], deseason="stl"), "several periods"),
    (dict(period=[6, 24], seasonal_diff=1), "several periods"),
    (dict(period=[24, 6], deseason="mstl"), "periods 24, 6: expected them ascending, each once"),
    (dict(period=[6, 6], deseason="mstl"), "expected them ascending, each once"),
    (dict(period=[6, 52.18], deseason="mstl"), "period 52.18 is not a whole number of observations"),
    (dict(period=[0, 24], deseason="mstl"), "every period must be at least 2"),
    (dict(period=[], deseason="mstl"), "period must list at least one period"),
])
def test_several_periods_are_checked(keywords, message):
    with pytest.raises(ValueError, match=message):
        armafit.fit(two_season_values, **keywords)


def test_fit_many_takes_several_periods_on_any_number_of_jobs():
    frame = pandas.DataFrame({"unique_id": ["a"] * 240 + ["b"] * 240,
                              "y": numpy.concatenate([two_season_values, two_season_values[::-1]])})
    runs = [armafit.fit_many(frame, order=(1, 0, 0), period=[6, 24], deseason="mstl", forecast=4,
                             n_jobs=jobs) for jobs in (1, 4)]
    assert runs[0][0].equals(runs[1][0]) and runs[0][1].equals(runs[1][1])
    fits, forecasts = runs[0]
    alone = armafit.fit(two_season_values[::-1], order=(1, 0, 0), period=[6, 24], deseason="mstl")
    assert fits["ar1"].iloc[1] == alone.params["ar1"]
    assert fits["model"].iloc[1].endswith("MSTL adjustment at periods 6, 24")
    assert list(forecasts["mean"].iloc[4:]) == list(alone.forecast(4)["mean"])


def test_auto_chooses_among_several_periods_as_the_tool_does(tool, tmp_path):
    ranking, best, choice = armafit.auto(two_season_values, max_order=2, period=[6, 24])
    report = tool(two_season_values, "--auto", "--period", "6,24", "--max-order", "2", "--forecast", "4",
                  tmp_path=tmp_path)
    season = report[0]["choice"]["season"]
    assert [(p["period"], p["seasonal"]) for p in choice["season"]["periods"]] == [(6, True), (24, True)]
    assert choice["season"]["periods"] == season["periods"]
    assert [o["holdout_mase"] for o in choice["season"]["options"]] == \
        [o["holdout_mase"] for o in season["options"]]
    assert [o["fourier"] for o in choice["season"]["options"]] == [o["fourier"] for o in season["options"]]
    assert [o["fourier_trials"] for o in choice["season"]["options"]] == \
        [o["fourier_trials"] for o in season["options"]]
    # Sines and cosines of 6 and 24 with little else: Fourier terms forecast them best.
    assert choice["season"]["fourier"] == season["fourier"] == [{"period": 6, "pairs": 2},
                                                                {"period": 24, "pairs": 3}]
    assert best.seasonal["deseason"] is None and report[0]["deseason"] == "none"
    assert_fit_equals(best, report[0])
    assert_forecast_equals(best.forecast(4), report[0], [80, 95])


def test_a_weak_cycle_scored_against_no_season_reads_as_the_tool_reports_it(tool, tmp_path):
    # A cycle of 20 of amplitude 1 in noise of 1, turned over in the last 20 values: the phase
    # means find it, its strength is below 0.64, and no season forecasts that last cycle best.
    g = numpy.random.default_rng(3)
    t = numpy.arange(400)
    y = 20 + numpy.where(t < 380, 1.0, -1.0) * numpy.cos(2 * math.pi * t / 20) + g.normal(0.0, 1.0, 400)
    ranking, best, choice = armafit.auto(y, max_order=2, period=[6, 20])
    report = tool(y, "--auto", "--period", "6,20", "--max-order", "2", "--forecast", "4", tmp_path=tmp_path)
    season = report[0]["choice"]["season"]
    assert [p.get("scored_on_phase_means") for p in choice["season"]["periods"]] == [None, True]
    assert choice["season"]["periods"] == season["periods"]
    assert [o["holdout_mase"] for o in choice["season"]["options"]] == \
        [o["holdout_mase"] for o in season["options"]]
    none = choice["season"]["options"][-1]
    assert (none["period"], none["deseason"], none["log"], none["fourier"]) == (0, None, False, None)
    assert none["holdout_mase"] < min(o["holdout_mase"] for o in choice["season"]["options"][:-1])
    chosen = choice["season"]["chosen"]
    assert chosen == {key: none[key] for key in chosen} and choice["season"]["fourier"] is None
    assert best.seasonal["deseason"] is None and report[0]["deseason"] == "none"
    assert_fit_equals(best, report[0])


# Two harmonics of a week and one of 30.5 days, not whole, with Gaussian noise.
days = numpy.arange(240)
smooth_season_values = (30 + 4 * numpy.sin(2 * math.pi * days / 7) + 2 * numpy.cos(4 * math.pi * days / 7)
                        + 5 * numpy.sin(2 * math.pi * days / 30.5)
                        + numpy.random.default_rng(1).normal(0.0, 0.5, 240))


def test_auto_takes_a_period_that_is_not_whole_by_fourier_terms_as_the_tool_does(tool, tmp_path):
    ranking, best, choice = armafit.auto(smooth_season_values, max_order=2, period=[7, 30.5])
    report = tool(smooth_season_values, "--auto", "--period", "7,30.5", "--max-order", "2", "--forecast", "4",
                  tmp_path=tmp_path)
    season = report[0]["choice"]["season"]
    assert [p.get("cycle") for p in choice["season"]["periods"]] == [None, 30.5]
    assert choice["season"]["fourier"] == season["fourier"]
    assert [term["period"] for term in season["fourier"]] == [7, 30.5]
    assert [o["holdout_mase"] for o in choice["season"]["options"]] == \
        [o["holdout_mase"] for o in season["options"]]
    assert_fit_equals(best, report[0])
    assert_forecast_equals(best.forecast(4), report[0], [80, 95])
    with pytest.raises(ValueError, match="period 30.5 is not a whole number of observations"):
        armafit.fit(smooth_season_values, order=(1, 0, 0), period=[7, 30.5])
