/*
 * Runs the processes of one display case and reads back what they did. startDisplay() must come
 * first: it opens the X connection that window queries go through and sets the display number the
 * program's environment carries. startArm() and startProgram() then launch their children in the
 * same temporary folder, whose "arm" path is both the simulated arm's link and the port offered to
 * the program. Each start polls with waitUntil() until the child shows it is ready or has exited,
 * and leaves its reason through fail(). Window queries filter the X session's windows by the
 * program's process id, while frames() parses the log the arm writes.
 */
#include "desktop.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <csignal>

#include <sys/prctl.h>

namespace {

constexpr int kStartMs = 10000;
const QString kMainTitle = QStringLiteral("Vexlo V2.2");

// A child that the kernel ends when the test process dies, so no display or program
// outlives a test killed on its timeout.
class ChildProcess : public QProcess
{
protected:
    // Runs in the child between fork and exec; the death signal setting survives the exec, so it
    // holds for the launched program itself.
    void setupChildProcess() override { ::prctl(PR_SET_PDEATHSIG, SIGTERM); }
};

// Asks politely first and kills after three seconds, so one process can hold the caller for about
// six. The pointer is null afterwards, which makes a second call return at once.
void end(std::unique_ptr<QProcess> &process)
{
    if (!process)
        return;
    if (process->state() != QProcess::NotRunning) {
        process->terminate();
        if (!process->waitForFinished(3000)) {
            process->kill();
            process->waitForFinished(3000);
        }
    }
    process.reset();
}

} // namespace

bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    // The condition is tested before the clock, so it runs at least once even with a timeout of
    // zero. The wait between looks must run the event loop, because that is how a QProcess notices
    // new output and a child's exit.
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (done())
            return true;
        if (clock.elapsed() > timeoutMs)
            return false;
        QTest::qWait(5);
    }
}

bool probeLayout(const Desktop &desk, WindowLayout *layout, QString *error)
{
    QProcess probe;
    probe.setProcessEnvironment(desk.programEnvironment());
    probe.setWorkingDirectory(desk.folder());
    probe.start(QStringLiteral(VEXLO_LAYOUTPROBE), QStringList());
    if (!probe.waitForFinished(60000) || probe.exitCode() != 0) {
        *error = QStringLiteral("the layout probe failed: ") + QString::fromLocal8Bit(probe.readAllStandardError());
        return false;
    }
    for (const QByteArray &line : probe.readAllStandardOutput().split('\n')) {
        // Taken before the split into fields: a problem's text may hold spaces, and one with six
        // words would otherwise be read as a rectangle.
        if (line.startsWith("problem ")) {
            layout->problems << QString::fromUtf8(line.mid(int(qstrlen("problem "))));
            continue;
        }
        // A line is kind, name, x, y, width and height: "widget a 10 20 30 40" stores QRect(10,
        // 20, 30, 40) under "a". Lines with another field count, such as the empty one after the
        // last newline, are skipped.
        const QList<QByteArray> f = line.split(' ');
        if (f.size() != 6)
            continue;
        const QRect r(f[2].toInt(), f[3].toInt(), f[4].toInt(), f[5].toInt());
        if (f[0] == "widget")
            layout->widgets.insert(QString::fromLatin1(f[1]), r);
        else if (f[0] == "handle")
            layout->handles.insert(QString::fromLatin1(f[1]), r);
        else if (f[0] == "tab")
            layout->tabs.insert(QString::fromLatin1(f[1]), r);
        else if (f[0] == "cell")
            layout->cells.insert(QString::fromLatin1(f[1]), r);
    }
    return true;
}

Desktop::Desktop() = default;

Desktop::~Desktop()
{
    stop();
}

bool Desktop::fail(const QString &reason)
{
    why = reason;
    return false;
}

std::unique_ptr<QProcess> Desktop::launch(const QString &program, const QStringList &args,
                                          const QProcessEnvironment &env)
{
    // Returns without waiting for the start; a program that cannot be run shows up as NotRunning
    // in the caller's wait.
    auto process = std::make_unique<ChildProcess>();
    process->setProcessEnvironment(env);
    process->setWorkingDirectory(dir.path());
    process->start(program, args);
    return process;
}

QProcessEnvironment Desktop::programEnvironment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("HOME"), dir.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("run")));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("VEXLO_EXTRA_PORTS"), dir.filePath(QStringLiteral("arm")));
    env.remove(QStringLiteral("SESSION_MANAGER"));
    return env;
}

bool Desktop::startDisplay(bool windowManager, const QSize &screen)
{
    if (!dir.isValid())
        return fail(QStringLiteral("no temporary folder"));
    const QString runtime = dir.filePath(QStringLiteral("run"));
    QDir().mkpath(runtime);
    // The runtime folder has to belong to its owner alone, or Qt complains about its permissions.
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // Xvfb picks a free display and writes its number once it takes clients.
    xvfb = launch(QStringLiteral("Xvfb"),
                  {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                   QStringLiteral("0"),
                   QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height()), QStringLiteral("-dpi"),
                   QStringLiteral("96"), QStringLiteral("-nolisten"), QStringLiteral("tcp")},
                  QProcessEnvironment::systemEnvironment());
    // Output can arrive in pieces, so the digits are gathered until the newline: "9" alone may be
    // the start of "99\n", which becomes ":99".
    QByteArray number;
    if (!waitUntil([&] {
            number += xvfb->readAllStandardOutput();
            return number.endsWith('\n') || xvfb->state() == QProcess::NotRunning;
        }, kStartMs)
        || !number.endsWith('\n'))
        return fail(QStringLiteral("Xvfb did not start: ") + QString::fromLocal8Bit(xvfb->readAllStandardError()));
    display = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
    if (!xs.open(display))
        return fail(QStringLiteral("cannot reach display %1 or it has no XTest").arg(display));

    // Comes after the connection is open, since the window manager's presence is asked through it.
    if (windowManager) {
        QProcessEnvironment env = programEnvironment();
        wm = launch(QStringLiteral("openbox"), {}, env);
        if (!waitUntil([&] { return xs.windowManagerRunning() || wm->state() == QProcess::NotRunning; }, kStartMs)
            || !xs.windowManagerRunning())
            return fail(QStringLiteral("the window manager did not start: ") + QString::fromLocal8Bit(wm->readAllStandardError()));
    }
    return true;
}

