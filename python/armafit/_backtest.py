"""armafit.backtest and armafit.backtest_many: forecasts of values held out, scored."""

from typing import Any, Dict, List, Optional, Sequence, Tuple, Union

import numpy

from . import (_arguments, _core, _exog, _frames, _long_frame, _long_regressors, _season,
               _single, _warnings)
from ._batch_request import options_for

# The measures of each forecast set, in the order of the frames' columns; coverage_L and
# winkler_L follow for each level L.
_measure_columns = ["count", "mae", "rmse", "mape", "mape_count", "smape", "smape_count",
                    "mase", "bias"]
_integer_measures = {"count", "mape_count", "smape_count"}


def _measure_table(columns: Dict[str, Any], nullable: bool = True) -> Dict[str, Any]:
    """The measure columns of _core as named frame columns (with nullable, the counts of a
    failed series NA)."""
    pandas = _frames.pandas
    table: Dict[str, Any] = {}
    for name in _measure_columns:
        values = columns[name]
        if name in _integer_measures and nullable:
            values = pandas.array(values, dtype="Int64")
            values[columns[name] < 0] = pandas.NA
        table[name] = values
    for band in columns["intervals"]:
        label = _frames.level_label(band["level"])
        table["coverage_" + label] = band["coverage"]
        table["winkler_" + label] = band["winkler"]
    return table


def _summary_frame(columns: Dict[str, Any]) -> Any:
    """One row per measure: the keys with a value, their mean and median, and for a
    coverage the share of actuals covered over every forecast of every key."""
    rows = _core.summarise_accuracy(columns)
    names = [r["measure"] if r["level"] is None else f"{r['measure']}_{_frames.level_label(r['level'])}"
             for r in rows]
    return _frames.pandas.DataFrame({"keys": [r["keys"] for r in rows],
                                     "mean": [r["mean"] for r in rows],
                                     "median": [r["median"] for r in rows],
                                     "pooled": [r["pooled"] for r in rows]},
                                    index=pandas_index(names, "measure"))


def pandas_index(values: Sequence[Any], name: str) -> Any:
    return _frames.pandas.Index(list(values), name=name)


