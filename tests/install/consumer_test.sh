#!/usr/bin/env bash
# consumer_test.sh BUILD_DIR SOURCE_DIR WORK_DIR VERSION LIBDIR REFERENCE_HOST LIBRARY DATA [CC [CXX]]
# Installs the build into a fresh prefix, checks the installed tree, then builds the consumer
# program against it with find_package and with pkg-config; each must fit DATA exactly as the
# example host does with the library of the build tree. With ARMAFIT_PYTHON_PACKAGE set to
# "PYTHON DIR" (DIR under the prefix), the installed Python package must fit DATA so too.
# The installed header must also compile alone, as strict C99 and as C++17.
set -euo pipefail
build=$1 source=$2 work=$3 version=$4 libdir=$5 reference_host=$6 library=$7 data=$8 cc=${9:-cc} cxx=${10:-c++}
prefix=$work/prefix
fail() { echo "FAIL: $*" >&2; exit 1; }
. "$(dirname "$0")/no_tree_paths.sh"
. "$(dirname "$0")/python_package.sh"
fit_lines() { grep -E '^ *(ar1|ma1|mean|sigma|neg_log_likelihood) ' | awk '{print $1, $2}'; }

rm -rf "$work" && mkdir -p "$work"
cmake --install "$build" --prefix "$prefix" >"$work/install.log"

# Relocatable: nothing installed may name the build tree, the source tree or the prefix.
no_tree_paths "$prefix" "$build" "$source" "$prefix" || fail "an installed file names a build path"
[ "$(readlink "$prefix/$libdir/libarmafit.so")" = libarmafit.so.1 ] || fail "libarmafit.so is not a link to libarmafit.so.1"
[ "$(readlink "$prefix/$libdir/libarmafit.so.1")" = "libarmafit.so.$version" ] || fail "libarmafit.so.1 is not a link to libarmafit.so.$version"
# Whole outputs into grep: under pipefail a grep -q that stops reading early would fail the
# pipeline whenever the writer still had lines to write.
grep -q 'Library soname: \[libarmafit.so.1\]' <<<"$(readelf -d "$prefix/$libdir/libarmafit.so.$version")" || fail "SONAME is not libarmafit.so.1"
if find "$prefix" -name '*.a' | grep -q .; then fail "a static library was installed"; fi

"$reference_host" "$library" "$data" 1 1 mean | fit_lines >"$work/expected.txt"
[ "$(wc -l <"$work/expected.txt")" -eq 5 ] || fail "the reference host printed no fit"
check_run() { # NAME OUTPUT
  [ "$(head -1 "$2")" = "version $version" ] || fail "$1: the version macros say $(head -1 "$2")"
  fit_lines <"$2" | diff -u "$work/expected.txt" - || fail "$1: the fit differs from the build tree's"
  echo "$1: the same fit as the build tree"
}

# CMake package, from a project of its own; another prefix path must not be needed.
cmake -S "$source/tests/install" -B "$work/by-cmake" -DCMAKE_C_COMPILER="$cc" -DCMAKE_PREFIX_PATH="$prefix" >"$work/by-cmake.log"
grep -qF -- "-- armafit $version from $prefix/$libdir/cmake/armafit" "$work/by-cmake.log" || fail "find_package did not find the installed package"
cmake --build "$work/by-cmake" >>"$work/by-cmake.log"
"$work/by-cmake/consumer" "$data" >"$work/by-cmake.txt"
check_run find_package "$work/by-cmake.txt"
# SameMajorVersion: 1.x satisfies a request for 1.0, not one for 2.0.
if cmake -S "$source/tests/install" -B "$work/want-2" -DCMAKE_C_COMPILER="$cc" -DCMAKE_PREFIX_PATH="$prefix" -DARMAFIT_REQUIRED_VERSION=2.0 >"$work/want-2.log" 2>&1; then
  fail "find_package(armafit 2.0) accepted version $version"
fi
grep -qF "armafitConfig.cmake, version: $version" "$work/want-2.log" || fail "find_package(armafit 2.0) failed for another reason: $(cat "$work/want-2.log")"

# pkg-config, with the plain compiler and the installed header compiled as strict C99.
export PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig
[ "$(pkg-config --modversion armafit)" = "$version" ] || fail "pkg-config reports version $(pkg-config --modversion armafit)"
"$cc" -std=c99 -pedantic -Wall -Wextra -Werror "$source/tests/install/consumer.c" \
  $(pkg-config --cflags --libs armafit) -o "$work/by-pkg-config"
LD_LIBRARY_PATH=$prefix/$libdir "$work/by-pkg-config" "$data" >"$work/by-pkg-config.txt"
grep -qF "$prefix/$libdir/libarmafit.so.1" <<<"$(LD_LIBRARY_PATH=$prefix/$libdir ldd "$work/by-pkg-config")" || fail "the pkg-config build did not load the installed library"
check_run pkg-config "$work/by-pkg-config.txt"

if [ -n "${ARMAFIT_PYTHON_PACKAGE:-}" ]; then
  read -r python pydir <<<"$ARMAFIT_PYTHON_PACKAGE"
  python_package_fit "$python" "$prefix/$pydir" "$data" | fit_lines | diff -u "$work/expected.txt" - \
    || fail "the installed Python package's fit differs from the build tree's"
  echo "the installed Python package: the same fit as the build tree"
fi

# The installed include directory alone, as the source tree's include/ is checked.
IFS=. read -r major minor patch <<<"$version"
header_alone() { # COMPILER STANDARD UNIT
  "$1" "$2" -pedantic -Wall -Wextra -Werror -fsyntax-only -I"$prefix/include" \
    -DEXPECTED_MAJOR="$major" -DEXPECTED_MINOR="$minor" -DEXPECTED_PATCH="$patch" \
    "$source/tests/header/$3" || fail "$3 does not compile against the installed header alone"
}
header_alone "$cc" -std=c99 header_c99.c
header_alone "$cxx" -std=c++17 header_cxx17.cpp
echo "the installed header compiles alone as C99 and as C++17"
