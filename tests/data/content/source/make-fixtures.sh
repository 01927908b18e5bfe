#!/usr/bin/env bash
# Writes the content search fixtures from the flat OpenDocument sources here with LibreOffice
# (Debian's libreoffice-*-nogui), and the plain text files in three encodings. Run from anywhere;
# the results go into tests/data/content/ and are committed, so tests never need LibreOffice.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$(dirname "$here")
profile=$(mktemp -d)
trap 'rm -rf "$profile"' EXIT
convert() { soffice -env:UserInstallation=file://"$profile" --headless --convert-to "$1" "$here/$2" --outdir "$out" >/dev/null; }
for f in docx odt rtf; do convert "$f" report.fodt; done
for f in xlsx ods; do convert "$f" budget.fods; done
for f in pptx odp; do convert "$f" slides.fodp; done
python3 - "$out" <<'PY'
import sys
out = sys.argv[1]
text = ("Plain notes about the Straße and ΣΟΦΟΣ.\nThe marmalade line ends with apricot\n\n"
        "banana opens another paragraph.\nA line with golden\nretriever across a line break.\n")
open(f"{out}/notes-utf8.txt", "w", encoding="utf-8").write(text)
open(f"{out}/notes-utf16.txt", "wb").write(b"\xff\xfe" + text.encode("utf-16-le"))
open(f"{out}/notes-1252.txt", "wb").write(text.replace("ΣΟΦΟΣ", "Übersicht café").encode("cp1252"))
PY
