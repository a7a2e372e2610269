// The shipped program on a real (virtual) X display, driven only with input from the X
// server and judged by what the simulated arm receives and by the windows it shows. Each
// case has a display, a window manager, an arm and a program of its own.
#include "armframes.h"
#include "desktop.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTest>

#include <array>
#include <chrono>
#include <memory>

namespace {

qint64 nowUs()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

bool isCommand(const Desktop::Frame &f, int command)
{
    return f.bytes.size() >= 4 && quint8(f.bytes.at(3)) == command;
}

using armframes::cmd::kJog;
using armframes::cmd::kMove;
using armframes::cmd::kReadDeviation;
using armframes::cmd::kReadVersion;
using armframes::cmd::kStopStored;

// The move time of a six-servo move.
int moveTime(const Desktop::Frame &f)
{
    return quint8(f.bytes.at(5)) | quint8(f.bytes.at(6)) << 8;
}

// The home pose of bus servos, which the window shows both at start and once connected to
// an arm of bus servos.
const std::array<int, 6> kBusHome{{226, 500, 177, 129, 408, 500}};

} // namespace

// Connects through the selector, and ends the case when that failed.
#define CONNECT_ARM()                                                                          \
    do {                                                                                       \
        connectArm();                                                                          \
        if (QTest::currentTestFailed())                                                        \
            return;                                                                            \
    } while (false)

class RealDisplayTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void connectThroughSelector();
    void sliderDragMovesOneServo();
    void keyHeldJogsAtTickPace_data();
    void keyHeldJogsAtTickPace();
    void languageSwitchByMouse();
    void openPlayAndSaveThroughFileDialogs();
    void closeDuringReadEndsAtOnce();
    void durationTypedDuringARunIsKept();
    void twoKeysHeldJogTogether();
    void escapeStopsTheRunAndTheArm();
    void longFrameStopsAtOnce_data();
    void longFrameStopsAtOnce();
    void slowerRunSetInTheSpeedBox();
    void speedTypedDuringARunCountsOnEnter();
    void pulledCableComesBack();
    void readableAndWholeOnALaptop();

private:
    QPoint at(const QString &widget) const;
    QPoint onScreen(const QPoint &inWindow) const;
    QList<Desktop::Frame> framesSince(int first) const;
    QList<Desktop::Frame> commandsSince(int first, int command) const;
    XSession::WindowInfo waitForPopup();
    bool waitForPopupGone();
    XSession::WindowInfo waitForDialog();
    bool waitForMainWindow();
    void closeWindow();
    void connectArm();
    QString writeInFolder(const QString &name, const QByteArray &bytes) const;
    bool openThroughDialog(const QString &path);
    bool waitForDetection(int first, bool *asked, int timeoutMs = 5000);
    bool openCoordinateTab();
    void addFramesOf(int durationMs, int count);

    // Where the window's widgets stand (window coordinates), read once by the layout
    // probe: the same window on the same kind of display.
    QHash<QString, QRect> widgets;
    QHash<QString, QRect> handles;
    QHash<QString, QRect> tabs;
    QHash<QString, QRect> cells; // "row:column" of the action table holding three frames
    QStringList problems;        // what the layout probe found wrong: "<language> <what>"
    std::unique_ptr<Desktop> desk;
};

void RealDisplayTest::initTestCase()
{
    for (const char *tool : {"Xvfb", "openbox"}) {
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 is missing (scripts/deps installs it)").arg(QLatin1String(tool))));
    }
    Desktop probeDesk;
    QVERIFY2(probeDesk.startDisplay(false), qPrintable(probeDesk.error()));
    WindowLayout layout;
    QString error;
    QVERIFY2(probeLayout(probeDesk, &layout, &error), qPrintable(error));
    widgets = layout.widgets;
    handles = layout.handles;
    tabs = layout.tabs;
    cells = layout.cells;
    problems = layout.problems;
    QVERIFY(widgets.contains(QStringLiteral("serialComboBox")));
    QVERIFY(handles.contains(QStringLiteral("slider_servo3")));
    QVERIFY(tabs.contains(QStringLiteral("1")));
    QVERIFY(cells.contains(QStringLiteral("2:2")));
}

void RealDisplayTest::init()
{
    desk = std::make_unique<Desktop>();
    QVERIFY2(desk->startDisplay(true), qPrintable(desk->error()));
    // Bus servos: the window's start pose is then also its connected pose, which the
    // layout probe saw.
    QVERIFY2(desk->startArm({QStringLiteral("--servo-type"), QStringLiteral("2")}),
             qPrintable(desk->error()));
    QVERIFY2(desk->startProgram(), qPrintable(desk->error()));
}

void RealDisplayTest::cleanup()
{
    // Whatever the case did, the program said nothing on standard error: no toolkit
    // warning (a wrong main thread, a missing runtime folder), no crash report.
    QByteArray errors;
    for (const QByteArray &line : desk->programErrors().split('\n')) {
        // The toolkit asks where a window stands when the window manager has moved it; a
        // dialog closed before it gets to the question is already gone. It reports the X
        // error and goes on.
        if (!line.isEmpty() && !(line.contains("XCB error: 3 (BadWindow)")
                                 && line.contains("(TranslateCoords)")))
            errors += line + '\n';
    }
    desk.reset();
    QVERIFY2(errors.isEmpty(), errors.constData());
}

