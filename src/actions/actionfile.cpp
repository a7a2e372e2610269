#include "actionfile.h"

namespace actionfile {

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
    case Reader::None:
        break;
    }
    LoadResult r;
    r.status = LoadResult::Failed;
    r.error = QStringLiteral("%1 is neither an .xml nor a .rob action file").arg(path);
    return r;
}

} // namespace actionfile
