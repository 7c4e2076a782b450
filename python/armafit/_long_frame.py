"""A long-format DataFrame read for the batch: its key, value and time columns checked and
each key's rows grouped together, for fit_many and backtest_many alike."""

from typing import Any, Callable, Dict, Tuple

import numpy

from . import _frames


def require_pandas() -> Any:
    """pandas; raises ImportError, naming the Debian package, where it is not installed."""
    if _frames.pandas is None:
        raise ImportError("armafit.fit_many needs pandas (Debian's python3-pandas)")
    return _frames.pandas


def column_of(df: Any, name: Any, argument: str, frame: str = "df") -> Any:
    """The column name of df (called frame in errors, which name argument): there, and
    only once."""
    if not isinstance(name, str) and not numpy.isscalar(name):
        raise TypeError(f"{argument} must be a column name, got {name!r}")
    if name not in df.columns:
        raise ValueError(f"{argument}: {frame} has no column {name!r} (its columns: "
                         f"{', '.join(map(str, df.columns))})")
    if (df.columns == name).sum() > 1:
        raise ValueError(f"{argument}: {frame} has more than one column named {name!r}")
    return df[name]


def values_of(column: Any, argument: str) -> Any:
    """A column of numbers as float64, NaN for a missing one; TypeError for other dtypes."""
    pandas = _frames.pandas
    if not (pandas.api.types.is_numeric_dtype(column) and not pandas.api.types.is_bool_dtype(column)):
        raise TypeError(f"{argument} column {column.name!r} must hold numbers, got dtype {column.dtype}")
    return column.to_numpy(dtype=numpy.float64, na_value=numpy.nan)


def _check_time(df: Any, keys: Any, time: Any, rows: Any, codes: Any, name: Any) -> None:
    # Within each key the times must increase, so that the rows' order is the time order.
    # rows: the row numbers grouped by key (codes[rows] ascending), each key's in row order.
    t = time.to_numpy()[rows]
    same_key = codes[rows][1:] == codes[rows][:-1]
    bad = numpy.flatnonzero(same_key & ~(t[1:] > t[:-1]))
    if bad.size:
        before, row = rows[bad[0]], rows[bad[0] + 1]
        raise ValueError(f"time: column {name!r} does not increase within key {keys.iloc[row]!r}: "
                         f"row {df.index[row]!r} has {time.iloc[row]!r}, after row "
                         f"{df.index[before]!r} with {time.iloc[before]!r}")


def value_errors(df: Any, keys: Any, values: Any, rows: Any, offsets: Any,
                 gaps: bool = False) -> Dict[int, str]:
    """{key number: error} for each key of grouped's result with a value that is not a number
    (with gaps, not finite and not missing): the error that fit gives a Series of that key,
    naming the value's position within the key and its row's label."""
    errors: Dict[int, str] = {}
    grouped = values[rows]
    bad = numpy.isinf(grouped) if gaps else ~numpy.isfinite(grouped)
    for at in numpy.flatnonzero(bad):
        key = int(numpy.searchsorted(offsets, at, side="right")) - 1
        if key in errors:
            continue
        row = rows[at]
        errors[key] = (f"value at position {int(at - offsets[key])} of key {keys.iloc[row]!r} "
                       f"(row label {df.index[row]}) is {float(grouped[at])!r}; every value "
                       "must be a finite number")
    return errors


def grouped(df: Any, by: Any, value: Any, time: Any,
            check_key: Callable[[], None]) -> Tuple[Any, Any, Any, Any, Any, Any]:
    """(keys, uniques, values, rows, offsets, grouped values) of df: each key's rows together
    in the rows' order, key i's values grouped[offsets[i]:offsets[i + 1]]; check_key runs
    once the key column is found."""
    pandas = require_pandas()
    if not isinstance(df, pandas.DataFrame):
        raise TypeError(f"df must be a pandas DataFrame in long format, got {type(df).__name__}")
    keys = column_of(df, by, "by")
    check_key()
    values = values_of(column_of(df, value, "value"), "value")
    codes, uniques = pandas.factorize(keys, sort=False)
    if (codes < 0).any():
        row = int(numpy.flatnonzero(codes < 0)[0])
        raise ValueError(f"by: column {by!r} has no key at row {df.index[row]!r}")
    # Each key's rows together, in the order of the rows (a stable sort), read in place.
    rows = numpy.argsort(codes, kind="stable")
    if time is not None:
        _check_time(df, keys, column_of(df, time, "time"), rows, codes, time)
    by_key = numpy.ascontiguousarray(values[rows])
    offsets = numpy.zeros(len(uniques) + 1, dtype=numpy.int64)
    numpy.cumsum(numpy.bincount(codes, minlength=len(uniques)), out=offsets[1:])
    return keys, uniques, values, rows, offsets, by_key
