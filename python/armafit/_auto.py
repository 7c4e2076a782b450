"""armafit.auto: the differencing, the constant and the orders chosen for one series."""

from . import _arguments, _core, _frames
from ._single import analysed, request

# The ranking's columns, in order: those of armafit.select, the constant and the starts.
_columns = ["rank", "p", "q", "mean", "model", "ranked", "admissible", "estimable", "score",
            "common_observations", "common_sum_of_squares", "common_sigma",
            "common_log_likelihood", "common_aic", "common_aicc", "common_bic",
            "sigma", "neg_log_likelihood", "aic", "bic", "refits", "starts", "start"]


def max_order(value, name="max_order"):
    """(max_p, max_q, max_total): three counts, or one count for all three."""
    if not hasattr(value, "__len__"):
        n = _arguments.count(value, name)
        return [n, n, n]
    try:
        p, q, total = value
    except (TypeError, ValueError):
        raise TypeError(f"{name} must be a count or (max_p, max_q, max_total), got {value!r}") from None
    return [_arguments.count(p, f"{name}[0] (max_p)"), _arguments.count(q, f"{name}[1] (max_q)"),
            _arguments.count(total, f"{name}[2] (max_total)")]


def max_diff(value, name="max_diff"):
    d = _arguments.count(value, name)
    if d > _core.max_diff:
        raise ValueError(f"{name} must be 0 .. {_core.max_diff}, got {d}")
    return d


def auto_options(options, max_diff_value, max_order_value):
    """options with the automatic search switched on."""
    options.update(automatic=True, max_diff=max_diff(max_diff_value),
                   max_order=max_order(max_order_value))
    return options


def auto(y, max_diff=2, max_order=(5, 5, 5), criterion="aicc", polish=True, scale=True):
    """Chooses and fits the model of y as `armafit --auto` does: d (0 .. max_diff) by
    repeated KPSS tests of level stationarity at 5%; the constant (a mean at d = 0, a drift
    at d = 1, none at d = 2) fitted with and without; every ARMA(p, q) with p <= max_p,
    q <= max_q and p + q <= max_total (max_order, cut where the series is short), each
    from several starts, ranked on the common sample by criterion ("aicc", "aic" or
    "bic"), admissible candidates only.

    Returns (ranking, best, choice): every candidate in ranking order (a DataFrame, a list
    of dicts without pandas; rank None for one not ranked), the best one's fit_result, and
    a dict saying why: criterion, max_diff, kpss (each test's d, n, lags, statistic,
    pvalue, pvalue_bound, stationary), d, constant_tried, constant ("mean", "drift" or
    "none"), max_order, searched_order and the number of candidates.
    """
    options = request((0, 0, 0), False, False, False, None, polish, scale)
    options.update(criterion=_arguments.criterion(criterion))
    best = analysed(y, auto_options(options, max_diff, max_order))
    # The record's options say what was asked; they now say what was chosen.
    p, d, q = best.order
    options.update(p=p, d=d, q=q, mean=bool(best._record["candidates"][0]["mean"]))
    rows = [{column: candidate[column] for column in _columns}
            for candidate in best._record["candidates"]]
    for row in rows:
        if not row["ranked"]:
            row["rank"] = None
    choice = dict(best._record["choice"])
    choice["kpss"] = [dict(t) for t in choice["kpss"]]
    if _frames.pandas is None:
        return rows, best, choice
    ranking = _frames.pandas.DataFrame(rows, columns=_columns)
    ranking["rank"] = ranking["rank"].astype("Int64")
    return ranking, best, choice