QPoint RealDisplayTest::onScreen(const QPoint &inWindow) const
{
    return desk->mainWindow().rect.topLeft() + inWindow;
}

QPoint RealDisplayTest::at(const QString &widget) const
{
    return onScreen(widgets.value(widget).center());
}

QList<Desktop::Frame> RealDisplayTest::framesSince(int first) const
{
    return desk->frames().mid(first);
}

// The frames of `command` the arm received since the first `first`.
QList<Desktop::Frame> RealDisplayTest::commandsSince(int first, int command) const
{
    QList<Desktop::Frame> out;
    for (const Desktop::Frame &f : framesSince(first)) {
        if (isCommand(f, command))
            out << f;
    }
    return out;
}

XSession::WindowInfo RealDisplayTest::waitForPopup()
{
    XSession::WindowInfo popup;
    waitUntil([&] { return (popup = desk->popup()).id != 0; });
    return popup;
}

bool RealDisplayTest::waitForPopupGone()
{
    return waitUntil([&] { return desk->popup().id == 0; });
}

// A dialog of the program that has taken the keyboard from the main window.
XSession::WindowInfo RealDisplayTest::waitForDialog()
{
    XSession::WindowInfo dialog;
    waitUntil([&] { return (dialog = desk->focusedDialog()).id != 0; });
    return dialog;
}

bool RealDisplayTest::waitForMainWindow()
{
    return waitUntil([&] { return desk->mainWindowFocused(); });
}

// As a user closes a window: the window manager's Alt+F4.
void RealDisplayTest::closeWindow()
{
    desk->x().keyDown(QStringLiteral("Alt_L"));
    desk->x().tap(QStringLiteral("F4"));
    desk->x().keyUp(QStringLiteral("Alt_L"));
}

// Writes `bytes` as `name` in the desktop's folder: its path, or none when it failed.
QString RealDisplayTest::writeInFolder(const QString &name, const QByteArray &bytes) const
{
    const QString path = desk->folder() + QLatin1Char('/') + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

// Opens an action file as a user does: the open button, its path typed into the file
// dialog, Return, and the main window back with the keyboard.
bool RealDisplayTest::openThroughDialog(const QString &path)
{
    desk->x().click(at(QStringLiteral("Button_OpenActionGroup")));
    if (!waitForDialog().id)
        return false;
    desk->x().type(path);
    desk->x().tap(QStringLiteral("Return"));
    return waitForMainWindow();
}

// Presses the port selector, chooses the simulated arm in the list it opens, and waits for
// the detection: the version request, then the reset that follows the controller's answer.
// Fails the case when any step does not happen.
void RealDisplayTest::connectArm()
{
    const int first = desk->frames().size();
    desk->x().click(at(QStringLiteral("serialComboBox")));
    const XSession::WindowInfo popup = waitForPopup();
    QVERIFY2(popup.id, "pressing the port selector opened no list");
    // The ports the program is told of come after the system's, so the arm is the last
    // entry.
    desk->x().click(QPoint(popup.rect.center().x(), popup.rect.bottom() - 8));
    QVERIFY2(waitForPopupGone(), "the list of ports stayed open");
    bool asked = false;
    const bool detected = waitForDetection(first, &asked);
    QVERIFY2(asked, "choosing the arm sent no version request");
    QVERIFY2(detected, "no arm reset followed the controller's answer");
}

// Waits until the arm, from its frame `first` on, has received a version request and then
// the reset that follows the controller's answer; `asked` tells whether the request came.
bool RealDisplayTest::waitForDetection(int first, bool *asked, int timeoutMs)
{
    *asked = false;
    return waitUntil([&] {
        for (const Desktop::Frame &f : framesSince(first)) {
            *asked = *asked || f.bytes == armframes::frame(kReadVersion);
            if (*asked && f.bytes == armframes::reset())
                return true;
        }
        return false;
    }, timeoutMs);
}

// Clicks the coordinate tab and waits for the arm reset that every change of tab sends.
bool RealDisplayTest::openCoordinateTab()
{
    const int first = desk->frames().size();
    desk->x().click(onScreen(tabs.value(QStringLiteral("1")).center()));
    return waitUntil([&] {
        for (const Desktop::Frame &f : framesSince(first)) {
            if (f.bytes == armframes::reset())
                return true;
        }
        return false;
    });
}

void RealDisplayTest::connectThroughSelector()
{
    CONNECT_ARM();
    for (const Desktop::Frame &f : desk->frames())
        QVERIFY2(!f.refused, f.bytes.toHex(' ').constData());

    // Connected, the selector offers one entry, the disconnect. Once it is chosen the
    // selector offers the ports again, and choosing the arm detects it anew.
    desk->x().click(at(QStringLiteral("serialComboBox")));
    const XSession::WindowInfo popup = waitForPopup();
    QVERIFY(popup.id);
    desk->x().click(popup.rect.center());
    QVERIFY(waitForPopupGone());
    CONNECT_ARM();
}

void RealDisplayTest::sliderDragMovesOneServo()
{
    CONNECT_ARM();
    const int first = desk->frames().size();
    const QPoint grab = onScreen(handles.value(QStringLiteral("slider_servo3")).center());
    desk->x().moveTo(grab);
    desk->x().press();
    // Each step of the drag is waited for in the arm's log, so that no two steps can be
    // merged into one motion by the toolkit.
    for (int step = 1; step <= 6; ++step) {
        desk->x().moveTo(grab + QPoint(5 * step, 0));
        QVERIFY2(waitUntil([&] { return framesSince(first).size() >= step; }),
                 qPrintable(QStringLiteral("no move for step %1").arg(step)));
    }
    desk->x().release();

    // One one-servo move of ID 3 per change of value, in the shortest time, each further
    // than the last.
    const QList<Desktop::Frame> moves = framesSince(first);
    int last = kBusHome[2];
    for (const Desktop::Frame &f : moves) {
        QVERIFY2(isCommand(f, kMove) && f.bytes.size() == 10 && f.bytes.at(4) == 1
                     && f.bytes.at(7) == 3,
                 f.bytes.toHex(' ').constData());
        const int position = quint8(f.bytes.at(8)) | quint8(f.bytes.at(9)) << 8;
        QCOMPARE(f.bytes, armframes::move(3, position));
        QVERIFY2(position > last, qPrintable(QStringLiteral("%1 after %2").arg(position).arg(last)));
        last = position;
    }
}

void RealDisplayTest::keyHeldJogsAtTickPace_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("frame");
    // The step is 8 mm at start.
    QTest::newRow("W: Y+") << QStringLiteral("w") << armframes::jog(0, 8, 0);
    QTest::newRow("A: X-") << QStringLiteral("a") << armframes::jog(-8, 0, 0);
    QTest::newRow("S: Y-") << QStringLiteral("s") << armframes::jog(0, -8, 0);
    QTest::newRow("D: X+") << QStringLiteral("d") << armframes::jog(8, 0, 0);
    QTest::newRow("Q: Z+") << QStringLiteral("q") << armframes::jog(0, 0, 8);
    QTest::newRow("E: Z-") << QStringLiteral("e") << armframes::jog(0, 0, -8);
}

