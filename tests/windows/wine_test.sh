#!/usr/bin/env bash
# Runs the Windows host under Wine for the CTest tests of tests/windows/CMakeLists.txt.
#
#   wine_test.sh create  PREFIX_FILE WINE        a fresh prefix in a temporary directory;
#                                                its path goes into PREFIX_FILE
#   wine_test.sh remove  PREFIX_FILE WINE        stops its wineserver, deletes it
#   wine_test.sh checks  PREFIX_FILE WINE HOST DLL CASES
#   wine_test.sh cycles  PREFIX_FILE WINE UNLOAD_HOST DLL CASES CYCLES THREADS
#   wine_test.sh exit    PREFIX_FILE WINE UNLOAD_HOST DLL CASES THREADS
#                  each runs once, with a time limit: a run still going then is killed, and
#                  is a failure that says which run and the last line it printed
#   wine_test.sh compare PREFIX_FILE WINE HOST DLL CASES LINUX_HOST LINUX_LIBRARY OUT
#                  the table printed under Wine must equal the Linux host's byte for byte;
#                  both tables are kept as OUT.windows and OUT.linux
set -euo pipefail

mode=$1 prefix_file=$2 wine=$3
shift 3
# The wineserver that belongs to this wine.
wineserver=$(dirname "$(command -v "$wine")")/wineserver
[ -x "$wineserver" ] || wineserver=wineserver
export WINEDEBUG=-all
# No Mono or Gecko installer dialogs in a fresh prefix, and no menu entries in the home.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

use_prefix() {
  if [ ! -s "$prefix_file" ]; then
    echo "no Wine prefix: $prefix_file is missing (the wine_prefix_create test makes it)" >&2
    exit 1
  fi
  WINEPREFIX=$(cat "$prefix_file")
  export WINEPREFIX
}

# run_limited SECONDS WHAT COMMAND...: COMMAND once, its output shown; if it is still going
# after SECONDS it is killed, and fails with WHAT and the last line it printed (the hosts
# announce each step before they take it, so that line says where it stopped).
run_limited() {
  local limit=$1 what=$2 out status
  shift 2
  out=$(mktemp)
  if timeout -s KILL "$limit" "$@" >"$out" 2>&1; then status=0; else status=$?; fi
  cat "$out"
  if [ "$status" -eq 137 ]; then
    echo "HUNG: $what: still running after $limit s, killed; the last line was:" \
         "$(tail -n 1 "$out")" >&2
    status=1
  fi
  rm -f "$out"
  return "$status"
}

# Wine sees the Unix file system as drive Z:.
windows_path() { printf 'Z:%s' "$(realpath "$1")"; }

case $mode in
  create)
    WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/armafit-wine.XXXXXX")
    export WINEPREFIX
    echo "$WINEPREFIX" >"$prefix_file"
    start=$(date +%s)
    "$wine" wineboot --init >/dev/null 2>&1
    "$wineserver" --wait
    echo "Wine prefix $WINEPREFIX ready in $(( $(date +%s) - start )) s"
    ;;
  remove)
    use_prefix
    "$wineserver" --kill 2>/dev/null || true
    case $WINEPREFIX in
      */armafit-wine.*) rm -rf "$WINEPREFIX" ;;
    esac
    rm -f "$prefix_file"
    ;;
  checks)
    use_prefix
    host=$1 dll=$2 cases=$3
    run_limited 600 "the host's checks" \
      "$wine" "$host" checks "$(windows_path "$dll")" "$(windows_path "$cases")"
    ;;
  cycles)
    use_prefix
    host=$1 dll=$2 cases=$3 cycles=$4 threads=$5
    run_limited 600 "$cycles load-fit-unload cycles on $threads threads" \
      "$wine" "$host" cycles "$(windows_path "$dll")" "$(windows_path "$cases")" "$cycles" "$threads"
    ;;
  exit)
    use_prefix
    host=$1 dll=$2 cases=$3 threads=$4
    run_limited 300 "an exit with the DLL loaded and $threads threads alive" \
      "$wine" "$host" exit "$(windows_path "$dll")" "$(windows_path "$cases")" "$threads"
    ;;
  compare)
    use_prefix
    host=$1 dll=$2 cases=$3 linux_host=$4 linux_library=$5 out=$6
    for f in "$linux_host" "$linux_library"; do
      if [ ! -e "$f" ]; then
        echo "$f is missing: build the linux preset first (cmake --build --preset linux)" >&2
        exit 1
      fi
    done
    "$linux_host" print "$linux_library" "$cases" >"$out.linux"
    "$wine" "$host" print "$(windows_path "$dll")" "$(windows_path "$cases")" >"$out.windows"
    cases_run=$(wc -l <"$out.linux")
    if cmp -s "$out.linux" "$out.windows"; then
      echo "$cases_run cases, equal bit for bit"
      exit 0
    fi
    # name, result, then the output block: say which case and which slot differ.
    paste -d '\n' "$out.linux" "$out.windows" | awk '
      NR % 2 == 1 { split($0, linux, " "); next }
      {
        n = split($0, windows, " ")
        for (i = 2; i <= n; ++i)
          if (linux[i] != windows[i])
            printf "%s: %s %s: linux %s, windows %s\n", windows[1],
                   (i == 2 ? "result" : "slot"), (i == 2 ? "" : i - 3), linux[i], windows[i]
      }' >&2
    echo "$(diff "$out.linux" "$out.windows" | grep -c '^>') of $cases_run cases differ" \
         "(tables in $out.linux, $out.windows)" >&2
    exit 1
    ;;
  *)
    echo "unknown mode $mode" >&2
    exit 2
    ;;
esac
