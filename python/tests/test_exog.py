"""Regressors beside a series from Python (exog): what fit, auto and forecast accept, how the
rows are aligned, and the refusals, each naming what is wrong."""

import json
import pickle
import subprocess

import numpy
import pandas
import pytest

import armafit
from conftest import same_number, simulated_arma
from test_same_as_tool import assert_fit_equals, assert_forecast_equals

n = 48
months = pandas.period_range("2020-01", periods=n, freq="M")
# A promotion every fourth month, lifting sales by 3 over an AR(1) around 10.
promo = (numpy.arange(n) % 4 == 0).astype(float)
sales = pandas.Series(simulated_arma(11, n, phi=(0.5,), mu=10.0) + 3.0 * promo, index=months,
                      name="sales")
exog = pandas.DataFrame({"promo": promo}, index=months)
ahead = pandas.period_range("2024-01", periods=6, freq="M")
future = pandas.DataFrame({"promo": [1.0, 0.0, 0.0, 0.0, 1.0, 0.0]}, index=ahead)


def bits(frame):
    """Every value of a Series or DataFrame as its exact bits, NaN included."""
    return frame.to_numpy(dtype=numpy.float64).tobytes()


def with_gap(frame, at, column="promo"):
    """A copy of frame with NaN in column at position at."""
    frame = frame.copy()
    frame.iloc[at, frame.columns.get_loc(column)] = numpy.nan
    return frame


@pytest.fixture(scope="module")
def fitted():
    return armafit.fit(sales, order=(1, 0, 0), exog=exog)


def test_method_defaults_to_the_exact_likelihood(fitted):
    assert fitted.method == "ml"
    assert fitted.exog_names == ["promo"]
    # Without regressors the default stays the conditional fit.
    assert armafit.fit(sales, order=(1, 0, 0)).method == "css"


# (case, keywords of fit, the error's type, a piece of its message)
fit_refusals = [
    ("css with exog", dict(exog=exog, method="css"), ValueError, 'method="css" cannot fit'),
    ("css with fourier", dict(fourier=[(12, 2)], method="css"), ValueError,
     'method="css" cannot fit'),
    # A regression starts its ARMA part alone; beta follows from it.
    ("a start with the mean", dict(exog=exog, start=[0.5, 10.0]), ValueError,
     "start has 2 values, but ARMA(1,0) with mean has 1 parameters (ar1, in this order)"),
    ("misaligned index", dict(exog=exog.shift(1, freq="M")), ValueError,
     "exog's index differs from y's at position 0: Period('2020-02', 'M') where y has "
     "Period('2020-01', 'M')"),
    ("one row short", dict(exog=exog.iloc[:-1]), ValueError, "exog has 47 rows, y 48"),
    ("array one row short", dict(exog=promo[:-1].reshape(-1, 1)), ValueError,
     "exog has 47 rows, y 48"),
    ("a gap in a regressor", dict(exog=with_gap(exog, 5)), ValueError,
     "exog column 'promo' at position 5 (index label 2020-06) is nan"),
    ("text", dict(exog=exog.astype(str)), TypeError, "exog column 'promo' must hold numbers"),
    ("three dimensions", dict(exog=numpy.zeros((n, 1, 1))), ValueError,
     "exog must be two-dimensional"),
    ("a column named like a coefficient", dict(exog=exog.rename(columns={"promo": "ar1"})),
     ValueError, "exog column 'ar1' has the name of a coefficient"),
    ("two columns of one name", dict(exog=pandas.concat([exog, exog], axis=1)), ValueError,
     "more than one column named 'promo'"),
    ("fourier not pairs", dict(fourier=[12]), TypeError, "(period, K) pairs"),
]


@pytest.mark.parametrize("case, keywords, error, message", fit_refusals,
                         ids=[c[0] for c in fit_refusals])
def test_fit_refuses(case, keywords, error, message):
    with pytest.raises(error) as raised:
        armafit.fit(sales, order=(1, 0, 0), **keywords)
    assert message in str(raised.value)


def test_auto_refuses_css_with_exog():
    with pytest.raises(ValueError, match='method="css" cannot fit'):
        armafit.auto(sales, exog=exog, method="css")


