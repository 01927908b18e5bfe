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
# Templates, shows and the macro-enabled variants declare other content types for their main part.
convert 'docm:MS Word 2007 XML VBA' report.fodt
convert 'dotx:MS Word 2007 XML Template' report.fodt
convert 'xlsm:Calc MS Excel 2007 VBA XML' budget.fods
convert 'xltx:Calc MS Excel 2007 XML Template' budget.fods
convert 'pptm:Impress MS PowerPoint 2007 XML VBA' slides.fodp
convert 'potx:Impress MS PowerPoint 2007 XML Template' slides.fodp
convert 'ppsx:Impress MS PowerPoint 2007 XML AutoPlay' slides.fodp
python3 - "$out" <<'PY'
import sys
out = sys.argv[1]
text = ("Plain notes about the Straße and ΣΟΦΟΣ.\nThe marmalade line ends with apricot\n\n"
        "banana opens another paragraph.\nA line with golden\nretriever across a line break.\n")
open(f"{out}/notes-utf8.txt", "w", encoding="utf-8").write(text)
open(f"{out}/notes-utf16.txt", "wb").write(b"\xff\xfe" + text.encode("utf-16-le"))
open(f"{out}/notes-1252.txt", "wb").write(text.replace("ΣΟΦΟΣ", "Übersicht café").encode("cp1252"))
PY
