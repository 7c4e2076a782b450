"""armafit.backtest and backtest_many: each origin's forecasts are those of fitting the
truncated series alone, bit for bit; the measures are the tool's; many keys score as each
alone, on any number of threads, a key too short failing alone."""

import math
import warnings

import dask
import dask.dataframe
import numpy
import pandas
import pytest
from dask.distributed import Client, LocalCluster

import armafit
import armafit.dask
from conftest import same_number, simulated_arma
from test_many import long_frame
from test_season import monthly_values


def bits(values):
    return numpy.asarray(values, dtype=float).view(numpy.uint64).tolist()


SERIES = simulated_arma(41, 90, phi=(0.6,), mu=20.0)
TRENDING = numpy.cumsum(simulated_arma(43, 80, phi=(0.4,), mu=0.5))
# Gaps in every training part and among the values held out (repr(nan) is the tool's "nan").
GAPPY = SERIES.copy()
GAPPY[[5, 40, 84, 88]] = numpy.nan
# Its period, 12, comes from the index.
MONTHLY = pandas.Series(monthly_values, index=pandas.period_range("2001-01", periods=120, freq="M"))
SEASONAL_FIT = dict(order=(1, 0, 0), seasonal_diff=1, log=True)

CASES = [
    ("ARMA(1,0)", SERIES, dict(order=(1, 0, 0)), dict(order=(1, 0, 0)), None),
    ("ARMA(1,0) by ml with gaps", GAPPY, dict(order=(1, 0, 0), method="ml"),
     dict(order=(1, 0, 0), method="ml"), ["--ar", "1", "--mean", "--method", "ml"]),
    ("select", SERIES, dict(select=(2, 1)), None, ["--select", "2,1", "--mean"]),
    ("auto", TRENDING, dict(auto=True, max_order=2), None, ["--auto", "--max-order", "2"]),
    ("auto exhaustive", TRENDING, dict(auto=True, max_order=2, search="exhaustive"), None,
     ["--auto", "--max-order", "2", "--auto-search", "exhaustive"]),
    ("auto by css", TRENDING, dict(auto=True, max_order=2, method="css"), None,
     ["--auto", "--max-order", "2", "--method", "css"]),
    ("seasonal difference", MONTHLY, SEASONAL_FIT, SEASONAL_FIT,
     ["--ar", "1", "--mean", "--period", "12", "--seasonal-diff", "1", "--log"]),
    ("deseasoned", MONTHLY.to_numpy(), dict(order=(1, 1, 0), period=12, deseason="stl"),
     dict(order=(1, 1, 0), period=12, deseason="stl"), ["--ar", "1", "--mean", "--diff", "1", "--period", "12",
                                                       "--deseason", "stl"]),
    ("auto season", MONTHLY, dict(auto=True, max_order=2), None,
     ["--auto", "--max-order", "2", "--period", "12"]),
]


@pytest.mark.parametrize("name, y, options, fit_options, tool_options", CASES, ids=[c[0] for c in CASES])
def test_each_origin_is_the_truncated_series_alone(name, y, options, fit_options, tool_options):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", armafit.ArmafitWarning)
        b = armafit.backtest(y, 4, origins=3, step=2, level=(80, 95), **options)
        assert list(b.origins["train_n"]) == [len(y) - 8, len(y) - 6, len(y) - 4]
        for k, train_n in enumerate(b.origins["train_n"], 1):
            part = b.forecasts[b.forecasts["origin"] == k]
            if fit_options is not None:
                alone = armafit.fit(y[:train_n], **fit_options)
            elif options.get("auto"):
                alone = armafit.auto(y[:train_n], max_order=2,
                                     search=options.get("search", "fast"),
                                     method=options.get("method"))[1]
            else:
                alone = armafit.select(y[:train_n], 2, 1)[1]
            f = alone.forecast(4, level=(80, 95))
            assert bits(part["mean"]) == bits(f["mean"])
            assert bits(part["upper_95"]) == bits(f["upper_95"])
            assert bits(part["actual"]) == bits(y[train_n:train_n + 4])
            assert b.origins["model"].iloc[k - 1] == alone.model
            season = alone.seasonal
            transformed = bool(season["seasonal_diff"] or season["deseason"] or season["log"])
            assert (b.origins["transforms"].iloc[k - 1] is not None) == transformed
        lag = 12 if y is MONTHLY or options.get("period") else 1
        values = numpy.asarray(y, dtype=float)
        for train_n, scale in zip(b.origins["train_n"], b.origins["scale"]):
            # Pairs with a gap in them are left out.
            naive = numpy.nanmean(numpy.abs(values[lag:train_n] - values[:train_n - lag]))
            assert scale == pytest.approx(naive, rel=1e-13)


