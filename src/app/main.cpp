#include "diag.h"
#include "languagetool.h"
#include "mainwindow.h"
#include "resources.h"

#include <QApplication>
#include <QDir>

int main(int argc, char *argv[])
{
    vexlo::initResources();
    LanguageTool::initLanguage(QStringLiteral("cn"));
    LanguageTool::initLanguage(QStringLiteral("en"));

    // The working folder on the user's desktop; the program starts even without it.
    if (vexlo::createWorkFolder(QDir::homePath()).isEmpty())
        diag::line(QStringLiteral("cannot create the working folder under %1").arg(QDir::homePath()));

    // Scale the window and pick the high-resolution pixmaps on dense screens; both must be
    // set before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);

    QApplication app(argc, argv);
    MainWindow window;
    window.show();
    return app.exec();
}
