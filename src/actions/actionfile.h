#pragma once

#include "actioninfo.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <optional>

// The action files: the XML form that is written and read, and the JSON form that is only
// read. Nothing here touches a widget; the caller changes its frame list only after a
// Loaded result, so a file that fails as a whole never leaves the list half loaded.
namespace actionfile {

// A frame's positions as a saved file holds them: "#<id> P<position>" for each servo,
// one blank apart.
QString getMoveStr(const ActionInfo &frame);

// The six positions of a Move text: every "#1 " .. "#6 " and then every "P" are removed,
// the rest is split at each single blank, and every piece must be a non-negative whole
// number of ASCII digits that fits an int. At least six pieces; the first six are used.
std::optional<std::array<int, 6>> getServoPosBystr(const QString &text);

// The whole file as saved. Its Type names the servos the positions were meant for, so
// that a file made for pulse widths is not mistaken for bus-servo counts; a type we do
// not know is left empty rather than guessed.
QByteArray toXml(const ActionList &frames, int servoType);

// Replaces the file only once the whole text has been written; on failure returns false,
// sets *error (when given) and leaves any earlier file as it was. The one exception is a
// folder that takes no new file around a file that may be written: the file is then
// overwritten in place, and a write that fails there may leave it partly written.
bool saveXmlFile(const QString &path, const ActionList &frames, int servoType, QString *error);

struct LoadResult {
    enum Status { Loaded, NothingToLoad, Failed };
    Status status = Failed;
    ActionList frames; // valid when Loaded; empty for a Table without frames
    QString error;     // why, when Failed
};

enum class Reader { Xml, Json, None };

// ".xml" anywhere after the first character reads XML; otherwise ".rob" after the first
// character reads JSON; otherwise nothing. Case-sensitive.
Reader readerForPath(const QString &path);

LoadResult readXml(const QByteArray &data);
LoadResult readXmlFile(const QString &path);
// An empty "Actions" list gives NothingToLoad.
LoadResult readJson(const QByteArray &text);
// The file is decoded in the system's default encoding.
LoadResult readJsonFile(const QString &path);
LoadResult readFile(const QString &path);

} // namespace actionfile
