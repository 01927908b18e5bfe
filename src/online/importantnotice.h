#pragma once
#include <QString>
#include <functional>

// Shows the service's notice text in a warning box captioned `title` ("IMPORTANT", translated) on the
// user-interface thread and returns at once: the main window stays usable meanwhile, and `closed` is
// called when the user has closed the box.
void showImportantNotice(const QString &title, const QString &text, std::function<void()> closed);
