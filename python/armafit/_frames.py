"""pandas where it is installed: parameters as a Series keyed by name, forecasts as a
DataFrame whose index continues the series' own. Without pandas, dicts of NumPy arrays."""

from typing import Any, Dict, Optional, Sequence

import numpy

try:
    import pandas
except ImportError:  # the basic fit needs only NumPy
    pandas = None


def keyed(names: Sequence[str], values: Any) -> Any:
    """A copy of values keyed by names: a pandas Series, or a dict without pandas."""
    if pandas is None:
        return {name: float(value) for name, value in zip(names, values)}
    return pandas.Series(numpy.array(values, dtype=float), index=list(names), dtype=float)


def index_of(y: Any) -> Any:
    """The index of a pandas Series, else None: what results are indexed by. Dates and
    periods must increase strictly, else the forecasts' dates would run backwards.
    throws: ValueError for a DatetimeIndex or PeriodIndex that does not increase strictly"""
    if pandas is None or not isinstance(y, pandas.Series):
        return None
    index = y.index
    if isinstance(index, (pandas.DatetimeIndex, pandas.PeriodIndex)) and len(index) > 1:
        steps = numpy.flatnonzero(~(index[1:] > index[:-1]))
        if steps.size:
            at = int(steps[0]) + 1
            raise ValueError(f"y: its index must increase strictly, but position {at} "
                             f"({index[at]}) does not come after position {at - 1} "
                             f"({index[at - 1]}); sort it or remove the duplicates")
    return index


def along(values: Any, index: Any, name: Any = None) -> Any:
    """A copy of values (the last len(values) observations) as a Series named name on the
    matching tail of index, or a NumPy array when there is no index."""
    values = numpy.array(values, dtype=float)
    if index is None or pandas is None:
        return values
    return pandas.Series(values, index=index[len(index) - len(values):], name=name)


def _frequency(index: Any) -> Any:
    # A frequency that the index carries, or one that pandas can read off regular dates.
    if index.freq is not None:
        return index.freq
    if len(index) >= 3:
        return index.inferred_freq
    return None


def _integer_step(index: Any) -> Optional[int]:
    # The step of an integer index that rises by the same amount each time (a RangeIndex,
    # years 1990, 1991, ...), else None.
    if isinstance(index, pandas.RangeIndex):
        return index.step if index.step > 0 else None
    if not pandas.api.types.is_integer_dtype(index.dtype) or len(index) < 2:
        return None
    steps = numpy.diff(index.to_numpy())
    if steps[0] > 0 and (steps == steps[0]).all():
        return int(steps[0])
    return None


def continuation(index: Any, h: int) -> Any:
    """The labels of the h steps after the series where its index goes on: the next h
    periods of a PeriodIndex, the next h dates of a DatetimeIndex with a frequency, the next
    h integers of an integer index with a constant step (a RangeIndex among them); else
    None."""
    if pandas is not None and index is not None and len(index) > 0:
        if isinstance(index, pandas.PeriodIndex):
            return pandas.period_range(index[-1] + 1, periods=h, freq=index.freq, name=index.name)
        if isinstance(index, pandas.DatetimeIndex):
            frequency = _frequency(index)
            if frequency is not None:
                dates = pandas.date_range(index[-1], periods=h + 1, freq=frequency,
                                          tz=index.tz, name=index.name)
                return dates[1:]
        else:
            step = _integer_step(index)
            if step is not None:
                last = int(index[-1])
                return pandas.RangeIndex(last + step, last + step * (h + 1), step, name=index.name)
    return None


def future_index(index: Any, h: int) -> Any:
    """The labels of the h steps after the series: its continuation, else 1 .. h."""
    labels = continuation(index, h)
    if labels is not None:
        return labels
    if pandas is None:
        return numpy.arange(1, h + 1)
    return pandas.RangeIndex(1, h + 1, name="h")


def level_label(level: float) -> str:
    """80 -> "80", 97.5 -> "97.5"."""
    return format(level, "g")


def forecast_frame(forecast: Dict[str, Any], index: Any) -> Any:
    """The forecast record of _core (mean and one band per level) as a DataFrame with columns
    mean, lower_L, upper_L per level, indexed by future_index; a dict without pandas."""
    mean = forecast["mean"]
    columns = {"mean": mean}
    for band in forecast["bands"]:
        label = level_label(band["level"])
        columns["lower_" + label] = band["lower"]
        columns["upper_" + label] = band["upper"]
    labels = future_index(index, len(mean))
    if pandas is None:
        columns = dict(columns)
        columns["h"] = labels
        return columns
    return pandas.DataFrame(columns, index=labels)
