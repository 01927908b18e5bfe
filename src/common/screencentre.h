#pragma once
class QWidget;

// Places a window so that its outer rectangle (frame included) is centred on the screen the
// application's main window is on, rather than over that window.
void CentreOnScreen(QWidget *window);
