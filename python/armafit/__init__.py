"""armafit for Python: ARIMA(p, d, q) models with a mean and linear and quadratic trends,
fitted by conditional maximum likelihood through the library's min_wrapper, with forecasts
and prediction intervals, standard errors, root checks, residual diagnostics, order
selection, many series at once on every core, and Dask past one machine.

    import armafit
    r = armafit.fit(y, order=(1, 0, 1))
    print(r.summary())                          # r.summary().as_frame(): the coefficients
    r.forecast(12)                              # mean, lower_80, upper_80, lower_95, upper_95
    r = armafit.fit(y, order=(1, 0, 0), exog=X) # regressors beside y: r.forecast(exog=X_ahead)
    ranking, best = armafit.select(y, max_p=3, max_q=3)
    ranking, best, choice = armafit.auto(y)     # d by KPSS, the constant and the orders chosen
    fits, forecasts = armafit.fit_many(df, by="unique_id", value="y", order=(1, 0, 1), forecast=12)
    b = armafit.backtest(y, 12, origins=5, auto=True)  # b.measures, b.pooled, b.plot()

Every number comes from the compiled module armafit._core, which runs the same C++
analysis layer and batch runner as the armafit tool, so results equal its output bit for
bit. NumPy is needed; pandas gives Series and DataFrames, matplotlib plots, Dask
armafit.dask.fit_many.
"""

try:
    from . import _core
except ImportError as error:  # a source checkout on sys.path, say, without the extension
    raise ImportError("armafit: the compiled module armafit._core is missing or cannot load "
                      f"({error}); install with `pip install ./python` or build with CMake "
                      "(build/linux/python holds the package)") from error
from ._auto import auto
from ._backtest import Backtest, ManyBacktest, accuracy_summary, backtest, backtest_many
from ._many import fit_many
from ._result import FitResult, fit_result
from ._select import select
from ._single import fit
from ._summary import Summary
from ._warnings import (ArmafitWarning, CandidateNotEstimableWarning, KpssNearLevelWarning,
                        MaseUndefinedWarning, NearUnitRootWarning, NoneAdmissibleWarning,
                        NoStandardErrorsWarning, NotInvertibleWarning, NotStationaryWarning,
                        PeriodDroppedWarning, ShortSeriesWarning, StartNotSearchedWarning, WeakDriftWarning)

__all__ = ["fit", "select", "auto", "fit_many", "backtest", "backtest_many", "Backtest",
           "ManyBacktest", "accuracy_summary", "FitResult", "fit_result", "Summary",
           "max_horizon", "ArmafitWarning", "StartNotSearchedWarning", "ShortSeriesWarning",
           "NotStationaryWarning", "NotInvertibleWarning", "NoStandardErrorsWarning",
           "NoneAdmissibleWarning", "CandidateNotEstimableWarning", "KpssNearLevelWarning",
           "NearUnitRootWarning", "WeakDriftWarning", "MaseUndefinedWarning",
           "PeriodDroppedWarning"]
__version__: str = _core.__version__
max_horizon: int = _core.max_horizon  # the longest forecast: 1000000 steps
