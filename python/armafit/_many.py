"""armafit.fit_many: every series of a long-format DataFrame, on C++ worker threads."""

from typing import Any, Dict, Optional, Sequence, Tuple, Union

import numpy

from . import _arguments, _core, _frames, _long_frame, _long_regressors, _warnings
from ._backtest import backtest_many
from ._batch_request import options_for

# The columns of the frames that fit_many returns besides the key and the parameters; a key
# column of one of these names would be overwritten, so it is refused.
_fit_columns = ["model", "p", "d", "q", "n", "sigma", "neg_log_likelihood", "aic", "bic",
                "refits", "admissible", "error", "warnings"]
_forecast_columns = ["h", "mean"]


def _check_key_name(by: Any, options: Dict[str, Any]) -> None:
    # The key is the first column of both frames: it may not share a name with another.
    p, q, mean = options["p"], options["q"], options["mean"]
    if options["select"]:
        p, q = options["max_p"], options["max_q"]
    if options.get("automatic"):
        # Each key chooses its own orders and constant: the columns are the largest's.
        max_p, max_q, total = options["max_order"]
        p, q, mean = min(max_p, total), min(max_q, total), True
    exact = ["method", "loglik", "aicc", "missing"] if _arguments.exact(options) else []
    taken = _fit_columns + exact + _forecast_columns + list(_core.parameter_names(
        p, q, mean, options["drift"], options["quadratic"])) + options.get("exog", [])
    if options["h"] > 0:
        taken += ["lower_" + _frames.level_label(v) for v in options["level"]]
        taken += ["upper_" + _frames.level_label(v) for v in options["level"]]
    if by in taken:
        raise ValueError(f"by: the key column {by!r} has the name of a column of the results; "
                         f"rename it first, e.g. df.rename(columns={{{by!r}: \"key\"}})")


def run_many(df: Any, by: Any, value: Any, time: Any, options: Dict[str, Any],
             n_jobs: Any, warn: bool = False, future: Any = None,
             other_keys: bool = False) -> Tuple[Any, Any]:
    """(fits, forecasts) frames of every key of df under options (forecasts None without h);
    with warn, each kind of warning issued once for the caller of the caller. With options'
    exog names, each key's regressors are those columns of its rows, and with h their rows
    ahead those of the long frame future (see _long_regressors.future_columns; other_keys:
    keys of future that df lacks are passed over)."""
    _long_frame.require_pandas()
    if not isinstance(df, _frames.pandas.DataFrame):
        raise TypeError(f"df must be a pandas DataFrame in long format, got {type(df).__name__}")
    threads = _arguments.jobs(n_jobs)
    keys, uniques, values, rows, offsets, values_by_key = _long_frame.grouped(
        df, by, value, time, lambda: _check_key_name(by, options))
    errors = _long_frame.value_errors(df, keys, values, rows, offsets, _arguments.exact(options))
    regressors: Dict[str, Any] = {}
    if "exog" in options:
        regressors["xreg"], exog_errors = _long_regressors.columns(
            df, options["exog"], keys, values, rows, offsets)
        errors = {**exog_errors, **errors}
        if future is not None:
            table, ahead, missing = _long_regressors.future_columns(
                future, options["exog"], by, time, options["h"], df, keys, uniques, rows,
                offsets, other_keys)
            regressors.update(future=table, future_offsets=ahead)
            for key in missing:
                errors.setdefault(key, f"key {keys.iloc[rows[offsets[key]]]!r} has no rows in "
                                       f"future: its regressors over the {options['h']} steps "
                                       "forecast are needed")
    columns = _core.analyse_many(values_by_key, offsets, options, threads, **regressors)
    for key, error in errors.items():
        _failed(columns, key, error)
    if warn:
        _warnings.issue_once_per_kind(uniques, columns["warning_kinds"], stacklevel=3)
    return _frames_of(by, uniques, numpy.diff(offsets), columns)


