"""armafit.fit: one model fitted to one series."""

import re
from typing import Any, Dict, Optional, Sequence, Tuple, Union

import numpy

from . import _arguments, _core, _exog, _frames, _season, _warnings
from ._result import FitResult


def request(order: Any = (0, 0, 0), mean: Any = True, drift: Any = False, quadratic: Any = False,
            start: Any = None, polish: Any = True, scale: Any = True,
            method: Any = "css") -> Dict[str, Any]:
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
            "method": _arguments.method(method),
            "select": False, "max_p": 0, "max_q": 0, "criterion": "bic",
            "allow_inadmissible": False, "h": 0, "level": [],
            "period": 0, "periods": [], "seasonal_diff": 0, "stl": False, "mstl": False,
            "log": False, "choose_season": False}


def _refuse_masked(y: Any, gaps: bool = False) -> Any:
    # A masked value is a missing one, refused as NaN is (NumPy would hand over the value
    # under the mask), or with gaps a gap: y with NaN under the mask.
    if isinstance(y, numpy.ma.MaskedArray) and gaps:
        return numpy.ma.filled(y.astype(numpy.float64), numpy.nan)
    if isinstance(y, numpy.ma.MaskedArray):
        masked = numpy.flatnonzero(numpy.ma.getmaskarray(y))
        if masked.size:
            raise ValueError(f"y at position {int(masked[0])} is masked; every value must be "
                             "a finite number")
    return y


def _series_of(y: Any, index: Any, gaps: bool = False) -> Any:
    # The observations as the compiled layer reads them (with gaps, NaN at the missing
    # ones); a bad value's error also names its index label when y has one.
    try:
        return _core.series_view(y, gaps)
    except ValueError as error:
        found = re.match(r"y at position (\d+) (.*)", str(error), re.S)
        if index is None or not found:
            raise
        position = int(found.group(1))
        raise ValueError(f"y at position {position} (index label {index[position]}) "
                         f"{found.group(2)}") from None


def analysed(y: Any, options: Dict[str, Any], stacklevel: int = 2, exog: Any = None) -> FitResult:
    """The FitResult of y analysed as options say, with the regressors exog beside it when
    given (see _exog.regressors), its warnings issued with warnings.warn (stacklevel
    counted from the caller of analysed)."""
    gaps = _arguments.exact(options)
    y = _refuse_masked(y, gaps)
    index = _frames.index_of(y)
    series = _series_of(y, index, gaps)
    xreg = None
    if exog is not None:
        options["exog"], xreg = _exog.regressors(exog, series, index)
    record = _core.analyse(series, options, xreg)
    record["options"] = dict(options)
    record["xreg"] = xreg
    result = FitResult(record, series, index, getattr(y, "name", None))
    _warnings.issue(record["warnings"], record["warning_kinds"], stacklevel + 1)
    return result


