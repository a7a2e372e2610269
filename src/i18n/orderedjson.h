#pragma once

#include <QString>
#include <QVector>

#include <utility>

// The members of a JSON object of key to text, in file order (QJsonObject sorts its keys,
// and the order decides which key wins when two share a text). Members whose value is
// not a string are left out. Returns false with a message when the text is not a JSON
// object.
using OrderedTable = QVector<std::pair<QString, QString>>;
bool parseOrderedStringObject(const QByteArray &utf8, OrderedTable *out, QString *error);
