"""One fitted model as Python shows it: the record that the compiled layer returned, read
through properties, with forecast(), summary(), plot() and to_dict()."""

import numpy

from . import _arguments, _core, _frames


class fit_result:
    """A fitted ARIMA(p, d, q) with its deterministic terms.

    params, bse     the coefficients by name (ar1.., ma1.., mean, drift, quadratic) and their
                    standard errors (NaN when the information matrix is not positive definite)
    sigma           the residual standard deviation of the fitted (differenced) series
    neg_log_likelihood, aic, bic
    roots           the smallest modulus of the AR and of the MA polynomial's roots
    admissible      both at least 1.01: stationary and invertible
    ljung_box       the residual check: statistic, lag, degrees of freedom, p-value
    resid, fittedvalues
    """

    def __init__(self, record, series, index):
        self._record = record
        self._series = series      # the observations as fitted (float64, contiguous)
        self._index = index        # the pandas index of the input, or None
        self._options = record["options"]

    # --- the fit -----------------------------------------------------------------------
    @property
    def model(self):
        """The model's name, e.g. "ARIMA(1,1,1) with mean"."""
        return self._record["model"]

    @property
    def order(self):
        return tuple(self._record["order"])

    @property
    def nobs(self):
        return self._record["n"]

    @property
    def params(self):
        return _frames.keyed(self._record["names"], self._record["params"])

    @property
    def bse(self):
        return _frames.keyed(self._record["names"], self._record["bse"])

    @property
    def sigma(self):
        return self._record["sigma"]

    @property
    def neg_log_likelihood(self):
        return self._record["neg_log_likelihood"]

    @property
    def aic(self):
        return self._record["aic"]

    @property
    def bic(self):
        return self._record["bic"]

    @property
    def refits(self):
        return self._record["refits"]

    @property
    def roots(self):
        """{"ar": smallest AR root modulus, "ma": smallest MA root modulus} (inf: no roots)."""
        return dict(self._record["roots"])

    @property
    def admissible(self):
        return self._record["admissible"]

    @property
    def ljung_box(self):
        return dict(self._record["ljung_box"])

    @property
    def warnings(self):
        return list(self._record["warnings"])

    @property
    def resid(self):
        """The one-step residuals of the fitted (differenced) series."""
        return _frames.along(self._record["resid"], self._index)

    @property
    def fittedvalues(self):
        """The one-step predictions of the observations the residuals belong to."""
        return _frames.along(self._record["fitted"], self._index)

    # --- what one asks of it ----------------------------------------------------------------
    def forecast(self, h=10, level=(80, 95)):
        """The h forecasts after the last observation and their prediction intervals at each
        level (percent): a DataFrame with columns mean, lower_L, upper_L, indexed to continue
        the series' DatetimeIndex or PeriodIndex when it has a frequency, else 1 .. h. The
        intervals assume Gaussian errors with the fitted sigma and ignore the uncertainty of
        the parameters."""
        h = _arguments.count(h, "h", minimum=1)
        levels = _arguments.levels(level)
        return _frames.forecast_frame(self._forecast_record(h, levels), self._index)

    def _forecast_record(self, h, levels):
        # From the fit and residuals kept at fitting time, bit for bit what the tool prints
        # for the same options and --forecast h.
        return _core.forecast(self._record["analysis"], self._series, h, levels)

    def summary(self):
        """A readable text table of the fit."""
        from ._summary import summary_text
        return summary_text(self)

    def plot(self, h=12, level=(80, 95), ax=None):
        """Draws the series, the fitted values, h forecasts and their intervals on ax (a new
        figure when None); returns the Axes."""
        from ._plot import plot_fit
        return plot_fit(self, h, level, ax)

    def to_dict(self):
        """Every figure of the fit as plain Python values (lists for arrays)."""
        record = self._record
        return {
            "model": record["model"],
            "order": list(record["order"]),
            "mean": record["options"]["mean"],
            "drift": record["options"]["drift"],
            "quadratic": record["options"]["quadratic"],
            "n": record["n"],
            "params": dict(zip(record["names"], map(float, record["params"]))),
            "bse": dict(zip(record["names"], map(float, record["bse"]))),
            "sigma": record["sigma"],
            "neg_log_likelihood": record["neg_log_likelihood"],
            "aic": record["aic"],
            "bic": record["bic"],
            "refits": record["refits"],
            "roots": dict(record["roots"]),
            "admissible": record["admissible"],
            "ljung_box": dict(record["ljung_box"]),
            "warnings": list(record["warnings"]),
            "resid": numpy.asarray(record["resid"]).tolist(),
            "fittedvalues": numpy.asarray(record["fitted"]).tolist(),
        }

    def __repr__(self):
        return f"<armafit fit {self.model}, n = {self.nobs}, aic = {self.aic:.6g}>"
