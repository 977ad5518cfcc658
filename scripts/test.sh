#!/usr/bin/env bash
# Every test: the GoogleTest and node --test suites through CTest in a normal build and again
# under AddressSanitizer and UndefinedBehaviorSanitizer, a link-time optimised build that fails
# on a name defined twice, then a short run of each fuzz target.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/setup.sh"
jobs="$(nproc)"

echo "== normal build"
"$top/scripts/build.sh" "$top/build" -DQF_BENCH=ON
(cd "$top/build" && ctest --output-on-failure -j "$jobs")

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build"
"$top/scripts/build.sh" "$top/build-sanitize" -DQF_SANITIZE=ON -DQF_BENCH=OFF
(cd "$top/build-sanitize" && ctest --output-on-failure -j "$jobs")

echo "== one definition per name: everything linked with link-time optimisation"
# Builds only: a name defined twice fails the link of every program that holds both.
"$top/scripts/build.sh" "$top/build-odr" -DQF_ODR_CHECK=ON -DQF_BENCH=OFF

echo "== fuzz smoke runs"
cmake -S "$top" -B "$top/build-fuzz" -DQF_FUZZ=ON -DQF_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
fuzz_targets=()
for source in "$top"/fuzz/*_fuzz.cpp; do fuzz_targets+=("$(basename "$source" .cpp)"); done
cmake --build "$top/build-fuzz" -j "$jobs" --target "${fuzz_targets[@]}"
for target in "$top"/build-fuzz/fuzz/*_fuzz; do
  [ -x "$target" ] || continue
  echo "-- $(basename "$target")"
  corpus="$(mktemp -d)"
  "$target" -max_total_time="${QF_FUZZ_SECONDS:-30}" -max_len=70000 -print_final_stats=0 \
    "$corpus" 2>"$corpus.log" || { cat "$corpus.log"; exit 1; }
  rm -rf "$corpus" "$corpus.log"
done
echo "all tests passed"