# (case, forecast's keywords, a piece of the error's message)
forecast_refusals = [
    ("no future", dict(h=6), "fitted with the regressors ['promo']; give their values"),
    ("short future", dict(h=7, exog=future), "exog has 6 rows, fewer than the 7 steps"),
    ("future not continuing y", dict(exog=future.set_axis(ahead + 1)),
     "exog's index must continue y's: position 0 is Period('2024-02', 'M'), the step after "
     "y's is Period('2024-01', 'M')"),
    ("other columns", dict(exog=future.rename(columns={"promo": "price"})),
     "exog must have the columns of the fit, ['promo'], in that order; got ['price']"),
    ("one column more", dict(exog=future.assign(price=1.0)),
     "exog must have the columns of the fit, ['promo'], in that order; got ['promo', 'price']"),
    ("a future gap", dict(exog=with_gap(future, 2)),
     "exog column 'promo' at position 2 (index label 2024-03) is nan"),
]


@pytest.mark.parametrize("case, keywords, message", forecast_refusals,
                         ids=[c[0] for c in forecast_refusals])
def test_forecast_refuses(fitted, case, keywords, message):
    with pytest.raises(ValueError) as raised:
        fitted.forecast(**keywords)
    assert message in str(raised.value)


def test_a_fit_without_regressors_refuses_future_ones():
    with pytest.raises(ValueError, match="fitted without regressors"):
        armafit.fit(sales, order=(1, 0, 0)).forecast(6, exog=future)


# --- the same numbers as the tool's --xreg -------------------------------------------------
def run_tool(tool, tmp_path, table, future_table, *options):
    """The tool's --json report of the columns of table (a DataFrame, y and the regressors)
    with --xreg and, when future_table is given, --future."""
    data = tmp_path / "data.csv"
    data.write_text(table.to_csv(index=False, float_format=repr))
    exog_columns = [c for c in table.columns if c not in ("y", "key")]
    arguments = [tool.path, "--column", "y", *options, "--json", str(data)]
    if exog_columns:
        arguments[-2:-2] = ["--xreg", ",".join(exog_columns)]
    if future_table is not None:
        ahead_file = tmp_path / "future.csv"
        ahead_file.write_text(future_table.to_csv(index=False, float_format=repr))
        arguments[-2:-2] = ["--future", str(ahead_file)]
    done = subprocess.run(arguments, capture_output=True, text=True, check=False)
    assert done.returncode == 0, done.stderr
    return [json.loads(line) for line in done.stdout.splitlines()] if "--by" in options \
        else json.loads(done.stdout)


trend = simulated_arma(12, 80, theta=(0.4,), mu=0.3).cumsum()
price = numpy.sin(numpy.arange(80 + 5) / 3.0)
# (case, y, regressors over y and 5 steps ahead, fit keywords, tool options)
tool_cases = [
    ("AR(1) with mean and a promotion", sales.to_numpy(),
     {"promo": numpy.r_[promo, future["promo"].to_numpy()[:5]]}, dict(order=(1, 0, 0)),
     ["--ar", "1", "--mean"]),
    ("ARIMA(0,1,1) with drift and two columns", trend,
     {"price": price, "step": (numpy.arange(85) % 7 == 0).astype(float)},
     dict(order=(0, 1, 1), drift=True), ["--ma", "1", "--diff", "1", "--mean", "--drift"]),
    ("ARMA(1,1) without mean, css-ml", sales.to_numpy() - 11.0,
     {"promo": numpy.r_[promo, future["promo"].to_numpy()[:5]]},
     dict(order=(1, 0, 1), mean=False, method="css-ml"),
     ["--ar", "1", "--ma", "1", "--method", "css-ml"]),
    ("AR(1) from a start", sales.to_numpy(),
     {"promo": numpy.r_[promo, future["promo"].to_numpy()[:5]]},
     dict(order=(1, 0, 0), start=[0.3]), ["--ar", "1", "--mean", "--start", "0.3"]),
    ("Fourier terms of a period of 12.5", trend[:60] - trend[:60].mean(), {},
     dict(order=(1, 0, 0), fourier=[(12.5, 2)]), ["--ar", "1", "--mean", "--fourier", "12.5:2"]),
    # The model is named without the log, which has a field of its own, as the tool names it.
    ("a promotion after log", sales.to_numpy(),
     {"promo": numpy.r_[promo, future["promo"].to_numpy()[:5]]}, dict(order=(1, 0, 0), log=True),
     ["--ar", "1", "--mean", "--log"]),
    # 2 K = P: the sine that is 0 at every t is left out.
    ("a promotion and two Fourier periods", sales.to_numpy(),
     {"promo": numpy.r_[promo, future["promo"].to_numpy()[:5]]},
     dict(order=(0, 0, 1), fourier=[(6, 3), (7.5, 1)]),
     ["--ma", "1", "--mean", "--fourier", "6:3,7.5:1"]),
]


