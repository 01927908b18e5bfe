#!/usr/bin/env bash
# Load and fault figures of orvendale-service, on loopback only (127.0.0.1):
#   1. update checks with wrk, 64 connections: requests per second and p50/p99 latency, then the
#      same while 500 trickling and 500 idle sockets stay open (closed ones are opened again);
#   2. 16 clients x 500 feedback posts: exactly 8,000 rows must be stored;
#   3. the same load with the service killed by SIGKILL part-way, then restarted: every post that
#      was answered "OK" must be in the database.
# Usage: bash bench/service_load.sh [build-folder]     (default: build)
# Needs wrk, sqlite3 (both installed by scripts/setup.sh) and python3.
set -euo pipefail

BUILD=${1:-build}
SERVICE=$(cd "$BUILD" && pwd)/bin/orvendale-service
CHECK_SECONDS=${CHECK_SECONDS:-10}
CLIENTS=16
POSTS=500
[ -x "$SERVICE" ] || { echo "build the service first: $SERVICE not found" >&2; exit 1; }
command -v wrk >/dev/null || { echo "wrk is missing (scripts/setup.sh installs it)" >&2; exit 1; }
command -v sqlite3 >/dev/null || { echo "sqlite3 is missing (scripts/setup.sh installs it)" >&2; exit 1; }

WORK=$(mktemp -d /tmp/orvendale-load-XXXXXX)
SERVICE_PID=""
cleanup() {
  if [ -n "$SERVICE_PID" ]; then kill "$SERVICE_PID" 2>/dev/null || true; wait "$SERVICE_PID" 2>/dev/null || true; fi
  rm -rf "$WORK"
}
trap cleanup EXIT

# Starts the service on a free loopback port of its own choice; sets SERVICE_PID and PORT.
start_service() {
  local db=$1 log=$WORK/service-$RANDOM.log
  "$SERVICE" serve --listen 127.0.0.1:0 --db "$db" 2>"$log" &
  SERVICE_PID=$!
  PORT=""
  for _ in $(seq 100); do
    PORT=$(sed -n 's/^listening on http:\/\/127\.0\.0\.1:\([0-9]*\)$/\1/p' "$log" | head -1)
    [ -n "$PORT" ] && return 0
    sleep 0.1
  done
  echo "the service did not start" >&2; cat "$log" >&2; exit 1
}

stop_service() {
  kill "$SERVICE_PID"; wait "$SERVICE_PID" 2>/dev/null || true; SERVICE_PID=""
}

# CLIENTS wrk connections (one thread each) post POSTS feedback texts each, every text unique, one
# request in flight per connection; each thread notes the texts answered "OK" in a file of its own
# and stops after its POSTS answers.
cat >"$WORK/feedback.lua" <<'LUA'
local count = 0
function setup(thread)
  count = count + 1
  thread:set("id", count)
end
function init(args)
  posts = tonumber(args[1])
  okfile = io.open(args[2] .. "/" .. id, "w")
  sent, answered, last = 0, 0, nil
end
function request()
  sent = sent + 1
  last = "client-" .. id .. "-post-" .. sent
  return wrk.format("POST", nil, {["Content-Type"] = "application/x-www-form-urlencoded"},
    "cmd=feedback&appname=ZELMORA+-+Orvendale&version=1.6&feedback=" .. last)
end
function response(status, headers, body)
  answered = answered + 1
  if body == "OK" then
    okfile:write(last, "\n")
    okfile:flush()
  end
  if answered >= posts then
    wrk.thread:stop()
  end
end
LUA

# Runs the feedback clients for at most $2 seconds; OK'd texts go to the folder $1. wrk itself
# always runs for its whole duration, so it is interrupted once every post was answered "OK".
run_feedback_clients() {
  mkdir -p "$1"
  wrk -t"$CLIENTS" -c"$CLIENTS" -d"$2s" -s "$WORK/feedback.lua" "http://127.0.0.1:$PORT/php/feedback.php" \
    -- "$POSTS" "$1" >"$1.wrk" 2>&1 &
  local wrk_pid=$! total=$((CLIENTS * POSTS))
  for _ in $(seq $(($2 * 10))); do
    kill -0 "$wrk_pid" 2>/dev/null || break
    [ "$(cat "$1"/* 2>/dev/null | wc -l)" -ge "$total" ] && break
    sleep 0.1
  done
  kill -INT "$wrk_pid" 2>/dev/null || true
  wait "$wrk_pid" 2>/dev/null || true
}

echo "== 1. update checks: wrk, 64 connections, ${CHECK_SECONDS} s, loopback"
start_service "$WORK/check.db"
"$SERVICE" set-release --db "$WORK/check.db" --version 1.7 --url https://127.0.0.1/download >/dev/null
sleep 1.2   # the running service reads the release at most once a second
cat >"$WORK/check.lua" <<'LUA'
wrk.method = "POST"
wrk.headers["Content-Type"] = "application/x-www-form-urlencoded"
wrk.body = "cmd=check&appname=ZELMORA+-+Orvendale&version=1.6&os=Debian+GNU%2FLinux+12+%28bookworm%29+%28Version+6.1%2C+Build+0%2C+64-bit+Edition%29&local=en-US&guid=1278401a-b60f-4bf7-83b5-9b3f3e7c856d"
LUA
wrk -t2 -c64 -d"${CHECK_SECONDS}s" --latency -s "$WORK/check.lua" "http://127.0.0.1:$PORT/php/check2.php" | tee "$WORK/wrk.txt"

