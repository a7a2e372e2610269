// scripts/run on a real desktop (Xvfb under a window manager) of a wide screen and of a
// laptop's: both windows come up in sight. Beside each other where the screen is wide
// enough, the simulated arm's window taking the width that is left; on a small screen the
// simulated arm's window lies above the main window, at its smallest, clear of the main
// window's title bar.

#include "desktop.h"

#include <QDir>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QtTest>

#include <optional>

namespace {

const QString kMainTitle = QStringLiteral("Vexlo V2.2");
const QString kArmTitleStart = QStringLiteral("Simulated arm on ");

struct Seen {
    XSession::WindowInfo main;
    XSession::WindowInfo arm;
};

std::optional<Seen> bothWindows(XSession &x)
{
    Seen seen;
    for (const XSession::WindowInfo &w : x.viewableWindows()) {
        if (w.name == kMainTitle)
            seen.main = w;
        else if (w.name.startsWith(kArmTitleStart))
            seen.arm = w;
    }
    if (seen.main.id == 0 || seen.arm.id == 0)
        return std::nullopt;
    return seen;
}

QString describe(const Seen &s)
{
    const auto rect = [](const QRect &r) {
        return QStringLiteral("%1x%2+%3+%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
    };
    return QStringLiteral("main window %1 (level %2), simulated arm %3 (level %4)")
        .arg(rect(s.main.frameRect)).arg(s.main.stackLevel).arg(rect(s.arm.frameRect)).arg(s.arm.stackLevel);
}

} // namespace

class RunWindowsTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void bothInSight_data();
    void bothInSight();
};

void RunWindowsTest::initTestCase()
{
    for (const char *tool : {"Xvfb", "openbox"}) {
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 is missing (scripts/deps installs it)").arg(QLatin1String(tool))));
    }
}

void RunWindowsTest::bothInSight_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<bool>("sideBySide");
    QTest::newRow("1920 x 1080") << QSize(1920, 1080) << true;
    QTest::newRow("1366 x 768") << QSize(1366, 768) << false;
}

void RunWindowsTest::bothInSight()
{
    QFETCH(QSize, screen);
    QFETCH(bool, sideBySide);

    Desktop desk;
    QVERIFY2(desk.startDisplay(true, screen), qPrintable(desk.error()));

    // scripts/run as a user starts it, on the programs of this build.
    QProcess run;
    QProcessEnvironment env = desk.programEnvironment();
    env.remove(QStringLiteral("VEXLO_EXTRA_PORTS"));
    env.insert(QStringLiteral("VEXLO_RUN_BUILT"), QStringLiteral(VEXLO_BUILD_DIR));
    env.insert(QStringLiteral("XDG_STATE_HOME"), QDir(desk.folder()).filePath(QStringLiteral("state")));
    run.setProcessEnvironment(env);
    run.setWorkingDirectory(desk.folder());
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QStringLiteral("bash"), {QStringLiteral(VEXLO_SOURCE_DIR "/scripts/run")});
    QVERIFY2(run.waitForStarted(), qPrintable(run.errorString()));
    // However the case ends: without its display the program ends, and the script with it.
    const auto end = qScopeGuard([&] {
        desk.stop();
        if (!run.waitForFinished(15000)) {
            run.kill();
            run.waitForFinished(3000);
        }
    });

    const QRect all(QPoint(0, 0), screen);
    std::optional<Seen> seen;
    QString last = QStringLiteral("no window yet");
    // The simulated arm's window settles once the main window has appeared.
    const auto settled = [&] {
        seen = bothWindows(desk.x());
        if (!seen)
            return false;
        const bool mainFocused = desk.x().focusWindow() == seen->main.id;
        last = describe(*seen) + (mainFocused ? QString() : QStringLiteral(", the keyboard elsewhere"));
        const QRect main = seen->main.frameRect;
        const QRect arm = seen->arm.frameRect;
        // The keyboard stays with the main window, where the user starts.
        if (!all.contains(arm) || !mainFocused)
            return false;
        if (sideBySide)
            return !arm.intersects(main) && arm.right() == all.right() && arm.left() == main.right() + 1;
        return seen->arm.stackLevel > seen->main.stackLevel && arm.top() >= main.top() + (seen->main.rect.top() - main.top());
    };
    QVERIFY2(waitUntil(settled, 30000),
             qPrintable(last + QStringLiteral("; scripts/run said: ") + QString::fromLocal8Bit(run.readAll())));

    const QRect main = seen->main.frameRect;
    const QRect arm = seen->arm.frameRect;
    if (sideBySide) {
        QVERIFY2(all.contains(main), qPrintable(last));
        // At least the simulated arm's smallest width, and the screen's full height.
        QVERIFY2(arm.width() >= 480, qPrintable(last));
        QCOMPARE(arm.height(), screen.height());
    } else {
        // Over the main window, but only part of it: most of it stays in sight.
        const QRect hidden = arm & main;
        QVERIFY2(qint64(hidden.width()) * hidden.height() * 2 < qint64(main.width()) * main.height(),
                 qPrintable(last));
    }
}

QTEST_MAIN(RunWindowsTest)
#include "tst_runwindows.moc"