@pytest.mark.parametrize("case, y, columns, keywords, options", tool_cases,
                         ids=[c[0] for c in tool_cases])
def test_fit_and_forecast_equal_the_tools(tool, tmp_path, case, y, columns, keywords, options):
    n_y = len(y)
    past = pandas.DataFrame({name: values[:n_y] for name, values in columns.items()})
    ahead_rows = pandas.DataFrame({name: values[n_y:] for name, values in columns.items()})
    exog_given = past if columns else None
    report = run_tool(tool, tmp_path, past.assign(y=y)[["y", *columns]],
                      ahead_rows if columns else None, *options,
                      *([] if columns else ["--forecast", "5"]))
    result = armafit.fit(y, exog=exog_given, **keywords)
    assert_fit_equals(result, report)
    for name, value in report["t_values"].items():
        assert same_number(result.tvalues[name], value), name
    assert_forecast_equals(result.forecast(5, exog=ahead_rows if columns else None), report,
                           [80, 95])
    if not columns:
        return
    assert [name for name in result.params.index if name in columns] == list(columns)
    # A NumPy array is the same columns by position, named x1, x2, ...
    by_position = armafit.fit(y, exog=past.to_numpy(), **keywords)
    assert list(by_position.params.to_numpy()) == list(result.params.to_numpy())
    assert by_position.exog_names == [f"x{j + 1}" for j in range(len(columns))]


def test_the_first_h_rows_of_a_longer_future_are_used(fitted):
    assert bits(fitted.forecast(4, exog=future)) == bits(fitted.forecast(exog=future.iloc[:4]))
    assert list(fitted.forecast(4, exog=future).index) == list(ahead[:4])


def test_predict_past_the_sample_takes_the_future_rows(fitted):
    predicted = fitted.predict(n - 2, n + 5, exog=future)
    assert bits(predicted.iloc[2:]) == bits(fitted.forecast(exog=future)["mean"])
    assert list(predicted.index) == list(months[-2:]) + list(ahead)


def test_a_pickled_fit_forecasts_the_same(fitted):
    again = pickle.loads(pickle.dumps(fitted))
    assert again == fitted
    assert bits(again.forecast(exog=future)) == bits(fitted.forecast(exog=future))


def test_gaps_in_y_leave_their_regressor_rows_unread():
    y = sales.copy()
    y.iloc[7] = numpy.nan
    x = with_gap(exog, 7)  # where y is missing, the regressor may be anything
    assert armafit.fit(y, order=(1, 0, 0), exog=x).missing == 1


# --- many series -------------------------------------------------------------------------
def long_sales(keys, seed, h=4):
    """(df, future): each key's sales over its own promotions, rows of different keys
    interleaved, and each key's promotions over the h steps ahead, keys in reverse order."""
    rng = numpy.random.default_rng(seed)
    parts, ahead_parts = [], []
    for i, key in enumerate(keys):
        size = int(rng.integers(30, 50))
        lift = (rng.random(size + h) < 0.3).astype(float)
        y = simulated_arma(seed * 1000 + i, size, phi=(0.4,), mu=5.0 + i) + 2.0 * lift[:size]
        parts.append(pandas.DataFrame({"unique_id": key, "y": y, "promo": lift[:size],
                                       "t": numpy.arange(size)}))
        ahead_parts.append(pandas.DataFrame({"unique_id": key, "promo": lift[size:],
                                             "t": numpy.arange(size, size + h)}))
    frame = pandas.concat(parts, ignore_index=True)
    frame = frame.iloc[numpy.argsort(rng.random(len(frame)) + frame["t"].to_numpy(),
                                     kind="stable")].reset_index(drop=True)
    return frame, pandas.concat(ahead_parts[::-1], ignore_index=True)


