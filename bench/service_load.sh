#!/usr/bin/env bash
# Load and fault figures of orvendale-service, on loopback only (127.0.0.1):
#   1. update checks with wrk (64 connections): requests per second and p50/p99 latency, then the
#      same while 500 trickling and 500 idle sockets stay open (closed ones are opened again); on
#      SQLite, on PostgreSQL with one node and with two nodes on one database (half the connections
#      to each), and on SQLite with OLD_SERVICE (a reference build) in the same run; RUNS rounds,
#      medians with ranges;
#   2. 16 clients x 500 feedback posts on each engine and node count: every post stored exactly once;
#   3. the same load with one node killed by SIGKILL part-way (with two nodes, the other goes on),
#      then restarted: every post answered "OK" is stored exactly once;
#   4. PostgreSQL itself killed by SIGKILL under load, and started again: the nodes answer 503 (no
#      crash, no hang) while it is away and then recover by themselves; every post answered "OK" is
#      stored exactly once.
# Usage: bash scripts/with-postgres.sh bash bench/service_load.sh [build-folder]   (default: build)
#        (without the wrapper only the SQLite parts run). OLD_SERVICE=path, RUNS (3), CHECK_SECONDS (5).
# Needs wrk, sqlite3, psql (installed by scripts/setup.sh) and python3.
set -euo pipefail