@pytest.mark.parametrize("name, y, options, fit_options, tool_options",
                         [c for c in CASES if c[4] is not None], ids=[c[0] for c in CASES if c[4] is not None])
def test_measures_are_the_tools(name, y, options, fit_options, tool_options, tool, tmp_path):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", armafit.ArmafitWarning)
        b = armafit.backtest(y, 3, origins=4, **options)
    printed = tool(y, *tool_options, "--backtest", "3", "--origins", "4", tmp_path=tmp_path)
    for h, row in enumerate(printed["by_horizon"], 1):
        for measure in ("mae", "rmse", "mape", "smape", "mase", "bias"):
            assert same_number(b.measures.loc[h, measure], row[measure]), (h, measure)
        assert same_number(b.measures.loc[h, "winkler_80"], row["intervals"][0]["winkler"])
        assert b.measures.loc[h, "coverage_95"] == row["intervals"][1]["coverage"]
    for measure in ("mae", "rmse", "mase", "bias"):
        assert same_number(b.pooled[measure], printed["pooled"][measure])


def test_a_zero_actual_is_left_out_of_mape():
    y = numpy.concatenate([SERIES[:50], [0.0, 12.0]])
    b = armafit.backtest(y, 2, order=(1, 0, 0))
    assert (b.pooled["count"], b.pooled["mape_count"], b.pooled["smape_count"]) == (2, 1, 2)
    forecast = b.forecasts["mean"].iloc[1]
    assert b.pooled["mape"] == pytest.approx(100 * abs(12.0 - forecast) / 12.0, rel=1e-14)
    assert math.isnan(b.measures.loc[1, "mape"]) and b.measures.loc[1, "mape_count"] == 0


def test_refusals_before_any_fit():
    with pytest.raises(ValueError, match="needs more than 9"):
        armafit.backtest(SERIES[:9], 3, origins=4, step=2)
    with pytest.raises(ValueError, match="too short for"):
        armafit.backtest(SERIES[:12], 3, origins=4, step=2, order=(2, 0, 1))
    with pytest.raises(ValueError, match="origins must be at least 1"):
        armafit.backtest(SERIES, 3, origins=0)
    with pytest.raises(TypeError, match="step must be an integer"):
        armafit.backtest(SERIES, 3, step=1.5)
    # The search reaches the request of every entry point that backtests.
    frame = long_frame(["a", "b"], seed=5)
    for call in (lambda: armafit.backtest(SERIES, 3, auto=True, search="thorough"),
                 lambda: armafit.backtest_many(frame, 2, auto=True, search="thorough"),
                 lambda: armafit.fit_many(frame, auto=True, holdout=2, search="thorough"),
                 lambda: armafit.dask.backtest_many(dask.dataframe.from_pandas(frame, npartitions=1),
                                                    2, auto=True, search="thorough"),
                 lambda: armafit.dask.fit_many(dask.dataframe.from_pandas(frame, npartitions=1),
                                               auto=True, search="thorough")):
        with pytest.raises(ValueError, match="search"):
            call()


