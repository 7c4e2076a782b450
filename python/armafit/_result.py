"""One fitted model as Python shows it: the record that the compiled layer returned, read
through properties, with forecast(), predict(), conf_int(), summary(), plot() and to_dict().
A FitResult owns its data: a copy of the series, read-only arrays, and properties that
return copies, so nothing done to the input or to what it returns changes it later."""

import math
import statistics
from typing import Any, Dict, List, Optional, Sequence, Tuple, Union

import numpy

from . import _arguments, _core, _exog, _frames
from ._summary import Summary, summary_of

# The record's arrays, frozen so that what the properties hand out cannot reach them.
_arrays = ("params", "bse", "resid", "fitted")

Level = Union[float, Sequence[float]]


def _plain(value: Any) -> Any:
    # JSON's values: None for what is not a finite number, lists for arrays.
    if isinstance(value, dict):
        return {str(k): _plain(v) for k, v in value.items()}
    if isinstance(value, (list, tuple, numpy.ndarray)):
        return [_plain(v) for v in value]
    if isinstance(value, (bool, numpy.bool_)):
        return bool(value)
    if isinstance(value, (int, numpy.integer)):
        return int(value)
    if isinstance(value, (float, numpy.floating)):
        return float(value) if math.isfinite(value) else None
    return value


