#!/usr/bin/env bash
# Builds the program and starts the demo: the sample application server and the client against it.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

build=build/demo
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOVRANE_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc)"

echo "The sample server and the client window are not built yet; this command starts them once they are."