def test_index_labels_and_plot():
    index = pandas.period_range("2020-01", periods=len(SERIES), freq="M")
    b = armafit.backtest(pandas.Series(SERIES, index=index), 6, order=(1, 0, 0))
    assert list(b.forecasts["time"]) == list(index[-6:])
    ax = b.plot()
    lines = ax.get_lines()
    assert [line.get_label() for line in lines] == ["training part", "held out", "forecast"]
    assert bits(lines[2].get_ydata()) == bits(b.forecasts["mean"])
    assert len(ax.collections) == 2  # one band per level
    with pytest.raises(ValueError, match="origin"):
        b.plot(origin=3)


def all_but_last(frame, h):
    """Each key's rows but its last h, in the frame's order."""
    from_end = frame.groupby("unique_id", sort=False).cumcount(ascending=False)
    return frame[from_end >= h].reset_index(drop=True)


@pytest.mark.parametrize("frame, options", [
    (long_frame([f"k{i}" for i in range(4)], seed=7), dict(order=(1, 0, 0), period=4, seasonal_diff=1)),
    (pandas.DataFrame({"unique_id": "monthly", "y": monthly_values}), dict(auto=True, max_order=1, period=12)),
], ids=["seasonal difference", "auto season"])
def test_models_are_named_as_fit_many_names_them(frame, options):
    # A key's model is its last origin's: fit_many of each key's training part names it.
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", armafit.ArmafitWarning)
        m = armafit.backtest_many(frame, 3, origins=2, step=2, **options)
        fits = armafit.fit_many(all_but_last(frame, 3), **options)
    assert list(m.accuracy["model"]) == list(fits["model"])
    assert all("; " in model for model in m.accuracy["model"]), list(m.accuracy["model"])


def test_plot_titles_name_the_model_and_the_origin():
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", armafit.ArmafitWarning)
        b = armafit.backtest(MONTHLY, 3, origins=2, step=2, auto=True, max_order=1)
        holdout = armafit.backtest(MONTHLY, 3, auto=True, max_order=1)
        for k, train_n in enumerate(b.origins["train_n"]):
            part = pandas.DataFrame({"unique_id": "m", "y": monthly_values[:train_n]})
            model = armafit.fit_many(part, auto=True, max_order=1, period=12)["model"][0]
            assert "; " in model
            assert b.plot(origin=k).get_title() == f"{model}: origin {k + 1} of 2, 3 values held out"
        assert holdout.plot().get_title() == f"{model}: 3 values held out"


def frame_with_a_short_key():
    frame = long_frame([f"k{i}" for i in range(12)], seed=3)
    short = pandas.DataFrame({"unique_id": "short", "y": [1.0, 2.0, 3.0, 2.5], "t": range(4)})
    return pandas.concat([frame, short], ignore_index=True)


def test_many_keys_score_as_each_alone_on_any_threads():
    frame = frame_with_a_short_key()
    runs = [armafit.backtest_many(frame, 3, origins=3, select=(1, 1), time="t", n_jobs=jobs)
            for jobs in (1, 4)]
    pandas.testing.assert_frame_equal(runs[0].accuracy, runs[1].accuracy)
    pandas.testing.assert_frame_equal(runs[0].forecasts, runs[1].forecasts)
    pandas.testing.assert_frame_equal(runs[0].summary, runs[1].summary)
    accuracy = runs[0].accuracy.set_index("unique_id")
    assert "needs more than" in accuracy.loc["short", "error"]
    assert math.isnan(accuracy.loc["short", "mae"]) and pandas.isna(accuracy.loc["short", "count"])
    for key, rows in frame.groupby("unique_id", sort=False):
        if key == "short":
            continue
        alone = armafit.backtest(rows["y"].to_numpy(), 3, origins=3, select=(1, 1))
        for measure in ("mae", "rmse", "mape", "smape", "mase", "bias", "winkler_95"):
            assert bits([accuracy.loc[key, measure]]) == bits([alone.pooled[measure]]), (key, measure)
        assert accuracy.loc[key, "model"] == alone.origins["model"].iloc[-1]
    s = runs[0].summary
    scored = runs[0].accuracy.dropna(subset=["mae"])
    assert s.loc["mae", "keys"] == 12
    assert s.loc["mae", "median"] == numpy.median(scored["mae"])
    assert s.loc["coverage_80", "pooled"] == pytest.approx(
        (scored["coverage_80"] * scored["count"]).sum() / scored["count"].sum(), rel=1e-15)


