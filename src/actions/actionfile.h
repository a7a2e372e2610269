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

// "#1 P770 #2 P1500 #3 P644 #4 P511 #5 P1255 #6 P1500"
QString getMoveStr(const ActionInfo &frame);

// The six positions of a Move text: every "#1 " .. "#6 " and then every "P" are removed,
// the rest is split at each single blank, and every piece must be a non-negative whole
// number of ASCII digits that fits an int. At least six pieces; the first six are used.
std::optional<std::array<int, 6>> getServoPosBystr(const QString &text);

// The saved file, byte for byte: "PWM Servo" for type 1, "BUS Servo" for type 2 and an
// empty Type element for any other type.
QByteArray toXml(const ActionList &frames, int servoType);

// Replaces the file only once the whole text has been written; on failure returns false,
// sets *error (when given) and leaves any earlier file as it was.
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
