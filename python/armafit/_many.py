"""armafit.fit_many: every series of a long-format DataFrame, on C++ worker threads."""

import numpy

from . import _arguments, _auto, _core, _frames
from ._single import request


def _require_pandas():
    if _frames.pandas is None:
        raise ImportError("armafit.fit_many needs pandas (Debian's python3-pandas)")
    return _frames.pandas


def _column(df, name, argument):
    if not isinstance(name, str) and not numpy.isscalar(name):
        raise TypeError(f"{argument} must be a column name, got {name!r}")
    if name not in df.columns:
        raise ValueError(f"{argument}: df has no column {name!r} (its columns: "
                         f"{', '.join(map(str, df.columns))})")
    return df[name]


def _values(column, argument):
    pandas = _frames.pandas
    if not (pandas.api.types.is_numeric_dtype(column) and not pandas.api.types.is_bool_dtype(column)):
        raise TypeError(f"{argument} column {column.name!r} must hold numbers, got dtype {column.dtype}")
    return column.to_numpy(dtype=numpy.float64, na_value=numpy.nan)


def options_for(order, select, forecast, level, mean, drift, quadratic, criterion,
                allow_inadmissible, polish, scale, auto=False, max_diff=2, max_order=(5, 5, 5)):
    """The request of every key, checked once."""
    options = request(order, mean, drift, quadratic, None, polish, scale)
    if _arguments.flag(auto, "auto"):
        if select is not None:
            raise ValueError("auto chooses the orders itself: give select=None")
        if criterion is None:
            criterion = "aicc"
        _auto.auto_options(options, max_diff, max_order)
    elif criterion is None:
        criterion = "bic"
    if select is not None:
        try:
            max_p, max_q = select
        except (TypeError, ValueError):
            raise TypeError(f"select must be None or (max_p, max_q), got {select!r}") from None
        options.update(select=True, max_p=_arguments.count(max_p, "select[0] (max_p)"),
                       max_q=_arguments.count(max_q, "select[1] (max_q)"))
    options.update(criterion=_arguments.criterion(criterion),
                   allow_inadmissible=_arguments.flag(allow_inadmissible, "allow_inadmissible"))
    if forecast is not None:
        options.update(h=_arguments.count(forecast, "forecast", minimum=1),
                       level=_arguments.levels(level))
    return options


def _check_time(df, keys, time, rows, codes, name):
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


def run_many(df, by, value, time, options, n_jobs):
    """(fits, forecasts) frames of every key of df under options (forecasts None without h)."""
    pandas = _require_pandas()
    if not isinstance(df, pandas.DataFrame):
        raise TypeError(f"df must be a pandas DataFrame in long format, got {type(df).__name__}")
    threads = _arguments.jobs(n_jobs)
    keys = _column(df, by, "by")
    values = _values(_column(df, value, "value"), "value")
    codes, uniques = pandas.factorize(keys, sort=False)
    if (codes < 0).any():
        row = int(numpy.flatnonzero(codes < 0)[0])
        raise ValueError(f"by: column {by!r} has no key at row {df.index[row]!r}")
    # Each key's rows together, in the order of the rows (a stable sort), read in place.
    rows = numpy.argsort(codes, kind="stable")
    if time is not None:
        _check_time(df, keys, _column(df, time, "time"), rows, codes, time)
    grouped = numpy.ascontiguousarray(values[rows])
    offsets = numpy.zeros(len(uniques) + 1, dtype=numpy.int64)
    numpy.cumsum(numpy.bincount(codes, minlength=len(uniques)), out=offsets[1:])
    columns = _core.analyse_many(grouped, offsets, options, threads)
    return _frames_of(by, uniques, numpy.diff(offsets), columns)


def _frames_of(by, keys, counts, columns):
    """The fits and forecasts frames from the columns of _core.analyse_many."""
    pandas = _frames.pandas

    def numbers(name, dtype):
        # -1 marks a series that failed; pandas' nullable types show it as NA.
        values = pandas.array(columns[name], dtype="Int64")
        values[columns[name] < 0] = pandas.NA
        return values.astype(dtype)

    keys = pandas.Series(keys).reset_index(drop=True)
    fits = pandas.DataFrame({by: keys, "model": pandas.Series(columns["model"], dtype=object),
                             "p": numbers("p", "Int64"), "d": numbers("d", "Int64"),
                             "q": numbers("q", "Int64"),
                             "n": numpy.asarray(counts, dtype=numpy.int64)})
    for j, name in enumerate(columns["parameter_names"]):
        fits[name] = columns["params"][:, j]
    for name in ("sigma", "neg_log_likelihood", "aic", "bic"):
        fits[name] = columns[name]
    fits["refits"] = numbers("refits", "Int64")
    fits["admissible"] = numbers("admissible", "boolean")
    fits["error"] = pandas.Series(columns["error"], dtype=object)
    fits["warnings"] = pandas.Series(columns["warnings"], dtype=object)
    if "forecast" not in columns:
        return fits, None
    long = columns["forecast"]
    forecasts = pandas.DataFrame({by: keys.iloc[long["series"]].reset_index(drop=True),
                                  "h": long["h"], "mean": long["mean"]})
    for band in long["bands"]:
        label = _frames.level_label(band["level"])
        forecasts["lower_" + label] = band["lower"]
        forecasts["upper_" + label] = band["upper"]
    return fits, forecasts


def fit_many(df, by="unique_id", value="y", time=None, order=(0, 0, 0), select=None,
             forecast=None, level=(80, 95), mean=True, drift=False, quadratic=False,
             criterion=None, allow_inadmissible=False, polish=True, scale=True, n_jobs=-1,
             auto=False, max_diff=2, max_order=(5, 5, 5)):
    """Fits every series of the long-format DataFrame df: one row per observation, the key
    in column by (any values), the observation in column value; a key's rows may be
    interleaved with other keys' and keep their order. With time (a column), each key's
    times must increase.

    Every key gets what armafit.fit (order, ...) or, with select=(max_p, max_q),
    armafit.select gives it (criterion None: "bic"), or with auto=True what armafit.auto
    gives it (max_diff, max_order; criterion None: "aicc"; order and the terms are then
    not read), fitted on n_jobs C++ worker threads (-1: every core the
    process may use); the results do not depend on n_jobs.

    Returns the fits, one row per key in order of first appearance: by, model, p, d, q, n,
    the parameters (NaN where a key's model has no such term), sigma, neg_log_likelihood,
    aic, bic, refits, admissible, error (None, or why that key could not be fitted; the
    other keys are fitted all the same) and warnings (the list that armafit.fit gives the
    key's series alone, [] for none). With forecast=h, returns (fits, forecasts), the
    forecasts in long format: by, h, mean, lower_L and upper_L for each level.
    """
    options = options_for(order, select, forecast, level, mean, drift, quadratic, criterion,
                          allow_inadmissible, polish, scale, auto, max_diff, max_order)
    fits, forecasts = run_many(df, by, value, time, options, n_jobs)
    return fits if forecasts is None else (fits, forecasts)
