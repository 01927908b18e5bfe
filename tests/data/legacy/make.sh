#!/usr/bin/env bash
# Writes the 97-2003 Office and PDF fixtures from the flat OpenDocument sources with LibreOffice.
# Only for refreshing the committed files: the tests and CI never run it.
#   bash tests/data/legacy/make.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
src=$here/sources
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
profile=$work/profile

# A throw-away LibreOffice profile with a macro that saves with a password, which --convert-to
# cannot. (LibreOffice puts a preview picture into every presentation, whatever the profile says:
# that is most of slides.ppt.)
soffice -env:UserInstallation=file://$profile --headless --terminate_after_init >/dev/null 2>&1
cat > "$profile/user/basic/Standard/Module1.xba" <<'XBA'
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE script:module PUBLIC "-//OpenOffice.org//DTD OfficeDocument 1.0//EN" "module.dtd">
<script:module xmlns:script="http://openoffice.org/2000/script" script:name="Module1" script:language="StarBasic">
Sub SaveEncrypted
  Dim args(0) As New com.sun.star.beans.PropertyValue
  args(0).Name = &quot;Hidden&quot;
  args(0).Value = True
  doc = StarDesktop.loadComponentFromURL(ConvertToURL(Environ(&quot;FIXTURE_SOURCE&quot;)), &quot;_blank&quot;, 0, args())
  Dim out(1) As New com.sun.star.beans.PropertyValue
  out(0).Name = &quot;FilterName&quot;
  out(0).Value = Environ(&quot;FIXTURE_FILTER&quot;)
  out(1).Name = &quot;Password&quot;
  out(1).Value = &quot;secret&quot;
  doc.storeToURL(ConvertToURL(Environ(&quot;FIXTURE_TARGET&quot;)), out())
  doc.close(True)
  StarDesktop.terminate()
End Sub
</script:module>
XBA

convert() { # target-extension filter source [out-name]
  soffice -env:UserInstallation=file://$profile --headless --convert-to "$1:$2" --outdir "$work" "$3" >/dev/null 2>&1
  local made=$work/$(basename "${3%.*}").${1%%:*}
  mv "$made" "$here/${4:-$(basename "$made")}"
}

convert doc "MS Word 97" "$src/words.fodt"
convert xls "MS Excel 97" "$src/budget.fods"
convert ppt "MS PowerPoint 97" "$src/slides.fodp"
convert pdf writer_pdf_Export "$src/words.fodt"
# Needs a password to open.
convert pdf 'writer_pdf_Export:{"EncryptFile":{"type":"boolean","value":"true"},"DocumentOpenPassword":{"type":"string","value":"secret"}}' \
  "$src/words.fodt" encrypted.pdf
# Encrypted against printing and changes only: opens without a password.
convert pdf 'writer_pdf_Export:{"RestrictPermissions":{"type":"boolean","value":"true"},"PermissionPassword":{"type":"string","value":"secret"},"Printing":{"type":"long","value":"0"},"Changes":{"type":"long","value":"0"}}' \
  "$src/words.fodt" protected.pdf
# A page of the PDF as a picture, as a scanner would make it, put back into a PDF of its own.
pdftoppm -r 40 -f 2 -l 2 -mono -singlefile -png "$here/words.pdf" "$work/scan"
convert pdf draw_pdf_Export "$work/scan.png" scanned.pdf

FIXTURE_SOURCE=$src/words.fodt FIXTURE_TARGET=$here/encrypted.doc FIXTURE_FILTER="MS Word 97" \
  soffice -env:UserInstallation=file://$profile --headless \
  "vnd.sun.star.script:Standard.Module1.SaveEncrypted?language=Basic&location=application" >/dev/null 2>&1
ls -l "$here"
