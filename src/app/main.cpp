#include "mainwindow.h"
#include "resources.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    vexlo::prepareApplication();
    QApplication app(argc, argv);
    vexlo::prepareStart();
    MainWindow window;
    window.show();
    return app.exec();
}
