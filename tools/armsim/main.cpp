// vexlo-armsim: a simulated arm controller on a pseudo-terminal, for working without the
// arm. It prints "<device>" (or "<device> <link>" with --link) on one line and runs until
// SIGINT or SIGTERM. SIGUSR1 pulls the cable (see ArmSim::vanish).
//
// While it runs it takes commands on standard input, one a line:
//   fault <name>      none, silent, garbage-before, garbage-instead, short, late, flood
//   late <ms>         delay of the late fault
//   servo-type <n>    servo type in the version reply
//   vanish            pull the cable
//   quit

#include "armsim.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include <cerrno>
#include <csignal>
#include <cstdio>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

int g_signalPipe[2] = {-1, -1};

void onSignal(int sig)
{
    const char c = char(sig);
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &c, 1);
}

bool installSignals()
{
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    struct sigaction sa{};
    sa.sa_handler = onSignal;
    ::sigemptyset(&sa.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGUSR1}) {
        if (::sigaction(sig, &sa, nullptr) != 0)
            return false;
    }
    return true;
}

bool parseInt(const QString &text, int *value)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    if (ok)
        *value = v;
    return ok;
}

// Returns false when the simulator should end.
bool runCommand(ArmSim &sim, const QString &line, QTextStream &err)
{
    const QStringList words = line.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return true;
    const QString cmd = words.at(0);
    const QString arg = words.value(1);
    int n = 0;
    ArmFault fault;
    if (cmd == QLatin1String("quit"))
        return false;
    if (cmd == QLatin1String("vanish"))
        sim.vanish();
    else if (cmd == QLatin1String("fault") && armFaultFromName(arg, &fault))
        sim.setFault(fault);
    else if (cmd == QLatin1String("late") && parseInt(arg, &n) && n >= 0)
        sim.setLateDelayMs(n);
    else if (cmd == QLatin1String("servo-type") && parseInt(arg, &n) && n >= 0 && n <= 255)
        sim.setServoType(n);
    else {
        err << "unknown command: " << line << Qt::endl;
        return true;
    }
    err << "ok" << Qt::endl;
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vexlo-armsim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Simulated arm controller on a pseudo-terminal."));
    parser.addHelpOption();
    const QCommandLineOption linkOpt(QStringLiteral("link"), QStringLiteral("Make a symbolic link to the device."), QStringLiteral("path"));
    const QCommandLineOption typeOpt(QStringLiteral("servo-type"), QStringLiteral("Servo type in the version reply (default 1)."), QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption logOpt(QStringLiteral("log"), QStringLiteral("Write every received frame to a file."), QStringLiteral("file"));
    const QCommandLineOption faultOpt(QStringLiteral("fault"), QStringLiteral("Misbehave from the start: %1.").arg(armFaultNames().join(QStringLiteral(", "))), QStringLiteral("name"), QStringLiteral("none"));
    const QCommandLineOption lateOpt(QStringLiteral("late-ms"), QStringLiteral("Delay of the late fault (default %1).").arg(ArmSim::kDefaultLateMs), QStringLiteral("ms"));
    const QCommandLineOption verboseOpt(QStringLiteral("verbose"), QStringLiteral("Print every received frame on standard error."));
    parser.addOptions({linkOpt, typeOpt, logOpt, faultOpt, lateOpt, verboseOpt});
    parser.process(app);

    QTextStream err(stderr);
    ArmSim::Options options;
    if (!parseInt(parser.value(typeOpt), &options.servoType) || options.servoType < 0 || options.servoType > 255) {
        err << "--servo-type needs a number from 0 to 255" << Qt::endl;
        return 2;
    }
    options.linkPath = parser.value(linkOpt);
    options.logPath = parser.value(logOpt);
    options.echo = parser.isSet(verboseOpt);
    ArmFault fault = ArmFault::None;
    if (!armFaultFromName(parser.value(faultOpt), &fault)) {
        err << "--fault takes one of: " << armFaultNames().join(QStringLiteral(", ")) << Qt::endl;
        return 2;
    }
    int lateMs = ArmSim::kDefaultLateMs;
    if (parser.isSet(lateOpt) && (!parseInt(parser.value(lateOpt), &lateMs) || lateMs < 0)) {
        err << "--late-ms needs a number of milliseconds" << Qt::endl;
        return 2;
    }

    if (!installSignals()) {
        err << "cannot install signal handlers" << Qt::endl;
        return 1;
    }

    ArmSim sim(options);
    sim.setFault(fault);
    sim.setLateDelayMs(lateMs);
    QString error;
    if (!sim.start(&error)) {
        err << "vexlo-armsim: " << error << Qt::endl;
        return 1;
    }

    QTextStream out(stdout);
    out << sim.devicePath();
    if (!options.linkPath.isEmpty())
        out << ' ' << options.linkPath;
    out << Qt::endl;

    QByteArray input;
    bool stdinOpen = true;
    for (;;) {
        pollfd fds[2] = {{g_signalPipe[0], POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        if (::poll(fds, stdinOpen ? 2 : 1, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[0].revents & POLLIN) {
            char sig = 0;
            bool quit = false;
            while (::read(g_signalPipe[0], &sig, 1) == 1) {
                if (sig == SIGUSR1)
                    sim.vanish();
                else
                    quit = true;
            }
            if (quit)
                break;
        }
        if (stdinOpen && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
            char buf[512];
            const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
            if (n <= 0) {
                // No more commands (for instance started with stdin closed); keep serving.
                stdinOpen = false;
                continue;
            }
            input.append(buf, int(n));
            bool quit = false;
            int eol;
            while (!quit && (eol = input.indexOf('\n')) >= 0) {
                const QString line = QString::fromLocal8Bit(input.left(eol));
                input.remove(0, eol + 1);
                quit = !runCommand(sim, line, err);
            }
            if (quit)
                break;
        }
    }
    sim.stop();
    return 0;
}
