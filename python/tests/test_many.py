"""fit_many: every key of a long-format frame on C++ threads, equal to fitting each key
alone and to the tool's batch output, failures kept to their key."""

import json
import subprocess

import numpy
import pandas
import pytest

import armafit
from conftest import same_number, simulated_arma


def long_frame(keys, seed, n_low=30, n_high=60, shuffle=True):
    """A long-format frame of simulated ARMA(1,1) series, rows of different keys interleaved."""
    rng = numpy.random.default_rng(seed)
    parts = []
    for i, key in enumerate(keys):
        n = int(rng.integers(n_low, n_high))
        y = simulated_arma(seed * 100000 + i, n, phi=(0.5,), theta=(0.3,), mu=float(i % 7))
        parts.append(pandas.DataFrame({"unique_id": key, "y": y, "t": numpy.arange(n)}))
    frame = pandas.concat(parts, ignore_index=True)
    if shuffle:
        # Interleave the keys while each key's rows keep their order.
        frame = frame.iloc[numpy.argsort(rng.random(len(frame)) + frame["t"].to_numpy(), kind="stable")]
    return frame.reset_index(drop=True)


def bits(values):
    return numpy.asarray(values, dtype=float).view(numpy.uint64).tolist()


def assert_row_is_the_fit(row, fit, names):
    assert row.model == fit.model and row.n == fit.nobs and (row.p, row.d, row.q) == fit.order
    assert bits([getattr(row, name) for name in names]) == bits(fit.params[names])
    assert bits([row.sigma, row.neg_log_likelihood, row.aic, row.bic]) == \
        bits([fit.sigma, fit.neg_log_likelihood, fit.aic, fit.bic])
    assert row.refits == fit.refits and row.admissible == fit.admissible
    assert row.error is None and row.warnings == fit.warnings


def test_two_thousand_keys_equal_each_key_fitted_alone():
    frame = long_frame(range(2000), seed=1)
    fits, forecasts = armafit.fit_many(frame, order=(1, 0, 1), forecast=3)
    assert list(fits["unique_id"]) == list(pandas.unique(frame["unique_id"]))
    for row in fits.itertuples():
        alone = armafit.fit(frame.loc[frame["unique_id"] == row.unique_id, "y"].to_numpy(),
                            order=(1, 0, 1))
        assert_row_is_the_fit(row, alone, ["ar1", "ma1", "mean"])
        if row.unique_id % 250 == 0:
            own = alone.forecast(3)
            mine = forecasts[forecasts["unique_id"] == row.unique_id]
            assert list(mine["h"]) == [1, 2, 3]
            for column in own.columns:
                assert bits(mine[column]) == bits(own[column])
    assert len(forecasts) == 3 * 2000


def test_the_same_results_on_one_thread_and_on_many():
    frame = long_frame([f"s{i}" for i in range(120)], seed=2)
    one = armafit.fit_many(frame, select=(2, 1), n_jobs=1)
    many = armafit.fit_many(frame, select=(2, 1), n_jobs=8)
    pandas.testing.assert_frame_equal(one, many)
    assert set(one["p"]) <= {0, 1, 2} and "ar2" in one.columns and "ma1" in one.columns


def test_a_failing_key_gets_its_error_and_the_others_are_fitted():
    frame = long_frame(["a", "b", "c", "d"], seed=3)
    short = pandas.DataFrame({"unique_id": "short", "y": [1.0, 2.0, 1.5], "t": [0, 1, 2]})
    frame = pandas.concat([frame.iloc[:50], short, frame.iloc[50:]], ignore_index=True)
    bad_row = frame.index[frame["unique_id"] == "c"][10]
    frame.loc[bad_row, "y"] = numpy.nan
    fits, forecasts = armafit.fit_many(frame, order=(1, 0, 1), forecast=2)
    by_key = fits.set_index("unique_id")
    assert "too short" in by_key.loc["short", "error"] and by_key.loc["short", "n"] == 3
    # The wording of fit's error, with the key and the row's label.
    assert by_key.loc["c", "error"] == (f"value at position 10 of key 'c' (row label {bad_row}) "
                                        "is nan; every value must be a finite number")
    assert by_key.loc[["short", "c"], "model"].isna().all() and by_key.loc[["short", "c"], "ar1"].isna().all()
    assert by_key.loc["short", "warnings"] == [] and by_key.loc["c", "warnings"] == []
    for row in fits[fits["error"].isna()].itertuples():
        alone = armafit.fit(frame.loc[frame["unique_id"] == row.unique_id, "y"], order=(1, 0, 1))
        assert_row_is_the_fit(row, alone, ["ar1", "ma1", "mean"])
    assert set(forecasts["unique_id"]) == {"a", "b", "d"}


