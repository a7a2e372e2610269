#include "armpose.h"

#include <algorithm>
#include <cmath>

namespace armpose {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kQuarterTurn = 90;

double radians(double degrees)
{
    return degrees * kPi / 180;
}

double degrees(double radians)
{
    return radians * 180 / kPi;
}

// Into (-180, 180].
double wrapped(double degrees)
{
    double a = std::fmod(degrees, 360);
    if (a <= -180)
        a += 360;
    else if (a > 180)
        a -= 360;
    return a;
}

// The centre position and the positions per quarter turn of the servo type.
struct Scale {
    int centre;
    int perQuarter;
};

Scale scaleOf(int servoType)
{
    if (servoType == 1)
        return {1500, 1000};
    return {500, 375};
}

// A link of `length` leaving `from` at `angle` degrees from upright.
QPointF along(const QPointF &from, double length, double angle)
{
    return from + QPointF(length * std::sin(radians(angle)), length * std::cos(radians(angle)));
}

} // namespace

Range rangeOf(int id, int servoType)
{
    if (id == 1)
        return servoType == 1 ? Range{600, 1500} : Range{200, 700};
    return servoType == 1 ? Range{500, 2500} : Range{125, 875};
}

double angleOf(int position, int servoType)
{
    const Scale s = scaleOf(servoType);
    return double(position - s.centre) * kQuarterTurn / s.perQuarter;
}

int positionOf(double degrees, int servoType)
{
    const Scale s = scaleOf(servoType);
    return s.centre + int(std::lround(degrees * s.perQuarter / kQuarterTurn));
}

Pose poseOf(const ArmBoard::Positions &positions, int servoType)
{
    const auto angle = [&](int id) { return angleOf(positions[size_t(id - 1)], servoType); };
    Pose p;
    p.base = angle(6);
    p.shoulder = angle(5);
    // A higher elbow or wrist position bends the link back.
    p.elbow = -angle(4);
    p.wrist = -angle(3);
    p.rotation = angle(2);
    // The gripper is open at the low end of its range.
    const Range grip = rangeOf(1, servoType);
    p.opening = std::clamp(double(grip.high - positions[0]) / (grip.high - grip.low), 0.0, 1.0);

    const double forearm = p.shoulder + p.elbow;
    p.handPitch = forearm + p.wrist;
    p.shoulderAt = QPointF(0, kShoulderHeight);
    p.elbowAt = along(p.shoulderAt, kUpperArm, p.shoulder);
    p.wristAt = along(p.elbowAt, kForearm, forearm);
    p.tipAt = along(p.wristAt, kHand, p.handPitch);

    const double reachOut = p.tipAt.x();
    p.tip = Point3{-reachOut * std::sin(radians(p.base)), reachOut * std::cos(radians(p.base)), p.tipAt.y()};
    return p;
}

namespace {

// The joints for `target` with the hand at exactly `handPitch`, `now` being `from`'s pose.
std::optional<ArmBoard::Positions> solve(const ArmBoard::Positions &from, const Pose &now, int servoType,
                                         const Point3 &target, double handPitch)
{
    // The upright plane through the target: the base turns toward it, or away from it
    // with the arm reaching back over its top, whichever is the shorter turn.
    double reachOut = std::hypot(target.x, target.y);
    double base = reachOut > 1e-9 ? degrees(std::atan2(-target.x, target.y)) : now.base;
    const double backwards = wrapped(base + 180);
    if (std::abs(wrapped(backwards - now.base)) < std::abs(wrapped(base - now.base))) {
        base = backwards;
        reachOut = -reachOut;
    }

    // The wrist-pitch axis sits one hand length back from the target along the hand.
    const QPointF wristAt = QPointF(reachOut, target.z) - (along({}, kHand, handPitch));
    const QPointF toWrist = wristAt - QPointF(0, kShoulderHeight);
    const double d = std::hypot(toWrist.x(), toWrist.y());
    constexpr double kSlack = 1e-9;
    if (d > kUpperArm + kForearm + kSlack || d < std::abs(kUpperArm - kForearm) - kSlack || d < kSlack)
        return std::nullopt;

    // The triangle shoulder, elbow, wrist: the elbow stays on the side it is bent to.
    const double towardWrist = degrees(std::atan2(toWrist.x(), toWrist.y()));
    const double cosAtShoulder =
        (kUpperArm * kUpperArm + d * d - kForearm * kForearm) / (2 * kUpperArm * d);
    const double atShoulder = degrees(std::acos(std::clamp(cosAtShoulder, -1.0, 1.0)));
    const double shoulder = now.elbow >= 0 ? towardWrist - atShoulder : towardWrist + atShoulder;
    const QPointF elbowAt = along(QPointF(0, kShoulderHeight), kUpperArm, shoulder);
    const QPointF elbowToWrist = wristAt - elbowAt;
    const double forearm = degrees(std::atan2(elbowToWrist.x(), elbowToWrist.y()));

    ArmBoard::Positions to = from;
    to[5] = positionOf(base, servoType);
    to[4] = positionOf(shoulder, servoType);
    to[3] = positionOf(-wrapped(forearm - shoulder), servoType);
    to[2] = positionOf(-wrapped(handPitch - forearm), servoType);
    for (int id = 3; id <= 6; ++id) {
        const Range r = rangeOf(id, servoType);
        const int p = to[size_t(id - 1)];
        if (p < r.low || p > r.high)
            return std::nullopt;
    }
    return to;
}

} // namespace

std::optional<Reached> reach(const ArmBoard::Positions &from, int servoType, const Point3 &target,
                             double handPitch)
{
    // The arm stands on the table; the jaws cannot go through it.
    if (target.z < 0)
        return std::nullopt;
    const Pose now = poseOf(from, servoType);
    // The hand keeps its direction when it can, else tilts as little as it must, a degree
    // at a time: a jog moves the gripper point, not the hand's bearing.
    constexpr int kMostTilt = 90;
    for (int tilt = 0; tilt <= kMostTilt; ++tilt) {
        for (const int sign : {1, -1}) {
            const double pitch = handPitch + sign * tilt;
            if (const std::optional<ArmBoard::Positions> to = solve(from, now, servoType, target, pitch))
                return Reached{*to, pitch};
            if (tilt == 0)
                break;
        }
    }
    return std::nullopt;
}

} // namespace armpose
