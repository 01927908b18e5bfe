/*
 * Runs the falling-character animation on a grid of 8 x 12 pixel cells over a given surface size,
 * without drawing anything itself. InitMatrix records the size and deals two drops per column;
 * each UpdateMatrix tick gives every drop a random character, emits its erase, dim and bright
 * cells, and moves it down when its speed allows. The random source can be injected, so ticks
 * become repeatable. Before InitMatrix the grid is empty and a tick returns no cells.
 */
#include "about/matrixrain.h"

#include <QRandomGenerator>
#include <algorithm>

MatrixRain::MatrixRain(std::function<int(int)> random)
    : m_random(std::move(random))
{
    // Reserved at full capacity, so adding drops never reallocates and references returned by
    // drop() stay valid.
    m_drops.reserve(MaxDrops);
}

int MatrixRain::random(int n) const
{
    // A zero or negative bound gives 0 without calling the generator.
    if (n <= 0)
        return 0;
    return m_random ? m_random(n) : static_cast<int>(QRandomGenerator::global()->bounded(n));
}

void MatrixRain::InitMatrix(int bitmapWidth, int bitmapHeight)
{
    m_frameCount = 0;
    m_bitmapWidth = bitmapWidth;
    m_bitmapHeight = bitmapHeight;
    m_started = true;
    SetupMatrix();
}

void MatrixRain::SetupMatrix()
{
    m_charWidth = 8;
    m_charHeight = 12;
    m_matrixWidth = m_bitmapWidth / m_charWidth;
    m_matrixHeight = m_bitmapHeight / m_charHeight;
    InitDrops();
}

void MatrixRain::InitDrops()
{
    m_drops.clear();
    for (int i = 0; i < 2 * m_matrixWidth; ++i)
        AddDrop();
}

void MatrixRain::AddDrop()
{
    // The table has a fixed capacity; a surface wider than 2500 columns gets no further drops.
    if (DropCount() >= MaxDrops || m_matrixWidth <= 0)
        return;
    TDrop drop;
    drop.column = DropCount() % m_matrixWidth; // every column receives two drops
    // Starts on any row from 0 to matrixHeight - 1, with speed 1 to 3 and brightness 0 to 99.
    drop.row = random(m_matrixHeight);
    drop.speed = 1 + random(3);
    drop.brightness = random(100);
    m_drops.push_back(drop);
}

void MatrixRain::restartAtTop(TDrop &drop)
{
    drop.row = 0;
    drop.speed = 1 + random(3);
    drop.brightness = random(100);
}

std::vector<MatrixCell> MatrixRain::UpdateMatrix()
{
    std::vector<MatrixCell> cells;
    cells.reserve(m_drops.size() * 3);
    for (TDrop &drop : m_drops) {
        const QChar c = MatrixChars.isEmpty() ? QChar(QLatin1Char(' '))
                                              : MatrixChars.at(random(static_cast<int>(MatrixChars.size())));
        DrawDrop(drop, c, cells);
        // Between moves the head only changes its character.
        if (m_frameCount % std::max(1, drop.speed) != 0)
            continue;
        // Example: speed 3 moves on frames 0, 3, 6 and so on; speed 1 moves every frame.
        ++drop.row;
        // With 31 rows a head goes down to row 32, below the grid, and restarts at the top on
        // reaching 33.
        if (drop.row > m_matrixHeight + 1)
            restartAtTop(drop);
    }
    ++m_frameCount;
    return cells;
}

namespace {

// An opaque colour from red, green and blue 0..255.
constexpr MatrixColour opaqueColour(int red, int green, int blue)
{
    // Alpha is always 255, and each component is cut to its low 8 bits.
    return 0xffu << 24 | (unsigned(red) & 0xffu) << 16 | (unsigned(green) & 0xffu) << 8 | (unsigned(blue) & 0xffu);
}

} // namespace

MatrixColour MatrixRain::levelColour(int level)
{
    // Example: level 255 gives (150, 255, 100) and level 85 gives (50, 85, 33).
    return opaqueColour(level * 150 / 255, level, level * 100 / 255);
}

void MatrixRain::DrawDrop(const TDrop &drop, QChar c, std::vector<MatrixCell> &cells) const
{
    const int x = drop.column * m_charWidth;
    // The tail: the cell TailDistance rows above the head, counted cyclically, is erased.
    int t = drop.row - TailDistance;
    // Example with 31 rows: head row 5 gives -35, then -3, then 29, so row 29 is erased.
    while (t < 0)
        t += m_matrixHeight + 1;
    cells.push_back({MatrixCell::Erase, x, t * m_charHeight, QChar(), opaqueColour(0, 0, 0)});
    // Brightness 99 gives 252 for the head and 84 for the cell above it.
    const int bright = drop.brightness * 255 / 100;
    const int dim = bright / 3;
    // A head on row 0 has no cell above it to dim.
    if (drop.row > 0)
        cells.push_back({MatrixCell::Dim, x, (drop.row - 1) * m_charHeight, c, levelColour(dim)});
    cells.push_back({MatrixCell::Bright, x, drop.row * m_charHeight, c, levelColour(bright)});
}
