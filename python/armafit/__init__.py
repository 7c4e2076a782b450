"""armafit from Python: fits an ARMA(p, q) model with optional mean, linear trend and
quadratic trend to one series by calling min_wrapper in the shared library libarmafit.

    import armafit
    result = armafit.fit([10.2, 9.8, 10.5, 10.1, 9.7, 10.4], ar=1, mean=True)
    print(result.ar, result.mean, result.sigma, result.aic)

Pure Python on ctypes. The library is found from the ARMAFIT_LIBRARY environment variable,
then beside this module, then the system's loader path. ctypes releases the interpreter lock
during the call and the library keeps one fit state per thread, so threads may fit at once.
"""

import ctypes
import ctypes.util
import decimal
import math
import operator
import os
import sys
import threading
from dataclasses import dataclass
from typing import List, Optional

__all__ = ["fit", "fit_result", "library_path"]
__version__ = "1.0.0"

_int32_max = 2**31 - 1

if sys.platform == "win32":
    _library_names = ["libarmafit.dll", "armafit.dll"]
elif sys.platform == "darwin":
    _library_names = ["libarmafit.1.dylib"]
else:
    _library_names = ["libarmafit.so.1"]


@dataclass(frozen=True)
class fit_result:
    """One fit. A deterministic term that was switched off is None; aic and bic count sigma
    as a parameter, as the command-line tool does."""

    ar: List[float]
    ma: List[float]
    mean: Optional[float]
    drift: Optional[float]
    quadratic: Optional[float]
    sigma: float
    neg_log_likelihood: float
    aic: float
    bic: float
    n: int


# requires: environ, a mapping like os.environ; module_dir, the directory of this module
# ensures: yields the places to load the library from, in the order they are tried
def _candidates(environ, module_dir):
    explicit = environ.get("ARMAFIT_LIBRARY")
    if explicit:
        yield explicit
    for name in _library_names:
        yield os.path.join(module_dir, name)
    # Bare names go to the system loader: LD_LIBRARY_PATH, the loader cache, the default dirs.
    yield from _library_names
    # Last, as it runs helper programs: the name the platform's own search reports.
    located = ctypes.util.find_library("armafit")
    if located and located not in _library_names:
        yield located


# requires: candidates, paths or bare library names
# ensures: (the first candidate that loads, its ctypes handle); raises OSError naming every
# candidate and why it failed when none loads
def _load_first(candidates):
    failures = []
    for candidate in candidates:
        try:
            return candidate, ctypes.CDLL(candidate)
        except OSError as error:
            failures.append(f"  {candidate}: {error}")
    raise OSError("armafit: cannot load libarmafit; tried, in this order:\n" + "\n".join(failures)
                  + "\nSet ARMAFIT_LIBRARY to the path of libarmafit.so.1, or install the library.")


_loaded = None
_loaded_lock = threading.Lock()


def _entry_point():
    global _loaded
    with _loaded_lock:
        if _loaded is None:
            module_dir = os.path.dirname(os.path.abspath(__file__))
            path, library = _load_first(_candidates(os.environ, module_dir))
            function = library.min_wrapper
            function.restype = ctypes.c_double
            function.argtypes = [ctypes.c_int32, ctypes.c_int32, ctypes.c_int32,
                                 ctypes.POINTER(ctypes.c_double), ctypes.c_int32,
                                 ctypes.POINTER(ctypes.c_double),
                                 ctypes.c_ubyte, ctypes.c_ubyte, ctypes.c_ubyte]
            _loaded = (path, function)
        return _loaded[1]


def library_path():
    """The path or name that libarmafit was loaded from (loading it now if needed)."""
    _entry_point()
    return _loaded[0]


def _order(value, name):
    order = operator.index(value)
    if order < 0:
        raise ValueError(f"{name} must be a non-negative order, got {order}")
    if order > _int32_max:
        raise ValueError(f"{name} = {order} does not fit the library's 32-bit order")
    return order


def _finite_numbers(values, name):
    if isinstance(values, (str, bytes)):
        raise TypeError(f"{name} must be a sequence of numbers, not {type(values).__name__}")
    numbers = []
    for index, value in enumerate(values):
        try:
            number = float(value)
        except (TypeError, ValueError):
            raise TypeError(f"{name}[{index}] is not a number: {value!r}") from None
        except OverflowError:
            raise ValueError(f"{name}[{index}] is too large for a double") from None
        if not math.isfinite(number):
            raise ValueError(f"{name}[{index}] is {number}; every value must be a finite number")
        numbers.append(number)
    return numbers


def _sample_mean(series):
    # Summed in index order, as the command-line tool does, so both start from the same bits.
    total = 0.0
    for value in series:
        total += value
    return total / len(series)


def _ln(n):
    # Correctly rounded like the tool's logarithm (math.log(9170) is one ulp off): 50 digits, then one rounding.
    with decimal.localcontext() as context:
        context.prec = 50
        return float(decimal.Decimal(n).ln())


def fit(y, ar=0, ma=0, mean=False, drift=False, quadratic=False, start=None):
    """Fits ARMA(ar, ma), with the terms that are switched on, to the series y (first
    observation first; any sequence of numbers or a numpy array).

    start: None for the default start (0 for every coefficient, the sample mean for the
    mean), or one starting value per parameter in the order ar1..arp, ma1..maq, mean, drift,
    quadratic (switched-off terms take no place).

    Raises ValueError for an empty series, a non-finite value, a negative order or a wrong
    number of starting values; RuntimeError when the library rejects the call; OSError when
    the library cannot be found.
    """
    p = _order(ar, "ar")
    q = _order(ma, "ma")
    series = _finite_numbers(y, "y")
    n = len(series)
    if n == 0:
        raise ValueError("y is empty; the series needs at least one observation")
    if n > _int32_max:
        raise ValueError(f"y has {n} observations, more than the library's 32-bit length")
    switches = (bool(mean), bool(drift), bool(quadratic))
    k = p + q + sum(switches)
    if k + 2 > _int32_max:
        raise ValueError(f"the model has {k} parameters, more than the library can lay out")

    params = (ctypes.c_double * (k + 2))()
    if start is None:
        if mean:
            params[p + q] = _sample_mean(series)
    else:
        values = _finite_numbers(start, "start")
        if len(values) != k:
            raise ValueError(f"start has {len(values)} values, but ARMA({p},{q}) with mean={switches[0]}, "
                             f"drift={switches[1]}, quadratic={switches[2]} has {k} parameters "
                             "(ar1..arp, ma1..maq, then mean, drift, quadratic when on)")
        for slot, value in enumerate(values):
            params[slot] = value

    observations = (ctypes.c_double * n)(*series)
    status = _entry_point()(p, q, 0, observations, n, params, *switches)
    if status != 1.0:
        raise RuntimeError(f"min_wrapper returned {status}: the library rejected the call "
                           "or ran out of memory")

    slot = p + q
    terms = []
    for switched_on in switches:
        terms.append(params[slot] if switched_on else None)
        slot += switched_on
    value = params[k + 1]
    return fit_result(ar=list(params[0:p]), ma=list(params[p:p + q]),
                      mean=terms[0], drift=terms[1], quadratic=terms[2],
                      sigma=params[k], neg_log_likelihood=value,
                      aic=2.0 * value + 2.0 * (k + 1),
                      bic=2.0 * value + (k + 1) * _ln(n), n=n)
