#!/bin/bash
# Gathers real documents, as Debian ships them, into DEST for the content benchmark's --real and
# --real-pdfs runs:
#   DEST/pdf/PACKAGE/...     the PDF manuals of five of TeX Live's documentation packages (973 PDFs
#                            in Debian 12, 330 MB installed, 280 MB to download)
#   DEST/office/PACKAGE/...  Office Open XML, OpenDocument (templates too) and 97-2003 files that
#                            packages ship as templates, examples and test data
# Installs the packages that are missing (apt-get, as root), then hard-links each file into DEST
# (copies it where DEST is on another file system). Files keep their names and the folders below
# their package, so a run can be traced back to the package that shipped the document.
#   bash bench/realdocs.sh DEST [--pdf-only | --office-only]
set -euo pipefail

PDF_PACKAGES=(
  texlive-latex-base-doc
  texlive-latex-recommended-doc
  texlive-science-doc
  texlive-humanities-doc
  texlive-metapost-doc
)
# Packages that ship office documents: LibreOffice's templates and its help's spreadsheets, the
# samples and test data of spreadsheet and document libraries for Perl, Python and R.
OFFICE_PACKAGES=(
  libreoffice-common
  libreoffice-help-common
  libreoffice-l10n-de
  libspreadsheet-parseexcel-perl
  python3-docx
  r-cran-readxl
  r-cran-openxlsx
  r-cran-officer
  r-cran-gdata
  r-cran-rio
)
OFFICE_PATTERN='\.(docx|docm|xlsx|xlsm|pptx|pptm|odt|ods|odp|ott|ots|otp|doc|xls|ppt|rtf)$'

usage() {
  echo "usage: $0 DEST [--pdf-only | --office-only]" >&2
  exit 2
}

[ $# -ge 1 ] || usage
DEST=$1
WANT_PDF=1
WANT_OFFICE=1
case "${2:-}" in
  --pdf-only) WANT_OFFICE=0 ;;
  --office-only) WANT_PDF=0 ;;
  "") ;;
  *) usage ;;
esac

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

# Installs the packages of the list that are missing; documentation only, no recommended extras.
install_missing() {
  local missing=()
  for package in "$@"; do
    installed "$package" || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "installing: ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}" >/dev/null
}

# Links (or copies) the package's files that match the pattern into DEST/KIND/PACKAGE, below the
# folders they share, and prints how many.
gather() {
  local kind=$1 package=$2 pattern=$3
  local target="$DEST/$kind/$package" count=0
  mkdir -p "$target"
  while IFS= read -r file; do
    [ -f "$file" ] || continue
    local relative=${file#/usr/}
    mkdir -p "$target/$(dirname "$relative")"
    ln -f "$file" "$target/$relative" 2>/dev/null || cp -f "$file" "$target/$relative"
    count=$((count + 1))
  done < <(dpkg -L "$package" | grep -iE "$pattern" || true)
  printf '  %-34s %5d files\n' "$package" "$count"
}

# How many files of each extension DEST/KIND holds, and their size.
tally() {
  local kind=$1
  [ -d "$DEST/$kind" ] || return 0
  echo "$kind: $(find "$DEST/$kind" -type f | wc -l) files, $(du -sh --apparent-size "$DEST/$kind" | cut -f1)"
  find "$DEST/$kind" -type f | sed -E 's/.*\.([^./]+)$/\1/' | tr 'A-Z' 'a-z' | sort | uniq -c | sort -rn \
    | awk '{ printf "  .%-6s %5d\n", $2, $1 }'
}

mkdir -p "$DEST"
if [ "$WANT_PDF" = 1 ]; then
  install_missing "${PDF_PACKAGES[@]}"
  echo "PDF manuals:"
  for package in "${PDF_PACKAGES[@]}"; do
    gather pdf "$package" '\.pdf$'
  done
fi
if [ "$WANT_OFFICE" = 1 ]; then
  install_missing "${OFFICE_PACKAGES[@]}"
  echo "office documents:"
  for package in "${OFFICE_PACKAGES[@]}"; do
    gather office "$package" "$OFFICE_PATTERN"
  done
fi
echo
tally pdf
tally office
