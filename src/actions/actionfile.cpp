/*
 * Chooses a reader from the path text alone and passes that reader's LoadResult back unchanged;
 * whole-file reading and failure results are small helpers beside it.
 */
#include "actionfile.h"
#include "readsupport.h"

#include <QFile>

namespace actionfile {

LoadResult failed(const QString &why)
{
    LoadResult r;
    r.status = LoadResult::Failed;
    r.error = why;
    return r;
}

bool readWholeFile(const QString &path, QByteArray *data, QString *why)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *why = QStringLiteral("cannot open %1: %2").arg(path, file.errorString());
        return false;
    }
    *data = file.readAll();
    // readAll() returns only bytes, so an empty result may mean an empty file or a failed read;
    // error() tells them apart. On failure *data may hold part of the file.
    if (file.error() != QFileDevice::NoError) {
        *why = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

// The .xml test runs first, so "a.xml.rob" gives Xml.
Reader readerForPath(const QString &path)
{
    // From index 1: a name that merely starts with the extension is not taken for one.
    if (path.indexOf(QLatin1String(".xml"), 1) >= 0)
        return Reader::Xml;
    if (path.indexOf(QLatin1String(".rob"), 1) >= 0)
        return Reader::Json;
    return Reader::None;
}

LoadResult readFile(const QString &path)
{
    switch (readerForPath(path)) {
    case Reader::Xml:
        return readXmlFile(path);
    case Reader::Json:
        return readJsonFile(path);
    // Leaves the switch for the failure below; no file has been opened.
    case Reader::None:
        break;
    }
    return failed(QStringLiteral("%1 is neither an .xml nor a .rob action file").arg(path));
}

} // namespace actionfile
