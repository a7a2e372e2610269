// The program's own start-up (the same calls as src/app/main.cpp) with a probe that
// reports the window's first paint.
#include "firstpaint.h"

#include "mainwindow.h"
#include "resources.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    vexlo::prepareApplication();
    QApplication app(argc, argv);
    vexlo::prepareStart();
    MainWindow window;
    FirstPaintProbe probe(&window);
    window.show();
    return app.exec();
}