class Backtest:
    """Forecasts of the values that a series' training parts leave out, one training part
    per origin (oldest first), and their accuracy.

    forecasts   DataFrame, one row per origin and step: origin (1 ..), train_n (the
                observations fitted), h, time (the forecast value's index label, or its
                position 0 .. n-1), actual, mean (the forecast), lower_L and upper_L
    origins     DataFrame, one row per origin: train_n, model (as fitted there),
                transforms (its seasonal transforms, e.g. "log, seasonal difference at lag
                12", given or chosen afresh by auto at each origin; None for none), scale
                (the in-sample mean absolute error of the naive forecast, at lag period
                with a period: MASE's divisor)
    measures    DataFrame indexed by h: count, mae, rmse, mape, mape_count, smape,
                smape_count, mase, bias, coverage_L and winkler_L of the forecasts h steps
                ahead; pooled: the same over every forecast, as a Series
    warnings    each origin's warnings, "origin k (N observations): ..."

    The error is actual - mean (a positive bias: forecasts too low); mape leaves out actuals
    of 0, smape is on the 0 .. 200 scale, winkler is the interval score (width plus 2/alpha
    times the miss), as Hyndman and Koehler (2006) and the M-competitions define them.
    """

    def __init__(self, record: Dict[str, Any], series: Any, index: Any, name: Any) -> None:
        pandas = _frames.pandas
        self._record = record
        self._series = numpy.asarray(series, dtype=float)
        self._index = index
        self.name = name
        train_n = record["train_n"]
        horizon = record["forecast"].shape[1] if record["forecast"].ndim == 2 else 0
        self.horizon: int = int(horizon)
        self.warnings: List[str] = list(record["warnings"])
        self.origins = pandas.DataFrame({"train_n": train_n, "model": record["model"],
                                         "transforms": [t or None for t in record["transforms"]],
                                         "scale": record["scale"]},
                                        index=pandas_index(range(1, len(train_n) + 1), "origin"))
        positions = (train_n[:, None] + numpy.arange(horizon)[None, :]).ravel()
        table: Dict[str, Any] = {
            "origin": numpy.repeat(numpy.arange(1, len(train_n) + 1), horizon),
            "train_n": numpy.repeat(train_n, horizon),
            "h": numpy.tile(numpy.arange(1, horizon + 1), len(train_n)),
            "time": positions if index is None else index[positions],
            "actual": record["actual"].ravel(), "mean": record["forecast"].ravel()}
        for band in record["bands"]:
            label = _frames.level_label(band["level"])
            table["lower_" + label] = band["lower"].ravel()
            table["upper_" + label] = band["upper"].ravel()
        self.forecasts = pandas.DataFrame(table)
        self.measures = pandas.DataFrame(_measure_table(record["by_horizon"], False),
                                         index=pandas_index(range(1, horizon + 1), "h"))
        pooled = _measure_table(record["pooled"], False)
        self.pooled = pandas.Series({name: values[0].item() for name, values in pooled.items()},
                                    dtype=object, name="pooled")

    def __repr__(self) -> str:
        p = self.pooled
        return (f"<armafit.Backtest: {len(self.origins)} origin(s), horizon {self.horizon}, "
                f"mae {p['mae']:.6g}, rmse {p['rmse']:.6g}, mase {p['mase']:.6g}>")

    def plot(self, origin: int = -1, ax: Any = None) -> Any:
        """The training part of one origin (default: the last, the holdout's only one), the
        values held out, the forecasts and their bands, on ax or a new figure's Axes, titled
        with the model fitted there (its seasonal transforms too) and, with several origins,
        which origin it is ("origin 4 of 4"); returns the Axes."""
        from ._plot import plot_holdout
        count = len(self.origins)
        if not isinstance(origin, (int, numpy.integer)) or isinstance(origin, bool) \
                or not -count <= origin < count:
            raise ValueError(f"origin must be an index of the {count} origin(s), got {origin!r}")
        k = int(origin) % count
        band_list = [{"level": b["level"], "lower": b["lower"][k], "upper": b["upper"][k]}
                     for b in self._record["bands"]]
        which = f"origin {k + 1} of {count}, " if count > 1 else ""
        return plot_holdout(self._series, self._index, int(self._record["train_n"][k]),
                            self._record["forecast"][k], band_list, self._record["label"][k],
                            which, ax)


def backtest(y: Any, h: int, origins: int = 1, step: int = 1,
             order: Tuple[int, int, int] = (0, 0, 0), select: Optional[Tuple[int, int]] = None,
             auto: bool = False, level: Union[float, Sequence[float]] = (80, 95),
             mean: Optional[bool] = None, drift: Optional[bool] = None, quadratic: bool = False,
             criterion: Optional[str] = None, allow_inadmissible: bool = False,
             polish: bool = True, scale: bool = True, max_diff: int = 2,
             max_order: Union[int, Tuple[int, int, int]] = (5, 5, 5),

             period: Optional[Union[int, Sequence[int]]] = None, seasonal_diff: Optional[int] = None,
             deseason: Optional[str] = None, log: Optional[bool] = None,
             search: str = "fast", method: Optional[str] = None, exog: Any = None,
             fourier: Any = None) -> Backtest:
    """Backtests y from origins origins, step observations apart: fits to the first
    n - h - (origins - 1) step, ..., n - h observations, each afresh with the options of
    armafit.fit (order, ...; mean None is True, drift None False), armafit.select
    (select=(max_p, max_q)) or armafit.auto (auto=True, which refuses order, mean, drift,
    quadratic=True and allow_inadmissible=True as armafit.fit_many does), each
    forecasting h steps, bit for bit the forecasts of fitting that part alone; origins=1
    is a holdout of the last h values. period (None: from a pandas
    DatetimeIndex or PeriodIndex, as armafit.fit takes it), seasonal_diff, deseason and log
    as armafit.auto has them, search (auto only) and method (None: css-ml with auto, else
    css; a series with gaps is refused all the same) too; with a period, mase is scaled by the in-sample error of the
    seasonal naive forecast (the value a season before). Returns a Backtest; each origin's
    warnings are issued with warnings.warn. exog and fourier are armafit.fit's, over all of
    y: each origin is fitted on the regressors' rows up to it and forecasts with the h rows
    after it, as the tool's --backtest with --xreg does. Raises ValueError when y is too
    short for the origins (nothing is fitted) and as fit does for bad arguments; Ctrl-C
    stops it."""
    _long_frame.require_pandas()
    options = options_for(order, select, h, level, mean, drift, quadratic, criterion,
                          allow_inadmissible, polish, scale, auto, max_diff, max_order,
                          _season.period(period, y), seasonal_diff, deseason, log, search,
                          method, horizon_name="h")
    _exog.regression_options(options, exog, fourier)
    origins = _arguments.count(origins, "origins", minimum=1)
    step = _arguments.count(step, "step", minimum=1)
    # With an exact method a gap is fitted across and a held-out one is not scored.
    gaps = _arguments.exact(options)
    y = _single._refuse_masked(y, gaps)
    index = _frames.index_of(y)
    series = _single._series_of(y, index, gaps)
    xreg = None
    if exog is not None:
        options["exog"], xreg = _exog.regressors(exog, series, index)
    record = _core.backtest(series, options, options["h"], origins, step, xreg)
    _warnings.issue(record["warnings"], record["warning_kinds"], 2)
    return Backtest(record, series, index, getattr(y, "name", None))


