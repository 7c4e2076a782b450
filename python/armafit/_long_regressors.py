"""The regressors of a long-format batch: exog columns of the frame beside each key's values,
and a long frame of their future rows, each key's aligned with its own series."""

from typing import Any, Dict, List, Optional, Tuple

import numpy

from . import _exog, _frames, _long_frame


def names_of(exog: Any) -> List[str]:
    """The exog column names: one name or a list of them."""
    if isinstance(exog, str):
        return [exog]
    if not isinstance(exog, (list, tuple)) or not exog:
        raise TypeError(f"exog must be a column name or a list of them, got {exog!r}")
    names = [str(name) for name in exog]
    for name in names:
        if _exog.taken_names.fullmatch(name):
            raise ValueError(f"exog column {name!r} has the name of a coefficient of the "
                             "model; rename it")
    if len(set(names)) != len(names):
        raise ValueError(f"exog names a column more than once: {names}")
    return names


def _table(frame: Any, names: List[str], argument: str, label: str = "df") -> Any:
    # The columns as rows of one array, each column checked to hold numbers.
    return numpy.array([_long_frame.values_of(_long_frame.column_of(frame, name, argument,
                                                                    label), argument)
                        for name in names], dtype=numpy.float64).reshape(len(names), len(frame))


def columns(df: Any, names: List[str], keys: Any, values: Any, rows: Any,
            offsets: Any) -> Tuple[Any, Dict[int, str]]:
    """(columns, errors) of the exog columns of df, grouped as _long_frame.grouped grouped
    the values: columns of shape (names, rows), errors {key number: why} for a key with a
    regressor value that is not a finite number where its y is observed."""
    table = _table(df, names, "exog")[:, rows]
    errors: Dict[int, str] = {}
    observed = ~numpy.isnan(values[rows])
    bad = ~numpy.isfinite(table) & observed[None, :]
    positions, exog_columns = numpy.nonzero(bad.T)  # by position, then column
    for at, j in zip(positions, exog_columns):
        key = int(numpy.searchsorted(offsets, at, side="right")) - 1
        if key not in errors:
            errors[key] = (f"exog column {names[j]!r} at position {int(at - offsets[key])} of "
                           f"key {keys.iloc[rows[at]]!r} (row label {df.index[rows[at]]}) is "
                           f"{float(table[j, at])!r}; every value must be a finite number "
                           "where y is observed")
    return numpy.ascontiguousarray(table), errors


def _rows_of_keys(future: Any, by: Any, uniques: Any, other_keys: bool) -> Tuple[Any, Any]:
    # (codes, rows): each future row's key number (-1: not a key of df) and the rows
    # grouped by key in their order.
    pandas = _frames.pandas
    codes = pandas.Index(uniques).get_indexer(_long_frame.column_of(future, by, "by", "future"))
    if not other_keys and (codes < 0).any():
        row = int(numpy.flatnonzero(codes < 0)[0])
        raise ValueError(f"future: key {future[by].iloc[row]!r} (row label {future.index[row]}) "
                         "is not a key of df")
    rows = numpy.argsort(codes, kind="stable")
    rows = rows[codes[rows] >= 0]
    return codes, rows


def _check_times(df: Any, future: Any, time: Any, rows: Any, offsets: Any, frows: Any,
                 fat: Any, keys: Any) -> None:
    # Each key's future times increase and come after its last observed time.
    t = _long_frame.column_of(df, time, "time").to_numpy()[rows]
    ft = _long_frame.column_of(future, time, "time", "future").to_numpy()[frows]
    for key in range(len(offsets) - 1):
        if fat[key] == fat[key + 1]:
            continue
        # Every key of df has a row: its last time is the first one to go on from.
        steps = ft[fat[key]:fat[key + 1]]
        previous = numpy.concatenate([[t[offsets[key + 1] - 1]], steps[:-1]])
        bad = numpy.flatnonzero(~(steps > previous))
        if bad.size:
            row = frows[fat[key] + int(bad[0])]
            raise ValueError(f"future: column {time!r} of key {keys.iloc[rows[offsets[key]]]!r} "
                             f"must go on after the key's last time: row {future.index[row]!r} "
                             f"has {future[time].iloc[row]!r} after {previous[bad[0]]!r}")


def future_columns(future: Any, names: List[str], by: Any, time: Any, h: int, df: Any,
                   keys: Any, uniques: Any, rows: Any, offsets: Any,
                   other_keys: bool = False) -> Tuple[Any, Any, List[int]]:
    """(columns, offsets, keys without rows) of the long frame future: each key's first h
    rows of the exog columns, in the frame's row order (with time, its times must go on
    after the key's last one), as columns of shape (names, rows) split by offsets. A key of
    df with no future row gets none (the caller gives it an error); with other_keys a key
    of future that is not one of df's is passed over (a Dask partition holds some keys).
    throws: TypeError when future is no DataFrame or a column holds no numbers;
            ValueError for a key that is not df's, a key with fewer than h rows but some,
            times that do not go on, or a value that is not a finite number"""
    pandas = _long_frame.require_pandas()
    if not isinstance(future, pandas.DataFrame):
        raise TypeError(f"future must be a pandas DataFrame in long format, got "
                        f"{type(future).__name__}")
    codes, frows = _rows_of_keys(future, by, uniques, other_keys)
    counts = numpy.bincount(codes[frows], minlength=len(uniques))
    short = numpy.flatnonzero((counts > 0) & (counts < h))
    if short.size:
        key = int(short[0])
        raise ValueError(f"future has {int(counts[key])} rows of key "
                         f"{keys.iloc[rows[offsets[key]]]!r}, fewer than the {h} steps forecast")
    fat = numpy.zeros(len(uniques) + 1, dtype=numpy.int64)
    numpy.cumsum(counts, out=fat[1:])
    if time is not None:
        _check_times(df, future, time, rows, offsets, frows, fat, keys)
    # Each key's first h rows.
    taken = numpy.concatenate([frows[fat[k]:fat[k] + min(int(counts[k]), h)]
                               for k in range(len(uniques))] or [frows[:0]]).astype(numpy.int64)
    table = _table(future, names, "exog", "future")[:, taken]
    bad = numpy.argwhere(~numpy.isfinite(table))
    if bad.size:
        j, at = (int(v) for v in bad[0])
        raise ValueError(f"future column {names[j]!r} at row label {future.index[taken[at]]!r} is "
                         f"{float(table[j, at])!r}; every future value must be a finite number")
    kept = numpy.minimum(counts, h)
    out = numpy.zeros(len(uniques) + 1, dtype=numpy.int64)
    numpy.cumsum(kept, out=out[1:])
    missing = [int(k) for k in numpy.flatnonzero(counts == 0)]
    return numpy.ascontiguousarray(table), out, missing


def batch_options(options: Dict[str, Any], exog: Any, future: Any, fourier: Any,
                  forecast: Optional[int]) -> Dict[str, Any]:
    """options with the regressors of a batch: exog's names, the exact likelihood by
    default, the Fourier terms; a forecast with exog needs future, and future both."""
    if future is not None and exog is None:
        raise ValueError("future holds the regressors' rows ahead: give exog too")
    if exog is not None and forecast is not None and future is None:
        raise ValueError("a forecast with exog needs the regressors' rows ahead: give future, "
                         "a long frame with the key and the exog columns")
    if future is not None and forecast is None:
        raise ValueError("future is read for a forecast: give forecast=h too")
    _exog.regression_options(options, exog, fourier)
    if exog is not None:
        options["exog"] = names_of(exog)
    return options
