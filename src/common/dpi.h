#pragma once

class QAbstractButton;
class QWidget;

// A design length in pixels (designed at 96 pixels per inch) scaled to the screen, rounded like MulDiv.
int ScaleDimension(int X);
int ScaleDimension(int X, int screenDpi, int designDpi);
// Widen a control to fit its caption: the caption's width in the control's font plus a margin.
void ResizeMyButton(QAbstractButton *MyButton);
void ResizeMyCheckBox(QAbstractButton *MyCheckBox);
