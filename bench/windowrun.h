#pragma once
// One measured search in a fresh main window, run in a process of its own so that its memory
// figures belong to that search alone. Prints its figures to standard output as "key value" lines.
// Also the steps every window benchmark takes (the content benchmark's window runs too).
#include <QByteArray>
#include <QString>

#include <functional>

class QToolButton;
class TAppForm;

namespace bench {

// ---- the steps of every window benchmark ----

// The category button Button1 ... Button6 of a category number.
QToolButton *categoryButton(TAppForm &form, int category);
// The part of a status text before its number, in the window's language.
QString statusPrefix(const char *text);
// Drops the offscreen platform's note that it has no window manager to tell size hints to.
void quietPlatformNotes();
// Runs the event loop until `done` holds at a moment the loop has caught up with its events, then
// lets it take in what is already waiting (the repaint of the last texts belongs to the search).
void runUntil(const std::function<bool()> &done);
// One figure on standard output: a "key value" line.
void print(const QByteArray &key, double value);
// Lets a freshly shown window finish laying out and painting before anything is measured.
void settle();

// ---- one search in the window ----

enum class WindowRunKind {
    AllFiles,    // ALL FILES, then a Filename sort
    Pdf,         // the PDF category
    StopHalfWay, // ALL FILES, STOP clicked `stopAfterMs` after the start
};

int runInWindow(int &argc, char **argv, WindowRunKind kind, const QString &root, qint64 stopAfterMs);

} // namespace bench
