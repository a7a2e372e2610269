#pragma once

#include <array>

// Ranges and home pose of the position controls, per servo type. PWM servos (type 1)
// take pulse widths; every other type (0 not yet known, 2 bus servos, anything else
// the controller reports) takes the bus servos' position counts.
namespace servoprofile {

struct Range {
    int minimum;
    int maximum;
    int home;
};

constexpr int kPwmServos = 1;
constexpr int kBusServos = 2;

// The six servo controls of the first tab, ID 1 to ID 6.
std::array<Range, 6> channelRanges(int servoType);
// The coordinate tab's gripper (ID 1) and wrist rotation (ID 2) sliders.
std::array<Range, 2> coordinateRanges(int servoType);
// Where the centre button moves all six servos.
int centreValue(int servoType);

} // namespace servoprofile
