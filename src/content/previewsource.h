#pragma once
// The whole text of one document at a time, for the preview, without widgets: from the text cache
// when the file is unchanged there, else read by a reader process of its own with the search's
// limits (time, memory, sandbox), so that a preview never waits behind a search's documents. Only
// the latest request counts: one asked for while another is read ends the reader busy with the old
// one, so a document that hangs never delays the next; a superseded request is never answered.
//
// Documents are opened here by their path's bytes and handed to the reader as descriptors, as the
// search does; a folder, a device or a file of no known format gets NoPreview and is never read.
#include "contentcore/cacheddocument.h"
#include "content/readerprocess.h"

#include <QByteArray>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <memory>
#include <thread>

class TextCache;

struct PreviewText {
    enum class Outcome {
        Text,        // document holds the text, place by place
        NotReadable, // reason says why
        NoPreview,   // not a document of a known format (a folder, a program, a picture)
    };
    Outcome outcome = Outcome::NoPreview;
    CachedDocument document;
    QString reason;
    bool fromCache = false; // answered without a reader
};

Q_DECLARE_METATYPE(PreviewText)

class PreviewSource : public QObject {
    Q_OBJECT
public:
    explicit PreviewSource(QObject *parent = nullptr);
    // Ends the reader. A request waiting on a file system that stopped answering is left behind
    // after a moment and reports nothing.
    ~PreviewSource() override;

    // For the next request. The program defaults to the one beside the executable.
    void setReaderProgram(const QString &path);
    void setTimeLimit(int milliseconds); // per document, default 30 s
    void setReaderMemory(quint64 mebibytes);
    void setIdleTimeout(int milliseconds); // the reader ends this long after its last document, default 30 s
    void setTestFaults(bool on);           // tests only
    // The text cache (not owned; null: none). It must outlive this source, or be unset first.
    void setTextCache(TextCache *cache);

    // Asks for the text of the file at path; a request not yet answered is dropped. Returns the
    // request's number, which its answer carries.
    quint64 request(const QByteArray &path);
    // Drops the request not yet answered, if any.
    void cancel();
    // Whether a reader process is alive, busy or ready (tests).
    bool readerRunning() const;

signals:
    // On the thread this object lives on; only for the latest request.
    void textReady(quint64 request, const PreviewText &text);

private:
    struct Shared;
    class Worker;

    void deliver(quint64 number, const PreviewText &text);

    std::shared_ptr<Shared> m_shared;
    std::thread m_thread;
    quint64 m_latest = 0;
};
