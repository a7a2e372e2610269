// Where the simulated arm's window goes beside the program's main window, for the screens
// and main-window places that matter: room beside it on either side, none (a laptop), a
// window manager that centres the main window, a panel that takes an edge.

#include "simplacement.h"

#include <QtTest>

using namespace simplacement;

namespace {

constexpr int kTitle = 26;
// The title bar is the top margin, so the frame is 2 pixels wider and 27 higher than the window.
// The same kTitle goes to besideMain, and the two have to agree.
const QMargins kFrame(1, kTitle, 1, 1);
const QSize kMinimum(500, 480);
// The main window's frame at its opening size.
const QSize kMain = kMainWindowSize.grownBy(kFrame);

} // namespace

class SimPlacementTest : public QObject
{
    Q_OBJECT
private slots:
    void expectedMain_data();
    void expectedMain();
    void beside_data();
    void beside();
    void neverOutsideTheScreen();
};

void SimPlacementTest::expectedMain_data()
{
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("expected");
    // When the main window fits, its frame is expected at the top left of the available area,
    // which need not be the screen's own corner.
    QTest::newRow("wide screen") << QRect(0, 0, 1920, 1080) << QRect(QPoint(0, 0), kMain);
    QTest::newRow("panel on top") << QRect(0, 30, 1920, 1050) << QRect(QPoint(0, 30), kMain);
    // 1366 is narrower than the 1402 of the frame, so the result is the available area itself.
    QTest::newRow("laptop: the whole available area") << QRect(0, 0, 1366, 728) << QRect(0, 0, 1366, 728);
}

void SimPlacementTest::expectedMain()
{
    QFETCH(QRect, available);
    QFETCH(QRect, expected);
    QCOMPARE(expectedMainFrame(available, kFrame), expected);
}

void SimPlacementTest::beside_data()
{
    // The expected numbers rest on a main frame 1402 wide; another kMainWindowSize means working
    // them out again.
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("main");
    QTest::addColumn<QRect>("expected");

    // Room beside the main window: all of the free side's width, the full height.
    QTest::newRow("1920 x 1080, main at the left") << QRect(0, 0, 1920, 1080) << QRect(QPoint(0, 0), kMain)
                                                   << QRect(1402, 0, 518, 1080);
    QTest::newRow("2560 x 1440: all the width that is left")
        << QRect(0, 0, 2560, 1440) << QRect(QPoint(0, 0), kMain) << QRect(1402, 0, 1158, 1440);
    // The main frame covers x 518 to 1919, which leaves 518 on the left. The full height is used
    // although the main window starts at y 40.
    QTest::newRow("main placed at the right") << QRect(0, 0, 1920, 1080) << QRect(QPoint(518, 40), kMain)
                                              << QRect(0, 0, 518, 1080);
    // 1902 - 1402 = 500, exactly kMinimum's width, still counts as room.
    QTest::newRow("just the minimum width left") << QRect(0, 0, 1902, 1000) << QRect(QPoint(0, 0), kMain)
                                                 << QRect(1402, 0, 500, 1000);
    QTest::newRow("panel at the left, room at the right")
        << QRect(48, 24, 2512, 1416) << QRect(QPoint(48, 24), kMain) << QRect(1450, 24, 1110, 1416);

    // No room: the minimum size where it hides the least.
    QTest::newRow("one pixel short of the minimum: bottom right, past the main window's bottom")
        << QRect(0, 0, 1901, 1000) << QRect(QPoint(0, 0), kMain) << QRect(1401, 520, 500, 480);
    // Every place hides equally much here, and the upper one wins, moved down by kTitle to leave
    // the title bar free.
    QTest::newRow("1366 x 768 laptop, main filling it: top right, below its title bar")
        << QRect(0, 0, 1366, 728) << QRect(0, 0, 1366, 728) << QRect(866, kTitle, 500, 480);
    QTest::newRow("laptop with the main window still at its full size")
        << QRect(0, 0, 1366, 768) << QRect(QPoint(0, 0), kMain) << QRect(866, kTitle, 500, 480);
    QTest::newRow("main centred on 1920 x 1080: a bottom corner hides less than a top one")
        << QRect(0, 0, 1920, 1080) << QRect(QPoint(259, 131), kMain) << QRect(1420, 600, 500, 480);
    // At y 0 the window would cover rows 0 to 479 and with them the title bar at 232 to 257, so it
    // starts at 232 + 26 = 258.
    QTest::newRow("main low on the screen: not over its title bar, though the top hides less")
        << QRect(0, 0, 1680, 1050) << QRect(QPoint(0, 232), kMain) << QRect(1180, 258, 500, 480);
    // Rows 0 to 479 end above the main window at 500, so nothing is hidden.
    QTest::newRow("main high on the screen: the top corner above it")
        << QRect(0, 0, 1680, 1400) << QRect(QPoint(0, 500), kMain) << QRect(1180, 0, 500, 480);
    QTest::newRow("screen smaller than the window's minimum: the whole screen")
        << QRect(0, 0, 480, 400) << QRect(0, 0, 480, 400) << QRect(0, 0, 480, 400);
}

void SimPlacementTest::beside()
{
    QFETCH(QRect, available);
    QFETCH(QRect, main);
    QFETCH(QRect, expected);
    QCOMPARE(besideMain(available, main, kTitle, kMinimum), expected);
}

void SimPlacementTest::neverOutsideTheScreen()
{
    // No place in this sweep leaves 500 pixels on the right. Up to x 464 the left has too little
    // room as well; from 547 on it has enough, so both ways of placing are run.
    const QRect available(0, 24, 1366, 720);
    for (int x = -200; x <= 1366; x += 83) {
        for (int y = 0; y <= 768; y += 61) {
            const QRect main(QPoint(x, y), kMain);
            const QRect placed = besideMain(available, main, kTitle, kMinimum);
            // The loops have no row names, so the message gives the main window's place.
            QVERIFY2(available.contains(placed), qPrintable(QStringLiteral("main at %1,%2").arg(x).arg(y)));
            QVERIFY(placed.width() >= kMinimum.width());
        }
    }
}

// Screen and window are passed in as plain rectangles, so a core application without a display is
// enough.
QTEST_GUILESS_MAIN(SimPlacementTest)
#include "tst_simplacement.moc"
