"""pandas where it is installed: parameters as a Series keyed by name, forecasts as a
DataFrame whose index continues the series' own. Without pandas, dicts of NumPy arrays."""

import numpy

try:
    import pandas
except ImportError:  # the basic fit needs only NumPy
    pandas = None


def keyed(names, values):
    """values keyed by names: a pandas Series, or a dict without pandas."""
    if pandas is None:
        return {name: float(value) for name, value in zip(names, values)}
    return pandas.Series(numpy.asarray(values, dtype=float), index=list(names), dtype=float)


def index_of(y):
    """The index of a pandas Series, else None: what results are indexed by."""
    if pandas is not None and isinstance(y, pandas.Series):
        return y.index
    return None


def along(values, index):
    """values (the last len(values) observations) as a Series on the matching tail of index,
    or the NumPy array itself when there is no index."""
    if index is None or pandas is None:
        return values
    return pandas.Series(values, index=index[len(index) - len(values):])


def _frequency(index):
    # A frequency that the index carries, or one that pandas can read off regular dates.
    if index.freq is not None:
        return index.freq
    if len(index) >= 3:
        return index.inferred_freq
    return None


def future_index(index, h):
    """The labels of the h steps after the series: the next h periods of a PeriodIndex, the
    next h dates of a DatetimeIndex with a frequency, else 1 .. h."""
    if pandas is not None and index is not None and len(index) > 0:
        if isinstance(index, pandas.PeriodIndex):
            return pandas.period_range(index[-1] + 1, periods=h, freq=index.freq, name=index.name)
        if isinstance(index, pandas.DatetimeIndex):
            frequency = _frequency(index)
            if frequency is not None:
                dates = pandas.date_range(index[-1], periods=h + 1, freq=frequency,
                                          tz=index.tz, name=index.name)
                return dates[1:]
    if pandas is None:
        return numpy.arange(1, h + 1)
    return pandas.RangeIndex(1, h + 1, name="h")


def level_label(level):
    """80 -> "80", 97.5 -> "97.5"."""
    return format(level, "g")


def forecast_frame(forecast, index):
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