@pytest.mark.parametrize("options", [dict(order=(1, 0, 1)),
                                     dict(order=(1, 0, 0), period=4, seasonal_diff=1),
                                     dict(auto=True, max_order=1, period=4),
                                     dict(order=(1, 0, 0), method="ml")],
                         ids=["ARMA(1,1)", "seasonal difference", "auto season", "by ml"])
def test_fit_many_holdout_is_a_one_origin_backtest(options):
    frame = long_frame([f"k{i}" for i in range(5)], seed=9)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", armafit.ArmafitWarning)
        a = armafit.fit_many(frame, holdout=4, **options)
        b = armafit.backtest_many(frame, 4, **options)
        pandas.testing.assert_frame_equal(a.accuracy, b.accuracy)
        pandas.testing.assert_frame_equal(a.summary, b.summary)
        # Each key as alone: the season given to the frame is every key's.
        for key, rows in frame.groupby("unique_id", sort=False):
            alone = armafit.backtest(rows["y"].to_numpy(), 4, **options)
            row = b.accuracy.set_index("unique_id").loc[key]
            assert bits([row["mase"], row["mae"]]) == bits([alone.pooled["mase"], alone.pooled["mae"]]), key
    with pytest.raises(ValueError, match="forecast=None"):
        armafit.fit_many(frame, order=(1, 0, 1), holdout=4, forecast=2)


def test_summary_is_the_tools_accuracy_file(tool, tmp_path):
    frame = long_frame([f"k{i}" for i in range(6)], seed=5, shuffle=False)
    m = armafit.backtest_many(frame, 2, origins=3, order=(1, 0, 0))
    data = tmp_path / "long.csv"
    frame.to_csv(data, index=False, float_format="%.17g")
    accuracy = tmp_path / "accuracy.csv"
    import subprocess
    done = subprocess.run([tool.path, "--by", "unique_id", "--column", "y", "--ar", "1", "--mean",
                           "--backtest", "2", "--origins", "3", "--format", "csv",
                           "--accuracy-file", str(accuracy), str(data)], capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    printed = pandas.read_csv(accuracy, index_col="measure", float_precision="round_trip")
    printed.index = [name.replace("coverage", "coverage_").replace("winkler", "winkler_") for name in printed.index]
    assert bits(m.summary["mean"]) == bits(printed["mean"])
    assert bits(m.summary["median"]) == bits(printed["median"])


def test_dask_equals_backtest_many():
    frame = long_frame([f"k{i}" for i in range(40)], seed=11)
    with LocalCluster(n_workers=2, processes=True, threads_per_worker=1,
                      dashboard_address=None) as cluster, Client(cluster):
        for options in (dict(order=(1, 0, 0)), dict(order=(1, 0, 0), period=4, seasonal_diff=1)):
            want = armafit.backtest_many(frame, 2, origins=2, time="t", **options)
            accuracy, forecasts = armafit.dask.backtest_many(
                dask.dataframe.from_pandas(frame, npartitions=4), 2, origins=2, time="t", n_jobs=2,
                **options)
            check_dask_result(want, *dask.compute(accuracy, forecasts))


def check_dask_result(want, got_accuracy, got_forecasts):
    keys = list(want.accuracy["unique_id"])
    got = got_accuracy.set_index("unique_id").loc[keys].reset_index()
    pandas.testing.assert_frame_equal(got, want.accuracy)
    pandas.testing.assert_frame_equal(armafit.accuracy_summary(got), want.summary)
    order = ["unique_id", "train_n", "h"]
    pandas.testing.assert_frame_equal(got_forecasts.sort_values(order).reset_index(drop=True),
                                      want.forecasts.sort_values(order).reset_index(drop=True))
