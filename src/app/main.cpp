#include "mainwindow.h"
#include "resources.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    vexlo::prepareStart();
    QApplication app(argc, argv);
    MainWindow window;
    window.show();
    return app.exec();
}
