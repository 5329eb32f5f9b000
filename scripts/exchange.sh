#!/usr/bin/env bash
# Starts, stops or shows the local exchange service for the ip.ini of the
# current folder (line 1 server, line 2 database, optional line 4 the service's
# address, default http://localhost, optional line 5 the drop folder for sent
# files). The pid and the log stay in the current folder: .scambio.pid, scambio.log.
#   scripts/exchange.sh start [--stop-with PID]   (builds the service if needed)
#   scripts/exchange.sh stop
#   scripts/exchange.sh status
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
exe="$root/build/scambio"
pidfile="$PWD/.scambio.pid"
log="$PWD/scambio.log"

# Alive, and not an ended process that nobody collected yet.
alive() { kill -0 "$1" 2>/dev/null && ! grep -q '^[0-9]* (.*) Z' "/proc/$1/stat" 2>/dev/null; }
running() { [ -f "$pidfile" ] && alive "$(cat "$pidfile")"; }

case "${1:-}" in
start)
  shift
  [ -f ip.ini ] || { echo "Manca ip.ini in $PWD" >&2; exit 1; }
  if running; then
    echo "Servizio di scambio già avviato (pid $(cat "$pidfile"))"
    exit 0
  fi
  if [ ! -x "$exe" ]; then
    cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$root/build" -j"$(nproc)" --target scambio >/dev/null
  fi
  : > "$log"
  nohup "$exe" "$@" >>"$log" 2>&1 </dev/null &
  echo $! > "$pidfile"
  # Up when it says it listens; a refused address ends it at once.
  for _ in $(seq 1 100); do
    if grep -q "in ascolto" "$log"; then cat "$log"; exit 0; fi
    running || break
    sleep 0.1
  done
  cat "$log" >&2
  rm -f "$pidfile"
  exit 1
  ;;
stop)
  if ! running; then rm -f "$pidfile"; echo "Servizio di scambio non attivo"; exit 0; fi
  pid=$(cat "$pidfile")
  kill "$pid"
  for _ in $(seq 1 50); do
    alive "$pid" || { rm -f "$pidfile"; echo "Servizio di scambio fermato"; exit 0; }
    sleep 0.1
  done
  echo "Il servizio di scambio (pid $pid) non si ferma" >&2
  exit 1
  ;;
status)
  if running; then echo "Servizio di scambio attivo (pid $(cat "$pidfile"))"; tail -n 1 "$log"; else echo "Servizio di scambio non attivo"; exit 3; fi
  ;;
*)
  echo "uso: scripts/exchange.sh start [--stop-with PID] | stop | status" >&2
  exit 64
  ;;
esac
