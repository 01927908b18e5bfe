#!/usr/bin/env bash
# Sets everything up, builds and starts the program as the calling user. The set-up asks for sudo
# itself, only to install missing packages; a desktop program started through sudo would run as
# root with another user's display and write root-owned files into the user's folders.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "$(id -u)" -eq 0 ] && [ -n "${SUDO_USER:-}" ]; then
  echo "run.sh: start it without sudo (bash scripts/run.sh); it asks for sudo itself where it must." >&2
  exit 1
fi
bash scripts/setup.sh
# Only the program, its language files and pictures: the tests and benchmarks are test.sh's.
bash scripts/build.sh orvendale_runtime
exec "${BUILD_DIR:-build}/bin/orvendale"
