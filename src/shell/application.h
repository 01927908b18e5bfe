#pragma once
#include <QApplication>

// The application object: an exception that an event handler lets through is shown in the standard
// error box instead of ending the program.
class TApplication : public QApplication {
public:
    TApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};
