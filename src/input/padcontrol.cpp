/*
 * Turns pad events into one jog step and a few requests to the window. Stick movements, a
 * departing pad, a new step size, a stop and a changed permission all go through update(), which
 * works the step out from m_pads and emits jogChanged when it differs from the last one.
 */
#include "padcontrol.h"

#include "gamepad.h"

PadControl::PadControl(QObject *parent) : QObject(parent)
{
}

void PadControl::attach(Gamepad &pads)
{
    connect(&pads, &Gamepad::padArrived, this, &PadControl::padArrived);
    connect(&pads, &Gamepad::padLeft, this, &PadControl::padLeft);
    connect(&pads, &Gamepad::deflectionChanged, this, &PadControl::deflect);
    connect(&pads, &Gamepad::buttonPressed, this, &PadControl::press);
}

void PadControl::setChosenStep(int step)
{
    m_chosenStep = step;
    update();
}

void PadControl::setJogAllowed(bool allowed)
{
    if (allowed == m_allowed)
        return;
    m_allowed = allowed;
    // Whatever was held when the window let go must come back to rest before it jogs.
    m_pads.stop();
    update();
}

void PadControl::stop()
{
    m_pads.stop();
    update();
}

void PadControl::padArrived(int pad, const QString &name, const PadDeflections &at)
{
    // A pad that has just arrived jogs nothing yet: the step stays as it was.
    m_pads.padArrived(pad, at);
    emit padConnected(name);
}

void PadControl::padLeft(int pad, const QString &name)
{
    m_pads.padLeft(pad);
    update();
    emit padDisconnected(name);
}

void PadControl::deflect(int pad, PadAxis axis, double value)
{
    m_pads.deflect(pad, axis, value);
    update();
}

void PadControl::press(int, PadButton button)
{
    switch (button) {
    case PadButton::A:
        emit addFrameRequested();
        break;
    case PadButton::B:
        // The pads' jog ends before the request goes out: if a step was held, jogChanged with the
        // zero step is emitted ahead of stopRequested.
        stop();
        emit stopRequested();
        break;
    case PadButton::LeftShoulder:
        emit stepShiftRequested(-1);
        break;
    case PadButton::RightShoulder:
        emit stepShiftRequested(+1);
        break;
    case PadButton::Start:
        emit runToggleRequested();
        break;
    }
}

void PadControl::update()
{
    // While jogging is not allowed the step is the default one, wherever the sticks stand; m_pads
    // still takes in their movements through deflect().
    const jogkeys::JogStep step = m_allowed ? m_pads.step(m_chosenStep) : jogkeys::JogStep();
    if (step == m_step)
        return;
    m_step = step;
    emit jogChanged(m_step);
}