BUILD=${1:-build}
SERVICE=$(cd "$BUILD" && pwd)/bin/orvendale-service
OLD_SERVICE=${OLD_SERVICE:-}
CHECK_SECONDS=${CHECK_SECONDS:-5}
RUNS=${RUNS:-3}
CLIENTS=16
POSTS=500
PG=${ORVENDALE_TEST_PG:-}
[ -x "$SERVICE" ] || { echo "build the service first: $SERVICE not found" >&2; exit 1; }
for tool in wrk sqlite3 python3; do
  command -v $tool >/dev/null || { echo "$tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done
[ -z "$PG" ] && echo "(no ORVENDALE_TEST_PG: PostgreSQL parts skipped; run through scripts/with-postgres.sh)"

WORK=$(mktemp -d /tmp/orvendale-load-XXXXXX)
PIDS=()
cleanup() {
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

# A fresh database: a file, or a new database on the PostgreSQL server. Prints what --db takes.
new_db() {
  local name=load_$$_$RANDOM$RANDOM
  if [ "$1" = sqlite ]; then echo "$WORK/$name.db"; return; fi
  psql "$PG" -qc "CREATE DATABASE $name" >/dev/null
  echo "$PG dbname=$name"
}
sql() { # sql DB QUERY
  if [ "${1#/}" != "$1" ]; then sqlite3 "$1" "$2"; else psql "$1" -tAqc "$2"; fi
}

# Starts a service on a free loopback port; sets STARTED_PID and STARTED_PORT.
start_node() { # start_node BINARY DB
  local log=$WORK/service-$RANDOM.log
  "$1" serve --listen 127.0.0.1:0 --db "$2" 2>"$log" &
  STARTED_PID=$!
  PIDS+=("$STARTED_PID")
  STARTED_PORT=""
  for _ in $(seq 200); do
    STARTED_PORT=$(sed -n 's/^listening on http:\/\/127\.0\.0\.1:\([0-9]*\)$/\1/p' "$log" | head -1)
    [ -n "$STARTED_PORT" ] && return 0
    sleep 0.05
  done
  echo "the service did not start" >&2; cat "$log" >&2; exit 1
}
stop_node() { kill "$1" 2>/dev/null || true; wait "$1" 2>/dev/null || true; }

cat >"$WORK/check.lua" <<'LUA'
wrk.method = "POST"
wrk.headers["Content-Type"] = "application/x-www-form-urlencoded"
wrk.body = "cmd=check&appname=ZELMORA+-+Orvendale&version=1.6&os=Debian+GNU%2FLinux+12+%28bookworm%29+%28Version+6.1%2C+Build+0%2C+64-bit+Edition%29&local=en-US&guid=1278401a-b60f-4bf7-83b5-9b3f3e7c856d"
LUA

# Sockets that hold connections without finishing a request: half send one header line every 2 s,
# half send nothing. A socket the service closes is opened again, so the number stays the same.
cat >"$WORK/hostile.py" <<'PY'
import socket, sys, time
ports, count = [int(p) for p in sys.argv[1].split(",")], int(sys.argv[2])
def opened(i, trickle):
    s = socket.create_connection(("127.0.0.1", ports[i % len(ports)]))
    s.setblocking(False)
    if trickle:
        s.send(b"POST /php/check2.php HTTP/1.1\r\nHost: 127.0.0.1\r\n")
    return s
socks = [(opened(i, i % 2 == 0), i % 2 == 0) for i in range(2 * count)]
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
            socks[i] = (opened(i, trickle), trickle)
            continue
        if trickle:
            try:
                s.send(b"X-Slow-%d: x\r\n" % line)
            except OSError:
                pass
PY

# Runs wrk against the ports (64 connections split between them) and prints "rps p50ms p99ms non2xx".
wrk_checks() { # wrk_checks PORTS...
  local n=$# i=0 wrks=()
  for port in "$@"; do
    i=$((i + 1))
    wrk -t$((2 / n > 0 ? 2 / n : 1)) -c$((64 / n)) -d"${CHECK_SECONDS}s" --latency -s "$WORK/check.lua" \
      "http://127.0.0.1:$port/php/check2.php" >"$WORK/wrk$i.txt" 2>&1 &
    wrks+=($!)
  done
  for w in "${wrks[@]}"; do wait "$w" || true; done
  python3 - "$WORK" "$n" <<'PY'
import re, sys
work, n = sys.argv[1], int(sys.argv[2])
def ms(text):
    v, unit = re.match(r"([\d.]+)(us|ms|s)", text).groups()
    return float(v) * {"us": 0.001, "ms": 1, "s": 1000}[unit]
rps = p50 = p99 = bad = 0.0
for i in range(1, n + 1):
    t = open(f"{work}/wrk{i}.txt").read()
    rps += float(re.search(r"Requests/sec:\s*([\d.]+)", t).group(1))
    p50 = max(p50, ms(re.search(r"\s50%\s+(\S+)", t).group(1)))
    p99 = max(p99, ms(re.search(r"\s99%\s+(\S+)", t).group(1)))
    m = re.search(r"Non-2xx or 3xx responses:\s*(\d+)", t)
    bad += int(m.group(1)) if m else 0
print(f"{rps:.0f} {p50:.2f} {p99:.2f} {bad:.0f}")
PY
}

# One round of checks for a configuration: prints "plain: ..." and "hostile: ..." lines to $3.
check_round() { # check_round BINARY ENGINE NODES OUT
  local db; db=$(new_db "$2")
  local pids=() ports=()
  for _ in $(seq "$3"); do start_node "$1" "$db"; pids+=("$STARTED_PID"); ports+=("$STARTED_PORT"); done
  "$1" set-release --db "$db" --version 1.7 --url https://127.0.0.1/download >/dev/null
  sleep 1.2 # a running service reads the release at most once a second
  echo "plain $(wrk_checks "${ports[@]}")" >>"$4"
  python3 "$WORK/hostile.py" "$(IFS=,; echo "${ports[*]}")" 500 >"$WORK/hostile.txt" 2>&1 &
  HOSTILE_PID=$!
  for _ in $(seq 100); do grep -q open "$WORK/hostile.txt" && break; sleep 0.1; done
  echo "hostile $(wrk_checks "${ports[@]}")" >>"$4"
  kill "$HOSTILE_PID"; wait "$HOSTILE_PID" 2>/dev/null || true; HOSTILE_PID=0
  for pid in "${pids[@]}"; do stop_node "$pid"; done
}

# Median and range of column $2 of the lines starting with $1 in file $3.
summary() {
  awk -v key="$1" -v col="$2" '$1 == key { print $col }' "$3" | sort -g | awk '{ v[++n] = $1 } END {
    if (!n) exit; m = (n % 2) ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
    printf "%s (%s..%s)", m, v[1], v[n] }'
}

echo "== 1. update checks: wrk, 64 connections, ${CHECK_SECONDS} s each, $RUNS rounds, loopback; load $(cut -d' ' -f1-3 /proc/loadavg)"
CONFIGS=("new sqlite 1")
[ -n "$OLD_SERVICE" ] && CONFIGS=("old sqlite 1" "${CONFIGS[@]}")
[ -n "$PG" ] && CONFIGS+=("new postgresql 1" "new postgresql 2")
for round in $(seq "$RUNS"); do
  for config in "${CONFIGS[@]}"; do
    read -r which engine nodes <<<"$config"
    binary=$SERVICE; [ "$which" = old ] && binary=$OLD_SERVICE
    check_round "$binary" "$engine" "$nodes" "$WORK/checks-$which-$engine-$nodes.txt"
  done
done
for config in "${CONFIGS[@]}"; do
  read -r which engine nodes <<<"$config"
  f=$WORK/checks-$which-$engine-$nodes.txt
  for kind in plain hostile; do
    label="$which service, $engine, $nodes node(s)"; [ "$kind" = hostile ] && label="$label, 1000 hostile sockets"
    echo "checks, $label: $(summary $kind 2 "$f") requests/s, p50 $(summary $kind 3 "$f") ms, p99 $(summary $kind 4 "$f") ms, non-2xx $(summary $kind 5 "$f")"
  done
done
echo "load after the checks: $(cut -d' ' -f1-3 /proc/loadavg)"

# CLIENTS wrk connections (one thread each) post POSTS feedback texts each, every text unique, one
# request in flight per connection; each thread notes the texts answered "OK" in a file of its own
# and stops after its POSTS answers. Statuses other than 200 are counted per thread.
cat >"$WORK/feedback.lua" <<'LUA'
local count = 0
function setup(thread)
  count = count + 1
  thread:set("id", count)
end
function init(args)
  posts = tonumber(args[1])
  prefix = "node-" .. args[3] .. "-client-" .. id
  okfile = io.open(args[2] .. "/" .. prefix, "w")
  sent, answered, last = 0, 0, nil
end
function request()
  sent = sent + 1
  last = prefix .. "-post-" .. sent
  return wrk.format("POST", nil, {["Content-Type"] = "application/x-www-form-urlencoded"},
    "cmd=feedback&appname=ZELMORA+-+Orvendale&version=1.6&feedback=" .. last)
end
function response(status, headers, body)
  answered = answered + 1
  if body == "OK" then
    okfile:write(last, "\n")
  else
    okfile:write("status ", status, "\n")
  end
  okfile:flush()
  if answered >= posts then
    wrk.thread:stop()
  end
end
LUA

# Runs the feedback clients for at most $2 seconds against the ports (clients split between them);
# answers go to the folder $1. wrk runs for its whole duration, so it is interrupted once every post
# was answered.
run_feedback_clients() { # run_feedback_clients FOLDER SECONDS PORTS...
  local folder=$1 seconds=$2; shift 2
  mkdir -p "$folder"
  local n=$# wrks=() total=$((CLIENTS * POSTS))
  for port in "$@"; do
    wrk -t$((CLIENTS / n)) -c$((CLIENTS / n)) -d"${seconds}s" -s "$WORK/feedback.lua" \
      "http://127.0.0.1:$port/php/feedback.php" -- "$POSTS" "$folder" "$port" >"$folder.$port.wrk" 2>&1 &
    wrks+=($!)
  done
  for _ in $(seq $((seconds * 10))); do
    alive=0; for w in "${wrks[@]}"; do kill -0 "$w" 2>/dev/null && alive=1; done
    [ $alive = 0 ] && break
    [ "$(cat "$folder"/* 2>/dev/null | wc -l)" -ge "$total" ] && break
    sleep 0.1
  done
  for w in "${wrks[@]}"; do kill -INT "$w" 2>/dev/null || true; wait "$w" 2>/dev/null || true; done
}

# Every post answered "OK" (in folder $1) stored exactly once in database $2: prints a verdict line.
verify_posts() { # verify_posts FOLDER DB LABEL
  cat "$1"/* 2>/dev/null | grep -v '^status ' | sort >"$WORK/answered.txt" || true
  sql "$2" "SELECT text FROM feedback" | sort >"$WORK/stored.txt"
  local answered stored missing doubled refused
  answered=$(wc -l <"$WORK/answered.txt")
  stored=$(wc -l <"$WORK/stored.txt")
  missing=$(comm -23 "$WORK/answered.txt" "$WORK/stored.txt" | wc -l)
  doubled=$(uniq -d "$WORK/stored.txt" | wc -l)
  refused=$(cat "$1"/* 2>/dev/null | grep '^status ' | sort | uniq -c | tr -s ' ' | tr '\n' ',' || true)
  echo "$3: $answered answered OK, $stored rows stored, $missing answered posts missing, $doubled stored twice; other answers: ${refused:-none}"
  [ "$missing" -eq 0 ] && [ "$doubled" -eq 0 ] && [ "$answered" -gt 0 ] && echo "$3: PASS" || echo "$3: FAIL"
}

FEEDBACK_CONFIGS=("sqlite 1")
[ -n "$PG" ] && FEEDBACK_CONFIGS+=("postgresql 1" "postgresql 2")

echo "== 2. feedback: $CLIENTS clients x $POSTS posts, $RUNS rounds; load $(cut -d' ' -f1-3 /proc/loadavg)"
RATE_CONFIGS=()
[ -n "$OLD_SERVICE" ] && RATE_CONFIGS+=("old sqlite 1")
for config in "${FEEDBACK_CONFIGS[@]}"; do RATE_CONFIGS+=("new $config"); done
for round in $(seq "$RUNS"); do
  for config in "${RATE_CONFIGS[@]}"; do
    read -r which engine nodes <<<"$config"
    binary=$SERVICE; [ "$which" = old ] && binary=$OLD_SERVICE
    db=$(new_db "$engine"); pids=(); ports=()
    for _ in $(seq "$nodes"); do start_node "$binary" "$db"; pids+=("$STARTED_PID"); ports+=("$STARTED_PORT"); done
    folder=$WORK/ok-full-$which-$engine-$nodes-$round
    started=$(date +%s.%N)
    run_feedback_clients "$folder" 120 "${ports[@]}"
    finished=$(date +%s.%N)
    for pid in "${pids[@]}"; do stop_node "$pid"; done
    ok=$(cat "$folder"/* | grep -vc '^status ' || true)
    echo "rate $(awk -v n="$ok" -v a="$started" -v b="$finished" 'BEGIN { printf "%.0f", n / (b - a) }')" \
      >>"$WORK/feedback-$which-$engine-$nodes.txt"
    verify_posts "$folder" "$db" "feedback, $which service, $engine, $nodes node(s), round $round" | grep -v PASS
  done
done
for config in "${RATE_CONFIGS[@]}"; do
  read -r which engine nodes <<<"$config"
  echo "feedback, $which service, $engine, $nodes node(s): $(summary rate 2 "$WORK/feedback-$which-$engine-$nodes.txt") posts/s"
done

echo "== 3. feedback load, one node killed with SIGKILL part-way, then restarted"
for config in "${FEEDBACK_CONFIGS[@]}"; do
  read -r engine nodes <<<"$config"
  db=$(new_db "$engine"); pids=(); ports=()
  for _ in $(seq "$nodes"); do start_node "$SERVICE" "$db"; pids+=("$STARTED_PID"); ports+=("$STARTED_PORT"); done
  run_feedback_clients "$WORK/ok-kill-$engine-$nodes" 5 "${ports[@]}" &
  clients=$!
  sleep 1
  kill -KILL "${pids[0]}"; wait "${pids[0]}" 2>/dev/null || true
  wait "$clients"
  start_node "$SERVICE" "$db"   # SQLite: opening the file recovers its write-ahead log
  pids[0]=$STARTED_PID
  for pid in "${pids[@]}"; do stop_node "$pid"; done
  verify_posts "$WORK/ok-kill-$engine-$nodes" "$db" "node killed, $engine, $nodes node(s)"
done

if [ -n "$PG" ]; then
  echo "== 4. feedback load on two nodes, PostgreSQL killed with SIGKILL part-way, started again 2 s later"
  PG_DATA=${ORVENDALE_TEST_PG_DATA:?the PostgreSQL data folder comes from scripts/with-postgres.sh}
  PG_BIN=${PG_BIN:-$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)}
  as_owner=(); [ "$(id -u)" -eq 0 ] && as_owner=(setpriv --reuid="$ORVENDALE_TEST_PG_OWNER" --regid="$(id -g "$ORVENDALE_TEST_PG_OWNER")" --clear-groups)
  db=$(new_db postgresql); pids=(); ports=()
  for _ in 1 2; do start_node "$SERVICE" "$db"; pids+=("$STARTED_PID"); ports+=("$STARTED_PORT"); done
  run_feedback_clients "$WORK/ok-pgkill" 12 "${ports[@]}" &
  clients=$!
  sleep 1.5
  postmaster=$(head -1 "$PG_DATA/postmaster.pid")
  children=$(pgrep -P "$postmaster" | tr '\n' ' ')
  kill -KILL "$postmaster"
  killed=$(date +%s.%N)
  # While it is away: a post is answered (503), not left hanging, and the nodes are still there.
  away=$(curl -s -o /dev/null -w '%{http_code} %{time_total}' --max-time 10 \
    --data 'cmd=feedback&feedback=while-away' "http://127.0.0.1:${ports[0]}/php/feedback.php" || echo "none")
  sleep 2
  # The server's other processes end once they notice; then it starts again on the same folder.
  for _ in $(seq 100); do
    left=0; for c in $children; do kill -0 "$c" 2>/dev/null && left=1; done
    [ $left = 0 ] && break; sleep 0.1
  done
  "${as_owner[@]}" "$PG_BIN/pg_ctl" -D "$PG_DATA" -l "$(dirname "$PG_DATA")/restart.log" -w start >/dev/null
  restarted=$(date +%s.%N)
  # The first post answered OK after the restart: the nodes came back by themselves.
  back=""
  for attempt in $(seq 200); do
    code=$(curl -s -o /dev/null -w '%{http_code}' --max-time 5 --data "cmd=feedback&feedback=back-again-$attempt" \
      "http://127.0.0.1:${ports[1]}/php/feedback.php" || true)
    [ "$code" = 200 ] && { back=$(date +%s.%N); break; }
    sleep 0.05
  done
  wait "$clients"
  alive=0; for pid in "${pids[@]}"; do kill -0 "$pid" 2>/dev/null && alive=$((alive + 1)); done
  for pid in "${pids[@]}"; do stop_node "$pid"; done
  echo "database killed: a post while it was away got: status and seconds ${away}; nodes still running: $alive of 2"
  [ -n "$back" ] && echo "database killed: first post answered OK $(awk -v a="$restarted" -v b="$back" 'BEGIN { printf "%.2f", b - a }') s after the restart ($(awk -v a="$killed" -v b="$back" 'BEGIN { printf "%.1f", b - a }') s after the kill)" \
    || echo "database killed: no post answered OK within 10 s of the restart"
  verify_posts "$WORK/ok-pgkill" "$db" "database killed, postgresql, 2 nodes"
fi
echo "load at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
