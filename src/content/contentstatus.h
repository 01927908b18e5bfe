#pragma once
// What the window says about a content search, without widgets: the progress text, how an answer
// counts for the category searched, and the documents that could not be read.
#include "content/contentanswer.h"

#include <QList>
#include <QString>

// "Reading N of M documents" (translated), with thousands separators.
QString readingProgressText(qint64 read, qint64 total);
// "Not readable: N" (translated).
QString notReadableText(qint64 count);
// The "Found" text of a hit: the place of the first hit where the format has places, then the text
// around it: "page 3: …" (PDF), the sheet's name ("Budget: …"), "slide 4: …" (presentations);
// the text alone for formats without places ("page" and "slide" translated).
QString foundText(const ContentAnswer &answer);

// The documents of one search that could not be read, and how answers count.
class ContentTally {
public:
    // everyFile: the category reads every file whose format is recognised (ALL FILES, CUSTOMIZED),
    // so a file of an unknown format is passed over; otherwise the category named the format and
    // such a file is "not readable".
    explicit ContentTally(bool everyFile);

    // Settles an answer for the document at displayPath: Hit, NoHit or NotReadable (noted here).
    ContentOutcome settle(const ContentAnswer &answer, const QString &displayPath);

    qint64 notReadableCount() const { return m_count; }
    // Up to 20 of them, one a line: "path: reason"; "…" when there are more.
    QString notReadableToolTip() const;

private:
    bool m_everyFile;
    qint64 m_count = 0;
    QStringList m_listed;
};
