// Takes the picture of the window for the README: the program's own start-up and window,
// connected over the real serial link to the simulated arm that scripts/screenshot starts,
// with a short action group composed through the window's own controls. The window stands
// at the display's top left, and the picture is the display's whole width as tall as the
// window, so the simulated arm's own window beside it is in it too.
//
//   vexlo-shot <port> <out.png>
//
// <port> must be offered by the port selector (scripts/screenshot names it in
// VEXLO_EXTRA_PORTS). Ends with status 1 if the arm is not detected.
#include "diag.h"
#include "dialogs.h"
#include "mainwindow.h"
#include "windowdriver.h"
#include "resources.h"

#include <QApplication>
#include <QComboBox>
#include <QScreen>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSlider>
#include <QTableWidget>

#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

namespace {

// Lets the window settle: events handled and the link's frames on their way.
void settle(int ms)
{
    runUntil([] { return false; }, ms);
}

struct Pose {
    int duration;
    int positions[6];
};

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: vexlo-shot <port> <out.png>\n");
        return 2;
    }
    const QString port = QString::fromLocal8Bit(argv[1]);
    const QString out = QString::fromLocal8Bit(argv[2]);

    diag::silence();
    // The start-up of the program itself.
    vexlo::prepareApplication();
    QApplication app(argc, argv);
    vexlo::prepareStart();
    // A box would wait for a hand that is not there; note it and go on.
    dialogs::setResponder([](const dialogs::Request &r) {
        std::fprintf(stderr, "box: %s\n", qPrintable(r.text));
        return QString();
    });

    MainWindow w;
    w.move(0, 0);
    w.show();
    settle(300);

    // Connect as a user does: open the selector and choose the simulated arm.
    if (!chooseOfferedPort(w, port))
        return 1;
    if (!runUntil([&] { return w.currentServoType() != 0; }, 5000)) {
        std::fprintf(stderr, "the simulated arm was not detected\n");
        return 1;
    }
    settle(300);

    // A short action group: a wave of the arm, made with the sliders and the add button.
    const Pose poses[] = {
        {800, {1500, 1500, 1200, 1000, 1500, 1500}},
        {600, {900, 1300, 1000, 1200, 1700, 1200}},
        {600, {900, 1700, 1000, 1200, 1700, 1800}},
        {1000, {1400, 1500, 700, 1500, 1300, 1500}},
    };
    QSlider *sliders[] = {w.slider_servo1, w.slider_servo2, w.slider_servo3,
                          w.slider_servo4, w.slider_servo5, w.slider_servo6};
    for (const Pose &pose : poses) {
        for (int i = 0; i < 6; ++i)
            sliders[i]->setValue(pose.positions[i]);
        w.lineEdit_time->setText(QString::number(pose.duration));
        w.Button_AddAction->click();
        settle(150);
    }
    w.tableWidget->selectRow(1);
    // The notices of the steps above are gone before the picture is taken.
    settle(2500);

    QScreen *screen = w.screen();
    const QPixmap picture = screen->grabWindow(0, 0, 0, screen->geometry().width(), w.frameGeometry().height());
    if (!picture.save(out, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(out));
        return 1;
    }
    std::printf("%s\n", qPrintable(out));
    return 0;
}
