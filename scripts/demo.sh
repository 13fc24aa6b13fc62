#!/usr/bin/env bash
# Builds the program and starts the demo: the sample application server and web portal on this
# machine, this machine registered for a sample user, and the client against them. The server
# stops when the client ends (or on Ctrl+C).
#
#   scripts/demo.sh [--user YONETICI|TEMSILCI|BAYI|MUSTERI]
#
# The user chooses the customer type to try: YONETICI 1 and TEMSILCI 2 (the distributor's staff),
# BAYI 3 and MUSTERI 4 (customers). Every sample user's password is 1234.
set -euo pipefail
cd "$(dirname "$0")/.."

user=BAYI
while [[ $# -gt 0 ]]; do
  case "$1" in
    --user|-u) user="${2:?--user needs a name}"; shift 2 ;;
    --user=*) user="${1#*=}"; shift ;;
    -h|--help) sed -n '2,10p' "$0"; exit 0 ;;
    *) echo "Unknown option: $1 (see --help)" >&2; exit 2 ;;
  esac
done

scripts/install-deps.sh

build=build/demo
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOVRANE_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc)"

export TOVRANE_SERVER_HOST="${TOVRANE_SERVER_HOST:-127.0.0.1}"
export TOVRANE_SERVER_PORT="${TOVRANE_SERVER_PORT:-9090}"
export TOVRANE_PORTAL_URL="${TOVRANE_PORTAL_URL:-http://127.0.0.1:8080/}"

server="$build/sampleserver/tovrane-sample-server"
data="${TOVRANE_DEMO_DATA:-${XDG_DATA_HOME:-$HOME/.local/share}/tovrane-sample-server}"
mkdir -p "$data"
db="$data/ornek.sqlite"

# Registers this machine's identifier (the client's own identity routine) for the chosen user;
# prints the user name and password.
"$server" --db "$db" --register-this-machine "$user" --no-serve

"$server" --db "$db" --host "$TOVRANE_SERVER_HOST" --port "$TOVRANE_SERVER_PORT" &
server_pid=$!
stop_server() {
  kill "$server_pid" 2>/dev/null || true
  wait "$server_pid" 2>/dev/null || true
}
trap stop_server EXIT
trap 'exit 130' INT TERM

for _ in $(seq 1 50); do
  if ! kill -0 "$server_pid" 2>/dev/null; then
    echo "The sample server did not start (is port $TOVRANE_SERVER_PORT in use?)." >&2
    exit 1
  fi
  if (exec 3<>"/dev/tcp/$TOVRANE_SERVER_HOST/$TOVRANE_SERVER_PORT") 2>/dev/null; then
    break
  fi
  sleep 0.2
done

client=$(find "$build" -name tovrane-b2b -type f -perm -u+x 2>/dev/null | head -n 1)
if [[ -n "$client" ]]; then
  "$client" || true
else
  echo "The client (tovrane-b2b) is not built yet; the sample server keeps running until Ctrl+C."
  wait "$server_pid"
fi