class TestSameAsTheTool:
    # (name, fit_many keywords, tool options)
    cases = [
        ("ARMA(1,1)+mean with intervals", dict(order=(1, 0, 1), forecast=4, level=(80, 95)),
         ["--ar", "1", "--ma", "1", "--mean", "--forecast", "4"]),
        ("selection by AIC", dict(select=(2, 2), criterion="aic"),
         ["--select", "2,2", "--mean", "--criterion", "aic"]),
        ("ARIMA(0,1,1) no mean, no polish", dict(order=(0, 1, 1), mean=False, polish=False, forecast=2, level=90),
         ["--ma", "1", "--diff", "1", "--no-polish", "--forecast", "2", "--level", "90"]),
    ]

    @pytest.mark.parametrize("name,keywords,options", cases, ids=[c[0] for c in cases])
    def test_batch_output(self, tool, tmp_path, name, keywords, options):
        keys = ["plain", 'with "quotes"', "with, comma", "Zürich", "tiny"]
        frame = long_frame(keys, seed=4)
        frame = frame[(frame["unique_id"] != "tiny") | (frame["t"] < 3)]
        path = tmp_path / "long.csv"
        frame.to_csv(path, index=False, float_format="%r")
        done = subprocess.run([tool.path, "--by", "unique_id", "--column", "y", "--time", "t",
                               *options, "--format", "jsonl", str(path)],
                              capture_output=True, text=True)
        assert done.returncode == 3, done.stderr        # the tiny key fails
        reports = [json.loads(line) for line in done.stdout.splitlines()]
        result = armafit.fit_many(frame, time="t", **keywords)
        fits, forecasts = result if isinstance(result, tuple) else (result, None)
        assert [r["key"] for r in reports] == list(fits["unique_id"]) == list(pandas.unique(frame["unique_id"]))
        assert sorted(fits["unique_id"]) == sorted(keys)
        for row, report in zip(fits.itertuples(), reports):
            assert row.n == report["n"]
            assert row.warnings == report["warnings"]
            if "error" in report:
                assert row.error == report["error"]
                continue
            assert row.model == report["model"] and row.error is None
            for name_, value in report["parameters"].items():
                assert same_number(getattr(row, name_), value)
            for field in ("sigma", "neg_log_likelihood", "aic", "bic"):
                assert same_number(getattr(row, field), report[field])
            if forecasts is not None:
                mine = forecasts[forecasts["unique_id"] == row.unique_id]
                assert all(same_number(a, b) for a, b in zip(mine["mean"], report["forecast"]))
                for band in report["intervals"]:
                    label = format(band["level"], "g")
                    assert all(same_number(a, b) for a, b in zip(mine["lower_" + label], band["lower"]))
                    assert all(same_number(a, b) for a, b in zip(mine["upper_" + label], band["upper"]))


