/*
 * Turns pad deflections into jog steps. Reported positions are stored per pad, limited to -1 to 1,
 * beside a flag per control telling whether it may jog; an armed control that leaves rest makes
 * its pad the active one. A step is then worked out from the active pad alone, so it is zero until
 * some armed control has been pushed.
 */
#include "padjog.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kSmallestStep = 2;
constexpr int kLargestStep = 10;

int index(PadAxis axis)
{
    return static_cast<int>(axis);
}

// A NaN or infinite reading counts as rest; std::clamp alone would let a NaN through.
double clamped(double deflection)
{
    return std::isfinite(deflection) ? std::clamp(deflection, -1.0, 1.0) : 0.0;
}

} // namespace

int PadJog::axisStep(double deflection, int chosenStep)
{
    const double travel = std::min(std::abs(deflection), 1.0);
    // Written as a negation so that a NaN also ends here. Refusing steps of 0 or less keeps the
    // bounds of the clamp below in order.
    if (!(travel > kDeadZone) || chosenStep <= 0)
        return 0;
    const double share = (travel - kDeadZone) / (1.0 - kDeadZone);
    // With a chosen step of 10, a deflection of 0.575 gives a share of 0.5 and a size of 5; one of
    // 0.16 rounds to 0 and is raised to 1.
    const int size = std::clamp(int(std::lround(share * chosenStep)), 1, chosenStep);
    return deflection < 0 ? -size : size;
}

int PadJog::shiftStep(int step, int direction)
{
    return std::clamp(step + 2 * direction, kSmallestStep, kLargestStep);
}

PadJog::Control PadJog::controlOf(PadAxis axis)
{
    switch (axis) {
    case PadAxis::LeftX:
    case PadAxis::LeftY: return LeftStick;
    case PadAxis::RightX:
    case PadAxis::RightY: return RightStick;
    case PadAxis::LeftTrigger: return LeftTrigger;
    case PadAxis::RightTrigger: return RightTrigger;
    }
    return LeftStick;
}

bool PadJog::Pad::atRest(Control control) const
{
    for (int a = 0; a < int(value.size()); ++a)
        if (controlOf(PadAxis(a)) == control && std::abs(value[a]) > kDeadZone)
            return false;
    return true;
}

void PadJog::Pad::armWhatRests()
{
    for (int c = 0; c < ControlCount; ++c)
        armed[c] = atRest(Control(c));
}

double PadJog::Pad::live(PadAxis axis) const
{
    return armed[controlOf(axis)] ? value[index(axis)] : 0.0;
}

void PadJog::padArrived(int pad, const PadDeflections &at)
{
    // The whole pad at once: taken axis by axis, a stick's first axis at rest would arm
    // the stick before its second axis, pushed, had been seen.
    Pad state;
    for (PadAxis axis : kPadAxes)
        state.value[index(axis)] = clamped(at[index(axis)]);
    state.armWhatRests();
    m_pads[pad] = state;
}

void PadJog::padLeft(int pad)
{
    m_pads.remove(pad);
    if (m_active == pad)
        m_active = -1;
}

void PadJog::deflect(int pad, PadAxis axis, double value)
{
    // A pad not yet known gets an entry with nothing armed, so a push as its first report moves
    // nothing.
    Pad &state = m_pads[pad];
    state.value[index(axis)] = clamped(value);
    const Control control = controlOf(axis);
    // Coming to rest arms the control but leaves m_active alone: the pad stays active and gives
    // zero steps.
    if (state.atRest(control))
        state.armed[control] = true;
    else if (state.armed[control])
        m_active = pad;
}

void PadJog::stop()
{
    for (Pad &pad : m_pads)
        pad.armWhatRests();
    m_active = -1;
}

jogkeys::JogStep PadJog::step(int chosenStep) const
{
    const auto found = m_pads.constFind(m_active);
    if (found == m_pads.constEnd())
        return {};
    const Pad &pad = *found;
    jogkeys::JogStep jog;
    jog.x = axisStep(pad.live(PadAxis::LeftX), chosenStep);
    jog.y = axisStep(pad.live(PadAxis::LeftY), chosenStep);
    jog.z = axisStep(pad.live(PadAxis::RightY), chosenStep);
    // Triggers count only while the stick gives no Z step. Pressed equally, they cancel out.
    if (jog.z == 0)
        jog.z = axisStep(pad.live(PadAxis::RightTrigger) - pad.live(PadAxis::LeftTrigger),
                         chosenStep);
    return jog;
}
