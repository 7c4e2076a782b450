"""FitResult.plot(): the series, the fitted values, the forecasts and their intervals."""

from typing import Any, Tuple

import numpy

from . import _arguments, _frames


def _positions(index: Any, n: int, h: int) -> Tuple[Any, Any]:
    # Dates where the series has them (periods as their start times), else 0 .. n-1 and
    # the h steps after.
    if index is not None and _frames.pandas is not None:
        pandas = _frames.pandas
        if isinstance(index, (pandas.DatetimeIndex, pandas.PeriodIndex)):
            future = _frames.future_index(index, h)
            if isinstance(index, pandas.PeriodIndex):
                return index.to_timestamp(), future.to_timestamp()
            if isinstance(future, pandas.DatetimeIndex):
                return index, future
    return numpy.arange(n), numpy.arange(n, n + h)


def plot_fit(result: Any, h: int, level: Any, ax: Any, exog: Any = None) -> Any:
    """Three lines (series, fitted values, forecast) and one band per level, widest first,
    on ax or a new figure's Axes, the legend outside the plot on its right; returns the
    Axes. exog: the future regressors of a fit with them."""
    import matplotlib.pyplot as pyplot

    h = _arguments.horizon(h, "h")
    levels = sorted(_arguments.levels(level), reverse=True)
    if ax is None:
        # Room on the right for the legend, which would hide the bands inside the plot.
        _, ax = pyplot.subplots(layout="constrained")
    y = result._series
    past, future = _positions(result._index, len(y), h)
    forecast = result._forecast_record(h, levels, exog)
    fitted = result._record["fitted"]

    ax.plot(past, y, color="black", linewidth=1.0, label="series")
    ax.plot(past[len(y) - len(fitted):], fitted, color="tab:blue", linewidth=1.0,
            label="fitted")
    ax.plot(future, forecast["mean"], color="tab:red", linewidth=1.2, label="forecast")
    for shade, band in zip(numpy.linspace(0.15, 0.35, len(levels)), forecast["bands"]):
        ax.fill_between(future, band["lower"], band["upper"], color="tab:red", alpha=shade,
                        linewidth=0, label=f"{_frames.level_label(band['level'])}% interval")
    ax.set_title(result.model)
    ax.legend(loc="upper left", bbox_to_anchor=(1.01, 1.0), borderaxespad=0.0,
              fontsize="small")
    return ax


def plot_holdout(y: Any, index: Any, train_n: int, forecast: Any, bands: Any, model: str,
                 which: str, ax: Any) -> Any:
    """The training part y[:train_n], the values held out after it, the forecasts of them
    and one band per level, widest first, on ax or a new figure's Axes, titled "model:
    which, h values held out" (which empty or ending in ", "); returns the Axes."""
    import matplotlib.pyplot as pyplot

    if ax is None:
        _, ax = pyplot.subplots(layout="constrained")
    h = len(forecast)
    times, _ = _positions(index, len(y), 0)
    past, held = times[:train_n], times[train_n:train_n + h]
    ax.plot(past, y[:train_n], color="black", linewidth=1.0, label="training part")
    ax.plot(held, y[train_n:train_n + h], color="black", linewidth=1.0, linestyle="--",
            marker="o", markersize=3, label="held out")
    ax.plot(held, forecast, color="tab:red", linewidth=1.2, label="forecast")
    ordered = sorted(bands, key=lambda band: -band["level"])
    for shade, band in zip(numpy.linspace(0.15, 0.35, len(ordered)), ordered):
        ax.fill_between(held, band["lower"], band["upper"], color="tab:red", alpha=shade,
                        linewidth=0, label=f"{_frames.level_label(band['level'])}% interval")
    ax.set_title(f"{model}: {which}{h} values held out")
    ax.legend(loc="upper left", bbox_to_anchor=(1.01, 1.0), borderaxespad=0.0,
              fontsize="small")
    return ax
