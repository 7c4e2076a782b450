"""armafit.auto: the differencing, the constant and the orders chosen for one series."""

import warnings
from typing import Any, Dict, List, Optional, Sequence, Tuple, Union

from . import _arguments, _core, _exog, _frames, _season
from ._result import FitResult
from ._single import analysed, request

# The ranking's columns, in order: those of armafit.select, the constant and the starts.
_columns = ["rank", "p", "q", "mean", "model", "ranked", "admissible", "estimable", "score",
            "common_observations", "common_sum_of_squares", "common_sigma",
            "common_log_likelihood", "common_aic", "common_aicc", "common_bic",
            "sigma", "neg_log_likelihood", "aic", "bic", "refits", "starts", "start"]


# The keys of the choice that once had names of their own, before they took the tool's JSON
# names; they still read, deprecated.
_old_choice_names = {"d": "diff"}
_old_kpss_names = {"d": "diff", "n": "observations", "pvalue": "p_value",
                   "pvalue_bound": "p_value_bound"}


class _Renamed(dict):
    """A dict whose keys' old names still read their values, with a DeprecationWarning."""

    def __init__(self, items: Dict[str, Any], old_names: Dict[str, str]) -> None:
        super().__init__(items)
        self._old_names = old_names

    def __missing__(self, key: Any) -> Any:
        new = self._old_names.get(key) if isinstance(key, str) else None
        if new is None:
            raise KeyError(key)
        warnings.warn(f"the choice's {key!r} is now {new!r}, as the tool's JSON names it; "
                      f"{key!r} will go", DeprecationWarning, stacklevel=2)
        return self[new]


def max_order(value: Any, name: str = "max_order") -> List[int]:
    """(max_p, max_q, max_total): three counts, or one count for all three; max_p and max_q
    at most _core.max_order, as every order is."""
    if not hasattr(value, "__len__"):
        n = _arguments.lag_order(value, name)
        return [n, n, n]
    try:
        p, q, total = value
    except (TypeError, ValueError):
        raise TypeError(f"{name} must be a count or (max_p, max_q, max_total), got {value!r}") from None
    return [_arguments.lag_order(p, f"{name}[0] (max_p)"),
            _arguments.lag_order(q, f"{name}[1] (max_q)"),
            _arguments.count(total, f"{name}[2] (max_total)")]


def max_diff(value: Any, name: str = "max_diff") -> int:
    d = _arguments.count(value, name)
    if d > _core.max_diff:
        raise ValueError(f"{name} must be 0 .. {_core.max_diff}, got {d}")
    return d


def search(value: Any, name: str = "search") -> str:
    if value not in ("fast", "exhaustive"):
        raise ValueError(f"{name} must be 'fast' or 'exhaustive', got {value!r}")
    return value


def auto_options(options: Dict[str, Any], max_diff_value: Any,
                 max_order_value: Any, search_value: Any = "fast") -> Dict[str, Any]:
    """options with the automatic search switched on."""
    options.update(automatic=True, max_diff=max_diff(max_diff_value),
                   max_order=max_order(max_order_value), search=search(search_value))
    return options


