"""armafit.dask.fit_many: armafit.fit_many on a Dask DataFrame, across a Dask cluster.

    from dask.distributed import Client, LocalCluster
    import armafit.dask
    client = Client(LocalCluster(n_workers=4))          # or Client("tcp://scheduler:8786")
    fits = armafit.dask.fit_many(ddf, by="unique_id", value="y", order=(1, 0, 1))
    fits.compute()
    accuracy, forecasts = armafit.dask.backtest_many(ddf, 12, origins=5, by="unique_id")

Needs Debian's python3-dask and python3-distributed (armafit itself does not)."""

from typing import Any, Optional, Sequence, Tuple, Union

import dask
import dask.dataframe
import numpy

from . import _arguments, _backtest, _long_frame, _long_regressors, _many
from ._batch_request import options_for

# The row's place in the input, carried through the shuffle so each key's rows can be put
# back in their order.
_partition_column = "__armafit_partition"
_position_column = "__armafit_position"


def _with_positions(frame, partition_info=None):
    number = partition_info["number"] if partition_info else 0
    return frame.assign(**{_partition_column: numpy.int64(number),
                           _position_column: numpy.arange(len(frame), dtype=numpy.int64)})


def _partitions(ddf, by, value, time, n_jobs, npartitions):
    """The shuffled frame's partition count (default: ddf's), with n_jobs and the column
    names checked."""
    _arguments.jobs(n_jobs)
    if npartitions is not None:
        npartitions = _arguments.count(npartitions, "npartitions", minimum=1)
    for argument, name in (("by", by), ("value", value), ("time", time)):
        if name is not None and name not in ddf.columns:
            raise ValueError(f"{argument}: ddf has no column {name!r} (its columns: "
                             f"{', '.join(map(str, ddf.columns))})")
    return ddf.npartitions if npartitions is None else npartitions


def _shuffled(ddf, by, npartitions):
    """ddf shuffled on by, each row carrying its place in the input."""
    positioned = ddf.map_partitions(_with_positions, meta=_with_positions(ddf._meta.iloc[:0]))
    return positioned.shuffle(by, npartitions=npartitions)


def _in_input_order(frame):
    """A shuffled partition's keys, each with all its rows, back in input order."""
    frame = frame.sort_values([_partition_column, _position_column], kind="stable")
    return frame.reset_index(drop=True)


def _member(parts, k, meta):
    """The Dask DataFrame of member k of each part's pair of frames."""
    return dask.dataframe.from_delayed([dask.delayed(lambda pair: pair[k])(part) for part in parts],
                                       meta=meta, verify_meta=False)


def _fit_partition(frame, by, value, time, options, n_jobs, future=None):
    # Through the same fit_many as one machine runs; future holds every key's rows ahead,
    # of which the partition's own are read.
    return _many.run_many(_in_input_order(frame), by, value, time, options, n_jobs,
                          future=future, other_keys=True)


