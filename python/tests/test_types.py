"""The public API's type hints hold: mypy (Debian's python3-mypy, which scripts/test
installs) finds no error in the package, and does find a call that breaks the hints."""

import importlib.util
import os
import pathlib
import subprocess
import sys

import pytest

import armafit

if importlib.util.find_spec("mypy") is None:
    pytest.skip("mypy is not installed (Debian's python3-mypy)", allow_module_level=True)

package = pathlib.Path(armafit.__file__).parent

USE = """
import armafit
r: armafit.FitResult = armafit.fit([1.0, 2.0, 1.5, 2.5, 2.0, 3.0], order=(1, 0, 0))
llf: float = r.llf
order: tuple = r.order
text: str = r.summary()
e: armafit.FitResult = armafit.fit([1.0, None, 1.5, 2.5, 2.0, 3.0], order=(1, 0, 0), method="ml")
method: str = e.method
loglik: float = e.loglik
aicc: float = e.aicc
missing: int = e.missing
ranking, best = armafit.select([1.0, 2.0, 1.5, 2.5, 2.0, 3.0] * 5, 1, 1)
best_llf: float = best.llf
found, chosen, why = armafit.auto([1.0, 2.0, 1.5, 2.5, 2.0, 3.0] * 5, max_order=2)
chosen_llf: float = chosen.llf
b: armafit.Backtest = armafit.backtest([1.0, 2.0, 1.5, 2.5, 2.0, 3.0] * 5, 3, origins=2)
"""


def mypy(*paths, tmp_path):
    # The cache in tmp_path, so nothing is written beside the package.
    done = subprocess.run([sys.executable, "-m", "mypy", "--ignore-missing-imports",
                           "--cache-dir", str(tmp_path / "cache"), *map(str, paths)],
                          capture_output=True, text=True,
                          env={**os.environ, "MYPYPATH": str(package.parent)})
    return done.returncode, done.stdout


def test_the_package_and_a_caller_check_clean(tmp_path):
    use = tmp_path / "use.py"
    use.write_text(USE)
    status, out = mypy(package, use, tmp_path=tmp_path)
    assert status == 0, out


def test_a_call_against_the_hints_is_found(tmp_path):
    wrong = tmp_path / "wrong.py"
    wrong.write_text(USE + 'armafit.fit([1.0], order="ARMA(1,1)")\nx: str = r.llf\n')
    status, out = mypy(wrong, tmp_path=tmp_path)
    assert status == 1
    assert 'Argument "order" to "fit" has incompatible type "str"' in out
    assert 'Incompatible types in assignment (expression has type "float", variable has type "str")' in out
