#pragma once
#include <QPoint>
#include <QSize>

class IniFile;

// The window placement read back from the settings at start.
struct SavedPlacement {
    bool hasPosition = false; // both "Left" and "Top" stored: otherwise the window is centred
    QPoint position;
    QSize size; // outer size
    bool maximized = false;
};

// Applies the placement rules to the stored values and the primary screen's size.
SavedPlacement readPlacement(const IniFile &ini, QSize screen);
