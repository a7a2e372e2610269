// vexlo-armsim: a simulated arm controller on a pseudo-terminal, for working without the
// arm. It prints "<device>" (or "<device> <link>" with --link) on one line and runs until
// SIGINT, SIGTERM or SIGHUP (its terminal closed), removing its link on the way out. A
// --link that a running simulator serves is refused. SIGUSR1 pulls the cable (see ArmSim::vanish). With --view it also
// opens a window that shows the arm moving and what it was told; closing the window turns
// the simulated arm off. --beside <title> opens that window beside the window whose title
// starts with the text (scripts/run names the program's main window), both in sight.
//
// While it runs it takes commands on standard input, one a line:
//   fault <name>      none, silent, garbage-before, garbage-instead, short, late, flood
//   late <ms>         delay of the late fault
//   servo-type <n>    servo type in the version reply
//   vanish            pull the cable
//   quit

#include "armsim.h"
#include "simwindow.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTextStream>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>

#include <fcntl.h>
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
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGUSR1}) {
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

// The window needs a display, so the kind of application is chosen before the options
// are parsed; without --view the simulator needs none.
bool wantsView(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--view") == 0)
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    std::unique_ptr<QCoreApplication> app;
    if (wantsView(argc, argv))
        app = std::make_unique<QApplication>(argc, argv);
    else
        app = std::make_unique<QCoreApplication>(argc, argv);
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
    const QCommandLineOption viewOpt(QStringLiteral("view"), QStringLiteral("Open a window that shows the arm and what it was told."));
    const QCommandLineOption besideOpt(QStringLiteral("beside"), QStringLiteral("With --view: open the window beside the window whose title starts with the text, both in sight."), QStringLiteral("title"));
    parser.addOptions({linkOpt, typeOpt, logOpt, faultOpt, lateOpt, verboseOpt, viewOpt, besideOpt});
    parser.process(*app);

    QTextStream err(stderr);
    ArmSim::Options options;
    if (!parseInt(parser.value(typeOpt), &options.servoType) || options.servoType < 0 || options.servoType > 255) {
        err << "--servo-type needs a number from 0 to 255" << Qt::endl;
        return 2;
    }
    options.linkPath = parser.value(linkOpt);
    options.logPath = parser.value(logOpt);
    options.echo = parser.isSet(verboseOpt);
    // Nothing here asks for the frames afterwards: the log and the window have them.
    options.keepHistory = false;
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
    std::unique_ptr<SimWindow> window;
    if (parser.isSet(viewOpt)) {
        window = std::make_unique<SimWindow>(sim);
        if (parser.isSet(besideOpt))
            window->openBeside(parser.value(besideOpt));
    }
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

    // The pulled cable and a servo type changed on standard input show in the window too.
    const auto redraw = [&] {
        if (window)
            window->refresh();
    };

    QSocketNotifier signalNotifier(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, [&] {
        char sig = 0;
        bool quit = false;
        while (::read(g_signalPipe[0], &sig, 1) == 1) {
            if (sig == SIGUSR1)
                sim.vanish();
            else
                quit = true;
        }
        redraw();
        if (quit)
            QCoreApplication::quit();
    });

    // Started with standard input closed there is nothing to watch.
    std::unique_ptr<QSocketNotifier> inputNotifier;
    QByteArray input;
    if (::fcntl(STDIN_FILENO, F_GETFD) != -1) {
        inputNotifier = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
        QObject::connect(inputNotifier.get(), &QSocketNotifier::activated, [&] {
            char buf[512];
            const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
            if (n <= 0) {
                // No more commands (for instance started with stdin at its end); keep serving.
                inputNotifier->setEnabled(false);
                return;
            }
            input.append(buf, int(n));
            int eol;
            while ((eol = input.indexOf('\n')) >= 0) {
                const QString line = QString::fromLocal8Bit(input.left(eol));
                input.remove(0, eol + 1);
                if (!runCommand(sim, line, err)) {
                    QCoreApplication::quit();
                    return;
                }
                redraw();
            }
        });
    }

    if (window)
        window->show();
    app->exec();
    // The simulator's thread ends before the window that listens to it.
    sim.stop();
    return 0;
}