def fit(y: Any, order: Tuple[int, int, int] = (0, 0, 0), mean: bool = True,
        drift: bool = False, quadratic: bool = False, start: Optional[Sequence[float]] = None,
        polish: bool = True, scale: bool = True, period: Optional[Union[int, Sequence[int]]] = None,
        seasonal_diff: int = 0, deseason: Optional[str] = None, log: bool = False,
        method: Optional[str] = None, exog: Any = None,
        fourier: Optional[Sequence[Tuple[float, int]]] = None) -> FitResult:
    """Fits an ARIMA(p, d, q), order = (p, d, q), to the series y: the ARMA(p, q) and its
    terms to y differenced d times (d = 0, 1, 2), after the seasonal transforms.

    y          a NumPy array, a pandas Series (its index carries over to residuals and
               forecasts), a list, any sequence of finite real numbers, first observation
               first; the result keeps its own copy, so changing y later changes nothing
    mean, drift, quadratic
               a constant, a linear and a quadratic time trend
    start      None: 0 for every coefficient, the sample mean for the mean; else one value
               per parameter in the order ar1 .. arp, ma1 .. maq, mean, drift, quadratic, in
               the series' units
    polish     refit from the result while the objective decreases (at most 3 times);
               False with scale=False is exactly one min_wrapper call
    scale      fit the series multiplied by a power of two that brings its spread near 1,
               so its units do not change the fit; results are on the series' own scale
    period     observations per cycle; None takes it from a pandas DatetimeIndex or
               PeriodIndex frequency (monthly 12, quarterly 4, weekly 52, daily 7, business
               daily 5, hourly 24; else 0, no season); give 0 for none or S to override,
               or a list of several whole periods, ascending (e.g. [24, 168]), for
               deseason="mstl"
    seasonal_diff
               D = 0 or 1: the ARMA is fitted to (1 - B)^d (1 - B^S)^D y, forecasts are
               integrated back exactly and intervals come from the psi-weights of
               phi(B) (1 - B)^d (1 - B^S)^D against theta(B)
    deseason   "stl": fit y less the seasonal component of its seasonal-trend decomposition
               by loess (seasonal span 13); forecasts and bounds get back the seasonal value
               of the same phase in the last cycle; "mstl": fit y less every seasonal
               component of a decomposition with each period in turn (the same spans per
               period, two passes); forecasts and bounds get back each component's value of
               the same phase in its last cycle. A period of which y holds fewer than three
               cycles is left out with a PeriodDroppedWarning
    log        fit log y (every value must be positive; taken first): forecasts are exp of
               the forecasts of log y, so medians of y, and the bounds exp of its bounds
    method     "css" (the default without regressors): the conditional likelihood,
               through min_wrapper; "ml" (the default with exog or fourier):
               the exact Gaussian likelihood (a Kalman filter), from the default start;
               "css-ml": the exact likelihood from the polished css fit. With "ml" and
               "css-ml" a missing value of y (NaN, None, pandas' NA, a masked value) is a
               gap that the filter steps over, and the result's loglik, aicc and missing
               are those of the exact likelihood; resid are the filter's one-step
               prediction errors (NaN at gaps)
    exog       regressors beside y: a pandas DataFrame or Series (its columns' names name
               the coefficients) or a 2-D NumPy array (columns x1, x2, ...), one row per
               observation; with a pandas y and a pandas exog the indexes must be equal.
               y_t = beta' x_t + eta_t is fitted by the exact likelihood, eta the ARIMA of
               order, each column differenced with y; the mean and drift are two more
               columns, and start holds the ARMA's coefficients alone. Each column's
               coefficient follows the ARMA's in params, bse, tvalues, pvalues, conf_int()
               and summary(), "mean" and "drift" first; forecast() then needs the
               columns' future values (its exog)
    fourier    [(period, K), ...]: K sine and cosine pairs of each period (any real period
               above 2, such as 52.18) as regressors after exog's columns, named S1-52.18,
               C1-52.18, ...; forecasts extend them exactly

    Returns a FitResult; each warning of the fit is issued with warnings.warn as an
    ArmafitWarning subclass and stays in its warnings list. Raises TypeError or ValueError
    naming the argument that is wrong: y None or not numbers (TypeError); a value of y that
    is missing, masked or not finite (ValueError naming its position and index label); an
    order whose k parameters and sigma need more than the n - d observations there are
    (ValueError naming order); with exog, an index or length other than y's, a value
    that is not a finite number where y is observed or method="css" (ValueError). Ctrl-C stops a long fit between its refits
    (KeyboardInterrupt).
    """
    if method is None and exog is None and fourier is None:
        method = "css"
    options = request(order, mean, drift, quadratic, start, polish, scale, method)
    options.update(_season.seasonal_options(_season.period(period, y), seasonal_diff, deseason, log))
    _exog.regression_options(options, exog, fourier)
    return analysed(y, options, exog=exog)
