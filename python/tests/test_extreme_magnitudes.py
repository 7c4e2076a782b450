"""Series at the ends of what the doubles hold: a difference that overflows is refused as the
tool refuses it, a backtest's measures neither under- nor overflow, and a training part
whose naive errors are all 0 (a scale of 0 for MASE) is warned about."""

import math

import numpy
import pandas
import pytest

import armafit
from conftest import simulated_arma

# 1.7e308 - (-1.7e308) is beyond the largest double.
alternating = [1.7e308 * (-1) ** t for t in range(40)]
overflow = ("observation 2: its difference at lag 1 overflows (is not a finite number), so the "
            "series cannot be differenced")


@pytest.mark.parametrize("call", [
    lambda: armafit.fit(alternating, order=(1, 1, 0)),
    lambda: armafit.fit(alternating, order=(0, 1, 0), method="ml"),
    lambda: armafit.auto(alternating),
    lambda: armafit.backtest(alternating, 4, order=(0, 1, 0)),
], ids=["fit", "fit_ml", "auto", "backtest"])
def test_a_difference_that_overflows_is_a_value_error(call):
    with pytest.raises(ValueError) as raised:
        call()
    assert str(raised.value) == overflow


def test_in_fit_many_it_is_that_key_s_error():
    frame = pandas.DataFrame({"unique_id": ["apart"] * 40 + ["line"] * 40,
                              "y": alternating + [float(t % 7) for t in range(40)]})
    m = armafit.fit_many(frame, order=(1, 1, 0))
    errors = dict(zip(m["unique_id"], m["error"]))
    assert errors["apart"] == overflow
    assert errors["line"] is None
    assert numpy.isfinite(m.loc[m["unique_id"] == "line", "sigma"]).all()


y = simulated_arma(5, 80, phi=(0.5,), mu=10.0)
unit_measures = ["mae", "rmse", "bias", "winkler_80", "winkler_95"]
ratio_measures = ["mape", "smape", "mase", "coverage_80", "coverage_95"]


@pytest.mark.parametrize("k", [-997, 997], ids=["2^-997", "2^997"])
def test_backtest_measures_scale_with_a_power_of_two(k):
    # y 2^k is fitted and forecast as y times 2^k exactly, so each measure with a unit is
    # 2^k times that of y, bit for bit, and each ratio the same; the squares of the errors
    # at 2^-997 (about 1e-600) and 2^997 would under- and overflow.
    plain = armafit.backtest(y, 3, origins=2, order=(1, 0, 0)).pooled
    scaled = armafit.backtest(numpy.ldexp(y, k), 3, origins=2, order=(1, 0, 0)).pooled
    for name in unit_measures:
        assert scaled[name] == math.ldexp(plain[name], k), name
    for name in ratio_measures:
        assert scaled[name] == plain[name], name


@pytest.mark.parametrize("scale", [1e-300, 1e300])
def test_rmse_is_finite_and_not_below_mae(scale):
    b = armafit.backtest(y * scale, 3, origins=2, order=(1, 0, 0))
    for part in [b.pooled] + [row for _, row in b.measures.iterrows()]:
        assert 0 < part["mae"] <= part["rmse"] < math.inf


def test_a_constant_training_part_warns_that_mase_is_undefined():
    with pytest.warns(armafit.MaseUndefinedWarning) as caught:
        b = armafit.backtest([5.0] * 10 + [5.0], 1, order=(0, 0, 0))
    said = ("origin 1 (10 observations): MASE is undefined: the in-sample errors of the naive "
            "forecast (lag 1) on the training part are all 0, so its scale is 0")
    assert [str(w.message) for w in caught if w.category is armafit.MaseUndefinedWarning] == [said]
    assert math.isnan(b.pooled["mase"])