// Every row is a fresh start of the program: a fault in how the program starts can leave
// the keys dead in some starts only.
void RealDisplayTest::keyHeldJogsAtTickPace()
{
    QFETCH(QString, key);
    QFETCH(QByteArray, frame);
    CONNECT_ARM();
    QVERIFY(openCoordinateTab());

    const int first = desk->frames().size();
    auto jogs = [&] { return commandsSince(first, kJog); };
    desk->x().keyDown(key);
    // Held well past the keyboard's auto-repeat delay (660 ms on the X server), as a user
    // holds a key: the repeats must neither restart nor hasten the jog.
    const qint64 holdUs = 1200 * 1000;
    QVERIFY2(waitUntil([&] {
        const QList<Desktop::Frame> sent = jogs();
        return !sent.isEmpty() && nowUs() >= sent.first().us + holdUs;
    }), "no jog frame while the key is held");
    const qint64 released = nowUs();
    desk->x().keyUp(key);
    // The jog ends at the release: the frames stop for good, five ticks of quiet.
    QVERIFY2(waitUntil([&] { return nowUs() >= jogs().last().us + 250 * 1000; }, 3000),
             "the jog goes on after the release");

    const QList<Desktop::Frame> sent = jogs();
    for (const Desktop::Frame &f : sent)
        QCOMPARE(f.bytes.toHex(' '), frame.toHex(' '));
    int held = 0;
    for (const Desktop::Frame &f : sent)
        held += f.us <= released ? 1 : 0;
    // One frame at the press and one per 50 ms tick; a loaded machine may delay ticks but
    // never adds any.
    const int ticks = int((released - sent.first().us) / (50 * 1000));
    QVERIFY2(held >= ticks / 2 && held <= ticks + ticks / 4 + 2,
             qPrintable(QStringLiteral("%1 frames in %2 ticks held").arg(held).arg(ticks)));
    // Soon after the release, though a loaded machine may take a moment to see the key go.
    const qint64 lastMs = (sent.last().us - released) / 1000;
    QVERIFY2(lastMs <= 500, qPrintable(QStringLiteral("last frame %1 ms after the release").arg(lastMs)));
}