def _failed(columns: Dict[str, Any], key: int, error: str) -> None:
    # Key number key as a series that failed with error: whatever was fitted is dropped.
    columns["error"][key] = error
    columns["model"][key] = None
    columns["warnings"][key] = []
    columns["warning_kinds"][key] = []
    for name in ("p", "d", "q", "refits", "admissible", "missing"):
        columns[name][key] = -1
    for name in ("sigma", "neg_log_likelihood", "aic", "bic", "aicc"):
        columns[name][key] = numpy.nan
    columns["params"][key, :] = numpy.nan
    if "forecast" in columns:
        long = columns["forecast"]
        kept = long["series"] != key
        for name in ("series", "h", "mean"):
            long[name] = long[name][kept]
        for band in long["bands"]:
            band["lower"], band["upper"] = band["lower"][kept], band["upper"][kept]


def _frames_of(by: Any, keys: Any, counts: Any, columns: Dict[str, Any]) -> Tuple[Any, Any]:
    """The fits and forecasts frames from the columns of _core.analyse_many."""
    pandas = _frames.pandas

    def numbers(name, dtype):
        # -1 marks a series that failed; pandas' nullable types show it as NA.
        values = pandas.array(columns[name], dtype="Int64")
        values[columns[name] < 0] = pandas.NA
        return values.astype(dtype)

    keys = pandas.Series(keys).reset_index(drop=True)
    # Every column at once: inserting them one by one fragments the frame.
    table: Dict[Any, Any] = {by: keys, "model": pandas.Series(columns["model"], dtype=object),
                             "p": numbers("p", "Int64"), "d": numbers("d", "Int64"),
                             "q": numbers("q", "Int64"),
                             "n": numpy.asarray(counts, dtype=numpy.int64)}
    for j, name in enumerate(columns["parameter_names"]):
        table[name] = columns["params"][:, j]
    for name in ("sigma", "neg_log_likelihood", "aic", "bic"):
        table[name] = columns[name]
    if columns["method"] != "css":
        # The exact likelihood's own columns, as the tool's batch rows have them.
        table["method"] = pandas.Series([None if e is not None else columns["method"]
                                         for e in columns["error"]], dtype=object)
        table["loglik"] = -columns["neg_log_likelihood"]
        table["aicc"] = columns["aicc"]
        table["missing"] = numbers("missing", "Int64")
    table["refits"] = numbers("refits", "Int64")
    table["admissible"] = numbers("admissible", "boolean")
    table["error"] = pandas.Series(columns["error"], dtype=object)
    table["warnings"] = pandas.Series(columns["warnings"], dtype=object)
    fits = pandas.DataFrame(table)
    if "forecast" not in columns:
        return fits, None
    long = columns["forecast"]
    table = {by: keys.iloc[long["series"]].reset_index(drop=True), "h": long["h"],
             "mean": long["mean"]}
    for band in long["bands"]:
        label = _frames.level_label(band["level"])
        table["lower_" + label] = band["lower"]
        table["upper_" + label] = band["upper"]
    return fits, pandas.DataFrame(table)