def test_fit_many_equals_each_key_fitted_alone():
    frame, ahead_rows = long_sales([f"k{i}" for i in range(40)], seed=3)
    fits, forecasts = armafit.fit_many(frame, order=(1, 0, 0), exog=["promo"],
                                       future=ahead_rows, forecast=4, time="t")
    assert list(fits.columns[6:9]) == ["ar1", "mean", "promo"]
    for row in fits.itertuples():
        mine = frame[frame["unique_id"] == row.unique_id]
        alone = armafit.fit(mine["y"].to_numpy(), order=(1, 0, 0), exog=mine[["promo"]].to_numpy())
        assert row.error is None and (row.p, row.d, row.q) == alone.order
        assert bits(fits.loc[row.Index, ["ar1", "mean", "promo"]]) == bits(alone.params)
        assert bits(pandas.Series([row.sigma, row.loglik, row.aicc])) == \
            bits(pandas.Series([alone.sigma, alone.loglik, alone.aicc]))
        own = alone.forecast(exog=ahead_rows.loc[ahead_rows["unique_id"] == row.unique_id,
                                                 ["promo"]].to_numpy())
        got = forecasts[forecasts["unique_id"] == row.unique_id]
        assert list(got["h"]) == [1, 2, 3, 4]
        assert bits(got[list(own.columns)]) == bits(own)


def test_a_key_without_future_rows_fails_alone():
    frame, ahead_rows = long_sales(["a", "b", "c"], seed=4)
    fits, forecasts = armafit.fit_many(frame, order=(1, 0, 0), exog="promo",
                                       future=ahead_rows[ahead_rows["unique_id"] != "b"],
                                       forecast=4)
    errors = dict(zip(fits["unique_id"], fits["error"]))
    assert errors["a"] is None and errors["c"] is None
    assert errors["b"] == "key 'b' has no rows in future: its regressors over the 4 steps " \
                          "forecast are needed"
    assert sorted(set(forecasts["unique_id"])) == ["a", "c"]
    assert fits.set_index("unique_id").loc["b", ["ar1", "promo"]].isna().all()


def test_a_key_with_a_regressor_gap_where_y_is_observed_fails_alone():
    frame, _ = long_sales(["a", "b"], seed=5)
    at = frame.index[frame["unique_id"] == "a"][3]
    frame.loc[at, "promo"] = numpy.nan
    fits = armafit.fit_many(frame, order=(1, 0, 0), exog=["promo"])
    errors = dict(zip(fits["unique_id"], fits["error"]))
    assert errors["b"] is None
    assert errors["a"] == (f"exog column 'promo' at position 3 of key 'a' (row label {at}) is "
                           "nan; every value must be a finite number where y is observed")


frame_ab, future_ab = long_sales(["a", "b"], seed=6)
# (case, fit_many keywords, a piece of the error's message)
many_refusals = [
    ("future without forecast", dict(exog=["promo"], future=future_ab),
     "future is read for a forecast: give forecast=h too"),
    ("forecast without future", dict(exog=["promo"], forecast=4),
     "a forecast with exog needs the regressors' rows ahead"),
    ("future without exog", dict(future=future_ab, forecast=4), "give exog too"),
    ("a short future", dict(exog=["promo"], future=future_ab, forecast=5),
     "future has 4 rows of key 'a', fewer than the 5 steps forecast"),
    ("a foreign key", dict(exog=["promo"], forecast=4,
                           future=future_ab.replace({"unique_id": {"a": "z"}})),
     "future: key 'z' (row label 4) is not a key of df"),
    ("times that do not go on", dict(exog=["promo"], forecast=4, time="t",
                                     future=future_ab.assign(t=future_ab["t"] - 10)),
     "future: column 't' of key 'a' must go on after the key's last time"),
    ("a time twice ahead", dict(exog=["promo"], forecast=4, time="t",
                                future=future_ab.assign(t=future_ab["t"].where(
                                    future_ab.index != 5, future_ab["t"][4]))),
     "future: column 't' of key 'a' must go on after the key's last time: row 5 has 38 "
     "after 38"),
    ("no such column", dict(exog=["price"]), "exog: df has no column 'price'"),
    ("future lacks a column", dict(exog=["promo"], forecast=4,
                                   future=future_ab.rename(columns={"promo": "p"})),
     "exog: future has no column 'promo'"),
    ("css", dict(exog=["promo"], method="css"), 'method="css" cannot fit'),
    ("a future gap", dict(exog=["promo"], forecast=4,
                          future=with_gap(future_ab, 1)),
     "future column 'promo' at row label 1 is nan"),
]


