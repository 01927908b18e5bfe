#pragma once
// The state of one search, shared by its controller on the user-interface thread and its worker.
// Each search has its own, so a search that is being finished can never see the flags of the next.
//
// Rows go from the worker to the window through a bounded hand-off: the worker takes a slot before
// it puts a batch in, and the window gives the slot back once it has taken the batch out. While
// the window is behind, the worker gathers rows into larger batches and, far behind, waits for a
// slot, so memory stays bounded without any polling.
#include "search/resultrow.h"

#include <QElapsedTimer>
#include <QList>
#include <QMutex>
#include <QSemaphore>
#include <QString>

#include <atomic>
#include <deque>

// The stopwatch's seconds with three decimals, in the user's decimal notation ("0.000").
QString elapsedSecondsText(qint64 nanoseconds);

struct RowBatch {
    QList<ResultRow> rows; // in walk order
    QString folder;        // the folder being read when the batch was sent
    qint64 found = 0;      // rows found so far, this batch included
};

class SearchRun {
public:
    static constexpr int kBatchSlots = 2;

    SearchRun() { stopwatch.start(); }

    // ---- user-interface thread ----
    // Asks the walk to stop; a worker waiting for a slot is let go at once.
    void requestStop();
    // Takes every batch handed over so far, in order, and gives their slots back.
    std::deque<RowBatch> takeBatches();

    // ---- worker ----
    bool stopRequested() const { return m_stopRequested.load(std::memory_order_relaxed); }
    // Takes a slot when one is free (or the search is stopping); false when the window is behind.
    bool tryReserveSlot();
    // Waits until a slot is free or a stop is requested.
    void reserveSlot();
    // Hands over a batch for which a slot was reserved.
    void put(RowBatch &&batch);

    // Set by the worker while it walks.
    std::atomic<bool> walking{false};
    // Started when the search is made, before the worker exists; the worker only reads it.
    QElapsedTimer stopwatch;

private:
    std::atomic<bool> m_stopRequested{false};
    QSemaphore m_slots{kBatchSlots};
    QMutex m_mutex;
    std::deque<RowBatch> m_batches; // guarded by m_mutex
};