// The language is chosen in its selector by mouse; the close question, whose title the
// program looks up in the current language, shows which language is in force. (The main
// window's own title is the same in both languages.)
void RealDisplayTest::languageSwitchByMouse()
{
    closeWindow();
    XSession::WindowInfo ask = waitForDialog();
    QCOMPARE(ask.name, QStringLiteral("Confirm Exit"));
    desk->x().tap(QStringLiteral("Escape"));
    QVERIFY(waitForMainWindow());

    desk->x().click(at(QStringLiteral("lanComboBox")));
    const XSession::WindowInfo list = waitForPopup();
    QVERIFY(list.id);
    // Two entries, "中文" above "English".
    desk->x().click(QPoint(list.rect.center().x(), list.rect.top() + list.rect.height() / 4));
    QVERIFY(waitForPopupGone());

    closeWindow();
    ask = waitForDialog();
    QCOMPARE(ask.name, QStringLiteral("退出确认"));
    desk->x().tap(QStringLiteral("Escape"));
    QVERIFY(waitForMainWindow());
    QCOMPARE(desk->program().state(), QProcess::Running);
}

// An action file goes through both file dialogs: opened, played to the arm, and saved
// again under a name typed without a suffix, which gives the same file back.
void RealDisplayTest::openPlayAndSaveThroughFileDialogs()
{
    const QByteArray group = "<?xml version=\"1.0\" ?>\n"
                             "<NewDataSet>\n"
                             "  <Type>BUS Servo</Type>\n"
                             "  <Table>\n"
                             "    <ID>1</ID>\n"
                             "    <Move>#1 P226 #2 P500 #3 P177 #4 P129 #5 P408 #6 P500</Move>\n"
                             "    <Time>T300</Time>\n"
                             "    <ID>2</ID>\n"
                             "    <Move>#1 P300 #2 P400 #3 P500 #4 P600 #5 P700 #6 P800</Move>\n"
                             "    <Time>T200</Time>\n"
                             "  </Table>\n"
                             "</NewDataSet>\n";
    const QString opened = writeInFolder(QStringLiteral("group.xml"), group);
    QVERIFY(!opened.isEmpty());
    CONNECT_ARM();

    QVERIFY(openThroughDialog(opened));

    // The online run plays the list as opened, frame by frame.
    const int first = desk->frames().size();
    desk->x().click(at(QStringLiteral("Button_Run")));
    QCOMPARE(waitForDialog().name, QStringLiteral("Online run finished"));
    // The arm is a program of its own, and a busy machine may serve it after the window
    // has ended the run: its log can still lack the run's moves when the notice shows.
    QList<QByteArray> moves;
    waitUntil([&] {
        moves.clear();
        for (const Desktop::Frame &f : framesSince(first)) {
            if (isCommand(f, kMove))
                moves << f.bytes;
        }
        return moves.size() >= 2;
    });
    QCOMPARE(moves, (QList<QByteArray>{armframes::moveAll(300, kBusHome),
                                       armframes::moveAll(200, {{300, 400, 500, 600, 700, 800}})}));
    desk->x().tap(QStringLiteral("Return"));
    QVERIFY(waitForMainWindow());

    desk->x().click(at(QStringLiteral("Button_SaveActionGroup")));
    QCOMPARE(waitForDialog().name, QStringLiteral("Choose where to save"));
    // Typed without a suffix, the name is saved with ".xml", as opening expects.
    const QString saved = desk->folder() + QStringLiteral("/saved.xml");
    desk->x().type(desk->folder() + QStringLiteral("/saved"));
    desk->x().tap(QStringLiteral("Return"));
    QByteArray text;
    waitUntil([&] {
        QFile file(saved);
        text = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        return text.endsWith("</NewDataSet>\n");
    });
    QCOMPARE(text, group);
}

// A controller that floods the line keeps a read of the deviations going for seconds; Yes
// in the close question must end the program at once all the same.
void RealDisplayTest::closeDuringReadEndsAtOnce()
{
    CONNECT_ARM();
    QVERIFY(desk->armCommand("fault flood"));
    const int first = desk->frames().size();
    desk->x().click(at(QStringLiteral("Button_ReadDeviation")));
    qint64 asked = 0;
    QVERIFY(waitUntil([&] {
        for (const Desktop::Frame &f : framesSince(first)) {
            if (f.bytes == armframes::frame(kReadDeviation))
                asked = f.us;
        }
        return asked != 0;
    }));
    // The worker starts reading 50 ms after its request.
    QVERIFY(waitUntil([&] { return nowUs() >= asked + 200 * 1000; }));

    closeWindow();
    QCOMPARE(waitForDialog().name, QStringLiteral("Confirm Exit"));
    // No is the default; Tab moves to Yes, and Space clicks it when let go.
    desk->x().tap(QStringLiteral("Tab"));
    desk->x().keyDown(QStringLiteral("space"));
    QElapsedTimer sinceYes;
    sinceYes.start();
    desk->x().keyUp(QStringLiteral("space"));
    QVERIFY(desk->program().waitForFinished(10000));
    const qint64 ms = sinceYes.elapsed();
    qInfo("the program ended %lld ms after Yes", ms);
    // The promise is 200 ms; the margin is for a machine loaded by parallel builds. A close
    // that waits for the read costs seconds.
    QVERIFY2(ms <= 600, qPrintable(QStringLiteral("the program ended %1 ms after Yes").arg(ms)));
    QCOMPARE(desk->program().exitStatus(), QProcess::NormalExit);
    QCOMPARE(desk->program().exitCode(), 0);
}