class ManyBacktest:
    """The backtests of every key of a long-format frame.

    accuracy    DataFrame, one row per key in order of first appearance: by, n, model (of
                the last origin, as fit_many names it: its seasonal transforms after "; "),
                count, mae, rmse, mape, mape_count, smape, smape_count,
                mase, bias, coverage_L, winkler_L (NaN and NA for a key that failed),
                error (None, or why the key has no score) and warnings
    summary     DataFrame indexed by measure: keys (those with a value), mean, median and,
                for a coverage, pooled (every forecast of every key)
    forecasts   long DataFrame: by, train_n, h, actual, mean, lower_L, upper_L
    """

    def __init__(self, accuracy: Any, forecasts: Any) -> None:
        self.accuracy = accuracy
        self.forecasts = forecasts
        self.summary = accuracy_summary(accuracy)

    def __repr__(self) -> str:
        return f"<armafit.ManyBacktest: {len(self.accuracy)} keys>"


def accuracy_summary(accuracy: Any) -> Any:
    """The summary over keys of an accuracy frame of backtest_many (for one computed by
    parts, e.g. armafit.dask.backtest_many's): as ManyBacktest.summary."""
    columns: Dict[str, Any] = {}
    for name in _measure_columns:
        values = accuracy[name]
        columns[name] = (values.fillna(-1).to_numpy(dtype=numpy.int64) if name in _integer_measures
                         else values.to_numpy(dtype=numpy.float64))
    bands = []
    for column in accuracy.columns:
        if isinstance(column, str) and column.startswith("coverage_"):
            label = column[len("coverage_"):]
            coverage = accuracy[column].to_numpy(dtype=numpy.float64)
            count = columns["count"]
            covered = numpy.where(count >= 0, numpy.rint(coverage * numpy.maximum(count, 0)), -1)
            bands.append({"level": float(label), "covered": covered.astype(numpy.int64),
                          "coverage": coverage,
                          "winkler": accuracy["winkler_" + label].to_numpy(dtype=numpy.float64)})
    columns["intervals"] = bands
    return _summary_frame(columns)


def _check_key_name(by: Any, levels: Sequence[float]) -> None:
    taken = ["n", "model", "error", "warnings", "train_n", "h", "actual", "mean"] + _measure_columns
    for v in levels:
        label = _frames.level_label(v)
        taken += ["coverage_" + label, "winkler_" + label, "lower_" + label, "upper_" + label]
    if by in taken:
        raise ValueError(f"by: the key column {by!r} has the name of a column of the results; "
                         f"rename it first, e.g. df.rename(columns={{{by!r}: \"key\"}})")


