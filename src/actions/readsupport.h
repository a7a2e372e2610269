#pragma once

#include "actionfile.h"

// What the two readers share; not part of the action file interface.
namespace actionfile {

LoadResult failed(const QString &why);

// The whole file, or false with the reason in *why: a file that opens but cannot be read
// to its end fails rather than being taken for a shorter one.
bool readWholeFile(const QString &path, QByteArray *data, QString *why);

} // namespace actionfile
