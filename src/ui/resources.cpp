#include "resources.h"

#include <QDir>
#include <QFileInfo>

// Q_INIT_RESOURCE must be used outside any namespace.
static void registerImages()
{
    Q_INIT_RESOURCE(resource);
}

namespace vexlo {

void initResources()
{
    registerImages();
}

QString createWorkFolder(const QString &home)
{
    const QString folder = QDir(home).filePath(QStringLiteral("Desktop/SundrelTemp"));
    if (QFileInfo(folder).isDir() || QDir().mkpath(folder))
        return folder;
    return QString();
}

} // namespace vexlo
