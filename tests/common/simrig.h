#pragma once

// A main window on its real serial link whose port selector offers the simulated
// controller's link (a pseudo-terminal), with every dialog recorded and answered from a
// script.
#include "armframes.h"
#include "armsim.h"
#include "diag.h"
#include "dialogs.h"
#include "mainwindow.h"
#include "seriallink.h"
#include "notices.h"
#include "windowresources.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSlider>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

namespace simrig {

// Builds with sanitizers run five to fifteen times slower, and every allocation there
// records its stack. The limits that stand for "does not stall the window" and "closes at
// once" hold in the plain build; under a sanitizer they grow so that only a hang fails.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kSlowdown = 10;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr int kSlowdown = 10;
#else
constexpr int kSlowdown = 1;
#endif
#else
constexpr int kSlowdown = 1;
#endif

// The window's pictures and languages, and no diagnostics on the console; once per program.
inline void loadOnce()
{
    static const bool loaded = [] {
        diag::silence();
        loadWindowResources();
        return true;
    }();
    Q_UNUSED(loaded);
}

struct SimRig {
    static constexpr int kReset = armframes::cmd::kReset;
    static constexpr int kMove = armframes::cmd::kMove;

    QTemporaryDir dir;
    QString linkPath = dir.filePath(QStringLiteral("arm"));
    std::unique_ptr<ArmSim> sim;
    std::unique_ptr<MainWindow> window;
    QList<dialogs::Request> requests;
    QStringList answers; // taken in order; none left answers No / cancel

    // Without `startSim` nothing answers on the link until startSimulator().
    explicit SimRig(int servoType = 1, bool startSim = true)
    {
        loadOnce();
        qputenv("VEXLO_EXTRA_PORTS", linkPath.toLocal8Bit());
        dialogs::setResponder([this](const dialogs::Request &r) {
            requests << r;
            return answers.isEmpty() ? QString() : answers.takeFirst();
        });
        if (startSim)
            startSimulator(servoType);
        window = std::make_unique<MainWindow>();
    }
    ~SimRig()
    {
        window.reset();
        sim.reset();
        dialogs::setResponder({});
        qunsetenv("VEXLO_EXTRA_PORTS");
    }
    SimRig(const SimRig &) = delete;
    SimRig &operator=(const SimRig &) = delete;

    // A new board at the same place, as when the cable is plugged in again or the arm
    // comes back on another board.
    // With `fault`, the board misbehaves from its first byte on.
    void startSimulator(int servoType, ArmFault fault = ArmFault::None)
    {
        ArmSim::Options options;
        options.servoType = servoType;
        options.linkPath = linkPath;
        sim.reset();
        sim = std::make_unique<ArmSim>(options);
        sim->setFault(fault);
        QString error;
        QVERIFY2(sim->start(&error), qPrintable(error));
    }
    MainWindow &w() { return *window; }
    // A new window whose port list is `ports` alone, in place of the system's listing
    // beside the simulated arm.
    void offerPorts(std::function<QStringList()> ports)
    {
        window = std::make_unique<MainWindow>(std::make_unique<SerialLink>(), std::move(ports));
    }

    // Presses the selector and chooses the simulator's entry.
    bool choosePort()
    {
        window->showSerialPort();
        // The press and the choice are two events: the window runs its loop in between.
        QCoreApplication::processEvents();
        const int index = window->serialComboBox->findText(linkPath);
        if (index < 0)
            return false;
        window->serialComboBox->setCurrentIndex(index);
        return true;
    }
    // Connects; true once the detection took the board's servo type and its arm reset
    // reached the board.
    bool connect()
    {
        if (!choosePort())
            return false;
        return QTest::qWaitFor(
            [this] {
                return framesWithCommand(kReset) >= 1
                       && window->currentServoType() == sim->servoType();
            },
            5000 * kSlowdown);
    }

    // What the controller received, in order.
    QList<QByteArray> sent() const
    {
        QList<QByteArray> out;
        for (const ArmSim::ReceivedFrame &f : sim->frames())
            out << f.bytes;
        return out;
    }
    // What it refused among them.
    QStringList problems() const
    {
        QStringList out;
        for (const ArmSim::ReceivedFrame &f : sim->frames())
            if (!f.problem.isEmpty())
                out << f.problem;
        return out;
    }
    QList<QByteArray> framesOf(int command) const
    {
        QList<QByteArray> out;
        for (const ArmSim::ReceivedFrame &f : sim->frames())
            if (f.bytes.size() > 3 && quint8(f.bytes.at(3)) == command)
                out << f.bytes;
        return out;
    }
    int framesWithCommand(int command) const { return framesOf(command).size(); }
    // Whole-frame moves (six servos), as the online run sends them.
    QList<QByteArray> frameMoves() const
    {
        QList<QByteArray> out;
        for (const QByteArray &f : framesOf(kMove))
            if (f.size() == 25)
                out << f;
        return out;
    }

    bool toastShows(const QString &key) const
    {
        return window->toast()->isShow && shown::toastText(*window) == shown::en(key);
    }
    int boxes(const QString &title, const QString &text) const
    {
        return shown::informationCount(requests, title, text);
    }

    // Appends `count` frames of `durationMs`, with the sliders as they are.
    void addFrames(int count, int durationMs)
    {
        window->lineEdit_time->setText(QString::number(durationMs));
        for (int i = 0; i < count; ++i)
            window->addAction();
    }
    // Appends frames with the given durations, each with its own pose; the moves that
    // posing sent are cleared from the log.
    void addPosedFrames(const QList<int> &durations)
    {
        for (int i = 0; i < durations.size(); ++i) {
            window->slider_servo1->setValue(1000 + 100 * i);
            window->slider_servo6->setValue(2000 - 100 * i);
            window->lineEdit_time->setText(QString::number(durations[i]));
            window->addAction();
        }
        sim->clearFrames();
    }
};

} // namespace simrig
