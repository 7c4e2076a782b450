# Sourced by the install tests. no_tree_paths TREE DIR...: fails when a file under TREE names
# one of the DIRs. A binary's RPATH and RUNPATH are always checked; its contents only when it
# carries no debug information, which names the sources by design.
no_tree_paths() {
  local tree=$1 file dir; shift
  while IFS= read -r -d '' file; do
    if [ "$(head -c 4 "$file" | od -An -c | tr -d ' ')" = '177ELF' ]; then
      for dir in "$@"; do
        if readelf -d "$file" | grep -E 'RPATH|RUNPATH' | grep -qF "$dir"; then
          echo "FAIL: $file has $dir in its RPATH or RUNPATH" >&2; return 1
        fi
      done
      readelf -S "$file" | grep -q '\.debug_info' && continue
    fi
    for dir in "$@"; do
      if grep -qF "$dir" "$file"; then echo "FAIL: $file names $dir" >&2; return 1; fi
    done
  done < <(find "$tree" -type f -print0)
}
