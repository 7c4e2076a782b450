"""What the module accepts as a series, how it reads it, and the errors that name the
argument at fault."""

import numpy
import pandas
import pytest

import armafit
from armafit import _core
from conftest import simulated_arma

y = simulated_arma(5, 160, phi=(0.5,), theta=(0.2,), mu=4.0)
y_integers = numpy.round(10 * y).astype(numpy.int64)


def fingerprint(result):
    # Every figure of a fit as exact bit patterns.
    values = list(result.params.values) + list(result.bse.values) + [
        result.sigma, result.neg_log_likelihood, result.aic, result.bic]
    return numpy.array(values).view(numpy.uint64).tolist()


class TestZeroCopy:
    def test_contiguous_float64_is_read_in_place(self):
        assert _core.series_view(y).ctypes.data == y.ctypes.data
        assert numpy.shares_memory(_core.series_view(y), y)

    def test_a_read_only_array_and_a_series_are_read_in_place(self):
        frozen = y.copy()
        frozen.setflags(write=False)
        assert _core.series_view(frozen).ctypes.data == frozen.ctypes.data
        column = pandas.Series(y)
        assert numpy.shares_memory(_core.series_view(column), column.to_numpy())

    def test_the_series_a_fit_keeps_is_its_own_read_only_copy(self):
        kept = armafit.fit(y, order=(1, 0, 0))._series
        assert not numpy.shares_memory(kept, y) and not kept.flags.writeable
        assert numpy.array_equal(kept, y)

    def test_results_do_not_alias_the_input(self):
        buffer = y.copy()
        result = armafit.fit(buffer, order=(1, 0, 1))
        before = fingerprint(result)
        buffer[:] = 0.0
        assert fingerprint(result) == before

    @pytest.mark.parametrize("other", [y[::2], y.astype(">f8"), y.astype(numpy.float32)],
                             ids=["strided", "big-endian", "float32"])
    def test_other_layouts_are_converted(self, other):
        view = _core.series_view(other)
        assert view.dtype == numpy.float64 and view.flags.c_contiguous
        assert not numpy.shares_memory(view, other)


class TestConversions:
    reference = fingerprint(armafit.fit(y, order=(1, 0, 1)))

    @pytest.mark.parametrize("converted", [
        numpy.repeat(y, 3)[::3],                     # a strided, non-contiguous view
        numpy.asfortranarray(y[:, None])[:, 0],
        list(y),
        tuple(y),
        pandas.Series(y, index=pandas.date_range("2000-01", periods=len(y), freq="MS")),
    ], ids=["strided", "fortran column", "list", "tuple", "pandas Series"])
    def test_same_fit_as_float64(self, converted):
        assert fingerprint(armafit.fit(converted, order=(1, 0, 1))) == self.reference

    def test_float32_gives_the_fit_of_its_float64_values(self):
        single = y.astype(numpy.float32)
        assert fingerprint(armafit.fit(single, order=(1, 0, 1))) == \
            fingerprint(armafit.fit(single.astype(numpy.float64), order=(1, 0, 1)))

    @pytest.mark.parametrize("dtype", [numpy.int8, numpy.int32, numpy.int64, numpy.uint16])
    def test_integers_give_the_fit_of_their_float64_values(self, dtype):
        values = numpy.clip(y_integers, 0, 120).astype(dtype)
        assert fingerprint(armafit.fit(values, order=(1, 0, 1))) == \
            fingerprint(armafit.fit(values.astype(numpy.float64), order=(1, 0, 1)))
        assert fingerprint(armafit.fit(values.tolist(), order=(1, 0, 1))) == \
            fingerprint(armafit.fit(values.astype(numpy.float64), order=(1, 0, 1)))


