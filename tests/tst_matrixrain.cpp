/*
 * Checks the falling-character animation through its public state. InitMatrix cuts the area into
 * cells 8 pixels wide and 12 high and places two drops per column, up to MaxDrops. Each
 * UpdateMatrix call advances one tick, moves drops by their speed and returns the cells to draw.
 * Most tests pass in a random source so that each drop's row, speed, brightness and character are
 * known beforehand. They also set drops directly through drop(i) before ticking. The expected cell
 * lists are in drop order: an erased cell, a dimmed cell above the head, then the head.
 */
#include "testenv.h"
#include "about/matrixrain.h"

#include <QtTest>
#include <deque>

// The rules of the About box's falling-character animation.
class TestMatrixRain : public QObject {
    Q_OBJECT

    // A random source that replays given numbers (each taken modulo n), then answers 0.
    static std::function<int(int)> replay(std::deque<int> *numbers)
    {
        // The deque is shared by pointer, so a test can refill it between ticks and the same
        // MatrixRain picks up the new numbers.
        return [numbers](int n) {
            // Once the numbers run out, every draw is 0, so row, character and the low end of each
            // range are used from then on.
            if (numbers->empty())
                return 0;
            const int value = numbers->front();
            numbers->pop_front();
            return value % n;
        };
    }

