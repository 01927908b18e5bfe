/*
 * Starts a search worker that deletes itself when its thread ends; if it is still running when the
 * owner goes, StopRequested is set and its thread is waited for.
 */
#include "search/searchthreadowner.h"
#include "search/searchstate.h"

SearchThreadOwner::~SearchThreadOwner()
{
    if (m_searcher && m_searcher->isRunning()) {
        StopRequested = true;
        m_searcher->wait();
    }
}

void SearchThreadOwner::start(TFileSearcher *searcher)
{
    m_searcher = searcher;
    connect(searcher, &QThread::finished, searcher, &QObject::deleteLater);
    searcher->start();
}
