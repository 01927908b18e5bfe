#pragma once
// One document for content search, and what its reader made of it.
#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QString>

struct ContentDocument {
    quint64 id = 0;  // the caller's own number for it
    QByteArray path; // the file system's bytes
};

enum class ContentOutcome {
    Hit,          // every word found: text holds the snippet
    NoHit,        // read, and not every word is in it
    NotReadable,  // text holds the reason
    Unrecognised, // no reader knows its format (text holds why): a miss where every file is tried
};

struct ContentAnswer {
    quint64 id = 0;
    ContentOutcome outcome = ContentOutcome::NoHit;
    QString text;        // the snippet of a hit, or the reason
    int placeKind = -1;  // a PlaceKind (page, sheet, slide) of the first hit, -1 without one
    int placeNumber = 0; // 1-based
    QString placeName;   // the sheet's name
    // Places (pages, sheets, slides) where every word occurs; a hit in a document without places
    // counts 1, a hit whose words are spread over several places 0. 0 for anything but a hit.
    // HitsPending: the reader answered at the document's first hit, so the row can be listed at
    // once; an answer with countOnly set follows with the number.
    int hits = 0;
    // This answer only completes the count of an earlier hit whose hits were HitsPending: hits
    // holds the number, or HitsUnknown when the document could not be read again to its end (it
    // changed, overran its time, or the search was stopped). Never counted as a document read.
    bool countOnly = false;

    static constexpr int HitsPending = -1;
    static constexpr int HitsUnknown = -2;
};

Q_DECLARE_METATYPE(ContentAnswer)