// A duration typed into the table during a looping online run is the user's until the
// user ends it: the run's marks, a new pass and a notice that shows meanwhile neither close
// the editor nor commit half of the number, and the keys typed later still reach it. The
// passes after Return play the new duration.
void RealDisplayTest::durationTypedDuringARunIsKept()
{
    // Three frames of 600 ms, opened through the file dialog and played in a loop. The
    // window manager places the notice of the deviations' read where it likes, and it
    // shows once the pass under way has ended: the pass is long enough for the
    // double-click on the cell to land well before, even on a busy machine.
    QByteArray group = "<?xml version=\"1.0\" ?>\n<NewDataSet>\n  <Type>BUS Servo</Type>\n  <Table>\n";
    for (int id = 1; id <= 3; ++id)
        group += "    <ID>" + QByteArray::number(id) + "</ID>\n"
                 "    <Move>#1 P500 #2 P500 #3 P500 #4 P500 #5 P500 #6 P500</Move>\n"
                 "    <Time>T600</Time>\n";
    group += "  </Table>\n</NewDataSet>\n";
    const QString path = writeInFolder(QStringLiteral("three.xml"), group);
    QVERIFY(!path.isEmpty());
    CONNECT_ARM();
    QVERIFY(openThroughDialog(path));
    // The notice of the opening stands over the window for two seconds, where it would take
    // the clicks.
    auto noticeGone = [&] { return desk->programWindows().size() == 1; };
    QVERIFY(waitUntil(noticeGone));
    desk->x().click(at(QStringLiteral("checkBox")));
    const int first = desk->frames().size();
    auto movesSince = [&](int from) {
        QList<Desktop::Frame> out;
        for (const Desktop::Frame &f : framesSince(from)) {
            if (isCommand(f, kMove) && f.bytes.size() >= 7)
                out << f;
        }
        return out;
    };
    desk->x().click(at(QStringLiteral("Button_Run")));
    QVERIFY2(waitUntil([&] { return !movesSince(first).isEmpty(); }), "the run sent no frame");
    QCOMPARE(moveTime(movesSince(first).first()), 600);
    // A read of the deviations waits for the pass under way; its notice shows while the
    // user types.
    desk->x().click(at(QStringLiteral("Button_ReadDeviation")));

    const QPoint cell = onScreen(cells.value(QStringLiteral("2:2")).center());
    desk->x().doubleClick(cell);
    // Typed once the editor is there, as a user types: after the next mark.
    const int clicked = movesSince(first).size();
    QVERIFY(waitUntil([&] { return movesSince(first).size() > clicked; }));
    desk->x().type(QStringLiteral("2"));
    const int typed = desk->frames().size();
    int read = -1;
    QVERIFY2(waitUntil([&] {
        const QList<Desktop::Frame> sent = framesSince(typed);
        for (int i = 0; i < sent.size(); ++i) {
            if (sent.at(i).bytes == armframes::frame(kReadDeviation))
                read = typed + i;
        }
        return read >= 0;
    }), "the deviations were not read between the passes");
    QVERIFY2(waitUntil([&] { return desk->programWindows().size() > 1; }), "no notice showed");
    QVERIFY2(waitUntil([&] { return movesSince(read).size() >= 4; }), "the next pass did not play");

    const int beforeReturn = desk->frames().size();
    desk->x().type(QStringLiteral("5"));
    desk->x().tap(QStringLiteral("Return"));
    QVERIFY2(waitUntil([&] { return movesSince(beforeReturn).size() >= 7; }), "the run stopped");
    QVERIFY(waitUntil(noticeGone));
    desk->x().click(at(QStringLiteral("Button_Run")));
    QCOMPARE(waitForDialog().name, QStringLiteral("Online run finished"));
    desk->x().tap(QStringLiteral("Return"));
    QVERIFY(waitForMainWindow());

    // Sent before Return: the frame of the edited row kept its old duration throughout.
    QStringList before;
    const QList<Desktop::Frame> played = movesSince(first);
    for (const Desktop::Frame &f : played.mid(0, played.size() - movesSince(beforeReturn).size()))
        before << QString::number(moveTime(f));
    QVERIFY2(before.size() >= 7 && before.count(QStringLiteral("600")) == before.size(),
             qPrintable(before.join(' ')));
    QStringList after;
    for (const Desktop::Frame &f : movesSince(beforeReturn))
        after << QString::number(moveTime(f));
    QVERIFY2(after.join(' ').contains(QLatin1String("600 600 25"))
                 && after.count(QStringLiteral("600")) + after.count(QStringLiteral("25")) == after.size(),
             qPrintable(after.join(' ')));
}

