#pragma once

// The frame lists the action-file and action-table benchmarks measure: varied durations
// and positions, so neither the text nor the table is made of one repeated row.
#include "actionfile.h"
#include "actioninfo.h"

#include <QDir>
#include <QString>

inline ActionList makeFrames(int count)
{
    ActionList frames;
    frames.reserve(count);
    for (int i = 0; i < count; ++i) {
        ActionInfo f;
        f.duration = 30 + i % 30000;
        for (int s = 0; s < 6; ++s)
            f.servoPos[size_t(s)] = 500 + (i * 7 + s * 311) % 2001;
        frames.append(f);
    }
    return frames;
}

// An action group of `count` such frames written as a file into `folder`; its path, or an
// empty text when it could not be written.
inline QString writeFramesFile(const QDir &folder, int count, const QString &name = QStringLiteral("group.xml"))
{
    const QString path = folder.filePath(name);
    return actionfile::saveXmlFile(path, makeFrames(count), 1, nullptr) ? path : QString();
}
