#!/usr/bin/env bash
# Builds the Debian packages, installs them with apt, checks the installed files and that the
# installed service answers an update check on 127.0.0.1 (started directly: CI has no running
# systemd), then purges them and checks that nothing of them is left.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive

fail() { echo "package check: $*" >&2; exit 1; }

bash scripts/package.sh >/dev/null 2>&1 || fail "building the packages failed (bash scripts/package.sh)"
program_deb=$(ls "$BUILD_DIR"/packages/orvendale_*.deb)
service_deb=$(ls "$BUILD_DIR"/packages/orvendale-service_*.deb)

service_pid=""
log=$(mktemp)
cleanup() {
  [ -n "$service_pid" ] && $SUDO kill "$service_pid" 2>/dev/null || true
  rm -f "$log"
}
trap cleanup EXIT

echo "package check: installing $(basename "$program_deb") and $(basename "$service_deb")"
$SUDO apt-get install -y -q --no-install-recommends "$(realpath "$program_deb")" "$(realpath "$service_deb")" >/dev/null

# The installed files.
installed_files=(
  /usr/bin/orvendale
  /usr/lib/orvendale/orvendale
  /usr/lib/orvendale/orvendale-extract
  /usr/lib/orvendale/license.txt
  /usr/lib/orvendale/Languages/LanguageCodes.csv
  /usr/lib/orvendale/Languages/German.lang.txt
  /usr/share/applications/orvendale.desktop
  /usr/share/icons/hicolor/scalable/apps/orvendale.svg
  /usr/share/doc/orvendale/copyright
  /usr/bin/orvendale-service
  /usr/lib/systemd/system/orvendale-service.service
  /usr/share/doc/orvendale-service/copyright
)
for f in "${installed_files[@]}"; do
  [ -e "$f" ] || fail "$f is missing"
done
[ "$(readlink -f /usr/bin/orvendale)" = /usr/lib/orvendale/orvendale ] || fail "/usr/bin/orvendale does not lead to the program"
for binary in /usr/lib/orvendale/orvendale /usr/lib/orvendale/orvendale-extract /usr/bin/orvendale-service; do
  if ldd "$binary" | grep -q "not found"; then
    fail "$binary misses libraries: $(ldd "$binary" | grep 'not found')"
  fi
done
# The installed reader refuses to run without the window's socket, and says so.
reader_says=$(/usr/lib/orvendale/orvendale-extract 3<&- 2>&1 || true)
echo "$reader_says" | grep -q "started by Orvendale" || fail "the reader program does not start: $reader_says"
grep -qx "Exec=orvendale" /usr/share/applications/orvendale.desktop || fail "the menu entry does not start orvendale"
grep -qx "Icon=orvendale" /usr/share/applications/orvendale.desktop || fail "the menu entry has no icon"
unit=/usr/lib/systemd/system/orvendale-service.service
for line in "User=orvendale-service" "StateDirectory=orvendale-service" "ProtectSystem=strict" \
            "NoNewPrivileges=yes" "PrivateTmp=yes"; do
  grep -qx "$line" "$unit" || fail "the unit lacks $line"
done
if command -v systemd-analyze >/dev/null; then
  systemd-analyze verify "$unit" || fail "systemd-analyze rejects the unit"
fi
getent passwd orvendale-service >/dev/null || fail "the service user was not created"
[ "$(stat -c %U /var/lib/orvendale-service)" = orvendale-service ] || fail "the state folder is not the service user's"

# The installed service, as its own user, answers an update check on loopback once the operator
# has announced a release.
echo "package check: starting the installed service"
# setpriv runs the program itself under the service's user (no session wrapper in between), so the
# process started in the background is the service and stops with it.
as_service=($SUDO setpriv --reuid=orvendale-service --regid=orvendale-service --init-groups)
db=(--db /var/lib/orvendale-service/orvendale-service.db)
"${as_service[@]}" /usr/bin/orvendale-service set-release --version 1.7 --url https://example.org/download "${db[@]}" >/dev/null
"${as_service[@]}" /usr/bin/orvendale-service serve --listen 127.0.0.1:0 "${db[@]}" 2>"$log" &
service_pid=$!
address=""
for _ in $(seq 100); do
  address=$(grep -o 'listening on http://127\.0\.0\.1:[0-9]*' "$log" | sed 's/listening on //' || true)
  [ -n "$address" ] && break
  kill -0 "$service_pid" 2>/dev/null || fail "the service ended: $(cat "$log")"
  sleep 0.1
done
[ -n "$address" ] || fail "the service did not start listening: $(cat "$log")"
answer=$(curl -sS --max-time 10 --data 'cmd=check&appname=Orvendale&version=1.6.0.0&os=CI&local=en-US&guid=package-check' \
  "$address/php/check2.php")
echo "$answer" | grep -q "<result>1</result>" || fail "the service gave no check answer: $answer"
$SUDO kill "$service_pid"
wait "$service_pid" 2>/dev/null || true
service_pid=""
"${as_service[@]}" /usr/bin/orvendale-service check-counts "${db[@]}" | grep -q "1.6.0.0" || fail "the check was not stored"

# Removal leaves nothing behind (the system user stays, as Debian's packages keep theirs).
echo "package check: purging the packages"
$SUDO apt-get purge -y -q orvendale orvendale-service >/dev/null
for f in "${installed_files[@]}" /usr/lib/orvendale /var/lib/orvendale-service; do
  [ ! -e "$f" ] && [ ! -L "$f" ] || fail "$f is still there after purging"
done
if dpkg-query -W -f='${Status}\n' orvendale orvendale-service 2>/dev/null | grep -q "installed"; then
  fail "a package is still installed"
fi
echo "package check: passed"
