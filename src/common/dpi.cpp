#include "common/dpi.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <cstdlib>

int ScaleDimension(int X, int screenDpi, int designDpi)
{
    if (designDpi == 0)
        return -1;
    // 64-bit product, rounded half away from zero, as MulDiv does.
    const long long product = static_cast<long long>(X) * screenDpi;
    const long long half = std::llabs(static_cast<long long>(designDpi)) / 2;
    const bool negative = (product < 0) != (designDpi < 0);
    const long long quotient = (std::llabs(product) + half) / std::llabs(static_cast<long long>(designDpi));
    return static_cast<int>(negative ? -quotient : quotient);
}

int ScaleDimension(int X)
{
    // Qt scales the whole layout itself; a window here is laid out for the screen it opens on, so
    // the screen's and the window's pixels per inch are the same logical value.
    const QScreen *screen = QGuiApplication::primaryScreen();
    const int dpi = screen ? qRound(screen->logicalDotsPerInch()) : 96;
    return ScaleDimension(X, dpi, dpi);
}

namespace {
// The caption's width plus a fixed margin. A button's small icon (the folder of "Browse...") lies
// within that margin, as in the designed window, so the icon adds nothing to the width.
void fitToCaption(QAbstractButton *control, int margin)
{
    const QFontMetrics metrics(control->font());
    control->setFixedWidth(metrics.horizontalAdvance(control->text()) + ScaleDimension(margin));
}
} // namespace

void ResizeMyButton(QAbstractButton *MyButton)
{
    fitToCaption(MyButton, 50);
}

void ResizeMyCheckBox(QAbstractButton *MyCheckBox)
{
    fitToCaption(MyCheckBox, 30);
}
