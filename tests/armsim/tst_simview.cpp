// The simulated arm's window over a running simulator: the host's bytes arrive through the
// pseudo-terminal, and the window lists them, draws the arm where the board has it, and
// redraws only while the arm moves.

#include "armframes.h"
#include "armpose.h"
#include "armsim.h"
#include "armview.h"
#include "ptyclient.h"
#include "simwindow.h"
#include "trafficmodel.h"

#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <memory>

using namespace armframes;

Q_DECLARE_METATYPE(ArmBoard::Positions)

namespace {

QString cell(const TrafficModel *model, int row, int column)
{
    return model->data(model->index(row, column), Qt::DisplayRole).toString();
}

} // namespace

class TestSimView : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void listsFramesRepliesAndBrokenBytesInOrder();
    void drawingFollowsTheArmAndRestsWhenItStops();
    void pauseHoldsNewRowsUntilResumed();
    void savesTheListAsCsv();
    void simulatorOutlivesItsWindow();
    void floodBytesShowMarkedAsSuch();
    void remarkIsReadableAtTheFirstSize_data();
    void remarkIsReadableAtTheFirstSize();
    void sideViewHoldsTheWholeReach_data();
    void sideViewHoldsTheWholeReach();
    void jawsFromAboveFollowTheHand_data();
    void jawsFromAboveFollowTheHand();

private:
    // The window draws what the board holds now.
    bool drawsTheBoard() const
    {
        const ArmSim::Snapshot s = m_sim->snapshot();
        const armpose::Pose want = armpose::poseOf(s.positions, s.servoType);
        const armpose::Pose &drawn = m_window->armView()->pose();
        return drawn.base == want.base && drawn.shoulder == want.shoulder && drawn.elbow == want.elbow
               && drawn.wrist == want.wrist && drawn.rotation == want.rotation && drawn.opening == want.opening;
    }
    int rows() const { return m_window->traffic()->rowCount(); }

    std::unique_ptr<ArmSim> m_sim;
    std::unique_ptr<SimWindow> m_window;
    PtyClient m_host;
};

void TestSimView::init()
{
    m_sim = std::make_unique<ArmSim>();
    m_window = std::make_unique<SimWindow>(*m_sim);
    QString error;
    QVERIFY2(m_sim->start(&error), qPrintable(error));
    QVERIFY(m_host.open(m_sim->devicePath()));
    m_window->show();
}

void TestSimView::cleanup()
{
    m_host.close();
    m_sim->stop();
    m_window.reset();
    m_sim.reset();
}

void TestSimView::listsFramesRepliesAndBrokenBytesInOrder()
{
    QCOMPARE(m_host.exchange(frame(1), 6).size(), 6);
    QVERIFY(m_host.write(bytes({0x00, 0x13}) + jog(0, 8, 0) + frame(0x63)));

    QTRY_COMPARE(rows(), 5);
    const TrafficModel *t = m_window->traffic();
    const QStringList commands{"CMD_READ_VER", "CMD_READ_VER", "broken bytes", "CMD_XYZ_CONTROL", "unknown command 99"};
    const QStringList ways{"host → arm", "arm → host", "host → arm", "host → arm", "host → arm"};
    for (int r = 0; r < 5; ++r) {
        QCOMPARE(cell(t, r, TrafficModel::Command), commands.at(r));
        QCOMPARE(cell(t, r, TrafficModel::Direction), ways.at(r));
    }
    QCOMPARE(cell(t, 1, TrafficModel::Parameters), QStringLiteral("servo type 1, version 1"));
    QCOMPARE(cell(t, 2, TrafficModel::Bytes), QStringLiteral("00 13"));
    QCOMPARE(cell(t, 3, TrafficModel::Parameters), QStringLiteral("X 0, Y +8, Z 0 mm"));
    QVERIFY(cell(t, 4, TrafficModel::Remark).startsWith(QLatin1String("refused: ")));
    // Times in seconds since the window opened, never going back.
    double previous = 0;
    for (int r = 0; r < 5; ++r) {
        const double time = cell(t, r, TrafficModel::Time).toDouble();
        QVERIFY(time >= previous);
        previous = time;
    }
}

