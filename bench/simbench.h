#pragma once

// The real window with its own serial link, connected to the simulated controller on a
// pseudo-terminal: the set-up shared by the timing programs of stored groups and the
// online run.
#include "armsim.h"
#include "diag.h"
#include "dialogs.h"
#include "languagetool.h"
#include "mainwindow.h"
#include "resources.h"
#include "seriallink.h"

#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace simbench {

struct Bench {
    ArmSim sim;
    std::unique_ptr<MainWindow> window;
    QList<dialogs::Request> requests;

    // Starts the simulator and connects a window to it; exits the program on failure.
    // `lineRate` is the bytes a second the link lets out (0: as fast as the device takes
    // them, which is what a pseudo-terminal does).
    explicit Bench(int lineRate)
    {
        diag::silence();
        vexlo::initResources();
        LanguageTool::initLanguage(QStringLiteral("cn"));
        LanguageTool::initLanguage(QStringLiteral("en"));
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
        window->showSerialPort();
        window->serialComboBox->setCurrentIndex(0);
        if (!QTest::qWaitFor([this] { return !framesOf(12).isEmpty(); }, 5000))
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
        return QTest::qWaitFor(done, timeoutMs);
    }
};

inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

inline double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t at = std::min(values.size() - 1, size_t(p / 100.0 * double(values.size())));
    return values[at];
}

inline void useOffscreenUnlessSet()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

} // namespace simbench
