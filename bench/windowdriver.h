#pragma once

// Drives the real window from a benchmark or a tool, as a user would, without test hooks.
#include "diag.h"
#include "languagetool.h"
#include "mainwindow.h"
#include "resources.h"

#include <QComboBox>
#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

// Before the application object: the offscreen platform unless another is chosen, no
// diagnostic lines, and the pictures and texts a window needs.
inline void prepareBenchWindow()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    diag::silence();
    vexlo::initResources();
    LanguageTool::initLanguage(QStringLiteral("cn"));
    LanguageTool::initLanguage(QStringLiteral("en"));
}

// Runs the window's events until `done` holds or `timeoutMs` passes.
inline bool runUntil(const std::function<bool()> &done, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return true;
}

// Presses the port selector and chooses `port`; false (with a line on standard error)
// when the selector does not offer it.
inline bool chooseOfferedPort(MainWindow &w, const QString &port)
{
    w.showSerialPort();
    const int entry = w.serialComboBox->findText(port);
    if (entry < 0) {
        std::fprintf(stderr, "the port selector does not offer %s\n", qPrintable(port));
        return false;
    }
    w.serialComboBox->setCurrentIndex(entry);
    return true;
}