void TestSimView::drawingFollowsTheArmAndRestsWhenItStops()
{
    QVERIFY(!m_window->isAnimating());
    QVERIFY(drawsTheBoard());

    // A long glide redraws until a stop holds the arm where it got to.
    const std::array<int, 6> far{1000, 2000, 1000, 1000, 2000, 2000};
    QVERIFY(m_host.write(moveAll(20000, far)));
    QTRY_VERIFY(m_window->isAnimating());
    QTRY_VERIFY(m_sim->positions() != ArmBoard::homePose(1));
    QVERIFY(m_host.write(emptyMove()));
    QTRY_VERIFY(!m_window->isAnimating());
    QVERIFY(drawsTheBoard());
    const ArmBoard::Positions held = m_sim->positions();
    QVERIFY(held != ArmBoard::homePose(1) && held != far);

    // A short glide ends by itself at its target.
    const std::array<int, 6> near{1200, 1600, 1100, 1000, 1600, 1400};
    QVERIFY(m_host.write(moveAll(300, near)));
    QTRY_VERIFY(!m_window->isAnimating() && m_sim->positions() == near && drawsTheBoard());

    // A one-servo move is drawn at once and starts nothing.
    QVERIFY(m_host.write(move(6, 2300)));
    QTRY_COMPARE(m_window->armView()->pose().base, armpose::angleOf(2300, 1));
    QVERIFY(!m_window->isAnimating());

    // A stored group played until stopped keeps the drawing going; the stop rests it.
    QVERIFY(m_host.exchange(download(3, 2, 0, 200, far), 4).size() == 4);
    QVERIFY(m_host.exchange(download(3, 2, 1, 200, near), 4).size() == 4);
    QVERIFY(m_host.write(frame(6, {3, 0, 0})));
    QTRY_VERIFY(m_window->isAnimating());
    QVERIFY(m_host.write(frame(7)));
    QTRY_VERIFY(!m_window->isAnimating());
    QVERIFY(drawsTheBoard());
}

void TestSimView::pauseHoldsNewRowsUntilResumed()
{
    QVERIFY(m_host.write(jog(0, 2, 0)));
    QTRY_COMPARE(rows(), 1);

    m_window->setPaused(true);
    QVERIFY(m_host.write(jog(0, 4, 0) + jog(0, 6, 0)));
    QTRY_COMPARE(m_window->heldCount(), 2);
    QCOMPARE(rows(), 1);
    // The arm is still drawn as it moves while the list holds still.
    QTRY_VERIFY(drawsTheBoard());

    m_window->setPaused(false);
    QCOMPARE(m_window->heldCount(), 0);
    QCOMPARE(rows(), 3);
    QCOMPARE(cell(m_window->traffic(), 2, TrafficModel::Parameters), QStringLiteral("X 0, Y +6, Z 0 mm"));

    m_window->clearTraffic();
    QCOMPARE(rows(), 0);
}

void TestSimView::savesTheListAsCsv()
{
    QVERIFY(m_host.write(jog(2, 0, 0) + reset()));
    QTRY_COMPARE(rows(), 2);
    m_window->setPaused(true);
    QVERIFY(m_host.write(frame(7)));
    QTRY_COMPARE(m_window->heldCount(), 1);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("traffic.csv"));
    QString error;
    QVERIFY2(m_window->saveTraffic(path, &error), qPrintable(error));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    // The header, the two rows shown and the one held by the pause, then the final newline.
    QCOMPARE(lines.size(), 5);
    QVERIFY(lines.at(0).startsWith("time_s,"));
    QVERIFY(lines.at(1).contains(",CMD_XYZ_CONTROL,"));
    QVERIFY(lines.at(2).contains(",CMD_RESET,"));
    QVERIFY(lines.at(3).contains(",CMD_FULL_ACTION_STOP,"));

    QVERIFY(!m_window->saveTraffic(dir.filePath(QStringLiteral("no such folder/traffic.csv")), &error));
    QVERIFY(!error.isEmpty());
}

void TestSimView::simulatorOutlivesItsWindow()
{
    QVERIFY(m_host.write(jog(0, 2, 0)));
    QTRY_COMPARE(rows(), 1);
    m_window.reset();
    // The simulator goes on telling into a window that is gone, and goes on answering.
    QVERIFY(m_host.write(jog(0, 2, 0)));
    QCOMPARE(m_host.exchange(frame(1), 6).size(), 6);
    QVERIFY(m_sim->waitForFrames(3, 2000));
    QCoreApplication::processEvents();
}

void TestSimView::floodBytesShowMarkedAsSuch()
{
    m_sim->setFault(ArmFault::Flood);
    const QByteArray flooded = m_host.readCount(4096, 5000);
    QVERIFY(flooded.size() >= 4096);
    m_sim->setFault(ArmFault::None);

    const TrafficModel *t = m_window->traffic();
    QTRY_VERIFY(rows() > 0);
    QCOMPARE(cell(t, 0, TrafficModel::Direction), QStringLiteral("arm → host"));
    QCOMPARE(cell(t, 0, TrafficModel::Command), QStringLiteral("flood bytes"));
    QVERIFY(!cell(t, 0, TrafficModel::Remark).isEmpty());
    // The first bytes as they went out, and how many there were.
    QVERIFY(flooded.startsWith(t->items().at(0).bytes));
    QVERIFY(!t->items().at(0).bytes.isEmpty());
    QVERIFY(cell(t, 0, TrafficModel::Parameters).contains(QLatin1String("flood bytes")));
}

