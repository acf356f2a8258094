#!/usr/bin/env bash
# Builds the engine and ventrel-eval (no desktop, no Qt) for 64-bit ARM Linux and for 64-bit
# Windows, runs their tests under qemu-user and wine, and compares ventrel-eval --batch with the
# native build's byte for byte on random requests.
#   tests/cross/cross_check.sh NATIVE_BUILD_DIR [REQUESTS]
# Each cross build lives in NATIVE_BUILD_DIR/cross-TARGET; the two build side by side.
# Prints one line per target and exits 1 when a build, a test or an answer differs.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
native=$(cd "$1" && pwd)
requests=${2:-4000}
targets=(aarch64-linux-gnu mingw-w64-x86_64)
jobs=$(( $(nproc) > 2 ? $(nproc) / 2 : 1 ))

# wine: headless, quiet, a prefix of its own in the build tree, no Mono or Gecko to offer.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEPREFIX="$native/cross-mingw-w64-x86_64/wine"
unset DISPLAY WAYLAND_DISPLAY

cross_build() { # target
  local dir="$native/cross-$1"
  local launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  cmake -S "$source_dir" -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/toolchain-$1.cmake" \
    -DVENTREL_DESKTOP=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
    >"$dir.log" 2>&1 &&
    cmake --build "$dir" -j"$jobs" >>"$dir.log" 2>&1
}

pids=()
for t in "${targets[@]}"; do
  mkdir -p "$native/cross-$t"
  cross_build "$t" & pids+=($!)
done
# wine sets its prefix up once, while the builds run.
mkdir -p "$WINEPREFIX"
wineboot --init >/dev/null 2>&1 &
boot=$!

python3 "$here/random_requests.py" "$requests" >"$native/cross-requests.jsonl"
"$native/bin/ventrel-eval" --batch <"$native/cross-requests.jsonl" >"$native/cross-answers-native.jsonl"
wait "$boot"

status=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  dir="$native/cross-$t"
  if ! wait "${pids[$i]}"; then
    echo "cross $t: build failed (see $dir.log)"
    tail -20 "$dir.log"
    status=1
    continue
  fi
  ctest --test-dir "$dir" --output-on-failure -j"$(nproc)" >"$dir/ctest.log" 2>&1
  ctest_rc=$?
  tests=$(grep -E "tests passed|tests failed" "$dir/ctest.log" | tail -1)
  [ $ctest_rc -eq 0 ] || { status=1; grep -E "^ *[0-9]+/[0-9]+ Test .*(Failed|Timeout|Exception)" "$dir/ctest.log"; }

  exe="$dir/bin/ventrel-eval"
  runner=(qemu-aarch64 -L /usr/aarch64-linux-gnu)
  [[ $t == mingw* ]] && { exe="$exe.exe"; runner=(wine); }
  "${runner[@]}" "$exe" --batch <"$native/cross-requests.jsonl" >"$dir/answers.jsonl"
  differ=$(paste -d '\n' "$native/cross-answers-native.jsonl" "$dir/answers.jsonl" |
    awk 'NR % 2 { a = $0; next } a != $0 { n++ } END { print n + 0 }')
  lines=$(wc -l <"$dir/answers.jsonl")
  echo "cross $t: ctest: $tests; ventrel-eval --batch: $differ of $requests answers differ from native ($lines answers)"
  if [ "$differ" != 0 ] || [ "$lines" != "$requests" ]; then
    status=1
    paste -d '\n' "$native/cross-requests.jsonl" "$native/cross-answers-native.jsonl" "$dir/answers.jsonl" |
      awk 'NR % 3 == 1 { q = $0; next } NR % 3 == 2 { a = $0; next } a != $0 && shown < 3 {
             print "  request: " q; print "  native:  " a; print "  " t ": " $0; shown++ }' t="$t"
  fi
done
exit $status
