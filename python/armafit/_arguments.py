"""The checks of the Python arguments, each error naming the argument it is about. What
depends on the model (starting values, orders the series can carry) is checked by the
compiled layer, with the same names."""

import math
import numbers
import operator
from typing import Any, List, Optional, Tuple

import numpy

from . import _core


def flag(value: Any, name: str) -> bool:
    """A switch: True or False (NumPy's bool too), nothing that merely converts."""
    if isinstance(value, (bool, numpy.bool_)):
        return bool(value)
    raise TypeError(f"{name} must be True or False, got {value!r}")


def count(value: Any, name: str, minimum: int = 0) -> int:
    """An integer >= minimum (Python's or NumPy's, never a float)."""
    if isinstance(value, (bool, numpy.bool_)):
        raise TypeError(f"{name} must be an integer, got {value!r}")
    try:
        number = operator.index(value)
    except TypeError:
        raise TypeError(f"{name} must be an integer, got {value!r}") from None
    if number < minimum:
        raise ValueError(f"{name} must be at least {minimum}, got {number}")
    if number > 2**31 - 1:
        raise ValueError(f"{name} = {number} is beyond what the library can fit")
    return number


def horizon(value: Any, name: str = "h") -> int:
    """A forecast horizon: 1 .. _core.max_horizon steps (the limit keeps a mistyped horizon
    from filling the memory)."""
    h = count(value, name, minimum=1)
    if h > _core.max_horizon:
        raise ValueError(f"{name} must be at most {_core.max_horizon} steps, got {h}")
    return h


def lag_order(value: Any, name: str) -> int:
    """An AR or MA order: 0 .. _core.max_order (1000; the optimiser's storage grows with the
    square of the parameter count)."""
    number = count(value, name)
    if number > _core.max_order:
        raise ValueError(f"{name} must be at most {_core.max_order}, got {number}")
    return number


def order(value: Any, name: str = "order") -> Tuple[int, int, int]:
    """(p, d, q): three integers, 0 <= p, q <= the highest lag order and 0 <= d <= the
    highest difference order."""
    try:
        p, d, q = value
    except (TypeError, ValueError):
        raise TypeError(f"{name} must be a tuple (p, d, q) of three integers, got {value!r}") from None
    p = lag_order(p, f"{name}[0] (p)")
    d = count(d, f"{name}[1] (d)")
    q = lag_order(q, f"{name}[2] (q)")
    if d > _core.max_diff:
        raise ValueError(f"{name}[1] (d) must be 0 .. {_core.max_diff}, got {d}")
    return p, d, q


def levels(value: Any, name: str = "level") -> List[float]:
    """The interval levels in percent, each in (0, 100): one number or a sequence. Levels
    that all lie below 1 are fractions and are read as 100 times themselves (0.95 is 95%),
    as R's forecast reads them."""
    if isinstance(value, numbers.Real) and not isinstance(value, (bool, numpy.bool_)):
        value = (value,)
    if isinstance(value, (str, bytes)):
        raise TypeError(f"{name} must be numbers in percent, e.g. (80, 95), got {value!r}")
    try:
        items = list(value)
    except TypeError:
        raise TypeError(f"{name} must be numbers in percent, e.g. (80, 95), got {value!r}") from None
    result = []
    for item in items:
        if isinstance(item, (bool, numpy.bool_)) or not isinstance(item, numbers.Real):
            raise TypeError(f"{name} must be numbers in percent, e.g. (80, 95), got {item!r}")
        level = float(item)
        if not (0.0 < level < 100.0) or math.isnan(level):
            raise ValueError(f"{name} must lie strictly between 0 and 100 (percent), got {item!r}")
        result.append(level)
    if result and max(result) < 1.0:
        result = [100.0 * level for level in result]
    return result


def criterion(value: Any, name: str = "criterion") -> str:
    """"aic", "aicc" or "bic"."""
    if value not in ("aic", "aicc", "bic"):
        raise ValueError(f'{name} must be "aic", "aicc" or "bic", got {value!r}')
    return value


def method(value: Any, name: str = "method") -> Optional[str]:
    """"css" (the conditional likelihood), "ml" or "css-ml" (the exact one); None for the
    default, css-ml for an automatic search and css otherwise."""
    if value is not None and value not in ("css", "ml", "css-ml"):
        raise ValueError(f'{name} must be "css", "ml" or "css-ml", got {value!r}')
    return value


def exact(options: Any) -> bool:
    """Whether options ask for the exact likelihood, which takes missing values as gaps."""
    chosen = options.get("method", "css")
    if chosen is None:
        return bool(options.get("automatic", False))
    return chosen != "css"


def jobs(value: Optional[int], name: str = "n_jobs") -> int:
    """The worker threads: a positive count, or -1 (or None) for every core the process may use."""
    if value is None:
        return 0
    number = count(value, name, minimum=-1)
    if number == 0:
        raise ValueError(f"{name} must be a positive number of threads, or -1 for all cores")
    return 0 if number == -1 else number
