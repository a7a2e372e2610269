#include "resources.h"

#include "diag.h"
#include "languagetool.h"
#include "picturepreload.h"

#include <QCoreApplication>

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

void prepareApplication()
{
    // Scale the window and pick the high-resolution pixmaps on dense screens.
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    // The window paints with the raster engine and never asks for OpenGL, yet on X11 the
    // first window loads the whole GL stack (with a software driver, tens of megabytes and
    // about a third of the start-up time). A user's own choice of GL integration stands.
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
}

void prepareStart()
{
    initResources();
    // The arm's picture and the window icon are the slowest to decode of what the
    // window shows first; they decode while the window is being built.
    picturepreload::start({QStringLiteral(":/images/robot.png"),
                           QStringLiteral(":/images/icon.ico")});
    LanguageTool::initLanguage(QStringLiteral("cn"));
    LanguageTool::initLanguage(QStringLiteral("en"));

    // The working folder on the user's desktop; the program starts even without it.
    if (createWorkFolder(QDir::homePath()).isEmpty())
        diag::line(QStringLiteral("cannot create the working folder under %1").arg(QDir::homePath()));
}

} // namespace vexlo