bool Desktop::startArm(const QStringList &options)
{
    arm = launch(QStringLiteral(VEXLO_ARMSIM),
                 QStringList{QStringLiteral("--link"), dir.filePath(QStringLiteral("arm")),
                             QStringLiteral("--log"), dir.filePath(QStringLiteral("arm.log"))}
                     + options,
                 QProcessEnvironment::systemEnvironment());
    // It prints its device once it serves.
    if (!waitUntil([&] { return arm->canReadLine() || arm->state() == QProcess::NotRunning; }, kStartMs)
        || !arm->canReadLine())
        return fail(QStringLiteral("the simulated arm did not start: ") + QString::fromLocal8Bit(arm->readAllStandardError()));
    return true;
}

void Desktop::stopArm()
{
    end(arm);
}

bool Desktop::startProgram()
{
    return startProgram(QStringLiteral(VEXLO_PROGRAM), {}, programEnvironment(), kStartMs);
}

bool Desktop::startProgram(const QString &command, const QStringList &args,
                           const QProcessEnvironment &env, int timeoutMs)
{
    vexlo = launch(command, args, env);
    // The window is matched by this process's id, so the command must itself be the process that
    // owns the window. A program that has exited fails even if its window was seen.
    if (!waitUntil([&] { return mainWindowFocused() || vexlo->state() == QProcess::NotRunning; }, timeoutMs)
        || vexlo->state() == QProcess::NotRunning)
        return fail(QStringLiteral("the window did not open with the focus: ") + QString::fromLocal8Bit(programErrors()));
    return true;
}

void Desktop::stop()
{
    // The clients go while the display still serves them. Our own connection is closed before Xvfb
    // ends, because Xlib by default exits the whole process when its server disappears.
    end(vexlo);
    end(arm);
    xs.close();
    end(wm);
    end(xvfb);
}

QByteArray Desktop::programErrors()
{
    // Reading drains the process's buffer, so the text is accumulated and each call returns
    // everything gathered so far, including from an earlier program of this desktop.
    if (vexlo)
        vexloErrors += vexlo->readAllStandardError();
    return vexloErrors;
}

QList<XSession::WindowInfo> Desktop::programWindows() const
{
    QList<XSession::WindowInfo> out;
    if (!vexlo)
        return out;
    for (const XSession::WindowInfo &w : xs.viewableWindows()) {
        if (w.pid == vexlo->processId())
            out << w;
    }
    return out;
}

XSession::WindowInfo Desktop::mainWindow() const
{
    for (const XSession::WindowInfo &w : programWindows()) {
        if (w.name == kMainTitle)
            return w;
    }
    return {};
}

bool Desktop::mainWindowFocused() const
{
    const XSession::WindowInfo main = mainWindow();
    // The id is checked first so that a missing main window, id 0, cannot match an absent focus.
    return main.id && xs.focusWindow() == main.id;
}

XSession::WindowInfo Desktop::focusedDialog() const
{
    const unsigned long focus = xs.focusWindow();
    for (const XSession::WindowInfo &w : programWindows()) {
        if (w.id == focus && w.name != kMainTitle)
            return w;
    }
    return {};
}

XSession::WindowInfo Desktop::popup() const
{
    for (const XSession::WindowInfo &w : programWindows()) {
        if (w.overrideRedirect)
            return w;
    }
    return {};
}

bool Desktop::armCommand(const QByteArray &line)
{
    // Drops old output first, so an "ok" left from an earlier command is not taken for this one's
    // answer.
    arm->readAllStandardError();
    arm->write(line + '\n');
    // The arm acknowledges a command once it is in force.
    QByteArray answer;
    return waitUntil([&] {
        answer += arm->readAllStandardError();
        return answer.contains("ok\n");
    });
}

QList<Desktop::Frame> Desktop::frames() const
{
    QList<Frame> out;
    QFile log(dir.filePath(QStringLiteral("arm.log")));
    if (!log.open(QIODevice::ReadOnly))
        return out;
    // The arm writes whole lines; a line without its end is still being written.
    QList<QByteArray> lines = log.readAll().split('\n');
    // Splitting "a\nb\nc" leaves the unfinished "c" last, and "a\nb\n" leaves an empty piece, so
    // the last element is dropped in both cases.
    lines.removeLast();
    for (const QByteArray &line : qAsConst(lines)) {
        const int space = line.indexOf(' ');
        if (space <= 0)
            continue;
        Frame f;
        f.us = line.left(space).toLongLong();
        QByteArray hex = line.mid(space + 1);
        // " # why it was refused", or " ! what was done other than asked".
        const int refusal = hex.indexOf(" #");
        const int note = hex.indexOf(" !");
        f.refused = refusal >= 0;
        const int mark = refusal >= 0 ? refusal : note;
        // The remark is cut before decoding because fromHex() skips only non-hex characters and
        // would turn letters such as "a" or "d" in it into bytes. "1500 55 55 04 # why" gives time
        // 1500, three bytes and refused; with " !" the frame counts as accepted.
        if (mark >= 0)
            hex.truncate(mark);
        f.bytes = QByteArray::fromHex(hex.replace(' ', ""));
        out << f;
    }
    return out;
}
