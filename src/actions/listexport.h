#pragma once
#include <QString>
#include <functional>

// Export of the result list to a text or CSV file: UTF-8 with the byte-order mark, one line per row,
// each line ended by CR LF. The file is written beside the target under a temporary name and renamed
// into place when complete, so a failed export never leaves a half-written file where a good one was.
// A target that is a symbolic link is written through to the file it leads to (see AtomicFile).

// The CSV field: unchanged unless it holds the separator, a double quote, a CR or a LF; then every
// double quote is doubled and the whole field is enclosed in double quotes, so each row stays one
// record.
QString CsvQuote(const QString &F, const QString &S);
// One CSV line: the quoted caption, the separator, the quoted size text.
QString csvLine(const QString &caption, const QString &sizeText, const QString &separator);

// Writes the byte-order mark and `count` lines (line(0) .. line(count-1)), each followed by CR LF.
// Failures: "Cannot create file "<path>". <system error>" when the file cannot be created, and
// "Cannot write file "<path>". <system error>" when writing or replacing fails; the target is then
// left as it was.
void exportLines(const QString &fileName, qsizetype count, const std::function<QString(qsizetype)> &line);
