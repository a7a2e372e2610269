#pragma once

// The real window with its own serial link, connected to the simulated controller on a
// pseudo-terminal: the set-up shared by the timing programs of stored groups and the
// online run.
#include "armsim.h"
#include "benchstats.h"
#include "dialogs.h"
#include "seriallink.h"
#include "windowdriver.h"

#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace simbench {

struct Bench {
    ArmSim sim;
    std::unique_ptr<MainWindow> window;
    QList<dialogs::Request> requests;

    // Starts the simulator and connects a window to it; exits the program on failure. Call
    // prepareBenchWindow() before the application object.
    // `lineRate` is the bytes a second the link lets out (0: as fast as the device takes
    // them, which is what a pseudo-terminal does).
    explicit Bench(int lineRate)
    {
        dialogs::setResponder([this](const dialogs::Request &r) {
            requests << r;
            return QString();
        });
        QString error;
        if (!sim.start(&error))
            fail("simulator: " + error);
        const QString device = sim.devicePath();
        window = std::make_unique<MainWindow>(nullptr, [device] {
            return QFileInfo::exists(device) ? QStringList{device} : QStringList{};
        });
        auto *serial = dynamic_cast<SerialLink *>(&window->link());
        if (!serial)
            fail(QStringLiteral("the window does not drive a serial link"));
        serial->setLineRate(lineRate);
        if (!chooseOfferedPort(*window, device)
            || !runUntil([this] { return !framesOf(12).isEmpty(); }, 5000))
            fail(QStringLiteral("the window did not connect to the simulator"));
    }
    ~Bench()
    {
        window.reset();
        dialogs::setResponder({});
    }

    [[noreturn]] static void fail(const QString &why)
    {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        std::exit(1);
    }

    void addFrames(int count, int durationMs)
    {
        window->lineEdit_time->setText(QString::number(durationMs));
        for (int i = 0; i < count; ++i)
            window->addAction();
    }

    QList<ArmSim::ReceivedFrame> framesOf(int command, int size = -1) const
    {
        QList<ArmSim::ReceivedFrame> out;
        for (const ArmSim::ReceivedFrame &f : sim.frames())
            if (f.bytes.size() > 3 && quint8(f.bytes.at(3)) == command
                && (size < 0 || f.bytes.size() == size))
                out << f;
        return out;
    }

    bool waitFor(const std::function<bool()> &done, int timeoutMs)
    {
        return runUntil(done, timeoutMs);
    }
};

} // namespace simbench
