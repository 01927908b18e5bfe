#pragma once
#include <QString>

// The texts that common code shows (the confirmation's caption and buttons) pass through the
// catalogue like every other text. The catalogue hands its lookup in here, so that common code
// needs no area of its own.
using UiTextLookup = QString (*)(const QString &english);

// Installs the lookup; nullptr: texts are shown as written.
void setUiTextLookup(UiTextLookup lookup);
// `english` translated by the installed lookup, or as it stands.
QString uiText(const QString &english);
