"""Regressors beside a series (exog): read from a DataFrame, a Series or a 2-D array, checked
against the series they explain or the horizon they extend to, and handed to the compiled
layer one column per row, as the analysis stores them."""

import math
import numbers
import re
from typing import Any, List, Optional, Tuple

import numpy

from . import _arguments, _frames

# The names of the model's own coefficients: a regressor named so would be two rows of params.
taken_names = re.compile(r"(ar|ma)[0-9]+|mean|drift|quadratic|[SC][0-9]+-.*")


def _columns(x: Any, argument: str) -> Tuple[Any, List[str], Any]:
    """(values of shape (rows, columns), names, pandas index or None) of x: a DataFrame's
    columns by name, a Series as one column named after it, an array's columns x1, x2, ..."""
    pandas = _frames.pandas
    if x is None or isinstance(x, (str, bytes)):
        raise TypeError(f"{argument} must be a DataFrame, a Series or a 2-D array of numbers, "
                        f"got {x!r}")
    if pandas is not None and isinstance(x, pandas.Series):
        x = x.to_frame(name="x1" if x.name is None else x.name)
    if pandas is not None and isinstance(x, pandas.DataFrame):
        names = [str(c) for c in x.columns]
        for j, name in enumerate(names):
            dtype = x.dtypes.iloc[j]
            if not pandas.api.types.is_numeric_dtype(dtype) or pandas.api.types.is_bool_dtype(dtype):
                raise TypeError(f"{argument} column {name!r} must hold numbers, got dtype {dtype}")
        values = x.to_numpy(dtype=numpy.float64, na_value=numpy.nan)
        index = x.index
    else:
        values = numpy.asarray(x)
        if values.ndim == 1:
            values = values.reshape(-1, 1)
        if values.ndim != 2:
            raise ValueError(f"{argument} must be two-dimensional (rows x columns), got shape "
                             f"{values.shape}")
        if values.dtype.kind not in "iuf":
            raise TypeError(f"{argument} must hold real numbers, got dtype {values.dtype}")
        values = values.astype(numpy.float64)
        names = [f"x{j + 1}" for j in range(values.shape[1])]
        index = None
    if values.shape[1] == 0:
        raise ValueError(f"{argument} has no columns")
    seen = set()
    for name in names:
        if name in seen:
            raise ValueError(f"{argument} has more than one column named {name!r}")
        if taken_names.fullmatch(name):
            raise ValueError(f"{argument} column {name!r} has the name of a coefficient of the "
                             "model; rename it")
        seen.add(name)
    return values, names, index


def _first_difference(mine: Any, theirs: Any) -> int:
    """The first position where two indexes differ (the shorter's length when one is the
    other's start)."""
    for i, (a, b) in enumerate(zip(mine, theirs)):
        if not (a == b):
            return i
    return min(len(mine), len(theirs))


def _label(index: Any, position: int) -> str:
    return "" if index is None else f" (index label {index[position]})"


def _refuse_not_finite(values: Any, names: List[str], index: Any, argument: str,
                       where: Any, why: str) -> None:
    # The first value that is not a finite number among the rows where it counts.
    bad = ~numpy.isfinite(values) & where[:, None]
    if bad.any():
        row, column = (int(v) for v in numpy.argwhere(bad)[0])
        raise ValueError(f"{argument} column {names[column]!r} at position {row}"
                         f"{_label(index, row)} is {float(values[row, column])!r}; {why}")


