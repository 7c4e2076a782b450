#!/usr/bin/env bash
# python_module_test.sh PYTHON SOURCE_DIR WORK_DIR LIBRARY VERSION [TOOL]
# Installs python/ with pip into a fresh virtual environment, offline (--no-build-isolation,
# --no-index), and runs the module's unittest suite against the installed copy and LIBRARY.
set -euo pipefail
python=$1 source=$2 work=$3 library=$4 version=$5 tool=${6:-}
fail() { echo "FAIL: $*" >&2; exit 1; }
export PYTHONDONTWRITEBYTECODE=1  # the suite runs from the source tree

rm -rf "$work" && mkdir -p "$work"
# pip builds in the tree it is given; a copy keeps build/ and *.egg-info out of the sources.
cp -r "$source/python" "$work/source"
# System site packages give the venv Debian's setuptools and wheel (and numpy when present).
"$python" -m venv --system-site-packages "$work/venv"
"$work/venv/bin/python" -m pip install --no-build-isolation --no-index --no-deps \
  --disable-pip-version-check "$work/source" >"$work/pip.log" 2>&1 || { cat "$work/pip.log"; fail "pip install failed"; }
rm -rf "$work/source"

cd "$work"
installed=$("$work/venv/bin/python" -c 'import armafit; print(armafit.__file__)')
case $installed in "$work/venv/"*) ;; *) fail "imported armafit from $installed, not from the venv" ;; esac
ARMAFIT_LIBRARY=$library ARMAFIT_EXPECTED_VERSION=$version ARMAFIT_TOOL=$tool \
  "$work/venv/bin/python" -m unittest discover -s "$source/python/tests" -v