class TestErrors:
    @pytest.mark.parametrize("bad,index,shown", [(numpy.nan, 0, "nan"), (numpy.inf, 17, "inf"),
                                                 (-numpy.inf, 159, "-inf")])
    def test_non_finite_value_names_its_index(self, bad, index, shown):
        values = y.copy()
        values[index] = bad
        if index + 3 < len(values):
            values[index + 3] = numpy.nan   # only the first is named
        with pytest.raises(ValueError, match=rf"^y at position {index} is {shown}"):
            armafit.fit(values, order=(1, 0, 0))

    @pytest.mark.parametrize("call,error,pattern", [
        (lambda: armafit.fit("123", order=(1, 0, 0)), TypeError, r"^y must be a sequence"),
        (lambda: armafit.fit([1.0, None, 2.0]), ValueError, r"^y at position 1 is missing"),
        (lambda: armafit.fit(pandas.Series([1.0, 2.0, None], dtype="Float64")), ValueError,
         r"^y at position 2 \(index label 2\) is missing"),
        (lambda: armafit.fit([1.0, "2", 3.0]), TypeError, r"^y must hold real numbers"),
        (lambda: armafit.fit(numpy.array([1.0, "2", 3.0], dtype=object)), TypeError,
         r"^y at position 1 is not a number: '2'"),
        (lambda: armafit.fit(["a", "b"]), TypeError, r"^y must hold real numbers"),
        (lambda: armafit.fit(y, method="mle"), ValueError, r'^method must be "css", "ml" or "css-ml", got \'mle\''),
        (lambda: armafit.fit(y, method=0), ValueError, r'^method must be "css", "ml" or "css-ml", got 0'),
        # A gap is a missing value: an infinity stays refused by the exact likelihood too.
        (lambda: armafit.fit([1.0, numpy.inf, 2.0, 3.0], method="ml"), ValueError, r"^y at position 1 is inf"),
        (lambda: armafit.fit([numpy.nan, None] * 5, method="ml"), ValueError, r"every one is a gap"),
        (lambda: armafit.fit([True, False, True]), TypeError, r"^y must hold real numbers"),
        (lambda: armafit.fit(numpy.ones((4, 2))), ValueError, r"^y must be one-dimensional"),
        (lambda: armafit.fit([]), ValueError, r"^y is empty"),
        (lambda: armafit.fit(y, order=(1, 0)), TypeError, r"^order must be a tuple \(p, d, q\)"),
        (lambda: armafit.fit(y, order=(-1, 0, 0)), ValueError, r"^order\[0\] \(p\) must be at least 0"),
        (lambda: armafit.fit(y, order=(1.5, 0, 0)), TypeError, r"^order\[0\] \(p\) must be an integer"),
        (lambda: armafit.fit(y, order=(0, 3, 0)), ValueError, r"^order\[1\] \(d\) must be 0 \.\. 2"),
        (lambda: armafit.fit(y, mean="yes"), TypeError, r"^mean must be True or False"),
        (lambda: armafit.fit(y, order=(1, 0, 0), start=[0.1]), ValueError,
         r"^start has 1 values, but ARMA\(1,0\) with mean has 2 parameters \(ar1, mean"),
        (lambda: armafit.fit(y, order=(1, 0, 0), start=[0.1, numpy.nan]), ValueError,
         r"^start at position 1 is nan"),
        (lambda: armafit.fit(y, order=(1, 0, 0)).forecast(0), ValueError, r"^h must be at least 1"),
        (lambda: armafit.fit(y, order=(1, 0, 0)).forecast(3.0), TypeError, r"^h must be an integer"),
        (lambda: armafit.fit(y, order=(1, 0, 0)).forecast(3, level=100), ValueError,
         r"^level must lie strictly between 0 and 100"),
        (lambda: armafit.fit(y, order=(1, 0, 0)).forecast(3, level="95"), TypeError, r"^level must be numbers"),
        (lambda: armafit.select(y, 2, -1), ValueError, r"^max_q must be at least 0"),
        (lambda: armafit.select(y, 2, 2, criterion="hqic"), ValueError, r'^criterion must be "aic", "aicc" or "bic"'),
        (lambda: armafit.select(y[:6], 3, 3), ValueError, r"order selection up to ARMA\(3,3\)"),
        (lambda: armafit.fit([1.0, 2.0], order=(0, 2, 0)), ValueError, r"differencing 2 times needs more than 2"),
    ], ids=lambda value: None if callable(value) or isinstance(value, type) else str(value)[:40])
    def test_argument_errors(self, call, error, pattern):
        with pytest.raises(error, match=pattern):
            call()

    def test_missing_values_are_gaps_by_the_exact_likelihood(self):
        # NaN, None, pandas' NA and a masked value are one gap each: the same fit from every
        # spelling, and under css each refused as before.
        base = y.copy()
        base[[4, 90]] = numpy.nan
        spellings = [("NaN", base),
                     ("None", [None if numpy.isnan(v) else v for v in base]),
                     ("pandas NA", pandas.Series(base, dtype="Float64")),
                     ("masked", numpy.ma.masked_invalid(base))]
        fits = []
        for name, series in spellings:
            fit = armafit.fit(series, order=(1, 0, 0), method="ml")
            assert (fit.method, fit.missing, fit.nobs) == ("ml", 2, len(y)), name
            fits.append(fit)
            with pytest.raises(ValueError, match=r"^y at position 4 "):
                armafit.fit(series, order=(1, 0, 0))
        assert all(f.to_dict() == fits[0].to_dict() for f in fits)

    def test_a_too_short_series_is_refused(self):
        with pytest.raises(ValueError, match="too short"):
            armafit.fit([1.0, 2.0, 1.5], order=(1, 0, 1))
