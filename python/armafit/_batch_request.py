"""The request that the batch and the backtests take, one for every key or origin: the
arguments of fit, select or auto checked once."""

from typing import Any, Dict, Tuple

from . import _arguments, _auto, _season
from ._single import request


def _refuse_with_auto(order: Tuple[int, int, int], mean: Any, drift: Any, quadratic: bool,
                      allow_inadmissible: bool) -> None:
    # What the search chooses itself may not be given, as the tool refuses --ar, --ma, --diff,
    # --mean, --drift, --quadratic or --allow-inadmissible with --auto: it would be ignored.
    given = (f"order={order!r}" if order != (0, 0, 0)
             else f"mean={mean!r}" if mean is not None
             else f"drift={drift!r}" if drift is not None
             else "quadratic=True" if quadratic
             else "allow_inadmissible=True" if allow_inadmissible
             else "")
    if given:
        raise ValueError("auto=True chooses the differencing, the constant and the orders itself "
                         f"(admissible models only): drop {given}")


def options_for(order: Any, select: Any, forecast: Any, level: Any, mean: Any, drift: Any,
                quadratic: Any, criterion: Any, allow_inadmissible: Any, polish: Any,
                scale: Any, auto: Any = False, max_diff: Any = 2,
                max_order: Any = (5, 5, 5), period: Any = 0, seasonal_diff: Any = None,
                deseason: Any = None, log: Any = None, search: Any = "fast",
                method: Any = None, horizon_name: str = "forecast") -> Dict[str, Any]:
    """The request of every key, checked once; mean and drift None are True and False
    (given at all, they are refused with auto); forecast is named horizon_name in errors."""
    options = request(order, True if mean is None else mean, False if drift is None else drift,
                      quadratic, None, polish, scale, method)
    allow_inadmissible = _arguments.flag(allow_inadmissible, "allow_inadmissible")
    if _arguments.flag(auto, "auto"):
        if select is not None:
            raise ValueError("auto chooses the orders itself: give select=None")
        _refuse_with_auto((options["p"], options["d"], options["q"]), mean, drift,
                          options["quadratic"], allow_inadmissible)
        if criterion is None:
            criterion = "aicc"
        _auto.auto_options(options, max_diff, max_order, search)
    elif criterion is None:
        criterion = "bic"
    if select is not None:
        try:
            max_p, max_q = select
        except (TypeError, ValueError):
            raise TypeError(f"select must be None or (max_p, max_q), got {select!r}") from None
        if options["p"] or options["q"]:
            raise ValueError(f"order = {tuple(order)!r} with select: the selection chooses p "
                             "and q, so order may set only d, as (0, d, 0)")
        options.update(select=True, max_p=_arguments.lag_order(max_p, "select[0] (max_p)"),
                       max_q=_arguments.lag_order(max_q, "select[1] (max_q)"))
    options.update(criterion=_arguments.criterion(criterion), allow_inadmissible=allow_inadmissible)
    # A long frame has no index per key: the period is given, 0 for none.
    options.update(_season.seasonal_options(_season.period(period, None), seasonal_diff,
                                            deseason, log, automatic=options.get("automatic", False)))
    if forecast is not None:
        options.update(h=_arguments.horizon(forecast, horizon_name),
                       level=_arguments.levels(level))
    return options
