#!/usr/bin/env bash
# deb_test.sh BUILD_DIR SOURCE_DIR WORK_DIR VERSION LIBDIR CONFIG_NAME HAS_TOOL REFERENCE_HOST LIBRARY DATA [CC]
# Makes the .deb with cpack, checks its control fields and its file list, unpacks it with
# dpkg-deb -x into a scratch root, runs the packaged tool from there and builds the consumer
# program against the packaged pkg-config file. With ARMAFIT_PYTHON_PACKAGE set to
# "PYTHON DIR FILE..." (DIR under /usr, FILE the package's files), the package carries the
# Python package too, depends on the interpreter and NumPy, and fits as the build tree does.
set -euo pipefail
build=$1 source=$2 work=$3 version=$4 libdir=$5 config=$6 has_tool=$7 reference_host=$8 library=$9 data=${10} cc=${11:-cc}
fail() { echo "FAIL: $*" >&2; exit 1; }
. "$(dirname "$0")/no_tree_paths.sh"
. "$(dirname "$0")/python_package.sh"
fit_lines() { grep -E '^ *(ar1|ma1|mean|sigma|neg_log_likelihood) ' | awk '{print $1, $2}'; }

rm -rf "$work" && mkdir -p "$work"
(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log")
deb=$work/package/armafit_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "cpack made no $(basename "$deb"): $(ls "$work/package")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = armafit ] || fail "Package is $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version is $(field Version)"
[ -n "$(field Description)" ] || fail "no Description"
# The C and C++ runtime only: dlib is compiled in, so it must not appear. With the Python
# package, the interpreter it was built for and NumPy.
python=() pydir='' pyfiles=()
[ -n "${ARMAFIT_PYTHON_PACKAGE:-}" ] && read -r -a python <<<"$ARMAFIT_PYTHON_PACKAGE"
if [ "${#python[@]}" -gt 0 ]; then pydir=${python[1]}; pyfiles=("${python[@]:2}"); fi
depends=$(field Depends)
for dependency in $(tr ',' '\n' <<<"$depends" | sed -E 's/^ *([^ (]+).*/\1/'); do
  case $dependency in
    libc6|libstdc++6|libgcc-s1) ;;
    python3|python3-numpy) [ -n "$pydir" ] || fail "dependency $dependency without the Python package" ;;
    *) fail "unexpected dependency $dependency in: $depends" ;;
  esac
done
[ -z "$pydir" ] || grep -q python3-numpy <<<"$depends" || fail "Depends lacks python3-numpy: $depends"
grep -q libc6 <<<"$depends" || fail "Depends lacks libc6: $depends"
echo "Depends: $depends"

expected=(
  ./usr/include/armafit.h
  ./usr/include/armafit_version.h
  ./usr/$libdir/cmake/armafit/armafitConfig.cmake
  ./usr/$libdir/cmake/armafit/armafitConfigVersion.cmake
  "./usr/$libdir/cmake/armafit/armafitTargets-$config.cmake"
  ./usr/$libdir/cmake/armafit/armafitTargets.cmake
  ./usr/$libdir/libarmafit.so
  ./usr/$libdir/libarmafit.so.1
  "./usr/$libdir/libarmafit.so.$version"
  ./usr/$libdir/pkgconfig/armafit.pc)
[ "$has_tool" = 1 ] && expected+=(./usr/bin/armafit)
for file in "${pyfiles[@]}"; do expected+=("./usr/$pydir/armafit/$file"); done
dpkg-deb -c "$deb" | awk '{print $6}' | grep -v '/$' | sort >"$work/files.txt"
printf '%s\n' "${expected[@]}" | sort | diff -u - "$work/files.txt" || fail "the file list differs (- expected, + packaged)"

root=$work/root
dpkg-deb -x "$deb" "$root"
no_tree_paths "$root" "$build" "$source" || fail "a packaged file names a build path"

"$reference_host" "$library" "$data" 1 1 mean | fit_lines >"$work/expected.txt"
[ "$(wc -l <"$work/expected.txt")" -eq 5 ] || fail "the reference host printed no fit"

if [ "$has_tool" = 1 ]; then
  [ "$("$root/usr/bin/armafit" --version)" = "armafit $version" ] || fail "the tool says $("$root/usr/bin/armafit" --version)"
  "$root/usr/bin/armafit" --ar 1 --ma 1 --mean --no-polish "$data" >"$work/tool.txt"
  # The tool prints 17 digits; the host 10, so compare at the host's precision.
  fit_lines <"$work/tool.txt" | awk '{printf "%s %.10g\n", $1, $2}' | diff -u "$work/expected.txt" - \
    || fail "the packaged tool's fit differs from the build tree's"
  echo "the packaged tool: the same fit as the build tree"
fi

export PKG_CONFIG_PATH=$root/usr/$libdir/pkgconfig
"$cc" -std=c99 -Wall -Wextra -Werror "$source/tests/install/consumer.c" \
  $(pkg-config --cflags --libs armafit) -o "$work/consumer"
LD_LIBRARY_PATH=$root/usr/$libdir "$work/consumer" "$data" | fit_lines | diff -u "$work/expected.txt" - \
  || fail "the packaged library's fit differs from the build tree's"
echo "the packaged library and pkg-config file: the same fit as the build tree"

if [ -n "$pydir" ]; then
  python_package_fit "${python[0]}" "$root/usr/$pydir" "$data" | fit_lines | diff -u "$work/expected.txt" - \
    || fail "the packaged Python package's fit differs from the build tree's"
  echo "the packaged Python package: the same fit as the build tree"
fi
