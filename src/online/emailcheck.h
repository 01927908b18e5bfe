#pragma once
#include <QString>

// True when the whole address has the usual form: a name of ASCII letters, digits, "_", ".", "+"
// or "-", an "@", a domain with at least one dot, and letters or digits at its end.
bool IsValidEmail(const QString &address);
