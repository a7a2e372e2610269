// A second reference for the start-up figures: the program's own form, with its pictures
// and window icon loaded the plain way, and nothing else of the program (no link, worker,
// tick, texts or handlers). What the program takes beyond this is its own start-up work;
// what this takes beyond the bare window is the cost of the form's widgets and style
// sheets in Qt.
#include "firstpaint.h"

#include "resources.h"
#include "ui_vexlo.h"

#include <QApplication>
#include <QIcon>
#include <QPixmap>

int main(int argc, char *argv[])
{
    vexlo::initResources();
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);

    QApplication app(argc, argv);
    QWidget window;
    Ui_Form form;
    form.setupUi(&window);
    form.label_29->setPixmap(QPixmap(QStringLiteral(":/images/robot.png")));
    window.setWindowIcon(QIcon(QStringLiteral(":/images/icon.ico")));
    FirstPaintProbe probe(&window);
    window.show();
    return app.exec();
}
