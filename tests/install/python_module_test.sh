#!/usr/bin/env bash
# python_module_test.sh PYTHON SOURCE_DIR WORK_DIR VERSION [TOOL]
# Installs python/ with pip into a fresh virtual environment, offline (--no-build-isolation,
# --no-index), which builds armafit._core with the project's CMake from a copy of the source
# tree; then runs the module's tests that compare with the armafit tool against that copy.
set -euo pipefail
python=$1 source=$2 work=$3 version=$4 tool=${5:-}
fail() { echo "FAIL: $*" >&2; exit 1; }
export PYTHONDONTWRITEBYTECODE=1  # the tests run from the source tree

rm -rf "$work" && mkdir -p "$work/source"
# pip builds in the tree it is given, so it gets a copy without build/ (a checkout's files,
# tracked or new, as git lists them; the whole tree but build/ otherwise).
if git -C "$source" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git -C "$source" ls-files -z --cached --others --exclude-standard |
    (cd "$source" && xargs -0 cp --parents -t "$work/source" 2>/dev/null || true)
else
  tar -C "$source" --exclude=./build -cf - . | tar -C "$work/source" -xf -
fi
[ -f "$work/source/python/setup.py" ] || fail "the copy of the source tree has no python/setup.py"
# System site packages give the venv Debian's setuptools, wheel, NumPy, pandas and pytest.
"$python" -m venv --system-site-packages "$work/venv"
"$work/venv/bin/python" -m pip install --no-build-isolation --no-index --no-deps \
  --disable-pip-version-check "$work/source/python" >"$work/pip.log" 2>&1 || { cat "$work/pip.log"; fail "pip install failed"; }
# The build's own files stay out of the tree it was given.
for left in build armafit.egg-info; do
  [ ! -e "$work/source/python/$left" ] || fail "pip install wrote python/$left into the source tree"
done
rm -rf "$work/source"

cd "$work"
installed=$("$work/venv/bin/python" -c 'import armafit._core as c; print(c.__file__)')
case $installed in "$work/venv/"*) ;; *) fail "imported armafit._core from $installed, not from the venv" ;; esac
reported=$("$work/venv/bin/python" -c 'import armafit; print(armafit.__version__)')
[ "$reported" = "$version" ] || fail "the installed module says version $reported, not $version"
ARMAFIT_TOOL=$tool MPLBACKEND=Agg "$work/venv/bin/python" -m pytest -q -p no:cacheprovider \
  "$source/python/tests/test_same_as_tool.py" "$source/python/tests/test_input.py"