// Two jog keys held together, the second one repeating for a second and more: every frame
// while both are held jogs both axes, never one of them alone; letting go of the repeating
// key leaves the other one's jog, and letting go of that ends it.
void RealDisplayTest::twoKeysHeldJogTogether()
{
    CONNECT_ARM();
    QVERIFY(openCoordinateTab());
    const int first = desk->frames().size();
    auto jogs = [&] { return commandsSince(first, kJog); };
    auto sent = [&](const QByteArray &frame) {
        for (const Desktop::Frame &f : jogs()) {
            if (f.bytes == frame)
                return f.us;
        }
        return qint64(0);
    };
    desk->x().keyDown(QStringLiteral("d"));
    QVERIFY2(waitUntil([&] { return sent(armframes::jog(8, 0, 0)) != 0; }), "D alone sent no jog");
    desk->x().keyDown(QStringLiteral("q"));
    QVERIFY2(waitUntil([&] { return sent(armframes::jog(8, 0, 8)) != 0; }), "D and Q sent no jog");
    const qint64 both = sent(armframes::jog(8, 0, 8));
    // Past the keyboard's repeat delay (660 ms), repeating all the while.
    QVERIFY(waitUntil([&] { return nowUs() >= both + 1500 * 1000; }, 3000));
    const qint64 qReleased = nowUs();
    desk->x().keyUp(QStringLiteral("q"));
    QVERIFY2(waitUntil([&] { return jogs().last().bytes == armframes::jog(8, 0, 0); }),
             "letting go of Q did not leave D's jog");
    const qint64 dReleased = nowUs();
    desk->x().keyUp(QStringLiteral("d"));
    QVERIFY2(waitUntil([&] { return nowUs() >= jogs().last().us + 250 * 1000; }, 3000),
             "the jog goes on after both keys are let go");

    // The arm stamps a frame when it reads it, and frames read at one go share a stamp: a
    // busy machine lets a tick's frame of D alone and the press's frame of both reach it
    // together. What came before both keys is told by its place on the line, not its time.
    int together = 0;
    bool bothSent = false;
    for (const Desktop::Frame &f : jogs()) {
        bothSent = bothSent || f.bytes == armframes::jog(8, 0, 8);
        if (!bothSent)
            QCOMPARE(f.bytes.toHex(' '), armframes::jog(8, 0, 0).toHex(' '));
        else if (f.us <= qReleased)
            QCOMPARE(f.bytes.toHex(' '), armframes::jog(8, 0, 8).toHex(' '));
        else if (f.us <= dReleased)
            QVERIFY2(f.bytes == armframes::jog(8, 0, 8) || f.bytes == armframes::jog(8, 0, 0),
                     f.bytes.toHex(' ').constData());
        together += bothSent && f.us <= qReleased ? 1 : 0;
    }
    // The tick kept the jog going while both were held.
    QVERIFY2(together >= 10, qPrintable(QStringLiteral("%1 frames while both were held").arg(together)));
}

// Types `durationMs` into the time entry and adds `count` frames with it.
void RealDisplayTest::addFramesOf(int durationMs, int count)
{
    // The entry takes digits, the arrows and Backspace: to its end, cleared, then typed.
    desk->x().click(at(QStringLiteral("lineEdit_time")));
    for (int i = 0; i < 8; ++i) {
        QTest::qWait(40); // taps a person's pace apart, so none looks like a held key's repeat
        desk->x().tap(QStringLiteral("Right"));
    }
    for (int i = 0; i < 8; ++i) {
        QTest::qWait(40);
        desk->x().tap(QStringLiteral("BackSpace"));
    }
    for (const QChar digit : QString::number(durationMs)) {
        QTest::qWait(40);
        desk->x().tap(QString(digit));
    }
    for (int i = 0; i < count; ++i) {
        desk->x().waitForPointerFree();
        desk->x().click(at(QStringLiteral("Button_AddAction")));
    }
}