@pytest.mark.parametrize("case, keywords, message", many_refusals,
                         ids=[c[0] for c in many_refusals])
def test_fit_many_refuses(case, keywords, message):
    with pytest.raises(ValueError) as raised:
        armafit.fit_many(frame_ab, order=(1, 0, 0), **keywords)
    assert message in str(raised.value)


def test_fit_many_with_fourier_terms_equals_each_key_alone():
    frame, ahead_rows = long_sales(["a", "b", "c"], seed=7)
    fits, forecasts = armafit.fit_many(frame, order=(1, 0, 0), exog=["promo"], fourier=[(6, 1)],
                                       future=ahead_rows, forecast=4)
    names = ["ar1", "mean", "promo", "S1-6", "C1-6"]
    assert list(fits.columns[6:11]) == names
    for row in fits.itertuples():
        mine = frame[frame["unique_id"] == row.unique_id]
        alone = armafit.fit(mine["y"].to_numpy(), order=(1, 0, 0),
                            exog=mine[["promo"]].to_numpy(), fourier=[(6, 1)])
        assert bits(fits.loc[row.Index, names]) == bits(alone.params)
        own = alone.forecast(exog=ahead_rows.loc[ahead_rows["unique_id"] == row.unique_id,
                                                 ["promo"]].to_numpy())
        assert bits(forecasts[forecasts["unique_id"] == row.unique_id][list(own.columns)]) == \
            bits(own)


def test_auto_with_exog_equals_the_tools(tool, tmp_path):
    past = pandas.DataFrame({"promo": promo})
    report = run_tool(tool, tmp_path, past.assign(y=sales.to_numpy())[["y", "promo"]],
                      future.reset_index(drop=True).iloc[:5], "--auto")
    ranking, best, choice = armafit.auto(sales.to_numpy(), exog=past)
    assert best.method == "ml" and best.exog_names == ["promo"]
    assert len(ranking) == len(report)
    assert_fit_equals(best, report[0])
    assert same_number(best.aicc, report[0]["aicc"])
    assert_forecast_equals(best.forecast(exog=future.iloc[:5].to_numpy()), report[0], [80, 95])
    assert (choice["diff"], choice["constant"]) == (report[0]["choice"]["diff"],
                                                    report[0]["choice"]["constant"])


def test_a_backtest_fits_each_origin_on_the_regressors_up_to_it():
    b = armafit.backtest(sales, 4, origins=3, step=5, order=(1, 0, 0), exog=exog)
    for origin, train_n in enumerate(b.origins["train_n"], 1):
        alone = armafit.fit(sales.iloc[:train_n], order=(1, 0, 0), exog=exog.iloc[:train_n])
        own = alone.forecast(exog=exog.iloc[train_n:train_n + 4])
        mine = b.forecasts[b.forecasts["origin"] == origin]
        assert bits(mine[list(own.columns)]) == bits(own)
    with pytest.raises(ValueError, match='method="css" cannot fit'):
        armafit.backtest(sales, 4, order=(1, 0, 0), exog=exog, method="css")


def test_backtest_many_equals_each_key_backtested_alone():
    frame, _ = long_sales(["a", "b", "c"], seed=8)
    many = armafit.backtest_many(frame, 3, origins=2, step=4, order=(1, 0, 0), exog=["promo"])
    holdout = armafit.fit_many(frame, order=(1, 0, 0), exog=["promo"], holdout=3)
    for key in ["a", "b", "c"]:
        mine = frame[frame["unique_id"] == key]
        alone = armafit.backtest(mine["y"].to_numpy(), 3, origins=2, step=4, order=(1, 0, 0),
                                 exog=mine[["promo"]].to_numpy())
        got = many.forecasts[many.forecasts["unique_id"] == key]
        assert bits(got[["train_n", "h", "mean", "lower_95", "upper_95"]]) == \
            bits(alone.forecasts[["train_n", "h", "mean", "lower_95", "upper_95"]])
        last = armafit.backtest(mine["y"].to_numpy(), 3, order=(1, 0, 0),
                                exog=mine[["promo"]].to_numpy())
        kept = holdout.forecasts[holdout.forecasts["unique_id"] == key]
        assert bits(kept[["mean", "upper_80"]]) == bits(last.forecasts[["mean", "upper_80"]])
