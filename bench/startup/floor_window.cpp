// The floor for the start-up figures: the least a Qt Widgets program does to show a
// window of the same size, with the same application settings.
#include "firstpaint.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);

    QApplication app(argc, argv);
    QWidget window;
    window.resize(1400, 791);
    window.setWindowTitle(QStringLiteral("floor"));
    FirstPaintProbe probe(&window);
    window.show();
    return app.exec();
}
