#pragma once

// A main window on its own serial link whose port selector offers the simulated
// controller's link, with every dialog recorded and answered with a cancel.
#include "armsim.h"
#include "dialogs.h"
#include "mainwindow.h"

#include <QComboBox>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

struct LinkRig {
    QTemporaryDir dir;
    QString linkPath = dir.filePath(QStringLiteral("arm"));
    std::unique_ptr<ArmSim> sim;
    std::unique_ptr<MainWindow> window;
    QList<dialogs::Request> requests;

    // Without `startSim` nothing answers on the link until startSimulator().
    explicit LinkRig(int servoType = 1, bool startSim = true)
    {
        qputenv("VEXLO_EXTRA_PORTS", linkPath.toLocal8Bit());
        dialogs::setResponder([this](const dialogs::Request &r) {
            requests << r;
            return QString();
        });
        if (startSim)
            startSimulator(servoType);
        window = std::make_unique<MainWindow>();
    }
    ~LinkRig()
    {
        window.reset();
        sim.reset();
        dialogs::setResponder({});
        qunsetenv("VEXLO_EXTRA_PORTS");
    }
    LinkRig(const LinkRig &) = delete;
    LinkRig &operator=(const LinkRig &) = delete;

    // A fresh controller on the link, as when the arm comes back on another board.
    void startSimulator(int servoType)
    {
        ArmSim::Options options;
        options.servoType = servoType;
        options.linkPath = linkPath;
        sim = std::make_unique<ArmSim>(options);
        QString error;
        QVERIFY2(sim->start(&error), qPrintable(error));
    }

    // Presses the selector and chooses the simulator's entry.
    bool choosePort()
    {
        window->showSerialPort();
        const int index = window->serialComboBox->findText(linkPath);
        if (index < 0)
            return false;
        window->serialComboBox->setCurrentIndex(index);
        return true;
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

    int framesWithCommand(int command) const
    {
        int n = 0;
        for (const ArmSim::ReceivedFrame &f : sim->frames())
            n += f.bytes.size() > 3 && quint8(f.bytes[3]) == command;
        return n;
    }
};
