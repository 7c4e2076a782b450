#!/usr/bin/env bash
# Runs the Windows host under Wine for the CTest tests of tests/windows/CMakeLists.txt.
#
#   wine_test.sh create  PREFIX_FILE WINE        a fresh prefix in a temporary directory;
#                                                its path goes into PREFIX_FILE
#   wine_test.sh remove  PREFIX_FILE WINE        stops its wineserver, deletes it
#   wine_test.sh checks  PREFIX_FILE WINE HOST DLL CASES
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
    # Under Wine the 32-bit host now and then prints every result and then never returns
    # from unloading the DLL at exit. That is told apart from a failed check: a run whose
    # last line is "N cases; 0 failures" and that is still alive a minute later is stopped,
    # said so, and run again, at most three times in all. Any other outcome counts as it is.
    out=$(mktemp)
    for attempt in 1 2 3; do
      "$wine" "$host" checks "$(windows_path "$dll")" "$(windows_path "$cases")" >"$out" 2>&1 &
      pid=$!
      finished_at=
      while kill -0 "$pid" 2>/dev/null; do
        sleep 1
        if [ -z "$finished_at" ] && grep -qE '^[0-9]+ cases; 0 failures$' <<<"$(tail -n 1 "$out")"; then
          finished_at=$(date +%s)
        fi
        if [ -n "$finished_at" ] && [ $(( $(date +%s) - finished_at )) -ge 60 ]; then
          kill -KILL "$pid" 2>/dev/null || true
          break
        fi
      done
      if wait "$pid"; then status=0; else status=$?; fi
      cat "$out"
      if [ -z "$finished_at" ] || [ "$status" -eq 0 ] || \
         [ $(( $(date +%s) - finished_at )) -lt 60 ]; then
        rm -f "$out"
        exit "$status"
      fi
      echo "attempt $attempt: every check passed, but the host did not exit within 60 s of" \
           "its last line (stuck unloading the DLL under Wine); killed" >&2
    done
    rm -f "$out"
    echo "the host hung at exit on three attempts in a row" >&2
    exit 1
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