def auto(y: Any, max_diff: int = 2, max_order: Union[int, Tuple[int, int, int]] = (5, 5, 5),
         criterion: str = "aicc", polish: bool = True, scale: bool = True,
         period: Optional[Union[int, Sequence[int]]] = None, seasonal_diff: Optional[int] = None,
         deseason: Optional[str] = None,
         log: Optional[bool] = None,
         search: str = "fast",
         method: Optional[str] = None, exog: Any = None,
         fourier: Optional[Sequence[Tuple[float, int]]] = None) -> Tuple[Any, FitResult, Dict[str, Any]]:
    """Chooses and fits the model of y as `armafit --auto` does: d (0 .. max_diff) by
    repeated KPSS tests of level stationarity at 5%; the constant (a mean at d = 0, a drift
    at d = 1, none at d = 2) fitted with and without; every ARMA(p, q) with p <= max_p,
    q <= max_q and p + q <= max_total (max_order, cut where the series is short: p + q
    to at most trunc(10 log10 n), then to what the common sample can estimate), each
    from several starts, ranked on the common sample by criterion ("aicc", "aic" or
    "bic"), admissible candidates only. search="fast" (as `--auto-search fast`, the
    default) first judges every candidate by the criterion at a least-squares estimate
    (Levenberg-Marquardt steps from its default, Hannan-Rissanen and one-order-smaller
    starts, without a min_wrapper search) and fits in full only the best 3, each from its
    estimate (and those of p + q <= 1 when fewer than 3 estimates are admissible);
    "exhaustive" fits every one from its starts. method None (or "css-ml") fits each
    candidate fitted in full again by the exact likelihood, from its least-squares estimate
    or its conditional fit, and ranks them by its criterion on every observation (a
    candidate whose exact estimate has a root within 1.01 of the unit circle is not
    ranked), as `armafit --auto` does; "ml" the same from the default start; "css" ranks
    the conditional fits on the common sample, as before. With an exact method a missing
    value of y (NaN, None, pandas' NA) is a gap: d is chosen and the candidates screened on
    the longest stretch without one, and the fits take every value (search="fast", and
    the seasonal transforms given rather than chosen).

    period (observations per cycle) is taken from a pandas DatetimeIndex or PeriodIndex
    frequency when None (monthly 12, quarterly 4, weekly 52, daily 7, business daily 5,
    hourly 24); 0 means no season. With a period and seasonal_diff, deseason and log all
    None, the search chooses them as `armafit --auto --period S` does: no season below a
    seasonal strength of 0.64 or where the F test of the phase means beyond a piecewise
    linear trend does not reject at 5%, else the seasonal difference or the STL
    adjustment, each with and without log, by the MASE of each one's automatic fit to all
    but the last cycle forecasting it; the log only where the cycles' spreads leave it
    open, as the tool's --help says (choice["season"] says how: strength, the phase
    means' test, level_cv, log_cv, log_decision, the options scored). Given, they are
    used as armafit.fit uses them.

    exog and fourier are armafit.fit's: the regressors beside y and Fourier terms, their
    coefficients after the ARMA's; each candidate is then fitted with them by the exact
    likelihood (method None: "ml"; "css" raises ValueError).

    Returns (ranking, best, choice): every candidate in ranking order (a DataFrame, a list
    of dicts without pandas; rank None for one not ranked), the best one's FitResult,
    whose warnings are issued with warnings.warn (KpssNearLevelWarning, NearUnitRootWarning
    and WeakDriftWarning among them), and a dict saying why, under the names of the tool's
    JSON choice: criterion, max_diff, kpss (each test's diff, observations, lags,
    statistic, p_value, p_value_bound, stationary), diff, constant_tried, constant
    ("mean", "drift" or "none"), max_order, searched_order, the number of candidates
    fitted, search, and screened (with "fast", every candidate's p, q, constant,
    screen_criterion, screen_admissible and fitted). The old names choice["d"] and a
    test's "d", "n", "pvalue" and "pvalue_bound" still read, deprecated (a
    DeprecationWarning), and will go. A series of fewer than 4 observations raises ValueError; a short
    one gets fewer orders searched (searched_order says which). The candidates run on every
    core; Ctrl-C stops the search between candidates (KeyboardInterrupt), within a second.
    """
    options = request((0, 0, 0), False, False, False, None, polish, scale, method)
    options.update(criterion=_arguments.criterion(criterion))
    options.update(_season.seasonal_options(_season.period(period, y), seasonal_diff, deseason,
                                            log, automatic=True))
    _exog.regression_options(options, exog, fourier)
    best = analysed(y, auto_options(options, max_diff, max_order, search), exog=exog)
    # The record's options say what was asked; they now say what was chosen.
    p, d, q = best.order
    best._record["options"].update(p=p, d=d, q=q,
                                   mean=bool(best._record["candidates"][0]["mean"]))
    rows = [{column: candidate[column] for column in _columns}
            for candidate in best._record["candidates"]]
    for row in rows:
        if not row["ranked"]:
            row["rank"] = None
    choice = _Renamed(best._record["choice"], _old_choice_names)
    choice["kpss"] = [_Renamed(t, _old_kpss_names) for t in choice["kpss"]]
    choice["screened"] = [dict(s) for s in choice["screened"]]
    if "season" in choice:
        choice["season"] = dict(choice["season"])
    if _frames.pandas is None:
        return rows, best, choice
    ranking = _frames.pandas.DataFrame(rows, columns=_columns)
    ranking["rank"] = ranking["rank"].astype("Int64")
    return ranking, best, choice
