#pragma once

#include "actioninfo.h"

#include <QByteArray>

// The two-frame group that the save and open tests write and read, and its saved text.
namespace example {

inline ActionList frames()
{
    ActionInfo first;
    first.duration = 1000;
    first.servoPos = {{770, 1500, 644, 511, 1255, 1500}};
    ActionInfo second;
    second.duration = 500;
    second.servoPos = {{600, 1500, 700, 600, 1200, 1500}};
    return {first, second};
}

// The whole saved file, given its Type line.
inline QByteArray savedText(const QByteArray &typeLine)
{
    return QByteArray("<?xml version=\"1.0\" ?>\n<NewDataSet>\n") + typeLine
           + "  <Table>\n"
             "    <ID>1</ID>\n"
             "    <Move>#1 P770 #2 P1500 #3 P644 #4 P511 #5 P1255 #6 P1500</Move>\n"
             "    <Time>T1000</Time>\n"
             "    <ID>2</ID>\n"
             "    <Move>#1 P600 #2 P1500 #3 P700 #4 P600 #5 P1200 #6 P1500</Move>\n"
             "    <Time>T500</Time>\n"
             "  </Table>\n"
             "</NewDataSet>\n";
}

} // namespace example