def run_backtests(df: Any, by: Any, value: Any, time: Any, options: Dict[str, Any], h: int,
                  origins: int, step: int, n_jobs: Any, warn: bool = False) -> Tuple[Any, Any]:
    """(accuracy, forecasts) frames of every key of df backtested under options."""
    pandas = _long_frame.require_pandas()
    if not isinstance(df, pandas.DataFrame):
        raise TypeError(f"df must be a pandas DataFrame in long format, got {type(df).__name__}")
    threads = _arguments.jobs(n_jobs)
    keys, uniques, values, rows, offsets, by_key = _long_frame.grouped(
        df, by, value, time, lambda: _check_key_name(by, options["level"]))
    errors = _long_frame.value_errors(df, keys, values, rows, offsets)
    xreg = None
    if "exog" in options:
        xreg, exog_errors = _long_regressors.columns(df, options["exog"], keys, values, rows,
                                                     offsets)
        errors = {**exog_errors, **errors}
    columns = _core.backtest_many(by_key, offsets, options, h, origins, step, threads, xreg)
    for key, error in errors.items():
        columns["error"][key] = error
    if warn:
        _warnings.issue_once_per_kind(uniques, columns["warning_kinds"], stacklevel=3)
    keys = pandas.Series(uniques).reset_index(drop=True)
    table: Dict[Any, Any] = {by: keys, "n": numpy.diff(offsets).astype(numpy.int64),
                             "model": pandas.Series(columns["model"], dtype=object)}
    table.update(_measure_table(columns["measures"]))
    table["error"] = pandas.Series(columns["error"], dtype=object)
    table["warnings"] = pandas.Series(columns["warnings"], dtype=object)
    accuracy = pandas.DataFrame(table)
    long = columns["forecast"]
    table = {by: keys.iloc[long["series"]].reset_index(drop=True), "train_n": long["train_n"],
             "h": long["h"], "actual": long["actual"], "mean": long["mean"]}
    for band in long["bands"]:
        label = _frames.level_label(band["level"])
        table["lower_" + label] = band["lower"]
        table["upper_" + label] = band["upper"]
    return accuracy, pandas.DataFrame(table)


def backtest_many(df: Any, h: int, origins: int = 1, step: int = 1, by: Any = "unique_id",
                  value: Any = "y", time: Any = None, order: Tuple[int, int, int] = (0, 0, 0),
                  select: Optional[Tuple[int, int]] = None, auto: bool = False,
                  level: Union[float, Sequence[float]] = (80, 95), mean: Optional[bool] = None,
                  drift: Optional[bool] = None, quadratic: bool = False,
                  criterion: Optional[str] = None, allow_inadmissible: bool = False,
                  polish: bool = True, scale: bool = True, n_jobs: Optional[int] = -1,
                  max_diff: int = 2,
                  max_order: Union[int, Tuple[int, int, int]] = (5, 5, 5),
                  period: Union[int, Sequence[int]] = 0,
                  seasonal_diff: Optional[int] = None, deseason: Optional[str] = None,
                  log: Optional[bool] = None, search: str = "fast",
                  method: Optional[str] = None, exog: Any = None,
                  fourier: Any = None) -> ManyBacktest:
    """armafit.backtest for every key of the long-format DataFrame df (by, value and time
    as armafit.fit_many reads them), on n_jobs C++ worker threads (-1: every core); the
    results do not depend on n_jobs. A key too short for the origins gets its error in the
    accuracy frame and the other keys go on. The model's options, period (the same for
    every key; 0: none), seasonal_diff, deseason, log, search and method as
    armafit.fit_many has them; exog (columns of df) and fourier as fit_many has them, each
    origin fitted on a key's regressor rows up to it and forecasting with the rows after
    it. Returns a ManyBacktest."""
    options = options_for(order, select, h, level, mean, drift, quadratic, criterion,
                          allow_inadmissible, polish, scale, auto, max_diff, max_order,
                          period, seasonal_diff, deseason, log, search, method,
                          horizon_name="h")
    _long_regressors.batch_options(options, exog, None, fourier, None)
    origins = _arguments.count(origins, "origins", minimum=1)
    step = _arguments.count(step, "step", minimum=1)
    accuracy, forecasts = run_backtests(df, by, value, time, options, options["h"], origins, step,
                                        n_jobs, warn=True)
    return ManyBacktest(accuracy, forecasts)
