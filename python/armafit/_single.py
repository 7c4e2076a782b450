"""armafit.fit: one model fitted to one series."""

from . import _arguments, _core, _frames
from ._result import fit_result


def request(order=(0, 0, 0), mean=True, drift=False, quadratic=False, start=None,
            polish=True, scale=True):
    """The options of one fit as _core.analyse takes them, every argument checked."""
    p, d, q = _arguments.order(order)
    if start is not None and not hasattr(start, "__len__"):
        try:
            start = list(start)
        except TypeError:
            raise TypeError(f"start must be None or a sequence of numbers, got {start!r}") from None
    return {"p": p, "d": d, "q": q,
            "mean": _arguments.flag(mean, "mean"), "drift": _arguments.flag(drift, "drift"),
            "quadratic": _arguments.flag(quadratic, "quadratic"), "start": start,
            "polish": _arguments.flag(polish, "polish"), "scale": _arguments.flag(scale, "scale"),
            "select": False, "max_p": 0, "max_q": 0, "criterion": "bic",
            "allow_inadmissible": False, "h": 0, "level": []}


def analysed(y, options):
    """The fit_result of y analysed as options say."""
    series = _core.series_view(y)
    record = _core.analyse(series, options)
    record["options"] = options
    return fit_result(record, series, _frames.index_of(y))


def fit(y, order=(0, 0, 0), mean=True, drift=False, quadratic=False, start=None,
        polish=True, scale=True):
    """Fits an ARIMA(p, d, q), order = (p, d, q), to the series y: the ARMA(p, q) and its
    terms to y differenced d times (d = 0, 1, 2).

    y          a NumPy array (read in place when it is contiguous float64), a pandas Series
               (its index carries over to residuals and forecasts), a list, any sequence of
               finite real numbers, first observation first
    mean, drift, quadratic
               a constant, a linear and a quadratic time trend
    start      None: 0 for every coefficient, the sample mean for the mean; else one value
               per parameter in the order ar1 .. arp, ma1 .. maq, mean, drift, quadratic, in
               the series' units
    polish     refit from the result while the objective decreases (at most 3 times);
               False with scale=False is exactly one min_wrapper call
    scale      fit the series multiplied by a power of two that brings its spread near 1,
               so its units do not change the fit; results are on the series' own scale

    Returns a fit_result. Raises TypeError or ValueError naming the argument that is wrong.
    """
    return analysed(y, request(order, mean, drift, quadratic, start, polish, scale))
