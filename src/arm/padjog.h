#pragma once

#include "jogkeys.h"

#include <QHash>
#include <QtGlobal>

#include <array>
#include <iterator>

// A game pad's sticks and buttons as the jog reads them, whatever make of pad sends them.
// Sticks go from -1 to 1 with right and up positive; triggers from 0 (at rest) to 1.
enum class PadAxis { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger };
enum class PadButton { A, B, LeftShoulder, RightShoulder, Start };
constexpr PadAxis kPadAxes[] = {PadAxis::LeftX,  PadAxis::LeftY,       PadAxis::RightX,
                                PadAxis::RightY, PadAxis::LeftTrigger, PadAxis::RightTrigger};
// Where each of a pad's sticks and triggers stands, in the order of kPadAxes.
using PadDeflections = std::array<double, std::size(kPadAxes)>;

// The jog that the pads hold, from their deflections: the left stick jogs X and Y, the
// right stick's vertical axis Z, or else the two triggers (right up, left down).
//
// Several pads may be plugged in; the one whose stick or trigger last left its rest
// position is the one that jogs. A stick or trigger counts only once it has been seen at
// rest: a pad plugged in (or a window come back) with a stick already pushed moves
// nothing until that stick has come back to rest once, so a pad lying on its stick never
// starts the arm by itself.
class PadJog
{
public:
    // Deflections up to this share of the travel are rest: sticks never settle at exactly 0.
    static constexpr double kDeadZone = 0.15;

    // The step of one axis for a deflection: nothing within the dead zone, beyond it the
    // chosen step scaled by how far past the dead zone the stick is, and at least 1 mm.
    static int axisStep(double deflection, int chosenStep);
    // The step size after `step` in the row of step buttons (2 to 10 mm), `direction` +1
    // or -1; the ends stay where they are.
    static int shiftStep(int step, int direction);

    // A pad plugged in with its sticks and triggers standing `at`: what is at rest counts
    // from now on, what is pushed once it has been back at rest.
    void padArrived(int pad, const PadDeflections &at);
    void padLeft(int pad);
    void deflect(int pad, PadAxis axis, double value);
    // Forgets every push: nothing jogs until each stick has been back at rest. For a
    // window that loses the focus, a tab change, a closed port, a stop.
    void stop();

    // The pad that jogs, or -1.
    int activePad() const { return m_active; }
    // The step for one tick with `chosenStep`; all 0 when nothing is pushed.
    jogkeys::JogStep step(int chosenStep) const;

private:
    // What has to come back to rest together: each stick with both its axes, each trigger.
    enum Control { LeftStick, RightStick, LeftTrigger, RightTrigger, ControlCount };
    static Control controlOf(PadAxis axis);

    struct Pad {
        PadDeflections value{};
        std::array<bool, ControlCount> armed{};
        bool atRest(Control control) const;
        // Only what is at rest now may jog once pushed.
        void armWhatRests();
        // The deflection that counts: 0 until its control has been at rest once.
        double live(PadAxis axis) const;
    };

    QHash<int, Pad> m_pads;
    int m_active = -1;
};