void TestSimView::remarkIsReadableAtTheFirstSize_data()
{
    QTest::addColumn<QByteArray>("sent");
    QTest::newRow("refused: too few parameters") << frame(3, {6, 0xE8});
    QTest::newRow("held at the range's end") << move(5, 65535);
    QTest::newRow("empty slot") << frame(6, {254, 1, 0});
}

// The reason a frame was refused or changed shows whole, without scrolling sideways, in the
// window as it first opens.
void TestSimView::remarkIsReadableAtTheFirstSize()
{
    QFETCH(QByteArray, sent);
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QVERIFY(m_host.write(sent));
    QTRY_COMPARE(rows(), 1);
    const QString remark = cell(m_window->traffic(), 0, TrafficModel::Remark);
    QVERIFY(!remark.isEmpty());

    const QTableView *table = m_window->table();
    const int needed = table->fontMetrics().horizontalAdvance(remark) + 2 * table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 6;
    QVERIFY2(table->columnWidth(TrafficModel::Remark) >= needed,
             qPrintable(QStringLiteral("%1 px for \"%2\"").arg(table->columnWidth(TrafficModel::Remark)).arg(remark)));
    QCOMPARE(table->horizontalScrollBar()->value(), 0);
    const int right = table->columnViewportPosition(TrafficModel::Remark) + table->columnWidth(TrafficModel::Remark);
    QVERIFY2(right <= table->viewport()->width(),
             qPrintable(QStringLiteral("ends at %1 of %2 px").arg(right).arg(table->viewport()->width())));
}

void TestSimView::sideViewHoldsTheWholeReach_data()
{
    QTest::addColumn<ArmBoard::Positions>("positions");
    // PWM servos: the shoulder at 500 leans the upper arm fully back, at 2500 fully forward.
    QTest::newRow("stretched out backwards") << ArmBoard::Positions{770, 1500, 1500, 1500, 500, 1500};
    QTest::newRow("stretched out forwards") << ArmBoard::Positions{770, 1500, 1500, 1500, 2500, 1500};
    QTest::newRow("upright") << ArmBoard::Positions{770, 1500, 1500, 1500, 1500, 1500};
    QTest::newRow("hand back over the top") << ArmBoard::Positions{770, 1500, 2000, 2000, 1300, 1500};
}

void TestSimView::sideViewHoldsTheWholeReach()
{
    QFETCH(ArmBoard::Positions, positions);
    const armpose::Pose pose = armpose::poseOf(positions, 1);
    const QRectF world = armsketch::sideViewWorld();
    for (const QPointF &at : {pose.shoulderAt, pose.elbowAt, pose.wristAt, pose.tipAt}) {
        // With room for the link's width.
        const QRectF around(at - QPointF(8, 8), QSizeF(16, 16));
        QVERIFY2(world.contains(around), qPrintable(QStringLiteral("(%1, %2)").arg(at.x()).arg(at.y())));
    }
}

void TestSimView::jawsFromAboveFollowTheHand_data()
{
    QTest::addColumn<ArmBoard::Positions>("positions");
    QTest::addColumn<int>("way"); // +1 along the base's heading, -1 against it, 0 seen end-on
    QTest::newRow("reaching forward") << ArmBoard::Positions{770, 1500, 1500, 1500, 2500, 1500} << 1;
    QTest::newRow("reaching back over the top") << ArmBoard::Positions{770, 1500, 2000, 2000, 1300, 1500} << -1;
    QTest::newRow("reaching back, base turned") << ArmBoard::Positions{770, 1500, 1500, 1500, 500, 2200} << -1;
    QTest::newRow("upright") << ArmBoard::Positions{770, 1500, 1500, 1500, 1500, 1500} << 0;
}

void TestSimView::jawsFromAboveFollowTheHand()
{
    QFETCH(ArmBoard::Positions, positions);
    QFETCH(int, way);
    const armpose::Pose pose = armpose::poseOf(positions, 1);
    const armsketch::JawsFromAbove jaws = armsketch::jawsFromAbove(pose);
    // The base's heading from above: + turns left, toward -x with forward up.
    const double turn = pose.base * M_PI / 180;
    const QPointF heading(-std::sin(turn), std::cos(turn));
    const double alongHeading = QPointF::dotProduct(jaws.along, heading);
    const double length = std::hypot(jaws.along.x(), jaws.along.y());
    if (way == 0) {
        QVERIFY2(length < 0.01, qPrintable(QString::number(length)));
    } else {
        QVERIFY2(alongHeading * way > 0.5, qPrintable(QString::number(alongHeading)));
        QVERIFY(qFuzzyCompare(std::abs(alongHeading), length));
    }
    // The jaws end where the hand's point is, seen from above.
    QVERIFY(std::abs(QPointF::dotProduct(jaws.tip, heading) - pose.tipAt.x()) < 1e-6);
}

QTEST_MAIN(TestSimView)
#include "tst_simview.moc"