# Sockets that hold connections without finishing a request: half send one header line every 2 s,
# half send nothing. A socket the service closes is opened again, so the number stays the same.
cat >"$WORK/hostile.py" <<'PY'
import socket, sys, time
port, count = int(sys.argv[1]), int(sys.argv[2])
def opened(trickle):
    s = socket.create_connection(("127.0.0.1", port))
    s.setblocking(False)
    if trickle:
        s.send(b"POST /php/check2.php HTTP/1.1\r\nHost: 127.0.0.1\r\n")
    return s
socks = [(opened(i % 2 == 0), i % 2 == 0) for i in range(2 * count)]
print("open", flush=True)
line = 0
while True:
    time.sleep(2)
    line += 1
    for i, (s, trickle) in enumerate(socks):
        try:
            if s.recv(4096) == b"":
                raise OSError
        except BlockingIOError:
            pass
        except OSError:
            s.close()
            socks[i] = (opened(trickle), trickle)
            continue
        if trickle:
            try:
                s.send(b"X-Slow-%d: x\r\n" % line)
            except OSError:
                pass
PY
python3 "$WORK/hostile.py" "$PORT" 500 >"$WORK/hostile.txt" 2>&1 &
HOSTILE_PID=$!
for _ in $(seq 100); do grep -q open "$WORK/hostile.txt" && break; sleep 0.1; done
echo "-- the same with 500 trickling and 500 idle sockets open"
wrk -t2 -c64 -d"${CHECK_SECONDS}s" --latency -s "$WORK/check.lua" "http://127.0.0.1:$PORT/php/check2.php" | tee "$WORK/wrk-hostile.txt"
kill "$HOSTILE_PID"; wait "$HOSTILE_PID" 2>/dev/null || true
stop_service
stored=$(sqlite3 "$WORK/check.db" "SELECT COUNT(*) FROM checks")
for run in wrk wrk-hostile; do
  rps=$(awk '/^Requests\/sec:/ {print $2}' "$WORK/$run.txt")
  p50=$(awk '$1 == "50%" {print $2}' "$WORK/$run.txt")
  p99=$(awk '$1 == "99%" {print $2}' "$WORK/$run.txt")
  non2xx=$(awk '/Non-2xx/ {print $NF}' "$WORK/$run.txt"); non2xx=${non2xx:-0}
  label=checks; [ "$run" = wrk-hostile ] && label="checks with 1000 hostile sockets"
  echo "$label: ${rps} requests/s, p50 ${p50}, p99 ${p99}, non-2xx answers ${non2xx}"
done
echo "checks stored in both runs: ${stored}"

echo "== 2. feedback: $CLIENTS clients x $POSTS posts"
start_service "$WORK/feedback.db"
started=$(date +%s.%N)
run_feedback_clients "$WORK/ok-full" 120
finished=$(date +%s.%N)
stop_service
ok=$(cat "$WORK"/ok-full/* | wc -l)
rows=$(sqlite3 "$WORK/feedback.db" "SELECT COUNT(*) FROM feedback")
distinct=$(sqlite3 "$WORK/feedback.db" "SELECT COUNT(DISTINCT text) FROM feedback")
rate=$(awk -v n="$ok" -v a="$started" -v b="$finished" 'BEGIN { printf "%.0f", n / (b - a) }')
echo "feedback: $ok answered OK, $rows rows stored ($distinct distinct), $rate posts/s"
[ "$rows" -eq $((CLIENTS * POSTS)) ] && [ "$distinct" -eq "$rows" ] && [ "$ok" -eq "$rows" ] \
  && echo "feedback: PASS (exactly $((CLIENTS * POSTS)) rows)" || echo "feedback: FAIL"

echo "== 3. feedback load, service killed with SIGKILL part-way, then restarted"
start_service "$WORK/kill.db"
run_feedback_clients "$WORK/ok-kill" 5 &
clients=$!
sleep 1
kill -KILL "$SERVICE_PID"; wait "$SERVICE_PID" 2>/dev/null || true; SERVICE_PID=""
wait "$clients"
start_service "$WORK/kill.db"   # opening the database recovers its write-ahead log
sqlite3 "$WORK/kill.db" "SELECT text FROM feedback" | sort >"$WORK/stored.txt"
stop_service
cat "$WORK"/ok-kill/* 2>/dev/null | sort >"$WORK/answered.txt"
answered=$(wc -l <"$WORK/answered.txt")
stored=$(wc -l <"$WORK/stored.txt")
missing=$(comm -23 "$WORK/answered.txt" "$WORK/stored.txt" | wc -l)
echo "kill: $answered posts answered OK before the kill, $stored rows after the restart, $missing answered posts missing"
[ "$missing" -eq 0 ] && [ "$answered" -gt 0 ] && echo "kill: PASS" || echo "kill: FAIL"
