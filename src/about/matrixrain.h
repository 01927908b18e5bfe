#pragma once
#include <QChar>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <vector>

// A colour as the window's pixel values hold it: 0xAARRGGBB (Qt's QRgb), so the window paints it as
// it is.
using MatrixColour = quint32;

// One falling column head of the About box's animation.
struct TDrop {
    int column = 0;     // grid column
    int row = 0;        // grid row of the head
    int speed = 1;      // 1 to 3: the head moves one row every `speed` ticks
    int brightness = 0; // 0 to 99
};

// One cell the animation paints during a tick, in pixels of the window's surface.
struct MatrixCell {
    enum Kind { Erase, Dim, Bright };
    Kind kind = Erase;
    int x = 0;
    int y = 0;
    QChar character;         // empty for Erase
    MatrixColour colour = 0; // black for Erase
};

// The falling-character animation of the About box without any window: the grid, the drop table and
// what each tick paints. The window turns the cells of a tick into pixels.
class MatrixRain {
public:
    static constexpr int MaxDrops = 5000;
    static constexpr int TailDistance = 40;

    // Random(n) returns an integer from 0 to n - 1; the default is the program's random source.
    explicit MatrixRain(std::function<int(int)> random = {});

    QString MatrixChars = QStringLiteral("zelmora");

    // Starts the animation for a surface of the given outer size: FrameCount 0, then SetupMatrix.
    void InitMatrix(int bitmapWidth, int bitmapHeight);
    // The grid from the recorded size (8 x 12 pixel cells) and a new set of drops.
    void SetupMatrix();
    void InitDrops();
    void AddDrop();
    // One tick: every drop redraws (and maybe moves) its head; returns the cells painted, in order.
    std::vector<MatrixCell> UpdateMatrix();

    // The green-tinted colour of a brightness level 0..255.
    static MatrixColour levelColour(int level);

    bool started() const { return m_started; }
    int matrixWidth() const { return m_matrixWidth; }
    int matrixHeight() const { return m_matrixHeight; }
    int charWidth() const { return m_charWidth; }
    int charHeight() const { return m_charHeight; }
    int bitmapWidth() const { return m_bitmapWidth; }
    int bitmapHeight() const { return m_bitmapHeight; }
    int DropCount() const { return static_cast<int>(m_drops.size()); }
    int FrameCount() const { return m_frameCount; }
    TDrop &drop(int index) { return m_drops[static_cast<size_t>(index)]; }
    const TDrop &drop(int index) const { return m_drops[static_cast<size_t>(index)]; }

private:
    void DrawDrop(const TDrop &drop, QChar c, std::vector<MatrixCell> &cells) const;
    void restartAtTop(TDrop &drop);
    int random(int n) const;

    std::function<int(int)> m_random;
    std::vector<TDrop> m_drops;
    bool m_started = false;
    int m_matrixWidth = 0;
    int m_matrixHeight = 0;
    int m_charWidth = 8;
    int m_charHeight = 12;
    int m_bitmapWidth = 0;
    int m_bitmapHeight = 0;
    int m_frameCount = 0;
};