// Escape from the keyboard, with the window as it is after a click, during a looping run of
// 20 ms frames, which is faster than the 9600-baud line carries a move (26 ms): the run
// ends at once, the arm is told to stop right behind the move on the line, and no move of
// the run reaches it after the stop.
// An open list takes its Escape first.
void RealDisplayTest::escapeStopsTheRunAndTheArm()
{
    CONNECT_ARM();
    addFramesOf(20, 4);
    desk->x().click(at(QStringLiteral("checkBox")));
    const int first = desk->frames().size();
    const auto count = [&](int command, int size) {
        int n = 0;
        for (const Desktop::Frame &f : framesSince(first))
            n += isCommand(f, command) && f.bytes.size() == size ? 1 : 0;
        return n;
    };
    desk->x().click(at(QStringLiteral("Button_Run")));
    // Eight seconds of the line: a run that outpaces it has filled the link's queue by then.
    QVERIFY2(waitUntil([&] { return count(kMove, 25) >= 300; }, 30000), "the run did not play");
    QCOMPARE(moveTime(commandsSince(first, kMove).first()), 20);
    const qint64 escapeAt = nowUs();
    desk->x().tap(QStringLiteral("Escape"));
    QVERIFY2(waitUntil([&] { return count(kStopStored, 4) == 1; }), "Escape sent no stop");
    QCOMPARE(waitForDialog().name, QStringLiteral("Online run finished"));
    desk->x().tap(QStringLiteral("Return"));
    QVERIFY(waitForMainWindow());
    // A read of the deviations goes out once everything written before it has.
    desk->x().click(at(QStringLiteral("Button_ReadDeviation")));
    QVERIFY2(waitUntil([&] { return count(kReadDeviation, 4) == 1; }), "no read of the deviations");
    const QList<Desktop::Frame> sent = framesSince(first);
    bool stopped = false;
    int movesAfterEscape = 0;
    for (const Desktop::Frame &f : sent) {
        stopped = stopped || isCommand(f, kStopStored);
        QVERIFY2(!(stopped && isCommand(f, kMove)),
                 qPrintable(QStringLiteral("a move after the stop: ") + QString::fromLatin1(f.bytes.toHex(' '))));
        movesAfterEscape += !stopped && f.us > escapeAt && isCommand(f, kMove) ? 1 : 0;
    }
    // The stop goes out right behind the move on the line; the moves that arrive meanwhile
    // are those of the key's way to the program (half a second of a busy machine at most).
    QVERIFY2(movesAfterEscape <= 20, qPrintable(QStringLiteral("%1 moves between Escape and the stop").arg(movesAfterEscape)));

    // The slot list open: Escape closes it and stops nothing. The next Escape, to the
    // window, stops; it reaches the arm after anything the first one might have sent. The
    // notice of the read stands over the window for two seconds first.
    QVERIFY2(waitUntil([&] { return desk->programWindows().size() > 1; }), "the read showed no notice");
    QVERIFY(waitUntil([&] { return desk->programWindows().size() == 1; }));
    desk->x().click(at(QStringLiteral("comboBox_action")));
    QVERIFY(waitForPopup().id);
    desk->x().tap(QStringLiteral("Escape"));
    QVERIFY2(waitForPopupGone(), "Escape left the list open");
    desk->x().tap(QStringLiteral("Escape"));
    QVERIFY2(waitUntil([&] { return count(kStopStored, 4) >= 2; }), "Escape sent no stop");
    QCOMPARE(count(kStopStored, 4), 2);
}

// Frames of a minute: the run button's stop, or Escape, ends the run at once, and the read
// of the deviations queued behind the pass goes out at once too.
void RealDisplayTest::longFrameStopsAtOnce_data()
{
    QTest::addColumn<bool>("byEscape");
    QTest::newRow("run button") << false;
    QTest::newRow("Escape") << true;
}

void RealDisplayTest::longFrameStopsAtOnce()
{
    QFETCH(bool, byEscape);
    CONNECT_ARM();
    addFramesOf(60000, 2);
    const int first = desk->frames().size();
    const auto count = [&](int command) { return commandsSince(first, command).size(); };
    desk->x().waitForPointerFree();
    desk->x().click(at(QStringLiteral("Button_Run")));
    QVERIFY2(waitUntil([&] { return count(kMove) == 1; }), "the run sent no frame");
    QCOMPARE(moveTime(commandsSince(first, kMove).first()), 60000);
    desk->x().waitForPointerFree();
    desk->x().click(at(QStringLiteral("Button_ReadDeviation")));
    desk->x().waitForPointerFree();
    if (byEscape)
        desk->x().tap(QStringLiteral("Escape"));
    else
        desk->x().click(at(QStringLiteral("Button_Run")));
    QCOMPARE(waitForDialog().name, QStringLiteral("Online run finished"));
    QVERIFY2(waitUntil([&] { return count(kReadDeviation) == 1; }),
             "the read waited behind the stopped pass");
    QCOMPARE(count(kMove), 1);
    desk->x().tap(QStringLiteral("Return"));
    QVERIFY(waitForMainWindow());
}

// The speed set in its box from the keyboard: the run sends each frame at that pace.
void RealDisplayTest::slowerRunSetInTheSpeedBox()
{
    CONNECT_ARM();
    desk->x().click(at(QStringLiteral("Button_AddAction")));
    desk->x().waitForPointerFree();
    desk->x().click(at(QStringLiteral("Button_AddAction")));
    // Into the box, then down five steps of 10 from 100.
    desk->x().click(at(QStringLiteral("spinBox_speed")));
    for (int step = 0; step < 5; ++step) {
        // Taps a person's pace apart: a release and the next press within one millisecond
        // of the server's clock are what a held key's repeat looks like to the toolkit,
        // and a held arrow key steps the box on by itself.
        QTest::qWait(40);
        desk->x().tap(QStringLiteral("Down"));
    }
    const int first = desk->frames().size();
    desk->x().click(at(QStringLiteral("Button_Run")));
    // Two frames of 2000 ms: the box comes after four seconds.
    XSession::WindowInfo over;
    QVERIFY(waitUntil([&] { return (over = desk->focusedDialog()).id != 0; }, 15000));
    QCOMPARE(over.name, QStringLiteral("Online run finished"));
    QList<Desktop::Frame> moves;
    for (const Desktop::Frame &f : framesSince(first)) {
        if (isCommand(f, kMove) && f.bytes.size() == 25)
            moves << f;
    }
    QCOMPARE(moves.size(), 2);
    for (const Desktop::Frame &f : moves)
        QVERIFY2((quint8(f.bytes.at(5)) | quint8(f.bytes.at(6)) << 8) == 2000, f.bytes.toHex(' ').constData());
    // The frame's own 1000 ms would put the second move a second after the first.
    QVERIFY(moves[1].us - moves[0].us >= 1900 * 1000);
    desk->x().tap(QStringLiteral("Return"));
    QVERIFY(waitForMainWindow());
}

