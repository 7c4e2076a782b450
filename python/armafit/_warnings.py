"""The warnings of armafit: every warning that the analysis gives a fit is issued with
warnings.warn as one of these classes (and stays in the result's warnings list), so that
callers can filter, silence or raise them as they do others:

    import warnings, armafit
    warnings.simplefilter("error", armafit.NotStationaryWarning)
"""

from typing import Any, Dict, Iterable, List, Type
import warnings


class ArmafitWarning(UserWarning):
    """Base of every armafit warning: the fit ran, but a figure of it deserves doubt."""


class StartNotSearchedWarning(ArmafitWarning):
    """The start was not a number or outside [-1e102, 1e102]: no search ran, the values
    are the start and the objective there."""


class ShortSeriesWarning(ArmafitWarning):
    """The series is short for the model. (A series no longer than the parameters with
    sigma is refused with ValueError instead.)"""


class NotStationaryWarning(ArmafitWarning):
    """An AR root has modulus below 1.01."""


class NotInvertibleWarning(ArmafitWarning):
    """An MA root has modulus below 1.01."""


class NoStandardErrorsWarning(ArmafitWarning):
    """The curvature at the fit gave no standard errors (bse, tvalues and pvalues are NaN)."""


class NoneAdmissibleWarning(ArmafitWarning):
    """Order selection: every candidate has a root below 1.01; the estimable ones are ranked
    all the same."""


class CandidateNotEstimableWarning(ArmafitWarning):
    """Order selection: a candidate's criterion is not a number; it is listed last."""


class KpssNearLevelWarning(ArmafitWarning):
    """Automatic search: a KPSS p-value within 0.01 of 0.05, so d may be one off."""


class NearUnitRootWarning(ArmafitWarning):
    """Automatic search: the chosen model has a root of modulus below 1.05."""


class WeakDriftWarning(ArmafitWarning):
    """Automatic search: the chosen model keeps a drift whose |t| is below 2."""


class MaseUndefinedWarning(ArmafitWarning):
    """Backtest: the naive forecast's in-sample errors on an origin's training part are all
    0 (a constant training part), so its MASE divides by 0 and is inf or NaN."""


# The kind names that the compiled layer gives each warning.
class PeriodDroppedWarning(ArmafitWarning):
    """MSTL adjustment: a period of which the series holds fewer than three cycles is left
    out of the decomposition; the other periods are adjusted."""


_by_kind: Dict[str, Type[ArmafitWarning]] = {
    "start_not_searched": StartNotSearchedWarning,
    "too_short": ShortSeriesWarning,
    "not_stationary": NotStationaryWarning,
    "not_invertible": NotInvertibleWarning,
    "no_standard_errors": NoStandardErrorsWarning,
    "none_admissible": NoneAdmissibleWarning,
    "candidate_not_estimable": CandidateNotEstimableWarning,
    "kpss_near_level": KpssNearLevelWarning,
    "near_unit_root": NearUnitRootWarning,
    "weak_drift": WeakDriftWarning,
    "mase_undefined": MaseUndefinedWarning,
    "period_dropped": PeriodDroppedWarning,
}

classes: List[Type[ArmafitWarning]] = list(dict.fromkeys(_by_kind.values()))


def category(kind: str) -> Type[ArmafitWarning]:
    """The class of a warning of this kind (ArmafitWarning for one it does not know)."""
    return _by_kind.get(kind, ArmafitWarning)


def issue(texts: Iterable[str], kinds: Iterable[str], stacklevel: int) -> None:
    """warnings.warn for each text, of the class of its kind; stacklevel counts from the
    caller of issue."""
    for text, kind in zip(texts, kinds):
        warnings.warn(text, category(kind), stacklevel=stacklevel + 1)


def issue_once_per_kind(keys: Iterable[Any], kinds_of_keys: Iterable[Iterable[str]],
                        stacklevel: int) -> None:
    """warnings.warn once for each kind that some key's warnings have, naming how many keys
    and the first three; stacklevel counts from the caller of issue_once_per_kind."""
    # A warning per key would bury the caller under thousands; each key's own are in the
    # warnings column.
    found: Dict[str, List[Any]] = {}
    for key, kinds in zip(keys, kinds_of_keys):
        for kind in dict.fromkeys(kinds):
            found.setdefault(kind, []).append(key)
    for kind, which in found.items():
        shown = ", ".join(repr(k) for k in which[:3]) + (", ..." if len(which) > 3 else "")
        warnings.warn(f"{len(which)} key{'s' if len(which) > 1 else ''}: "
                      f"{kind.replace('_', ' ')} ({shown}); see the warnings column",
                      category(kind), stacklevel=stacklevel + 1)
