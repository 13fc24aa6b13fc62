#!/usr/bin/env bash
# Builds everything and runs every test: the one command for developers and CI alike.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

build=build/test
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOVRANE_WERROR=ON >/dev/null
cmake --build "$build" --parallel "$(nproc)"

export QT_QPA_PLATFORM=offscreen

# The libFuzzer targets, built with clang when it is there, each run briefly from its seeds on a
# scratch corpus (the seeds folder stays as committed). A crash or a broken invariant fails here.
if command -v clang++ >/dev/null 2>&1; then
  fuzz=build/fuzz
  CC=clang CXX=clang++ cmake -S . -B "$fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTOVRANE_WERROR=ON -DTOVRANE_BUILD_TESTS=OFF -DTOVRANE_BUILD_FUZZ=ON >/dev/null
  cmake --build "$fuzz" --parallel "$(nproc)" --target fuzzers
  run_fuzzer() { # binary seeds-folder
    local corpus log
    corpus=$(mktemp -d)
    log="$corpus.log"
    if ! "$1" -max_total_time=20 -max_len=65536 -timeout=10 "$corpus" "$2" >"$log" 2>&1; then
      tail -n 60 "$log"
      echo "fuzzing failed: $1"
      exit 1
    fi
    echo "fuzzed $(basename "$1"): $(grep -m1 -o 'Done [0-9]* runs' "$log" || echo 'done')"
    rm -rf "$corpus" "$log"
  }
  run_fuzzer "$fuzz/fuzz/html/fuzz_simplehtml" fuzz/html/seeds
  run_fuzzer "$fuzz/fuzz/rpc/fuzz_rpc_decoders" fuzz/rpc/seeds
else
  echo "clang++ not found: the fuzz targets are not run"
fi

# The marquee's stepping threads under ThreadSanitizer: a separate small build of the controls tests
# alone (about 25 s to build with 4 jobs, a second to run).
tsan=build/tsan
cmake -S . -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOVRANE_WERROR=ON \
  -DTOVRANE_TSAN=ON >/dev/null
cmake --build "$tsan" --parallel "$(nproc)" --target tst_controls
TSAN_OPTIONS="suppressions=$PWD/tests/controls/tsan.supp halt_on_error=1" \
  "$tsan/tests/controls/tst_controls" TestMarquee -silent

# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer, leaks included; the
# real-browser test is left out (Qt WebEngine's own processes do not run under the sanitizers).
asan=build/asan
cmake -S . -B "$asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTOVRANE_WERROR=ON -DTOVRANE_SANITIZE=ON \
  >/dev/null
cmake --build "$asan" --parallel "$(nproc)"
# The leak checker's walk over dynamic thread-local storage (of the plugins Qt loads) trips on a
# bogus entry now and then in this libasan and aborts a passing test ("Tracer caught signal 11",
# about one run in twenty): it is left out. That can only add reports, never hide a leak.
ASAN_OPTIONS=intercept_tls_get_addr=0 \
  ctest --test-dir "$asan" --label-exclude browser --output-on-failure --parallel "$(nproc)" \
  --timeout 600

ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" --timeout 600