    // Keeps the order of the returned cells, so front() is the first drop's cell of that kind.
    static std::vector<MatrixCell> cellsOf(const std::vector<MatrixCell> &cells, MatrixCell::Kind kind)
    {
        std::vector<MatrixCell> found;
        for (const MatrixCell &cell : cells)
            if (cell.kind == kind)
                found.push_back(cell);
        return found;
    }

private slots:
    void grid_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("drops");
        // 462 / 8 = 57 columns (57.75 rounded down), 408 / 12 = 34 rows, and two drops per column
        // gives 114.
        QTest::newRow("462 x 408") << 462 << 408 << 57 << 34 << 114;
        // An area smaller than one cell in both directions gives an empty grid with no drops.
        QTest::newRow("just under a cell") << 7 << 11 << 0 << 0 << 0;
        // 20000 / 8 = 2500 columns; two drops each gives 5000, the largest count the test expects.
        QTest::newRow("2500 columns: exactly the cap") << 20000 << 120 << 2500 << 10 << 5000;
        // 5000 columns would ask for 10000 drops, but the count stays at 5000 and the columns
        // repeat through i % columns.
        QTest::newRow("wider: still the cap") << 40000 << 120 << 5000 << 10 << 5000;
    }

    void grid()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, columns);
        QFETCH(int, rows);
        QFETCH(int, drops);
        MatrixRain rain;
        rain.InitMatrix(width, height);
        QCOMPARE(rain.charWidth(), 8);
        QCOMPARE(rain.charHeight(), 12);
        QCOMPARE(rain.matrixWidth(), columns);
        QCOMPARE(rain.matrixHeight(), rows);
        QCOMPARE(rain.DropCount(), drops);
        for (int i = 0; i < rain.DropCount(); ++i) {
            const TDrop &drop = rain.drop(i);
            QCOMPARE(drop.column, i % columns); // every column gets two drops (until the cap)
            QVERIFY(drop.row >= 0 && drop.row < rows);
            QVERIFY(drop.speed >= 1 && drop.speed <= 3);
            QVERIFY(drop.brightness >= 0 && drop.brightness <= 99);
        }
        // AddDrop must not push the count past MaxDrops even when the grid is already at the cap.
        rain.AddDrop();
        QVERIFY(rain.DropCount() <= MatrixRain::MaxDrops);
    }

    void newDropTakesRowSpeedAndBrightness()
    {
        // Taken in order as row (5 % 10), speed (2, giving 3, the top of the 1..3 range) and
        // brightness (77 % 100); the trailing zeros feed the second drop.
        std::deque<int> numbers{5, 2, 77, 0, 0, 0};
        MatrixRain rain(replay(&numbers));
        rain.InitMatrix(8, 120); // one column, ten rows, two drops
        QCOMPARE(rain.DropCount(), 2);
        QCOMPARE(rain.drop(0).row, 5);
        QCOMPARE(rain.drop(0).speed, 3);
        QCOMPARE(rain.drop(0).brightness, 77);
    }

    void speedThreeMovesEveryThirdTick()
    {
        // Every draw is 0, so drop 1 keeps row 0 and character choice cannot disturb the moves
        // being counted.
        MatrixRain rain([](int) { return 0; });
        rain.InitMatrix(8, 240); // one column, 20 rows
        rain.drop(0) = TDrop{0, 5, 3, 50};
        rain.drop(1) = TDrop{0, 0, 1, 0};
        QList<int> rows, heads;
        for (int tick = 0; tick < 7; ++tick) {
            const auto bright = cellsOf(rain.UpdateMatrix(), MatrixCell::Bright);
            heads << bright.front().y / 12; // the drop's head is drawn where it was at the tick
            rows << rain.drop(0).row;
        }
        // Drop 0 moves only on frames 0, 3 and 6, the frames where the frame count is a multiple
        // of its speed of 3; the head is drawn before the move.
        QCOMPARE(heads, (QList<int>{5, 6, 6, 6, 7, 7, 7}));
        QCOMPARE(rows, (QList<int>{6, 6, 6, 7, 7, 7, 8}));
        QCOMPARE(rain.FrameCount(), 7);
    }

    void dropPastTheBottomRestartsAtTheTop()
    {
        std::deque<int> numbers;
        MatrixRain rain(replay(&numbers));
        // 16 / 8 = 2 columns and 120 / 12 = 10 rows, so four drops; drop 1 sits in column 1.
        rain.InitMatrix(16, 120); // two columns, matrixHeight 10
        rain.drop(1) = TDrop{1, 10, 1, 40};
        rain.UpdateMatrix();
        QCOMPARE(rain.drop(1).row, 11); // matrixHeight + 1 is still inside the cycle
        // Next tick: characters of drops 0..3, then drop 1's new speed and brightness.
        numbers = {0, 0, 1, 63, 0, 0};
        rain.drop(0).speed = 2; // drop 0 does not move on this tick (FrameCount 1)
        rain.UpdateMatrix();
        // Row 11 is past the 0..10 cycle, so the drop restarts at row 0 in the same column, with
        // the replayed 1 and 63 turned into speed 2 and brightness 63.
        QCOMPARE(rain.drop(1).row, 0);
        QCOMPARE(rain.drop(1).column, 1);
        QCOMPARE(rain.drop(1).speed, 2);
        QCOMPARE(rain.drop(1).brightness, 63);
    }

    void tail_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("erasedRow");
        // 33 rows give a cycle of 34; the erased cell is 6 rows above the head, so row 20 erases
        // row 14.
        QTest::newRow("34-row cycle: 6 above") << 33 * 12 << 20 << 14;
        // 3 - 6 = -3, wrapped by the 34-row cycle, gives row 31.
        QTest::newRow("34-row cycle: wraps") << 33 * 12 << 3 << 31;
        // With 40 rows the erased cell is 40 rows above the head: row 40 erases row 0, and row 10
        // wraps to 10 - 40 + 41 = 11.
        QTest::newRow("41-row cycle: 40 above") << 40 * 12 << 40 << 0;
        QTest::newRow("41-row cycle: wraps") << 40 * 12 << 10 << 11;
        // 50 rows still erase 40 rows above the head: 45 - 40 = 5.
        QTest::newRow("51-row cycle: 40 above") << 50 * 12 << 45 << 5;
    }

    void tail()
    {
        QFETCH(int, height);
        QFETCH(int, row);
        QFETCH(int, erasedRow);
        MatrixRain rain([](int) { return 0; });
        rain.InitMatrix(8, height);
        rain.drop(0) = TDrop{0, row, 1, 99};
        const auto cells = rain.UpdateMatrix();
        const auto erased = cellsOf(cells, MatrixCell::Erase);
        // The erased cell's pixel position is its row times the 12-pixel cell height, in the
        // drop's column 0.
        QCOMPARE(erased.front().y, erasedRow * 12);
        QCOMPARE(erased.front().x, 0);
    }

    void cellsAndColours()
    {
        MatrixRain rain([](int n) { return n - 1; }); // always the last character: 'a'
        rain.InitMatrix(8, 240);                      // two drops
        rain.drop(0) = TDrop{1, 4, 1, 99};
        rain.drop(1) = TDrop{0, 0, 1, 30};
        auto cells = rain.UpdateMatrix();
        // Drop 0: erase, dim above the head, head.
        QCOMPARE(cells[1].kind, MatrixCell::Dim);
        // Column 1 times the 8-pixel width gives x 8; the dim cell is one row above the head, so
        // row 3 times 12 gives y 36.
        QCOMPARE(cells[1].x, 8);
        QCOMPARE(cells[1].y, 36);
        QCOMPARE(cells[1].character, QLatin1Char('a'));
        // 0xAARRGGBB, opaque: the level 252 / 3 tinted green.
        QCOMPARE(cells[1].colour, 0xff000000u | (84 * 150 / 255) << 16 | 84 << 8 | (84 * 100 / 255));
        // The head stays at row 4 (y 48), drawn where the drop was before it moved.
        QCOMPARE(cells[2].kind, MatrixCell::Bright);
        QCOMPARE(cells[2].y, 48);
        // Brightness 99 gives level 99 * 255 / 100 = 252; green is the level, red is 252 * 150 /
        // 255 = 148 and blue is 252 * 100 / 255 = 98.
        QCOMPARE(cells[2].colour, 0xff000000u | 148 << 16 | 252 << 8 | 98);
        // Drop 1 at row 0: no dimmed cell.
        QCOMPARE(cells.size(), size_t(5));
        QCOMPARE(cells[3].kind, MatrixCell::Erase);
        QCOMPARE(cells[4].kind, MatrixCell::Bright);
        QCOMPARE(cells[4].y, 0);
        // Brightness 30 gives level 30 * 255 / 100 = 76, passed through the same level-to-colour
        // rule.
        QCOMPARE(cells[4].colour, MatrixRain::levelColour(30 * 255 / 100));
    }

    void charactersComeFromMatrixChars()
    {
        MatrixRain rain;
        // 50 columns by 16 rows gives 100 drops; over 20 ticks the default random source draws
        // enough characters to meet all seven letters.
        rain.InitMatrix(400, 200);
        QSet<QChar> seen;
        for (int tick = 0; tick < 20; ++tick)
            for (const MatrixCell &cell : rain.UpdateMatrix())
                if (cell.kind != MatrixCell::Erase)
                    seen.insert(cell.character);
        for (QChar c : seen)
            QVERIFY(QStringLiteral("zelmora").contains(c));
        QCOMPARE(seen.size(), 7); // z e l m o r a
    }
};

ORVENDALE_TEST_MAIN(TestMatrixRain)
#include "tst_matrixrain.moc"
