#pragma once
#include <QString>
#include <QThread>

// The update-check worker: one run per program, started by the main window's timer. It frees itself
// when its run has ended.
class TChecker : public QThread {
    Q_OBJECT
public:
    // Creates the worker and starts it at once.
    static TChecker *start();
    // True while a worker's run has not ended (it may be waiting on the network for many seconds).
    static bool anyRunning();

protected:
    void run() override;

private:
    TChecker() = default;
};

// Shows the service's notice text in a warning box on the user-interface thread and returns when the
// user has closed it. Called from the worker; the main window stays usable meanwhile.
void showImportantNotice(const QString &text);
