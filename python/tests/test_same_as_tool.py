"""The module's numbers against the armafit tool's --json output for the same series and
options, bit for bit: one fit, forecasts with intervals, order selection."""

import math

import numpy
import pandas
import pytest

import armafit
from conftest import same_number, simulated_arma

series = {
    "arma11": simulated_arma(1, 300, phi=(0.6,), theta=(0.3,), mu=10.0),
    "trend": simulated_arma(2, 200, phi=(0.4,), theta=(-0.2,), mu=3.0, drift=0.05),
    "random_walk": numpy.cumsum(simulated_arma(3, 150, theta=(0.4,), mu=0.2)),
    # Units of a million: the scaled fit must not care.
    "large_units": 1e6 * simulated_arma(4, 120, phi=(0.5, -0.3), mu=7.0),
}

# (name, series, fit keywords, tool options)
single_cases = [
    ("ARMA(1,1)+mean", "arma11", dict(order=(1, 0, 1)), ["--ar", "1", "--ma", "1", "--mean"]),
    ("AR(2)+mean, no polish, no scale", "arma11",
     dict(order=(2, 0, 0), polish=False, scale=False),
     ["--ar", "2", "--mean", "--no-polish", "--no-scale"]),
    ("ARMA(1,1)+drift", "trend", dict(order=(1, 0, 1), drift=True),
     ["--ar", "1", "--ma", "1", "--mean", "--drift"]),
    ("ARIMA(0,1,1)+mean", "random_walk", dict(order=(0, 1, 1)),
     ["--ma", "1", "--diff", "1", "--mean"]),
    ("ARIMA(1,2,0) no mean", "random_walk", dict(order=(1, 2, 0), mean=False),
     ["--ar", "1", "--diff", "2"]),
    ("AR(2) quadratic, millions", "large_units", dict(order=(2, 0, 0), quadratic=True),
     ["--ar", "2", "--mean", "--quadratic"]),
    ("ARMA(1,1) from a start", "arma11", dict(order=(1, 0, 1), start=[0.5, 0.1, 9.0]),
     ["--ar", "1", "--ma", "1", "--mean", "--start", "0.5,0.1,9"]),
]


def assert_fit_equals(result, report):
    """Every figure of one fit against the tool's JSON object for it."""
    assert result.model == report["model"]
    assert result.order == (report["ar"], report["diff"], report["ma"])
    assert list(result.params.keys()) == list(report["parameters"])
    for name, value in report["parameters"].items():
        assert same_number(result.params[name], value), name
    if "standard_errors" in report:
        for name, value in report["standard_errors"].items():
            assert same_number(result.bse[name], value), name
    else:
        assert all(math.isnan(v) for v in result.bse.values)
    full = report.get("full_sample", report)
    for field in ("neg_log_likelihood", "aic", "bic"):
        assert same_number(getattr(result, field), full[field]), field
    assert same_number(result.sigma, report["sigma"])
    assert result.refits == report["refits"]
    assert same_number(result.roots["ar"], report["roots"]["ar_min_modulus"])
    assert same_number(result.roots["ma"], report["roots"]["ma_min_modulus"])
    assert result.admissible == (report["roots"]["stationary"] and report["roots"]["invertible"])
    box = report["ljung_box"]
    assert result.ljung_box["lag"] == box["lag"] and result.ljung_box["df"] == box["df"]
    assert same_number(result.ljung_box["statistic"], box["statistic"])
    assert same_number(result.ljung_box["pvalue"], box["p_value"])


def assert_forecast_equals(frame, report, levels):
    assert len(frame) == len(report["forecast"])
    for got, want in zip(frame["mean"], report["forecast"]):
        assert same_number(got, want)
    assert [band["level"] for band in report["intervals"]] == levels
    for band in report["intervals"]:
        label = format(band["level"], "g")
        for got, want in zip(frame["lower_" + label], band["lower"]):
            assert same_number(got, want)
        for got, want in zip(frame["upper_" + label], band["upper"]):
            assert same_number(got, want)


@pytest.mark.parametrize("name,key,keywords,options", single_cases, ids=[c[0] for c in single_cases])
def test_one_fit(tool, tmp_path, name, key, keywords, options):
    y = series[key]
    assert_fit_equals(armafit.fit(y, **keywords), tool(y, *options, tmp_path=tmp_path))


@pytest.mark.parametrize("name,key,keywords,options", single_cases[:5], ids=[c[0] for c in single_cases[:5]])
def test_forecast_with_intervals(tool, tmp_path, name, key, keywords, options):
    y = series[key]
    report = tool(y, *options, "--forecast", "7", "--level", "50,80,99.5", tmp_path=tmp_path)
    assert_forecast_equals(armafit.fit(y, **keywords).forecast(7, level=(50, 80, 99.5)),
                           report, [50, 80, 99.5])


def test_default_levels_are_80_and_95(tool, tmp_path):
    y = series["arma11"]
    report = tool(y, "--ar", "1", "--mean", "--forecast", "3", tmp_path=tmp_path)
    assert_forecast_equals(armafit.fit(y, order=(1, 0, 0)).forecast(3), report, [80, 95])


