"""Series at the ends of the doubles' range: a difference that overflows is refused as the
tool refuses it."""

import numpy
import pandas
import pytest

import armafit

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
