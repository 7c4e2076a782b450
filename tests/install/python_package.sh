# Sourced by the install tests. python_package_fit PYTHON DIR DATA: fits DATA (one number a
# line) with the armafit package found in DIR alone, one min_wrapper call (no polish, no
# scaling), and prints ar1, ma1, mean, sigma and neg_log_likelihood at the example host's
# precision; also fails unless the package and its extension were imported from DIR.
python_package_fit() {
  local python=$1 dir=$2 data=$3
  PYTHONPATH=$dir PYTHONNOUSERSITE=1 PYTHONDONTWRITEBYTECODE=1 "$python" - "$dir" "$data" <<'PY'
import os, sys
import numpy
import armafit, armafit._core
for module in (armafit, armafit._core):
    if not os.path.realpath(module.__file__).startswith(os.path.realpath(sys.argv[1]) + os.sep):
        sys.exit(f"imported {module.__name__} from {module.__file__}, not from {sys.argv[1]}")
y = numpy.loadtxt(sys.argv[2], comments="#")
r = armafit.fit(y, order=(1, 0, 1), polish=False, scale=False)
for name, value in list(r.params.items()) + [("sigma", r.sigma), ("neg_log_likelihood", r.neg_log_likelihood)]:
    print(f"{name} {value:.10g}")
PY
}