@pytest.mark.parametrize("criterion,method", [("bic", "css"), ("aic", "css"), ("bic", "css-ml")])
def test_selection(tool, tmp_path, criterion, method):
    y = series["trend"]
    report = tool(y, "--select", "2,2", "--mean", "--drift", "--criterion", criterion,
                  "--method", method, "--forecast", "4", tmp_path=tmp_path)
    ranking, best = armafit.select(y, 2, 2, criterion=criterion, drift=True, method=method)
    assert len(ranking) == len(report) == 9
    for row, entry in zip(ranking.itertuples(), report):
        assert (row.p, row.q) == (entry["ar"], entry["ma"])
        assert (None if row.rank is pandas.NA else row.rank) == entry["rank"]
        assert row.admissible == entry["admissible"]
        assert same_number(row.score, entry["ranking_criterion"])
        for field in ("sum_of_squares", "sigma", "log_likelihood", "aic", "bic"):
            assert same_number(getattr(row, "common_" + field), entry["common_sample"][field])
        for field in ("neg_log_likelihood", "aic", "bic"):
            assert same_number(getattr(row, field), entry["full_sample"][field])
    assert report[0]["best"]
    assert_fit_equals(best, report[0])
    assert_forecast_equals(best.forecast(4), report[0], [80, 95])


def test_selection_of_a_differenced_series(tool, tmp_path):
    y = series["random_walk"]
    report = tool(y, "--select", "1,2", "--diff", "1", tmp_path=tmp_path)
    ranking, best = armafit.select(y, 1, 2, d=1, mean=False)
    assert [(r["ar"], r["ma"]) for r in report] == list(zip(ranking["p"], ranking["q"]))
    assert_fit_equals(best, report[0])


@pytest.mark.parametrize("name,key,keywords,options", [single_cases[0], single_cases[3]],
                         ids=[single_cases[0][0], single_cases[3][0]])
def test_residuals_and_fitted_values(tool, tmp_path, name, key, keywords, options):
    y = series[key]
    table = tmp_path / "residuals.csv"
    tool(y, *options, "--residuals", str(table), tmp_path=tmp_path)
    rows = [line.split(",") for line in table.read_text().splitlines()[1:]]
    computed = [row for row in rows if row[2] != ""]
    result = armafit.fit(y, **keywords)
    assert len(result.resid) == len(computed)
    assert int(computed[0][0]) == len(y) - len(result.resid)
    for row, fitted, resid in zip(computed, result.fittedvalues, result.resid):
        assert same_number(fitted, float(row[2])) and same_number(resid, float(row[3]))


def with_gaps(y, positions):
    gapped = numpy.array(y, dtype=float)
    gapped[list(positions)] = numpy.nan
    return gapped


# (name, series, fit keywords, tool options) by the exact likelihood; the tool reads the
# "nan" that the fixture writes for a gap as a gap too.
exact_cases = [
    ("ARMA(1,1)+mean by ml", series["arma11"], dict(order=(1, 0, 1), method="ml"),
     ["--method", "ml", "--ar", "1", "--ma", "1", "--mean"]),
    ("ARMA(1,1)+mean by css-ml", series["arma11"], dict(order=(1, 0, 1), method="css-ml"),
     ["--method", "css-ml", "--ar", "1", "--ma", "1", "--mean"]),
    ("AR(2)+mean by ml, three gaps", with_gaps(series["arma11"], (0, 41, 42)),
     dict(order=(2, 0, 0), method="ml"), ["--method", "ml", "--ar", "2", "--mean"]),
    ("ARIMA(0,1,1)+mean by ml, a gap", with_gaps(series["random_walk"], (70,)),
     dict(order=(0, 1, 1), method="ml"), ["--method", "ml", "--ma", "1", "--diff", "1", "--mean"]),
]


@pytest.mark.parametrize("name,y,keywords,options", exact_cases, ids=[c[0] for c in exact_cases])
def test_exact_fit(tool, tmp_path, name, y, keywords, options):
    report = tool(y, *options, "--forecast", "4", tmp_path=tmp_path)
    result = armafit.fit(y, **keywords)
    assert_fit_equals(result, report)
    assert (result.method, result.exact, result.missing) == (report["method"], True, report["missing"])
    assert result.missing == int(numpy.isnan(y).sum())
    assert same_number(result.loglik, report["loglik"]) and same_number(result.aicc, report["aicc"])
    assert_forecast_equals(result.forecast(4), report, [80, 95])
    summary = result.summary()
    assert "likelihood            exact" in summary and ("missing" in summary) == (result.missing > 0)


def test_exact_residuals_and_fitted_values(tool, tmp_path):
    # The residuals file and resid hold the same values, NaN (an empty cell) at the gaps.
    y = with_gaps(series["arma11"], (5, 6, 200))
    table = tmp_path / "residuals.csv"
    tool(y, "--method", "ml", "--ar", "1", "--ma", "1", "--mean", "--residuals", str(table),
         tmp_path=tmp_path)
    rows = [line.split(",") for line in table.read_text().splitlines()[1:]]
    result = armafit.fit(y, order=(1, 0, 1), method="ml")
    assert len(result.resid) == len(rows) == len(y)
    for row, fitted, resid in zip(rows, result.fittedvalues, result.resid):
        if row[3] == "":
            assert math.isnan(resid) and math.isnan(fitted) and row[1] == ""
        else:
            assert same_number(fitted, float(row[2])) and same_number(resid, float(row[3]))
