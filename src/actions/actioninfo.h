#pragma once

#include <QVector>

#include <array>

// One frame of an action group: a duration and the six servo positions, ID 1 to ID 6.
struct ActionInfo {
    // Wide enough for any duration the table (up to 3,000,000 ms) or a file can hold.
    qint64 duration = 1000;
    std::array<int, 6> servoPos{{1500, 1500, 1500, 1500, 1500, 1500}};

    bool operator==(const ActionInfo &o) const
    {
        return duration == o.duration && servoPos == o.servoPos;
    }
    bool operator!=(const ActionInfo &o) const { return !(*this == o); }
};

using ActionList = QVector<ActionInfo>;