def regressors(x: Any, series: Any, y_index: Any) -> Tuple[List[str], Any]:
    """(names, columns) of x over the series: columns of shape (names, n), C-contiguous.
    With a pandas y and a pandas x the indexes must be equal, else the lengths.
    throws: TypeError for what is no table of numbers; ValueError naming the first index
            label that differs from y's, a length other than y's, or the column and row of
            a value that is not a finite number where y is observed"""
    values, names, index = _columns(x, "exog")
    n = len(series)
    if y_index is not None and index is not None and not index.equals(y_index):
        at = _first_difference(index, y_index)
        if at >= min(len(index), n):
            raise ValueError(f"exog has {len(index)} rows, y {n}: their indexes must be equal")
        raise ValueError(f"exog's index differs from y's at position {at}: {index[at]!r} where "
                         f"y has {y_index[at]!r}; align them first (exog.reindex(y.index))")
    if values.shape[0] != n:
        raise ValueError(f"exog has {values.shape[0]} rows, y {n}: one row per observation")
    _refuse_not_finite(values, names, index if index is not None else y_index, "exog",
                       ~numpy.isnan(numpy.asarray(series, dtype=numpy.float64)),
                       "every value must be a finite number where y is observed")
    return names, numpy.ascontiguousarray(values.T)


def future(x: Any, names: List[str], h: Optional[int], y_index: Any) -> Tuple[int, Any]:
    """(h, columns) of the future regressors x: the first h rows (h None: every row) of the
    columns fitted, in their order, as columns of shape (names, h). With a pandas x and a y
    whose index continues (see _frames.continuation), x's index must go on from y's.
    throws: TypeError for what is no table of numbers; ValueError for columns other than
            names, fewer than h rows, an index that does not continue y's, or a value that is
            not a finite number (naming its column and row)"""
    values, given, index = _columns(x, "exog")
    if given != names and not (index is None and len(given) == len(names)):
        raise ValueError(f"exog must have the columns of the fit, {names}, in that order; "
                         f"got {given}")
    rows = values.shape[0]
    h = rows if h is None else h
    if rows < h:
        raise ValueError(f"exog has {rows} rows, fewer than the {h} steps forecast: one row "
                         "per step")
    h = _arguments.horizon(h, "h")
    values = values[:h]
    expected = _frames.continuation(y_index, h)
    if index is not None and expected is not None and not index[:h].equals(expected):
        at = _first_difference(index[:h], expected)
        raise ValueError(f"exog's index must continue y's: position {at} is {index[at]!r}, "
                         f"the step after y's is {expected[at]!r}; pass exog.to_numpy() to "
                         "give the rows by position")
    _refuse_not_finite(values, names, index, "exog", numpy.ones(h, dtype=bool),
                       "every future value must be a finite number")
    return h, numpy.ascontiguousarray(values.T)


def fourier(terms: Any) -> List[List[Any]]:
    """[[period, K], ...] of terms, a sequence of (period, K) pairs: a real period and a
    count of sine and cosine pairs. What the analysis refuses (a period not above 2, 2 K
    above the period, a period twice) it names itself."""
    if isinstance(terms, (str, bytes)) or not hasattr(terms, "__iter__"):
        raise TypeError(f"fourier must be a list of (period, K) pairs, got {terms!r}")
    result = []
    for term in terms:
        try:
            period, pairs = term
        except (TypeError, ValueError):
            raise TypeError(f"fourier must be a list of (period, K) pairs, got {term!r}") from None
        if isinstance(period, (bool, numpy.bool_)) or not isinstance(period, numbers.Real) \
                or not math.isfinite(period):
            raise TypeError(f"fourier: a period must be a finite number, got {period!r}")
        result.append([float(period), _arguments.count(pairs, "fourier: K", minimum=1)])
    if not result:
        raise ValueError("fourier is empty: give None for no Fourier terms")
    return result


def regression_options(options: Any, exog: Any, terms: Any) -> None:
    """options made ready for regressors (exog, or Fourier terms): the exact likelihood by
    default, the terms checked. The columns' names join them once y is read (regressors).
    throws: ValueError for method "css", which has no regression"""
    if exog is None and terms is None:
        return
    if options["method"] == "css":
        raise ValueError('method="css" cannot fit regressors: they are estimated with the '
                         'exact likelihood; give method="ml" (the default with exog or '
                         'fourier) or "css-ml"')
    if options["method"] is None:
        options["method"] = "ml"
    if terms is not None:
        options["fourier"] = fourier(terms)
