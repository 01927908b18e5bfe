#pragma once
// The window's view of its search, for the other parts of the window and for tests. Written on the
// user-interface thread only, by the search controller; the worker never touches these: it shares
// the state of its own search (SearchRun) with the controller instead.
#include <QString>
#include <atomic>

// Set when a search starts; cleared when the finished search has restored the controls.
extern std::atomic<bool> Searching;
// Set by the STOP button during a search; cleared by the next start.
extern std::atomic<bool> StopRequested;
// Set when a search starts; cleared when the window learns that its walk has ended.
extern std::atomic<bool> Walking;
// The category button (1..6) of the current or last search.
extern std::atomic<int> CurrentCategory;

// The stopwatch's seconds with three decimals, in the user's decimal notation ("0.000").
QString elapsedSecondsText(qint64 nanoseconds);
