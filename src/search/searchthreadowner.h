#pragma once
// Keeps track of the running search worker for its window. When the window goes while a walk is
// still running, the walk is asked to stop and waited for, so no worker outlives its window.
#include "search/filesearcher.h"

#include <QObject>
#include <QPointer>

class SearchThreadOwner : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~SearchThreadOwner() override;

    // Starts the worker; it deletes itself when its thread ends.
    void start(TFileSearcher *searcher);
    TFileSearcher *running() const { return m_searcher.data(); }

private:
    QPointer<TFileSearcher> m_searcher;
};
