#pragma once

// The real window and serial link connected to the simulated controller over a 9600-baud
// line (PacedLine): the set-up of the timing programs that measure what reaches the arm
// after a stop or a release.
#include "armsim.h"
#include "mainwindow.h"
#include "pacedline.h"
#include "portlist.h"
#include "seriallink.h"
#include "windowdriver.h"

#include <QTemporaryDir>

#include <cstdio>
#include <memory>

struct PacedWindow {
    QTemporaryDir dir;
    QString port = dir.filePath(QStringLiteral("arm"));
    ArmSim sim;
    std::unique_ptr<PacedLine> line;
    std::unique_ptr<MainWindow> window;

    // The simulator, the line and the window, connected and detected; false, with a line
    // on standard error, where a part does not start.
    bool start()
    {
        QString error;
        if (!sim.start(&error)) {
            std::fprintf(stderr, "simulator: %s\n", qPrintable(error));
            return false;
        }
        line = std::make_unique<PacedLine>(sim.devicePath(), port);
        if (!line->start(&error)) {
            std::fprintf(stderr, "line: %s\n", qPrintable(error));
            return false;
        }
        qputenv("VEXLO_EXTRA_PORTS", port.toLocal8Bit());
        window = std::make_unique<MainWindow>(std::make_unique<SerialLink>(), availablePortNames);
        MainWindow &w = *window;
        if (!chooseOfferedPort(w, port)
            || !runUntil([&] { return w.currentServoType() == 1 && w.pendingTasks() == 0; }, 10000)) {
            std::fprintf(stderr, "the window did not detect the simulated arm\n");
            return false;
        }
        return true;
    }
};
