#!/usr/bin/env bash
# The first screen of big folders: `sktool open-folder --first 40` beside the bare
# listing (`find -printf`), at several folder sizes, cold and warm; medians.
#
#   bench/first_screen.sh SKTOOL [--runs N] [--sizes "1000 5000 20000 50000"] [--dir D]
#
# The folders are hard links of a few small camera JPEGs of ../shared/testdata (no
# disk is used), named DSC_00001.JPG and on. Cold: an empty disk cache, and the
# kernel's page cache dropped when this user may (else said so); warm: after one
# whole open of the folder, with its caches kept. Each open stops at its first 40
# (--first-only); a folder of 2,000 files or more opens screen first, as in the
# window, and "rest listed" in the last report says what listing the rest cost and
# when it was done. Speed is measured here, never in tests.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)
sktool=${1:?usage: bench/first_screen.sh SKTOOL [--runs N] [--sizes LIST] [--dir D]}
shift
runs=3 sizes="1000 5000 20000 50000" dir=${TMPDIR:-/tmp}/sk-first-screen
while [ $# -gt 0 ]; do
  case $1 in
    --runs) runs=$2; shift 2 ;;
    --sizes) sizes=$2; shift 2 ;;
    --dir) dir=$2; shift 2 ;;
    *) echo "bench/first_screen.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
testdata=${SK_TESTDATA:-$top/../shared/testdata}
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
export XDG_CONFIG_HOME=$dir/config XDG_CACHE_HOME=$dir/cache XDG_DATA_HOME=$dir/data
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"

drop=0
if sync && echo 3 2>/dev/null >/proc/sys/vm/drop_caches; then drop=1; fi
[ "$drop" = 1 ] || echo "(the page cache cannot be dropped here: cold means an empty disk cache only)"

make_folder() {  # make_folder N: the folder of N photos, made once
  local n=$1 f=$dir/f$1
  [ "$(find "$f" -maxdepth 1 -type f 2>/dev/null | wc -l)" = "$n" ] && return 0
  rm -rf "$f"
  mkdir -p "$f"
  python3 - "$testdata" "$f" "$n" <<'EOF'
import os, sys
root, folder, n = sys.argv[1], sys.argv[2], int(sys.argv[3])
names = ["Kodak_DC240_exif-org.jpg", "Olympus_C960_exif-org.jpg", "Ricoh_RDC-5300.jpg",
         "Fujifilm_DX-10_exif-org.jpg", "Nikon_E950_exif-org.jpg"]
src = [os.path.join(root, "jpeg", "exif", s) for s in names]
for i in range(1, n + 1):
    os.link(src[i % len(src)], os.path.join(folder, "DSC_%05d.JPG" % i))
EOF
}

now() { echo "${EPOCHREALTIME/,/.}"; }
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
first_of() { sed -n 's/^first [0-9]*: \([0-9.]*\) ms/\1/p' "$1" | head -1; }
drop_pages() { if [ "$drop" = 1 ]; then sync; echo 3 >/proc/sys/vm/drop_caches; fi; }
find_ms() {
  local t0 t1
  t0=$(now); find "$1" -maxdepth 1 -printf '%f %s %T@\n' >/dev/null; t1=$(now)
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.1f\n", (b - a) * 1000 }'
}

uptime
printf '%-8s %10s %10s %10s %10s %8s %8s %8s   %s\n' files "cold 40" "find cold" "warm 40" "find warm" "warm/find" \
  "pairwise" "cold/f" "(runs: cold | find cold | warm | find warm)"
# The median of the ratios of two lists taken pair by pair: the load of the moment cancels.
pairwise() {
  local -n xs=$1 ys=$2
  local k
  for k in "${!xs[@]}"; do awk -v a="${xs[k]}" -v b="${ys[k]}" 'BEGIN { printf "%.3f\n", (b > 0 ? a / b : 0) }'; done | median
}
for n in $sizes; do
  make_folder "$n"
  f=$dir/f$n
  cold=() warm=() fcold=() fwarm=()
  # Cold: an empty disk cache and sort cache; run 0 is not counted.
  for ((i = 0; i <= runs; i++)); do
    rm -rf "$XDG_CACHE_HOME"; mkdir -p "$XDG_CACHE_HOME"
    drop_pages
    "$sktool" open-folder "$f" --first 40 --first-only >"$dir/cold.out"
    drop_pages
    fc=$(find_ms "$f")
    [ "$i" = 0 ] && continue
    cold+=("$(first_of "$dir/cold.out")") fcold+=("$fc")
  done
  # Warm: after one whole open (every thumbnail and record cached), the same again.
  rm -rf "$XDG_CACHE_HOME"; mkdir -p "$XDG_CACHE_HOME"
  "$sktool" open-folder "$f" --first 40 >"$dir/whole.out" || true
  for ((i = 0; i <= runs; i++)); do
    "$sktool" open-folder "$f" --first 40 --first-only >"$dir/warm.out"
    fw=$(find_ms "$f")
    [ "$i" = 0 ] && continue
    warm+=("$(first_of "$dir/warm.out")") fwarm+=("$fw")
  done
  mc=$(printf '%s\n' "${cold[@]}" | median) mw=$(printf '%s\n' "${warm[@]}" | median)
  mfc=$(printf '%s\n' "${fcold[@]}" | median) mfw=$(printf '%s\n' "${fwarm[@]}" | median)
  printf '%-8s %7.1f ms %7.1f ms %7.1f ms %7.1f ms %8.2fx %7.2fx %7.2fx   (%s | %s | %s | %s)\n' "$n" "$mc" "$mfc" "$mw" "$mfw" \
    "$(awk -v a="$mw" -v b="$mfw" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')" "$(pairwise warm fwarm)" \
    "$(pairwise cold fcold)" "${cold[*]}" "${fcold[*]}" "${warm[*]}" "${fwarm[*]}"
done
echo "last warm open's report ($n files):"
sed 's/^/  /' "$dir/warm.out"
