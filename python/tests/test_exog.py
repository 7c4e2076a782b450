"""Regressors beside a series from Python (exog): what fit, auto and forecast accept, how the
rows are aligned, and the refusals, each naming what is wrong."""

import numpy
import pandas
import pytest

import armafit
from conftest import simulated_arma

n = 48
months = pandas.period_range("2020-01", periods=n, freq="M")
# A promotion every fourth month, lifting sales by 3 over an AR(1) around 10.
promo = (numpy.arange(n) % 4 == 0).astype(float)
sales = pandas.Series(simulated_arma(11, n, phi=(0.5,), mu=10.0) + 3.0 * promo, index=months,
                      name="sales")
exog = pandas.DataFrame({"promo": promo}, index=months)
ahead = pandas.period_range("2024-01", periods=6, freq="M")
future = pandas.DataFrame({"promo": [1.0, 0.0, 0.0, 0.0, 1.0, 0.0]}, index=ahead)


def with_gap(frame, at):
    """A copy of frame with NaN in its first column at position at."""
    frame = frame.copy()
    frame.iloc[at, 0] = numpy.nan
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
    ("a start with exog", dict(exog=exog, start=[0.5, 10.0]), ValueError, "start cannot"),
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
