"""The season of a series: its period, read off a pandas index or given, and the seasonal
transforms of a fit, checked."""

import math
import numbers
import re
from typing import Any, Dict, List, Optional, Union

from . import _arguments, _frames

# Observations per cycle of the regular calendar frequencies: a monthly series has a
# yearly season of 12, a quarterly one of 4, a weekly one of 52, a daily one a weekly
# season of 7, an hourly one a daily season of 24.
_periods = {"M": 12, "MS": 12, "ME": 12, "BM": 12, "BMS": 12, "BME": 12,
            "Q": 4, "QS": 4, "QE": 4, "BQ": 4, "BQS": 4, "BQE": 4,
            "W": 52, "D": 7, "B": 5, "H": 24, "h": 24}


def period_of_index(index: Any) -> Optional[int]:
    """The period that a pandas DatetimeIndex or PeriodIndex's frequency implies (monthly
    12, quarterly 4, weekly 52, daily 7, business daily 5, hourly 24), else None: any other
    index, an irregular one, or a multiple such as 2 months."""
    pandas = _frames.pandas
    if pandas is None or not isinstance(index, (pandas.DatetimeIndex, pandas.PeriodIndex)):
        return None
    frequency = index.freq if index.freq is not None else (
        index.inferred_freq if len(index) >= 3 else None)
    if frequency is None:
        return None
    text = frequency if isinstance(frequency, str) else frequency.freqstr
    found = re.fullmatch(r"([A-Za-z]+)(-[A-Za-z]+)?", text)
    return _periods.get(found.group(1)) if found else None


def _not_whole(value: Any) -> bool:
    """Whether value is a real number with a fraction (52.18, 365.25)."""
    return isinstance(value, numbers.Real) and not isinstance(value, (bool, numbers.Integral)) \
        and not float(value).is_integer()


def _cycle(value: Any) -> float:
    """One period of a list that holds one not whole: a finite number above 2, for the
    Fourier terms that the automatic search may take them by."""
    if not isinstance(value, numbers.Real) or isinstance(value, bool) \
            or not math.isfinite(float(value)) or not float(value) > 2:
        raise ValueError(f"a period that Fourier terms take is a finite number above 2, got {value!r}")
    return float(value)


def _whole(value: Any) -> int:
    """One period of a list: an integer >= 2; a fraction is refused by name, for the seasonal
    transforms take whole periods."""
    if isinstance(value, numbers.Real) and not isinstance(value, (bool, numbers.Integral)) \
            and not float(value).is_integer():
        raise ValueError(f"period {value!r} is not a whole number of observations: the seasonal "
                         "transforms take whole periods (Fourier terms take any period)")
    S = _arguments.count(int(value) if isinstance(value, float) else value, "period")
    if S < 2:
        raise ValueError(f"every period must be at least 2 observations per cycle, got {S}")
    return S


def period(value: Any, y: Any) -> Union[int, List[int], List[float]]:
    """The period asked for: value itself (0 for none, else >= 2), or with None the one of
    y's index (0 without one); a list or tuple of several, ascending, each >= 2, as a list
    (one alone as that period). Where one is not whole, every one as a float, in a list
    even alone: only Fourier terms take them."""
    if value is None:
        return period_of_index(_frames.index_of(y)) or 0
    if _not_whole(value):
        value = [value]
    if isinstance(value, (list, tuple)):
        if not value:
            raise ValueError("period must list at least one period")
        if any(_not_whole(v) for v in value):
            return [_cycle(v) for v in value]
        periods = [_whole(v) for v in value]
        return periods[0] if len(periods) == 1 else periods
    S = _arguments.count(value, "period")
    if S == 1:
        raise ValueError("period must be 0 (none) or at least 2 observations per cycle, got 1")
    return S


def seasonal_options(S: Union[int, List[int], List[float]], seasonal_diff: Any, deseason: Any,
                     log: Any, automatic: bool = False) -> Dict[str, Any]:
    """The seasonal members of a request. With automatic, a period and all three None, the
    search chooses them; otherwise None means 0, no adjustment and no log. S is one period
    or a list of several (for deseason "mstl")."""
    periods: List[Any] = S if isinstance(S, list) else []
    one = 0 if isinstance(S, list) else S
    choose = automatic and (one > 0 or bool(periods)) and seasonal_diff is None \
        and deseason is None and log is None
    cycles = [P for P in periods if _not_whole(P)]
    if cycles and not choose:
        raise ValueError(f"period {cycles[0]!r} is not a whole number of observations: the seasonal "
                         "transforms take whole periods (Fourier terms take any period, and the "
                         "automatic search without them chooses Fourier terms at it)")
    if cycles:
        return {"period": 0, "periods": [], "cycle_periods": periods, "seasonal_diff": 0,
                "stl": False, "mstl": False, "log": False, "choose_season": True}
    D = 0 if seasonal_diff is None else _arguments.count(seasonal_diff, "seasonal_diff")
    if D > 1:
        raise ValueError(f"seasonal_diff must be 0 or 1, got {D}")
    if deseason not in (None, "stl", "mstl"):
        raise ValueError(f'deseason must be None or one of "stl", "mstl", got {deseason!r}')
    with_log = False if log is None else _arguments.flag(log, "log")
    if periods and (D or deseason != "mstl") and not choose:
        raise ValueError(f"several periods ({', '.join(map(str, periods))}) are taken out only "
                         'by deseason="mstl"')
    if (D or deseason) and one == 0 and not periods:
        raise ValueError(f"{'seasonal_diff' if D else 'deseason'} needs a period: give period=S, "
                         "or a series with a monthly, quarterly, ... pandas index")
    if D and deseason:
        raise ValueError("seasonal_diff and deseason both take the season out: give one")
    return {"period": one, "periods": periods, "seasonal_diff": D, "stl": deseason == "stl",
            "mstl": deseason == "mstl", "log": with_log, "choose_season": choose}
