#pragma once

#include "armboard.h"

#include <QPointF>

#include <optional>

// The simulated arm's shape: how its six servo positions turn into joint angles and where
// those put each joint, and the way back from a gripper point to servo positions. Pure
// arithmetic: the board asks it for jog steps, the window for a drawing.
//
// Positions turn into angles the way hobby servos do: the centre position is 0 degrees and
// the range of the servo type spans 180 degrees (PWM 500 to 2500 us, bus 125 to 875 counts).
namespace armpose {

// The arm's measures, in millimetres; nothing else in the simulator states them.
constexpr double kShoulderHeight = 95; // table to the shoulder axis
constexpr double kUpperArm = 105;      // shoulder axis to elbow axis
constexpr double kForearm = 90;        // elbow axis to wrist-pitch axis
constexpr double kHand = 125;          // wrist-pitch axis to the point between the jaws
constexpr double kJawGap = 50;         // between the jaws when wide open

struct Point3 {
    double x = 0; // to the right, seen from behind the arm
    double y = 0; // forward
    double z = 0; // up, from the table
};

// The positions of servo `id` (1 to 6) that the servo type can take.
struct Range {
    int low = 0;
    int high = 0;
};
Range rangeOf(int id, int servoType);

double angleOf(int position, int servoType);
int positionOf(double degrees, int servoType);

struct Pose {
    // Degrees. Base (ID 6): + turns left seen from above. Shoulder (ID 5): the upper arm
    // from upright, + leans forward. Elbow (ID 4) and wrist (ID 3): each link against the
    // one before, + bends forward. Rotation (ID 2): the hand about its own axis, + to the
    // right.
    double base = 0;
    double shoulder = 0;
    double elbow = 0;
    double wrist = 0;
    double rotation = 0;
    double opening = 0;   // ID 1: 0 closed, 1 wide open
    double handPitch = 0; // the hand's direction from upright, degrees

    // The joints in the arm's own upright plane: x reaches away from the base axis, y is
    // the height above the table, millimetres.
    QPointF shoulderAt, elbowAt, wristAt, tipAt;

    Point3 tip; // the point between the jaws
};

Pose poseOf(const ArmBoard::Positions &positions, int servoType);

struct Reached {
    ArmBoard::Positions positions{};
    double handPitch = 0;
};

// Positions that put the point between the jaws at `target`, the hand pointing as near to
// `handPitch` as the joints allow (a quarter turn either way at most), the elbow bent to
// the side it is bent to in `from`, and the gripper and the wrist rotation as in `from`.
// Nothing when no servo positions within the type's ranges get there.
std::optional<Reached> reach(const ArmBoard::Positions &from, int servoType, const Point3 &target,
                             double handPitch);

} // namespace armpose