class FitResult:
    """A fitted ARIMA(p, d, q) with its deterministic terms.

    params, bse     the coefficients by name (ar1.., ma1.., mean, drift, quadratic; with
                    regressors ar1.., ma1.., then mean, drift and each regressor column by
                    its name) and their standard errors (NaN when the information matrix
                    is not positive definite)
    exog_names      the regressor columns fitted (exog), [] for none
    tvalues, pvalues
                    params / bse, and the two-sided p-values of the normal approximation
                    (the standard errors come from the curvature of the likelihood)
    sigma           the residual standard deviation of the fitted (differenced) series
    llf, neg_log_likelihood, aic, bic
    method          "css" (the conditional likelihood), "ml" or "css-ml" (the exact one)
    loglik, aicc, missing
                    the exact log-likelihood (llf), its AICc and the gaps of the series;
                    loglik and aicc NaN and missing 0 for a css fit
    roots           the smallest modulus of the AR and of the MA polynomial's roots
    admissible      both at least 1.01: stationary and invertible
    ljung_box       the residual check: statistic, lag, degrees of freedom, p-value
    resid, fittedvalues
    warnings        the warnings of the fit, each also issued with warnings.warn

    Results pickle (to another process too: multiprocessing, joblib, Dask) and compare
    equal when every figure, the series and its index are the same.
    """

    def __init__(self, record: Dict[str, Any], series: Any, index: Any, name: Any = None):
        self._record = record
        self._series = numpy.array(series, dtype=numpy.float64)  # its own copy, as fitted
        self._index = index        # the pandas index of the input (immutable), or None
        self._name = name          # the input Series' name, given to resid and fittedvalues
        self._freeze()

    def _freeze(self) -> None:
        self._series.setflags(write=False)
        for key in _arrays:
            self._record[key] = numpy.asarray(self._record[key], dtype=numpy.float64)
            self._record[key].setflags(write=False)
        if self._record.get("xreg") is not None:
            self._record["xreg"] = numpy.array(self._record["xreg"], dtype=numpy.float64)
            self._record["xreg"].setflags(write=False)

    def __getstate__(self) -> Dict[str, Any]:
        return {"record": self._record, "series": self._series, "index": self._index,
                "name": self._name}

    def __setstate__(self, state: Dict[str, Any]) -> None:
        self._record = state["record"]
        self._series = numpy.array(state["series"], dtype=numpy.float64)
        self._index = state["index"]
        self._name = state["name"]
        self._freeze()

    def __eq__(self, other: object) -> bool:
        if not isinstance(other, FitResult):
            return NotImplemented
        same_index = (self._index is None and other._index is None) or (
            self._index is not None and other._index is not None
            and self._index.equals(other._index))
        return (same_index and self._name == other._name
                and numpy.array_equal(self._series, other._series, equal_nan=True)
                and numpy.array_equal(self._exog_columns(), other._exog_columns())
                and self.to_dict() == other.to_dict()
                and self._record["options"] == other._record["options"])

    __hash__ = None  # type: ignore[assignment]

    # --- the fit -----------------------------------------------------------------------
    @property
    def model(self) -> str:
        """The model's name, e.g. "ARIMA(1,1,1) with mean"."""
        return self._record["model"]

    @property
    def order(self) -> Tuple[int, int, int]:
        return tuple(self._record["order"])  # type: ignore[return-value]

    @property
    def nobs(self) -> int:
        return self._record["n"]

    @property
    def params(self) -> Any:
        """A copy: changing it changes nothing of the fit."""
        return _frames.keyed(self._record["names"], self._record["params"])

    @property
    def bse(self) -> Any:
        return _frames.keyed(self._record["names"], self._record["bse"])

    @property
    def tvalues(self) -> Any:
        """params / bse (NaN without standard errors)."""
        with numpy.errstate(divide="ignore", invalid="ignore"):
            values = self._record["params"] / self._record["bse"]
        return _frames.keyed(self._record["names"], values)

    @property
    def pvalues(self) -> Any:
        """The two-sided p-values of tvalues under the normal approximation,
        erfc(|t| / sqrt 2)."""
        with numpy.errstate(divide="ignore", invalid="ignore"):
            t = self._record["params"] / self._record["bse"]
        values = [math.erfc(abs(v) / math.sqrt(2.0)) if not math.isnan(v) else math.nan
                  for v in t]
        return _frames.keyed(self._record["names"], values)

    def conf_int(self, alpha: float = 0.05) -> Any:
        """The 1 - alpha confidence intervals of the parameters, params -/+ z bse with z the
        normal quantile of 1 - alpha / 2: a DataFrame with columns lower and upper indexed
        by name (a dict of (lower, upper) pairs without pandas)."""
        if isinstance(alpha, bool) or not isinstance(alpha, (int, float, numpy.floating)) \
                or not 0.0 < alpha < 1.0:
            raise ValueError(f"alpha must lie strictly between 0 and 1, got {alpha!r}")
        z = statistics.NormalDist().inv_cdf(1.0 - alpha / 2.0)
        lower = self._record["params"] - z * self._record["bse"]
        upper = self._record["params"] + z * self._record["bse"]
        names = self._record["names"]
        if _frames.pandas is None:
            return {name: (float(a), float(b)) for name, a, b in zip(names, lower, upper)}
        return _frames.pandas.DataFrame({"lower": lower, "upper": upper}, index=list(names))

    @property
    def sigma(self) -> float:
        return self._record["sigma"]

    @property
    def llf(self) -> float:
        """The log-likelihood of the fit: -neg_log_likelihood."""
        return -self._record["neg_log_likelihood"]

    @property
    def neg_log_likelihood(self) -> float:
        return self._record["neg_log_likelihood"]

    @property
    def aic(self) -> float:
        return self._record["aic"]

    @property
    def bic(self) -> float:
        return self._record["bic"]

    @property
    def method(self) -> str:
        """"css", "ml" or "css-ml": how the parameters were estimated."""
        return self._record.get("method", "css")

    @property
    def exact(self) -> bool:
        """Whether the fit maximised the exact likelihood (method "ml" or "css-ml")."""
        return self.method != "css"

    @property
    def loglik(self) -> float:
        """The exact log-likelihood, -neg_log_likelihood; NaN for a css fit, whose
        objective is the conditional one (llf)."""
        return -self._record["neg_log_likelihood"] if self.exact else math.nan

    @property
    def aicc(self) -> float:
        """aic + 2 (k + 1)(k + 2) / (m - k - 2), m the observed values (inf when m <= k + 2);
        NaN for a css fit."""
        return self._record["aicc"] if self.exact else math.nan

    @property
    def missing(self) -> int:
        """The gaps: values of the series that were missing (0 for a css fit, which takes
        none)."""
        return self._record.get("missing", 0)

    @property
    def refits(self) -> int:
        return self._record["refits"]

    @property
    def roots(self) -> Dict[str, float]:
        """{"ar": smallest AR root modulus, "ma": smallest MA root modulus} (inf: no roots)."""
        return dict(self._record["roots"])

    @property
    def admissible(self) -> bool:
        return self._record["admissible"]

    @property
    def seasonal(self) -> Dict[str, Any]:
        """The seasonal transforms of the fit: period, seasonal_diff, deseason ("stl",
        "mstl" or None) and log; with "mstl" also periods, the list of periods adjusted."""
        return dict(self._record["seasonal"])

    @property
    def ljung_box(self) -> Dict[str, Any]:
        return dict(self._record["ljung_box"])

    @property
    def warnings(self) -> List[str]:
        return list(self._record["warnings"])

    @property
    def resid(self) -> Any:
        """The one-step residuals of the fitted (differenced) series: a Series named like
        y on y's index, or a NumPy array; a copy."""
        return _frames.along(self._record["resid"], self._index, self._name)

    @property
    def fittedvalues(self) -> Any:
        """The one-step predictions of the observations the residuals belong to."""
        return _frames.along(self._record["fitted"], self._index, self._name)

    # --- what one asks of it ----------------------------------------------------------------
    @property
    def exog_names(self) -> List[str]:
        """The names of the regressor columns fitted (exog), [] for none."""
        return list(self._record["options"].get("exog", []))

    def _exog_columns(self) -> Any:
        xreg = self._record.get("xreg")
        return numpy.zeros((0, 0)) if xreg is None else xreg

    def forecast(self, h: Optional[int] = None, level: Level = (80, 95), exog: Any = None) -> Any:
        """The h forecasts after the last observation and their prediction intervals at each
        level (percent, or fractions when all are below 1: 0.95 is 95%): a DataFrame with
        columns mean, lower_L, upper_L, indexed to continue the series' index (a
        PeriodIndex, a DatetimeIndex with a frequency, an integer index with a constant
        step), else 1 .. h. h is at most armafit.max_horizon (1000000); None is 10, or with
        exog its number of rows. The intervals assume Gaussian errors with the fitted sigma
        and ignore the uncertainty of the parameters.

        A model fitted with exog needs exog here: the same columns (names and order; a
        NumPy array's by position) over the horizon, at least h rows of which the first h
        are used. A pandas exog's index must continue y's where y's index continues (as
        the forecasts' index does), else it is not read. Raises ValueError when exog is
        missing, has other columns, fewer than h rows, an index that does not continue
        y's or a value that is not finite, or is given to a fit without regressors."""
        if exog is None and self.exog_names:
            raise ValueError(f"exog: the model was fitted with the regressors "
                             f"{self.exog_names}; give their values over the horizon, "
                             "forecast(h, exog=...)")
        if exog is not None and not self.exog_names:
            raise ValueError("exog: the model was fitted without regressors")
        if h is None and exog is None:
            h = 10
        if h is not None:
            h = _arguments.horizon(h, "h")
        levels = _arguments.levels(level)
        return _frames.forecast_frame(self._forecast_record(h, levels, exog), self._index)

    def _forecast_record(self, h: Optional[int], levels: List[float],
                         exog: Any = None) -> Dict[str, Any]:
        # From the fit and residuals kept at fitting time, bit for bit what the tool prints
        # for the same options and --forecast h.
        options = self._record["options"]
        if "exog" not in options and "fourier" not in options:
            assert h is not None  # only future regressors leave the horizon to their rows
            return _core.forecast(self._record["analysis"], self._series, h, levels)
        # A regression forecasts from its coefficients and the future rows, bit for bit
        # what a fit with them and the horizon gives.
        future = None
        if "exog" in options:
            if exog is None:
                raise ValueError(f"exog: the model was fitted with the regressors "
                                 f"{self.exog_names}; give their values over the horizon")
            h, future = _exog.future(exog, self.exog_names, h, self._index)
        assert h is not None  # without exog, forecast() sets the default
        return _core.forecast_regression(self._record["analysis"], self._series, options,
                                         self._record["xreg"], future, h, levels)

    def _position(self, value: Any, name: str) -> int:
        # An integer is a position (0: the first observation, nobs: the first forecast);
        # anything else a label of the series' index.
        if isinstance(value, (bool, numpy.bool_)):
            raise TypeError(f"{name} must be a position or an index label, got {value!r}")
        if isinstance(value, (int, numpy.integer)):
            return _arguments.count(value, name)
        if self._index is None:
            raise TypeError(f"{name} must be a position (an integer): the series has no index")
        try:
            at = self._index.get_loc(value)
        except KeyError:
            raise ValueError(f"{name}: {value!r} is not a label of the series' index") from None
        if not isinstance(at, (int, numpy.integer)):
            raise ValueError(f"{name}: {value!r} is more than one label of the series' index")
        return int(at)

    def predict(self, start: Any = None, end: Any = None, exog: Any = None) -> Any:
        """The model's predictions of observations start .. end (both included; default
        the whole series): in the sample the one-step fitted values (NaN for the first
        observations, whose residuals the model takes as zero), after it the forecasts.
        start and end are positions (0 .. nobs - 1 in the sample, nobs on the forecasts)
        or labels of the series' index. A Series on the series' index continued as
        forecast() continues it, or a NumPy array. Past the sample, a model fitted with
        regressors needs their future rows, exog, as forecast() does."""
        n = self.nobs
        first = 0 if start is None else self._position(start, "start")
        last = n - 1 if end is None else self._position(end, "end")
        if last < first:
            raise ValueError(f"end ({end!r}) comes before start ({start!r})")
        ahead = last - n + 1
        if ahead > 0:
            _arguments.horizon(ahead, "end - nobs + 1")
        values = numpy.full(last - first + 1, numpy.nan)
        fitted = self._record["fitted"]
        begins = n - len(fitted)
        for t in range(max(first, begins), min(last, n - 1) + 1):
            values[t - first] = fitted[t - begins]
        if ahead > 0:
            mean = self._forecast_record(ahead, [], exog)["mean"]
            for t in range(max(first, n), last + 1):
                values[t - first] = mean[t - n]
        if self._index is None or _frames.pandas is None:
            return values
        labels = list(self._index)
        if ahead > 0:
            labels += list(_frames.future_index(self._index, ahead))
        return _frames.pandas.Series(values, index=labels[first:last + 1], name=self._name)

    def summary(self) -> Summary:
        """The fit as a readable text table (a str), with as_frame() for the coefficients."""
        return summary_of(self)

    def plot(self, h: int = 12, level: Level = (80, 95), ax: Any = None, exog: Any = None) -> Any:
        """Draws the series, the fitted values, h forecasts and their intervals on ax (a new
        figure when None); returns the Axes. The legend sits outside the plot, to its right,
        so it hides none of the lines or bands. A model fitted with regressors needs their
        future rows, exog, as forecast() does."""
        from ._plot import plot_fit
        return plot_fit(self, h, level, ax, exog)

    def to_dict(self) -> Dict[str, Any]:
        """Every figure of the fit as plain Python values (lists for arrays), safe for
        json.dumps: None for every value that is not a finite number."""
        record = self._record
        exact = {"method": self.method, "likelihood": "exact", "loglik": self.loglik,
                 "aicc": self.aicc, "missing": self.missing} if self.exact else {}
        return _plain({
            "model": record["model"],
            "order": list(record["order"]),
            "mean": record["options"]["mean"],
            "drift": record["options"]["drift"],
            "quadratic": record["options"]["quadratic"],
            "n": record["n"],
            "params": dict(zip(record["names"], record["params"])),
            "bse": dict(zip(record["names"], record["bse"])),
            "sigma": record["sigma"],
            "neg_log_likelihood": record["neg_log_likelihood"],
            "aic": record["aic"],
            "bic": record["bic"],
            **exact,
            "refits": record["refits"],
            "roots": dict(record["roots"]),
            "admissible": record["admissible"],
            "ljung_box": dict(record["ljung_box"]),
            "warnings": list(record["warnings"]),
            "resid": record["resid"],
            "fittedvalues": record["fitted"],
            **({"exog": self.exog_names} if self.exog_names else {}),
        })

    def __repr__(self) -> str:
        return f"<armafit fit {self.model}, n = {self.nobs}, aic = {self.aic:.6g}>"


# The class's earlier name, kept so that code written for it runs on.
fit_result = FitResult
