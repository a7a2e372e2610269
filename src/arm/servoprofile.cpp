#include "servoprofile.h"

namespace servoprofile {

std::array<Range, 6> channelRanges(int servoType)
{
    if (servoType == kPwmServos)
        return {{{600, 1500, 770},
                 {500, 2500, 1500},
                 {500, 2500, 644},
                 {500, 2500, 511},
                 {500, 2500, 1255},
                 {500, 2500, 1500}}};
    return {{{200, 700, 226},
             {125, 875, 500},
             {125, 875, 177},
             {125, 875, 129},
             {125, 875, 408},
             {125, 875, 500}}};
}

std::array<Range, 2> coordinateRanges(int servoType)
{
    if (servoType == kPwmServos)
        return {{{600, 1500, 770}, {500, 2500, 1500}}};
    // The gripper slider of this tab stops at 500 on bus servos, unlike the first tab's.
    return {{{125, 500, 226}, {125, 875, 500}}};
}

int centreValue(int servoType)
{
    return servoType == kBusServos ? 500 : 1500;
}

} // namespace servoprofile
