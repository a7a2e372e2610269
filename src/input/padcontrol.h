#pragma once

#include "jogkeys.h"
#include "padjog.h"

#include <QObject>
#include <QString>

class Gamepad;

// What the game pads ask of the jog and of the window, from the pad unit's plain events:
// the step the tick should send for the pads (`step()`, announced by `jogChanged`), and
// the buttons as requests. The pads jog only while the window allows it (the window is
// active and the coordinate tab is shown); taking that away, a stop, and a closed port all
// stop the pad's jog at once, and a stick still held then moves nothing until it has been
// back at rest. No widget and no SDL call here.
class PadControl : public QObject
{
    Q_OBJECT
public:
    explicit PadControl(QObject *parent = nullptr);

    // Takes the pads' events from `pads` from now on.
    void attach(Gamepad &pads);

    // The step to send on each tick for the pads; all 0 while they hold none.
    jogkeys::JogStep step() const { return m_step; }
    // The step size chosen in the window (2 to 10 mm), which a full push sends.
    void setChosenStep(int step);
    // Whether the pads may jog now: the window is active and on the coordinate tab.
    void setJogAllowed(bool allowed);
    // Ends the pads' jog (a stop, a closed port).
    void stop();

    // The pad unit's events.
    void padArrived(int pad, const QString &name, const PadDeflections &at);
    void padLeft(int pad, const QString &name);
    void deflect(int pad, PadAxis axis, double value);
    void press(int pad, PadButton button);

signals:
    void jogChanged(const jogkeys::JogStep &step);
    void padConnected(const QString &name);
    void padDisconnected(const QString &name);
    // A: add a frame from the current pose.
    void addFrameRequested();
    // B: stop, as Escape does (the pads' own jog has stopped already).
    void stopRequested();
    // The shoulder buttons: the next (+1) or previous (-1) step size.
    void stepShiftRequested(int direction);
    // Start: start or stop the online run.
    void runToggleRequested();

private:
    // Works out the step again and tells when it changed.
    void update();

    PadJog m_pads;
    jogkeys::JogStep m_step;
    int m_chosenStep = 8;
    bool m_allowed = false;
};
