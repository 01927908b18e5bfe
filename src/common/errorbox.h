#pragma once
#include <QString>
#include <exception>
#include <functional>

// The application's standard error box: title = the application title, error icon, the message.
void ShowErrorBox(const QString &message);
// The simple message display: the application title, the text and one OK button, no icon.
void ShowMessageBox(const QString &text);
// The message of an exception as the error box shows it.
QString exceptionMessage(const std::exception &error);
// Runs a handler; an exception it lets through is shown in the error box and the program goes on.
void runGuarded(const std::function<void()> &handler);
