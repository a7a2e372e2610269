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
    const QString workFolder = QDir::home().filePath(QStringLiteral("Desktop/SundrelTemp"));
    if (!QDir().mkpath(workFolder))
        diag::line(QStringLiteral("cannot create the working folder %1").arg(workFolder));

    QApplication app(argc, argv);
    MainWindow window;
    window.show();
    return app.exec();
}