def fit_many(ddf: Any, by: Any = "unique_id", value: Any = "y", time: Any = None,
             order: Tuple[int, int, int] = (0, 0, 0),
             select: Optional[Tuple[int, int]] = None, forecast: Optional[int] = None,
             level: Union[float, Sequence[float]] = (80, 95), mean: Optional[bool] = None,
             drift: Optional[bool] = None, quadratic: bool = False, criterion: Optional[str] = None,
             allow_inadmissible: bool = False, polish: bool = True, scale: bool = True,
             n_jobs: Optional[int] = -1, npartitions: Optional[int] = None,
             auto: bool = False, max_diff: int = 2,
             max_order: Union[int, Tuple[int, int, int]] = (5, 5, 5),
             period: Union[int, Sequence[int]] = 0,
             seasonal_diff: Optional[int] = None, deseason: Optional[str] = None,
             log: Optional[bool] = None, search: str = "fast", method: Optional[str] = None,
             exog: Any = None, future: Any = None, fourier: Any = None) -> Any:
    """armafit.fit_many on the Dask DataFrame ddf (same arguments, same results): the rows
    are shuffled on by so that every key's rows meet in one partition, then each partition
    is fitted by fit_many on its worker's C++ threads (n_jobs per task: -1 for every core
    the worker may use, so give each worker one thread of Dask's own). npartitions: of the
    shuffled frame, at least 1 (default: ddf's).

    Returns a Dask DataFrame of the fits, one row per key (keys in order of first
    appearance within each partition, partitions in turn), or with forecast=h a pair of
    Dask DataFrames (fits, forecasts) computed together by dask.compute(fits, forecasts).
    exog, future and fourier are fit_many's; future, the regressors' rows ahead, is a
    pandas DataFrame (a Dask one is computed first) that every task reads its keys from.
    """
    _long_frame.require_pandas()
    if not isinstance(ddf, dask.dataframe.DataFrame):
        raise TypeError(f"ddf must be a Dask DataFrame, got {type(ddf).__name__}")
    options = options_for(order, select, forecast, level, mean, drift, quadratic, criterion,
                          allow_inadmissible, polish, scale, auto, max_diff, max_order, period,
                          seasonal_diff, deseason, log, search, method)
    _long_regressors.batch_options(options, exog, future, fourier, forecast)
    if isinstance(future, dask.dataframe.DataFrame):
        future = future.compute()
    npartitions = _partitions(ddf, by, value, time, n_jobs, npartitions)

    # The frames' schema, from the same code on an empty partition.
    empty = ddf._meta.iloc[:0]
    empty_fits, empty_forecasts = _many.run_many(empty, by, value, time, options, n_jobs,
                                                 future=future, other_keys=True)
    shuffled = _shuffled(ddf, by, npartitions)

    ahead = None if future is None else dask.delayed(future)
    parts = [dask.delayed(_fit_partition)(part, by, value, time, options, n_jobs, ahead)
             for part in shuffled.to_delayed()]
    fits = _member(parts, 0, empty_fits)
    if empty_forecasts is None:
        return fits
    return fits, _member(parts, 1, empty_forecasts)


def _backtest_partition(frame, by, value, time, options, h, origins, step, n_jobs):
    return _backtest.run_backtests(_in_input_order(frame), by, value, time, options, h, origins,
                                   step, n_jobs)


def backtest_many(ddf: Any, h: int, origins: int = 1, step: int = 1, by: Any = "unique_id",
                  value: Any = "y", time: Any = None, order: Tuple[int, int, int] = (0, 0, 0),
                  select: Optional[Tuple[int, int]] = None, auto: bool = False,
                  level: Union[float, Sequence[float]] = (80, 95), mean: Optional[bool] = None,
                  drift: Optional[bool] = None, quadratic: bool = False,
                  criterion: Optional[str] = None, allow_inadmissible: bool = False,
                  polish: bool = True, scale: bool = True, n_jobs: Optional[int] = -1,
                  npartitions: Optional[int] = None, max_diff: int = 2,
                  max_order: Union[int, Tuple[int, int, int]] = (5, 5, 5),
                  period: Union[int, Sequence[int]] = 0,
                  seasonal_diff: Optional[int] = None, deseason: Optional[str] = None,
                  log: Optional[bool] = None, search: str = "fast",
                  method: Optional[str] = None, exog: Any = None, fourier: Any = None) -> Any:
    """armafit.backtest_many on the Dask DataFrame ddf, shuffled on by as fit_many does it.
    Returns a pair of Dask DataFrames (accuracy, forecasts); the summary over keys is
    armafit.accuracy_summary(accuracy.compute())."""
    _long_frame.require_pandas()
    if not isinstance(ddf, dask.dataframe.DataFrame):
        raise TypeError(f"ddf must be a Dask DataFrame, got {type(ddf).__name__}")
    options = options_for(order, select, h, level, mean, drift, quadratic, criterion,
                          allow_inadmissible, polish, scale, auto, max_diff, max_order,
                          period, seasonal_diff, deseason, log, search, method,
                          horizon_name="h")
    _long_regressors.batch_options(options, exog, None, fourier, None)
    origins = _arguments.count(origins, "origins", minimum=1)
    step = _arguments.count(step, "step", minimum=1)
    npartitions = _partitions(ddf, by, value, time, n_jobs, npartitions)
    empty = ddf._meta.iloc[:0]
    empty_accuracy, empty_forecasts = _backtest.run_backtests(empty, by, value, time, options,
                                                              options["h"], origins, step, n_jobs)
    shuffled = _shuffled(ddf, by, npartitions)
    parts = [dask.delayed(_backtest_partition)(part, by, value, time, options, options["h"], origins,
                                               step, n_jobs)
             for part in shuffled.to_delayed()]
    return _member(parts, 0, empty_accuracy), _member(parts, 1, empty_forecasts)
