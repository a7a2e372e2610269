#pragma once

// A main window driving a FakeLink, with every modal dialog answered from a script.
#include "diag.h"
#include "dialogs.h"
#include "fakelink.h"
#include "mainwindow.h"
#include "windowresources.h"

#include <QComboBox>
#include <QStringList>
#include <QtTest>

#include <functional>
#include <memory>

struct WindowHarness {
    FakeLink *link = nullptr; // owned by the window
    std::unique_ptr<MainWindow> window;
    QList<dialogs::Request> requests;
    QStringList answers; // taken in order; an empty list answers "no" / cancel
    QStringList ports{QStringLiteral("/dev/fake0")};
    // Runs on every port listing, on the thread that lists: the tick lists the ports on
    // every fifth run once a port is remembered, so a test can count ticks here or block
    // to hold the tick still. Set it before connecting; it must not be changed while the
    // tick may call it.
    std::function<void()> onPortListing;

    WindowHarness()
    {
        loadWindowResources();
        dialogs::setResponder([this](const dialogs::Request &r) {
            requests << r;
            return answers.isEmpty() ? QString() : answers.takeFirst();
        });
        auto fake = std::make_unique<FakeLink>();
        link = fake.get();
        window = std::make_unique<MainWindow>(std::move(fake), [this] {
            if (onPortListing)
                onPortListing();
            return ports;
        });
    }
    ~WindowHarness()
    {
        window.reset();
        dialogs::setResponder({});
    }

    // Answers the version probe with `servoType` and picks the first port; returns once
    // the detection has been handled on the GUI thread.
    void connectWithServoType(int servoType)
    {
        link->setReplier([servoType](const QByteArray &frame) -> QByteArray {
            if (frame.size() == 4 && quint8(frame[3]) == 1)
                return QByteArray::fromHex("55550401") + QByteArray(1, char(servoType))
                       + QByteArray(1, '\0');
            return QByteArray();
        });
        window->showSerialPort();
        window->serialComboBox->setCurrentIndex(0);
        QTRY_VERIFY_WITH_TIMEOUT(window->currentServoType() == servoType, 3000);
        // The reset that follows a successful detection marks the end of it.
        QTRY_VERIFY_WITH_TIMEOUT(!link->framesOf(12).isEmpty(), 3000);
        link->setReplier({});
        link->clearFrames();
    }
};
