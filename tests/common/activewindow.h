#pragma once

// Making a window the active one in a test, on a platform that activates every window it
// shows: the offscreen one hands the activation to a notice as it appears, even one shown
// without activating.
#include <QCoreApplication>
#include <QTest>
#include <QWidget>

// Shows `window`, makes it the active window and waits until it is. Activations the
// platform still holds (a notice shown a moment ago) are delivered first: one delivered
// after the wait would take the activation away again, and with it the jog.
inline bool makeActive(QWidget &window)
{
    QCoreApplication::processEvents();
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}
