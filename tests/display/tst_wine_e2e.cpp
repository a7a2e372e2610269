// The Windows build as a user unzips it, its vexlo.exe run under Wine on a virtual X display
// against the simulated arm behind a Wine COM port, driven only with input from the X
// server: the port is chosen in the window, the detection and the arm reset reach the arm,
// and a slider move arrives as its frame. scripts/test's windows stage runs it with
// VEXLO_WINDOWS_PROGRAM naming that vexlo.exe and WINEPREFIX a booted Wine prefix.
#include "armframes.h"
#include "desktop.h"

#include <QProcess>
#include <QTest>

#include <memory>

namespace {

using armframes::cmd::kMove;
using armframes::cmd::kReadVersion;
// A number no serial device of the machine takes, so the name is the arm's alone.
const QString kComPort = QStringLiteral("COM42");
// Wine starts its own services with the first program of a session.
constexpr int kWineStartMs = 60000;
// Wine passes the frames through the pseudo-terminal, and answers come back slower.
constexpr int kExchangeMs = 20000;

} // namespace

class WineEndToEnd : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void choosesComPortDetectsAndMoves();

private:
    bool wine(const QStringList &args, QString *output);
    QPoint onScreen(const QPoint &inWindow) const { return desk->mainWindow().rect.topLeft() + inWindow; }
    QList<Desktop::Frame> framesSince(int first) const { return desk->frames().mid(first); }

    QString program;
    WindowLayout layout;
    std::unique_ptr<Desktop> desk;
};

bool WineEndToEnd::wine(const QStringList &args, QString *output)
{
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(QStringLiteral("wine"), args);
    const bool ok = tool.waitForFinished(kWineStartMs) && tool.exitStatus() == QProcess::NormalExit
                    && tool.exitCode() == 0;
    *output = QString::fromLocal8Bit(tool.readAll());
    return ok;
}

void WineEndToEnd::initTestCase()
{
    program = qEnvironmentVariable("VEXLO_WINDOWS_PROGRAM");
    QVERIFY2(QFileInfo::exists(program), "VEXLO_WINDOWS_PROGRAM names no vexlo.exe");
    QVERIFY2(!qEnvironmentVariable("WINEPREFIX").isEmpty(), "WINEPREFIX is not set");

    Desktop probeDesk;
    QVERIFY2(probeDesk.startDisplay(false), qPrintable(probeDesk.error()));
    QString error;
    QVERIFY2(probeLayout(probeDesk, &layout, &error), qPrintable(error));
    QVERIFY(layout.widgets.contains(QStringLiteral("serialComboBox")));
    QVERIFY(layout.widgets.contains(QStringLiteral("slider_servo3")));
}

void WineEndToEnd::cleanup()
{
    desk.reset();
    // Wine's own services end with the session, so the next case meets a fresh port table.
    QProcess::execute(QStringLiteral("wineserver"), {QStringLiteral("-k")});
}

void WineEndToEnd::choosesComPortDetectsAndMoves()
{
    desk = std::make_unique<Desktop>();
    QVERIFY2(desk->startDisplay(true), qPrintable(desk->error()));
    QVERIFY2(desk->startArm({QStringLiteral("--servo-type"), QStringLiteral("2")}),
             qPrintable(desk->error()));

    // Wine maps a COM port to a Unix device through its registry, read when its server
    // starts.
    QString said;
    QVERIFY2(wine({QStringLiteral("reg"), QStringLiteral("add"),
                   QStringLiteral("HKLM\\Software\\Wine\\Ports"), QStringLiteral("/v"), kComPort,
                   QStringLiteral("/d"), desk->folder() + QStringLiteral("/arm"), QStringLiteral("/f")},
                  &said),
             qPrintable(said));
    QProcess::execute(QStringLiteral("wineserver"), {QStringLiteral("-k")});

    QProcessEnvironment env = desk->programEnvironment();
    env.remove(QStringLiteral("VEXLO_EXTRA_PORTS"));
    QVERIFY2(desk->startProgram(QStringLiteral("wine"), {program}, env, kWineStartMs),
             qPrintable(desk->error()));

    // The selector lists the ports as Windows names them; typing the name picks it.
    const int first = desk->frames().size();
    desk->x().click(onScreen(layout.widgets.value(QStringLiteral("serialComboBox")).center()));
    QVERIFY2(waitUntil([&] { return desk->popup().id != 0; }, kExchangeMs),
             "pressing the port selector opened no list");
    desk->x().type(kComPort);
    desk->x().tap(QStringLiteral("Return"));
    bool asked = false;
    const bool detected = waitUntil([&] {
        for (const Desktop::Frame &f : framesSince(first)) {
            asked = asked || f.bytes == armframes::frame(kReadVersion);
            if (asked && f.bytes == armframes::reset())
                return true;
        }
        return false;
    }, kExchangeMs);
    QVERIFY2(asked, "choosing the COM port sent no version request to the arm");
    QVERIFY2(detected, "no arm reset followed the controller's answer");

    // A click on servo 3's slider away from its handle (the fonts under Wine shift the
    // layout a little), then a key: each change is one one-servo move of ID 3.
    const int moved = desk->frames().size();
    const QRect slider = layout.widgets.value(QStringLiteral("slider_servo3"));
    desk->x().click(onScreen(QPoint(slider.right() - slider.width() / 8, slider.center().y())));
    desk->x().tap(QStringLiteral("Right"));
    QVERIFY2(waitUntil([&] { return !framesSince(moved).isEmpty(); }, kExchangeMs),
             "moving servo 3's slider sent nothing to the arm");
    for (const Desktop::Frame &f : framesSince(moved)) {
        QVERIFY2(f.bytes.size() == 10 && quint8(f.bytes.at(3)) == kMove && f.bytes.at(7) == 3,
                 f.bytes.toHex(' ').constData());
        const int position = quint8(f.bytes.at(8)) | quint8(f.bytes.at(9)) << 8;
        QCOMPARE(f.bytes, armframes::move(3, position));
        QVERIFY(!f.refused);
    }
}

QTEST_MAIN(WineEndToEnd)
#include "tst_wine_e2e.moc"
