// The program's own start-up, step for step as in src/app/main.cpp, with a probe that
// reports the window's first paint. Keep the two in step.
#include "firstpaint.h"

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

    if (vexlo::createWorkFolder(QDir::homePath()).isEmpty())
        diag::line(QStringLiteral("cannot create the working folder under %1").arg(QDir::homePath()));

    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);

    QApplication app(argc, argv);
    MainWindow window;
    FirstPaintProbe probe(&window);
    window.show();
    return app.exec();
}
