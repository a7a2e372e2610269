/*
 * Prepares the application before and after QApplication exists, then shows the window and runs
 * events.
 */
#include "mainwindow.h"
#include "resources.h"
#include "windowfit.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    vexlo::prepareApplication();
    QApplication app(argc, argv);
    vexlo::prepareStart();
    MainWindow window;
    windowfit::show(window);
    return app.exec();
}
