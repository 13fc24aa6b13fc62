#!/usr/bin/env bash
# Builds everything and runs every test: the one command for developers and CI alike.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

build=build/test
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOVRANE_WERROR=ON >/dev/null
cmake --build "$build" --parallel "$(nproc)"

export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" --timeout 600

# The decoders of peer input under libFuzzer for a bounded time, in a clang build of their own.
if command -v clang >/dev/null && command -v clang++ >/dev/null; then
  fuzz_build=build/fuzz
  CC=clang CXX=clang++ cmake -S . -B "$fuzz_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTOVRANE_BUILD_FUZZ=ON -DTOVRANE_BUILD_TESTS=OFF -DTOVRANE_WERROR=ON >/dev/null
  cmake --build "$fuzz_build" --parallel "$(nproc)" --target fuzz_rpc_decoders
  work_corpus="$fuzz_build/corpus/rpc"
  mkdir -p "$work_corpus"
  "$fuzz_build/fuzz/fuzz_rpc_decoders" -max_total_time=20 -timeout=5 -rss_limit_mb=2048 \
    -print_final_stats=0 "$work_corpus" fuzz/corpus
else
  echo "clang not found: skipping the fuzz run"
fi