// "200" typed into the speed box from the keyboard during a looping run: the digits on
// the way ("2", "20") never set the pace of a move, each standing for two moves of the
// frames' own 1000 ms; Enter sets 200 % from the next move on.
void RealDisplayTest::speedTypedDuringARunCountsOnEnter()
{
    CONNECT_ARM();
    desk->x().click(at(QStringLiteral("Button_AddAction")));
    desk->x().waitForPointerFree();
    desk->x().click(at(QStringLiteral("Button_AddAction")));
    desk->x().click(at(QStringLiteral("checkBox")));
    const int first = desk->frames().size();
    const auto moveTimes = [&] {
        QList<int> times;
        for (const Desktop::Frame &f : framesSince(first)) {
            if (isCommand(f, kMove) && f.bytes.size() == 25)
                times << moveTime(f);
        }
        return times;
    };
    const auto twoMoreMoves = [&] {
        const int until = moveTimes().size() + 2;
        return waitUntil([&] { return moveTimes().size() >= until; }, 15000);
    };
    desk->x().click(at(QStringLiteral("Button_Run")));
    QVERIFY2(waitUntil([&] { return !moveTimes().isEmpty(); }), "the run sent no frame");

    // Into the box, as a person does, a moment before typing (keys that follow the click
    // within the same millisecond can miss it), and its number selected.
    desk->x().click(at(QStringLiteral("spinBox_speed")));
    QVERIFY2(twoMoreMoves(), "the run stopped");
    desk->x().keyDown(QStringLiteral("Control_L"));
    desk->x().tap(QStringLiteral("a"));
    desk->x().keyUp(QStringLiteral("Control_L"));
    for (const char *digit : {"2", "0", "0"}) {
        desk->x().type(QString::fromLatin1(digit));
        QVERIFY2(twoMoreMoves(), "the run stopped");
    }
    desk->x().tap(QStringLiteral("Return"));
    const int beforeReturn = moveTimes().size();
    QVERIFY2(twoMoreMoves(), "the run stopped");
    desk->x().click(at(QStringLiteral("Button_Run")));
    QCOMPARE(waitForDialog().name, QStringLiteral("Online run finished"));
    desk->x().tap(QStringLiteral("Return"));
    QVERIFY(waitForMainWindow());

    const QList<int> played = moveTimes();
    QStringList shown;
    for (int time : played)
        shown << QString::number(time);
    QVERIFY2(played.mid(0, beforeReturn).count(1000) == beforeReturn, qPrintable(shown.join(' ')));
    // The move under way when Enter came may still be of the old pace; the next is not.
    QVERIFY2(played.size() > beforeReturn + 1 && played.at(beforeReturn + 1) == 500,
             qPrintable(shown.join(' ')));
}

// The arm's cable is pulled and plugged in again: the program opens the port by itself and
// detects the controller anew.
void RealDisplayTest::pulledCableComesBack()
{
    CONNECT_ARM();
    desk->stopArm();
    QVERIFY2(desk->startArm({QStringLiteral("--servo-type"), QStringLiteral("2")}),
             qPrintable(desk->error()));
    // The new arm keeps a log of its own, from its first frame.
    bool asked = false;
    const bool detected = waitForDetection(0, &asked, 10000);
    QVERIFY2(asked, "the arm plugged in again got no version request");
    QVERIFY2(detected, "no arm reset followed the controller's answer");
    // No dialog: the notice says it, and the window keeps the keyboard.
    QVERIFY(desk->mainWindowFocused());
    QCOMPARE(desk->focusedDialog().id, 0ul);
}

// The window on this display as a user reads it, in both languages: every text whole and
// every drop-down list readable under the mouse, and on a 1366 x 768 laptop's screen less
// a taskbar, 1366 x 728, every button whole on the window and clear of the others (the
// layout probe's findings); and the window manager lets the program's window take that
// size.
void RealDisplayTest::readableAndWholeOnALaptop()
{
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));

    const QSize laptop(1366, 728);
    desk->x().resize(desk->mainWindow().id, laptop);
    QVERIFY2(waitUntil([&] { return desk->mainWindow().rect.size() == laptop; }),
             qPrintable(QStringLiteral("the window stays %1 x %2")
                            .arg(desk->mainWindow().rect.width())
                            .arg(desk->mainWindow().rect.height())));
}

QTEST_GUILESS_MAIN(RealDisplayTest)
#include "tst_realdisplay.moc"
