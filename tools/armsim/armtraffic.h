#pragma once

#include "armsim.h"

#include <QByteArray>
#include <QString>
#include <QVector>

// How one item of the simulator's traffic reads in a list: which way it went, the command
// by its protocol name, the parameters decoded, and a remark for what went wrong. Decoded
// from the controller's tables alone.
struct TrafficText {
    QString direction;
    QString command;
    QString parameters;
    QString remark;
};

TrafficText describeTraffic(const ArmSim::Traffic &traffic);

// "55 55 02 01"
QString hexBytes(const QByteArray &bytes);

// The items as comma-separated values with a header line, times in seconds from
// `originUs`: time_s, direction, command, parameters, remark, bytes.
QByteArray trafficCsv(const QVector<ArmSim::Traffic> &items, qint64 originUs);
