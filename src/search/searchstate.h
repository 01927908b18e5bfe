#pragma once
// State of the running search, shared by the user-interface thread and the search worker.
// Each flag is written by one side only; atomics make a write on one thread visible on the other.
#include <QElapsedTimer>
#include <QString>
#include <atomic>

// Set when a search starts; cleared when the finished search has restored the controls.
extern std::atomic<bool> Searching;
// Set by the STOP button during a search; cleared by the next start. The walk reads it.
extern std::atomic<bool> StopRequested;
// Set by the worker only while it walks (not while the search is being finished).
extern std::atomic<bool> Walking;
// The category button (1..6) of the current or last search.
extern std::atomic<int> CurrentCategory;
// Started by the user-interface thread before the worker exists; the worker only reads it.
extern QElapsedTimer SearchStopwatch;

// The stopwatch's seconds with three decimals, in the user's decimal notation ("0.000").
QString elapsedSecondsText(qint64 nanoseconds);
