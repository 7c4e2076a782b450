"""armafit.select: every ARMA(p, q) up to (max_p, max_q) fitted and ranked."""

from typing import Any, Optional, Sequence, Tuple, Union

from . import _arguments, _frames, _season
from ._result import FitResult
from ._single import analysed, request

# The ranking's columns, in order.
_columns = ["rank", "p", "q", "model", "ranked", "admissible", "estimable", "score",
            "common_observations", "common_sum_of_squares", "common_sigma",
            "common_log_likelihood", "common_aic", "common_bic",
            "sigma", "neg_log_likelihood", "aic", "bic", "refits"]


def select(y: Any, max_p: int, max_q: int, criterion: str = "bic", d: int = 0,
           mean: bool = True, drift: bool = False, quadratic: bool = False,
           allow_inadmissible: bool = False, polish: bool = True, scale: bool = True,

           period: Optional[Union[int, Sequence[int]]] = None, seasonal_diff: int = 0, deseason: Optional[str] = None,
           log: bool = False, method: str = "css") -> Tuple[Any, FitResult]:
    """Fits every ARMA(p, q) with p <= max_p and q <= max_q (with the chosen terms, to y
    differenced d times) and ranks them by criterion ("bic" or "aic").

    The objective counts the first p residuals as zero, which flatters a larger p, so every
    candidate is judged on the same observations max_p .. n-1 (the common_* columns, score
    being common_bic or common_aic); sigma, neg_log_likelihood, aic and bic are each fit's
    own full-sample figures. A candidate with an AR or MA root of modulus below 1.01 is not
    ranked (listed after the ranked ones) unless allow_inadmissible. period,
    seasonal_diff, deseason and log are those of armafit.fit (period None: from a pandas
    DatetimeIndex or PeriodIndex frequency, monthly 12, quarterly 4, ...). method "ml" or
    "css-ml" fits every candidate again by the exact likelihood and ranks them by its
    criterion on every observation (score is then the exact bic or aic), as
    `armafit --select --method` does.

    Returns (ranking, best): the candidates in ranking order (a DataFrame, a list of dicts
    without pandas) and the best one's FitResult, whose warnings are issued with
    warnings.warn. rank is None (pandas' NA) for a candidate that is not ranked. The
    candidates run on every core; Ctrl-C stops the selection between candidates
    (KeyboardInterrupt), within a second.
    """
    options = request((0, d, 0), mean, drift, quadratic, None, polish, scale, method)
    options.update(select=True, max_p=_arguments.lag_order(max_p, "max_p"),
                   max_q=_arguments.lag_order(max_q, "max_q"),
                   criterion=_arguments.criterion(criterion),
                   allow_inadmissible=_arguments.flag(allow_inadmissible, "allow_inadmissible"))
    options.update(_season.seasonal_options(_season.period(period, y), seasonal_diff, deseason, log))
    best = analysed(y, options)
    rows = [{column: candidate[column] for column in _columns}
            for candidate in best._record["candidates"]]
    for row in rows:
        if not row["ranked"]:
            row["rank"] = None
    if _frames.pandas is None:
        return rows, best
    ranking = _frames.pandas.DataFrame(rows, columns=_columns)
    ranking["rank"] = ranking["rank"].astype("Int64")
    return ranking, best
