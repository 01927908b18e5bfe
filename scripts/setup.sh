#!/usr/bin/env bash
# Installs everything Orvendale, its tests, its web service and its benchmarks need on Debian 12.
# Quick when everything is already there: apt-get runs only for packages that are missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-image-formats-plugins qt6-l10n-tools
  libqt6svg6 libgl-dev libxkbcommon-dev
  libpcre2-dev libcurl4-openssl-dev libsqlite3-dev libssl-dev sqlite3
  libgsf-1-dev
  # MuPDF, the reader's PDF engine: Debian's static archives, and the libraries they call (the
  # package names none of them).
  libmupdf-dev libfreetype-dev libjpeg-dev zlib1g-dev libopenjp2-7-dev libjbig2dec0-dev libmujs-dev libgumbo-dev
  libmicrohttpd-dev libpq-dev postgresql
  libzip-dev libexpat1-dev libseccomp-dev
  # The reader program's web pages and e-books, archives and mail.
  libxml2-dev libarchive-dev libgmime-3.0-dev
  libicu-dev
  xvfb xauth x11-utils imagemagick openssl findutils fd-find wrk dbus-daemon curl
  dpkg-dev file clang-format
  clang libclang-rt-14-dev libfuzzer-14-dev
  fonts-dejavu-core
  # Real documents for the content search tests: PDF manuals typeset by other programs; qpdf
  # encrypts PDFs as a real program does.
  glpk-doc qpdf
  # The archives and e-books the tests' fixtures were made with (tests/data/formats).
  p7zip-full zip pandoc
  # The content-search benchmark: libzip writes its corpus; Recoll's indexer (with the helpers it
  # reads PDF, RTF, .pptx and .doc through) and pdfgrep are what it is compared with.
  libzip-dev recollcmd pdfgrep poppler-utils unrtf antiword python3-lxml
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
