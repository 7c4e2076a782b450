"""Every warning of a fit is issued with warnings.warn as an armafit warning class picked by
its kind, pointing at the caller's line, and stays in the result's warnings list."""

import warnings

import numpy
import pandas
import pytest

import armafit
from conftest import simulated_arma

y = simulated_arma(6, 144, phi=(0.7,), theta=(0.2,), mu=50.0)

# A line 1 .. 30 with neighbours swapped at a few places: the automatic search by the
# conditional likelihood takes up its differences with an AR(2) whose roots have modulus 1.04
# (automatic_search_test's series; the exact likelihood moves them past 1.05).
swapped = [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 13, 15, 14, 16, 18, 17, 19, 21, 20, 22, 24, 23,
           25, 27, 26, 28, 30, 29, 31]


def warned(call):
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        result = call()
    return result, caught


@pytest.mark.parametrize("call,classes", [
    # A doubly integrated series fitted as AR(1): a root far inside the unit circle.
    (lambda: armafit.fit(numpy.cumsum(numpy.cumsum(y - 50.0)), order=(1, 0, 0)),
     [armafit.NotStationaryWarning]),
    # Differenced white noise is an MA(1) with theta = -1; this seed's fit lands at -0.994.
    (lambda: armafit.fit(numpy.diff(numpy.random.default_rng(0).normal(size=200)),
                         order=(0, 0, 1), mean=False), [armafit.NotInvertibleWarning]),
    # A start beyond the library's bounds: no search (so the start's ar1 of 1e200 stands,
    # a root of modulus 1e-200) and no standard errors.
    (lambda: armafit.fit(y, order=(1, 0, 0), start=[1e200, 50.0]),
     [armafit.StartNotSearchedWarning, armafit.NotStationaryWarning,
      armafit.NoStandardErrorsWarning]),
    (lambda: armafit.auto(swapped, method="css")[1], [armafit.NearUnitRootWarning]),
], ids=["not stationary", "not invertible", "start not searched", "automatic, near a unit root"])
def test_each_warning_is_issued_as_its_class_and_kept(call, classes):
    result, caught = warned(call)
    ours = [w for w in caught if issubclass(w.category, armafit.ArmafitWarning)]
    assert [w.category for w in ours] == classes
    assert [str(w.message) for w in ours] == result.warnings
    # The line that called armafit, not a line of the package.
    assert all(w.filename == __file__ for w in ours)


def test_pytest_warns_catches_them_and_a_filter_can_raise_them():
    explosive = numpy.cumsum(numpy.cumsum(y - 50.0))
    with pytest.warns(armafit.NotStationaryWarning, match="is not stationary: an AR root"):
        armafit.fit(explosive, order=(1, 0, 0))
    with warnings.catch_warnings():
        warnings.simplefilter("error", armafit.ArmafitWarning)
        with pytest.raises(armafit.NotStationaryWarning):
            armafit.fit(explosive, order=(1, 0, 0))
    # A clean fit warns of nothing.
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        assert armafit.fit(y, order=(1, 0, 1)).warnings == []


def test_every_class_is_an_armafit_warning_and_a_user_warning():
    names = [name for name in armafit.__all__ if name.endswith("Warning")]
    assert len(names) == 13
    for name in names:
        assert issubclass(getattr(armafit, name), armafit.ArmafitWarning)
    assert issubclass(armafit.ArmafitWarning, UserWarning)


def test_fit_many_warns_once_per_kind_and_keeps_each_keys_list():
    # Short white noise fitted as ARMA(1,1): now and then not invertible or not stationary.
    rng = numpy.random.default_rng(4)
    frame = pandas.DataFrame({"unique_id": numpy.repeat([f"k{i}" for i in range(60)], 25),
                              "y": rng.normal(size=60 * 25)})
    fits, caught = warned(lambda: armafit.fit_many(frame, order=(1, 0, 1)))
    ours = [w for w in caught if issubclass(w.category, armafit.ArmafitWarning)]
    kinds = {armafit.NotInvertibleWarning: "is not invertible", armafit.NotStationaryWarning: "is not stationary"}
    assert ours and len({w.category for w in ours}) == len(ours)
    for w in ours:
        keys = [key for key, texts in zip(fits["unique_id"], fits["warnings"])
                if any(kinds[w.category] in text for text in texts)]
        assert str(w.message).startswith(f"{len(keys)} key{'s' if len(keys) > 1 else ''}: ")
        assert repr(keys[0]) in str(w.message)
        assert w.filename == __file__