class TestErrors:
    frame = long_frame(["a", "b"], seed=5)

    @pytest.mark.parametrize("call,error,pattern", [
        (lambda f: armafit.fit_many(f.to_dict()), TypeError, r"^df must be a pandas DataFrame"),
        (lambda f: armafit.fit_many(f, by="store"), ValueError, r"^by: df has no column 'store'"),
        (lambda f: armafit.fit_many(f, value="sales"), ValueError, r"^value: df has no column 'sales'"),
        (lambda f: armafit.fit_many(f, value="unique_id"), TypeError, r"^value column 'unique_id' must hold numbers"),
        (lambda f: armafit.fit_many(f, select=3), TypeError, r"^select must be None or \(max_p, max_q\)"),
        (lambda f: armafit.fit_many(f, forecast=0), ValueError, r"^forecast must be at least 1"),
        (lambda f: armafit.fit_many(f, n_jobs=0), ValueError, r"^n_jobs must be a positive number"),
        (lambda f: armafit.fit_many(f, order=(1, 5, 0)), ValueError, r"^order\[1\] \(d\)"),
        (lambda f: armafit.fit_many(f.assign(unique_id=[None] + list(f["unique_id"][1:]))),
         ValueError, r"^by: column 'unique_id' has no key at row 0"),
        (lambda f: armafit.fit_many(f.assign(t=f["t"].where(f.index != f.index[f["unique_id"] == "b"][5], -1)), time="t"),
         ValueError, r"^time: column 't' does not increase within key 'b'"),
    ])
    def test_argument_errors(self, call, error, pattern):
        with pytest.raises(error, match=pattern):
            call(self.frame)

    def test_dates_as_time(self):
        dated = self.frame.assign(t=pandas.Timestamp("2020-01-01") + pandas.to_timedelta(self.frame["t"], "D"))
        pandas.testing.assert_frame_equal(armafit.fit_many(dated, time="t"), armafit.fit_many(self.frame))


@pytest.mark.parametrize("options", [
    dict(order=(1, 0, 1), forecast=3), dict(select=(1, 1)), dict(order=(1, 0, 0), time="t"),
], ids=["forecasts", "selection", "time"])
def test_no_warning_of_pandas_leaks(options):
    # Failing keys, nullable columns and a categorical key among them: only the fits' own
    # warnings may come out.
    frame = long_frame(["a", "b", "c"], seed=12)
    frame = pandas.concat([frame, pandas.DataFrame({"unique_id": "short", "y": [1.0, 2.0],
                                                    "t": [0, 1]})], ignore_index=True)
    frame["unique_id"] = frame["unique_id"].astype("category")
    frame["y"] = frame["y"].astype("Float64")
    import warnings
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        warnings.simplefilter("ignore", armafit.ArmafitWarning)
        armafit.fit_many(frame, **options)
        armafit.fit_many(frame.iloc[:0], **options)


@pytest.mark.parametrize("method", ["ml", "css-ml"])
def test_the_exact_likelihood_takes_gaps_key_by_key(method):
    # A key with NaN or NA values is fitted as fit fits its series alone, with the exact
    # columns; under css the same key fails with the error fit gives it.
    frame = long_frame(["a", "b", "c"], seed=12, n_low=60, n_high=80)
    gapped = frame["unique_id"] == "b"
    positions = numpy.flatnonzero(gapped.to_numpy())[[3, 20, 21]]
    frame.loc[positions, "y"] = numpy.nan
    for n_jobs in (1, 4):
        fits = armafit.fit_many(frame, order=(1, 0, 1), method=method, n_jobs=n_jobs)
        assert list(fits.columns[13:17]) == ["method", "loglik", "aicc", "missing"]
        for row in fits.itertuples():
            alone = armafit.fit(frame.loc[frame["unique_id"] == row.unique_id, "y"].to_numpy(),
                                order=(1, 0, 1), method=method)
            assert_row_is_the_fit(row, alone, ["ar1", "ma1", "mean"])
            assert (row.method, row.missing) == (method, alone.missing)
            assert bits([row.loglik, row.aicc]) == bits([alone.loglik, alone.aicc])
        assert dict(zip(fits["unique_id"], fits["missing"])) == {"a": 0, "b": 3, "c": 0}
    css = armafit.fit_many(frame, order=(1, 0, 1)).set_index("unique_id")
    assert "method" not in css.columns
    assert css["error"].notna().to_dict() == {"a": False, "b": True, "c": False}
    assert css.loc["b", "error"].startswith("value at position 3 of key 'b'")
    # An infinity is no gap.
    frame.loc[positions[0], "y"] = numpy.inf
    failed = armafit.fit_many(frame, order=(1, 0, 1), method="ml").set_index("unique_id")
    assert failed.loc["b", "error"].startswith("value at position 3 of key 'b'")
    assert "is inf" in failed.loc["b", "error"]


def test_method_is_checked():
    frame = long_frame(["a"], seed=13)
    with pytest.raises(ValueError, match='^method must be "css", "ml" or "css-ml", got \'exact\''):
        armafit.fit_many(frame, method="exact")
