#!/usr/bin/env bash
# How the fixtures here were made, by the programs that write such files (run in an empty folder
# holding report.docx and notes-utf8.txt from ../content, and book.html and book.md from here).
set -euo pipefail
pandoc book.md -o book.epub
pandoc book.md -t epub2 -o book-epub2.epub
mkdir -p tree/2023 && cp report.docx tree/2023/report.docx && cp notes-utf8.txt tree/notes.txt
printf '\x89PNG\r\n\x1a\n\0\0binary' > tree/picture.png
(cd tree && zip -q -r ../reports.zip 2023 notes.txt picture.png && tar -cf ../reports.tar 2023 notes.txt &&
  tar -czf ../reports.tar.gz 2023 notes.txt && tar -cJf ../reports.tar.xz 2023 notes.txt &&
  tar -cjf ../reports.tar.bz2 2023 notes.txt && tar --zstd -cf ../reports.tar.zst 2023 notes.txt &&
  7z a -bd -bso0 ../reports.7z 2023 notes.txt)
cp report.docx secret-report.docx
zip -q -e -P secret mixed.zip secret-report.docx && zip -q mixed.zip notes-utf8.txt
zip -q nested.zip reports.zip
# LZMA with the archive's header unpacked, so a test can find and change the coder's dictionary.
7z a -bd -bso0 -m0=LZMA -mhc=off notes-lzma.7z notes-utf8.txt
# message.eml and mailbox.mbox: Python's email and mailbox modules (see make-mail.py).
python3 make-mail.py
# message.msg: see make-message.cpp.