def fit_many(df: Any, by: Any = "unique_id", value: Any = "y", time: Any = None,
             order: Tuple[int, int, int] = (0, 0, 0),
             select: Optional[Tuple[int, int]] = None, forecast: Optional[int] = None,
             level: Union[float, Sequence[float]] = (80, 95), mean: Optional[bool] = None,
             drift: Optional[bool] = None, quadratic: bool = False, criterion: Optional[str] = None,
             allow_inadmissible: bool = False, polish: bool = True, scale: bool = True,
             n_jobs: Optional[int] = -1, auto: bool = False, max_diff: int = 2,
             max_order: Union[int, Tuple[int, int, int]] = (5, 5, 5),
             period: Union[int, Sequence[int]] = 0,
             seasonal_diff: Optional[int] = None, deseason: Optional[str] = None,
             log: Optional[bool] = None, holdout: Optional[int] = None,
             search: str = "fast", method: Optional[str] = None, exog: Any = None,
             future: Any = None, fourier: Any = None) -> Any:
    """Fits every series of the long-format DataFrame df: one row per observation, the key
    in column by (any values), the observation in column value; a key's rows may be
    interleaved with other keys' and keep their order. With time (a column), each key's
    times must increase.

    Every key gets what armafit.fit (order, ...; mean None is True, drift None False) or,
    with select=(max_p, max_q), armafit.select gives it (criterion None: "bic"), or with
    auto=True what armafit.auto gives it (max_diff, max_order, search; criterion None:
    "aicc"; the search chooses d, the constant and the orders itself, so order, mean,
    drift, quadratic=True and allow_inadmissible=True raise ValueError, as the tool
    refuses them with --auto), with the season of period (observations per cycle, the same for every
    key; 0: none) and seasonal_diff, deseason, log as there (with auto and all three None,
    each key's own choice), fitted on n_jobs C++ worker threads (-1: every core the process may use);
    the results do not depend on n_jobs. With select, order may set only d:
    order = (0, d, 0). Ctrl-C stops the batch (KeyboardInterrupt) once the fits that run
    have reached their next check.

    Returns the fits, one row per key in order of first appearance: by, model, p, d, q, n,
    the parameters (NaN where a key's model has no such term), sigma, neg_log_likelihood,
    aic, bic, refits, admissible, error (None, or why that key could not be fitted; the
    other keys are fitted all the same) and warnings (the list that armafit.fit gives the
    key's series alone, [] for none; each kind is also issued once with warnings.warn,
    naming how many keys have it). A key whose values include one that is not finite gets
    the error "value at position i of key k (row label r) is nan; ...". With forecast=h,
    returns (fits, forecasts), the forecasts in long format: by, h, mean, lower_L and
    upper_L for each level.

    Raises ValueError when the key column is named like a column of the results (model, p,
    d, q, n, a parameter, sigma, neg_log_likelihood, aic, bic, refits, admissible, error,
    warnings, h, mean, lower_L, upper_L): rename it first.

    method ("css", "ml" or "css-ml") is armafit.fit's (None: css-ml with auto=True, as
    armafit.auto has it, else css): with "ml" and "css-ml" a key's NaN
    or NA values are gaps, not an error, and the fits gain the columns method, loglik,
    aicc and missing after bic.

    exog (a column name or a list of them) are regressors beside value, each key's its own
    rows of those columns, fitted as armafit.fit fits exog (method None: "ml"; "css"
    raises ValueError); their coefficients are columns after the model's parameters.
    With forecast=h, future is a long frame with the column by and the exog columns
    (and with time, the column time, each key's times going on after its last one): each
    key's first h rows in order are its regressors over the horizon. A key with no rows
    in future gets an error; future with a key that df lacks, or with fewer than h rows
    of a key, raises ValueError. fourier=[(period, K), ...] adds armafit.fit's Fourier
    terms to every key, counted from each key's first observation.

    With holdout=h (and no forecast), each key is instead fitted on all but its last h
    values and scored on them: returns armafit.backtest_many(df, h, ...)'s ManyBacktest.
    """
    if holdout is not None and future is not None:
        raise ValueError("holdout forecasts the values it holds out, with their own "
                         "regressor rows: give future=None")
    if holdout is not None:
        if forecast is not None:
            raise ValueError("holdout forecasts the values it holds out: give forecast=None")
        # Checked here, so that a fault names the argument given.
        holdout = _arguments.horizon(holdout, "holdout")
        return backtest_many(df, holdout, 1, 1, by, value, time, order, select, auto, level,
                             mean, drift, quadratic, criterion, allow_inadmissible, polish,
                             scale, n_jobs, max_diff, max_order, period, seasonal_diff,
                             deseason, log, search, method, exog, fourier)
    options = options_for(order, select, forecast, level, mean, drift, quadratic, criterion,
                          allow_inadmissible, polish, scale, auto, max_diff, max_order, period,
                          seasonal_diff, deseason, log, search, method)
    _long_regressors.batch_options(options, exog, future, fourier, forecast)
    fits, forecasts = run_many(df, by, value, time, options, n_jobs, warn=True, future=future)
    return fits if forecasts is None else (fits, forecasts)
