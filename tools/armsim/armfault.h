#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <random>

// Ways the simulated board can misbehave, for tests of the host's failure handling.
enum class ArmFault {
    None,
    Silent,         // takes every frame, answers nothing
    GarbageBefore,  // a few stray bytes (never 0x55) ahead of each reply
    GarbageInstead, // stray bytes (never 0x55) in place of each reply
    Short,          // only the first half of each reply
    Late,           // each reply only after a delay
    Flood,          // stray bytes without end, no replies
};

QString armFaultName(ArmFault fault);
bool armFaultFromName(const QString &name, ArmFault *fault);
QStringList armFaultNames();

struct ShapedReply {
    QByteArray bytes;
    int extraDelayMs = 0;
};

// What goes on the line for `reply` under `fault`; empty bytes send nothing.
ShapedReply shapeReply(const QByteArray &reply, ArmFault fault, int lateMs, std::mt19937 &rng);

// `count` random bytes, none of them 0x55, so they can never be mistaken for a frame.
QByteArray strayBytes(int count, std::mt19937 &rng);

// One burst of the flood fault: stray bytes ending in a frame header whose length byte is
// the first stray byte of the next burst, so the host also meets frames of noise.
QByteArray floodChunk(std::mt19937 &rng);
