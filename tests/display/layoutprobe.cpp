// vexlo-layoutprobe: prints where the program's widgets stand in its window, for the
// real-display tests, which press and drag on them with the X server's own input.
//
// The window is built and shown exactly as the program builds and shows it, on the
// display named by DISPLAY. Run with the fonts, DPI and language settings of the program
// under test, its layout is the program's layout. Output, one widget a line, in window
// coordinates:
//   widget <objectName> <x> <y> <width> <height>
//   handle <objectName> <x> <y> <width> <height>   (a slider's handle at its start value)
//   tab <index> <x> <y> <width> <height>            (a tab of the window's tab bar)
//   cell <row>:<column> <x> <y> <width> <height>    (a cell of the action table once three
//                                                     frames are in it)
// Then, in both languages, what a user would find wrong with the window, one line each:
//   problem <language> <what>
// a text narrower than it needs or an entry of a drop-down list unreadable under the
// mouse, at the designed size; a control cut off or overlapping another once the window is
// as large as a 1366 x 768 laptop's screen less a taskbar (1366 x 728).
#include "layoutcheck.h"
#include "mainwindow.h"
#include "resources.h"
#include "windowfit.h"

#include <QApplication>
#include <QSet>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>
#include <QTextStream>

namespace {

QString line(const QString &kind, const QString &name, const QRect &r)
{
    return QStringLiteral("%1 %2 %3 %4 %5 %6")
        .arg(kind, name)
        .arg(r.x())
        .arg(r.y())
        .arg(r.width())
        .arg(r.height());
}

// What QSlider::initStyleOption fills in, which is not public.
QRect handleRect(const QSlider *slider)
{
    QStyleOptionSlider opt;
    opt.initFrom(slider);
    opt.subControls = QStyle::SC_None;
    opt.activeSubControls = QStyle::SC_None;
    opt.orientation = slider->orientation();
    opt.maximum = slider->maximum();
    opt.minimum = slider->minimum();
    opt.tickPosition = slider->tickPosition();
    opt.tickInterval = slider->tickInterval();
    opt.upsideDown = slider->orientation() == Qt::Horizontal
                         ? slider->invertedAppearance() != (opt.direction == Qt::RightToLeft)
                         : !slider->invertedAppearance();
    opt.direction = Qt::LeftToRight;
    opt.sliderPosition = slider->sliderPosition();
    opt.sliderValue = slider->value();
    opt.singleStep = slider->singleStep();
    opt.pageStep = slider->pageStep();
    if (slider->orientation() == Qt::Horizontal)
        opt.state |= QStyle::State_Horizontal;
    return slider->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, slider);
}

// What is wrong with the window in the language it shows now.
QStringList problems(MainWindow &window)
{
    QStringList found;
    const QSize designed = window.size();
    QList<QList<layoutcheck::Placed>> designedControls;
    layoutcheck::forEachPage(*window.tabWidget, [&](int) {
        found << layoutcheck::clippedTexts(window);
        designedControls << layoutcheck::shownControls(window);
    });
    for (QComboBox *list : window.findChildren<QComboBox *>()) {
        if (list == window.serialComboBox)
            continue; // opens only on its own press, which lists the ports: no port here
        const QString problem = layoutcheck::hoveredEntryProblem(*list, list->count() > 1 ? 1 : 0);
        if (!problem.isEmpty())
            found << list->objectName() + QStringLiteral(": ") + problem;
    }
    window.resize(1366, 728);
    QApplication::processEvents();
    if (window.size() != QSize(1366, 728))
        found << QStringLiteral("the window stays %1 x %2 when made 1366 x 728")
                     .arg(window.width())
                     .arg(window.height());
    int page = 0;
    layoutcheck::forEachPage(*window.tabWidget, [&](int) {
        found << layoutcheck::clippedTexts(window);
        found << layoutcheck::crowdedControls(layoutcheck::shownControls(window), designedControls.value(page++));
    });
    window.resize(designed);
    QApplication::processEvents();
    found.removeDuplicates();
    return found;
}

} // namespace

int main(int argc, char *argv[])
{
    vexlo::prepareApplication();
    QApplication app(argc, argv);
    vexlo::prepareStart();
    MainWindow window;
    windowfit::show(window);
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;

    QTextStream out(stdout);
    QTabBar *tabs = window.tabWidget->tabBar();
    for (int i = 0; i < tabs->count(); ++i)
        out << line(QStringLiteral("tab"), QString::number(i),
                    tabs->tabRect(i).translated(tabs->mapTo(&window, QPoint(0, 0))))
            << '\n';

    // A page of the tab widget is laid out only while it is current, so each page's
    // widgets are read while it is shown; everything outside the pages is read with the
    // first.
    QSet<QWidget *> done;
    for (int page = 0; page < window.tabWidget->count(); ++page) {
        window.tabWidget->setCurrentIndex(page);
        QApplication::processEvents();
        for (QWidget *w : window.findChildren<QWidget *>()) {
            if (w->objectName().isEmpty() || !w->isVisibleTo(&window) || done.contains(w))
                continue;
            done.insert(w);
            const QPoint origin = w->mapTo(&window, QPoint(0, 0));
            out << line(QStringLiteral("widget"), w->objectName(), QRect(origin, w->size())) << '\n';
            if (auto *slider = qobject_cast<QSlider *>(w))
                out << line(QStringLiteral("handle"), w->objectName(),
                            handleRect(slider).translated(origin))
                    << '\n';
        }
    }
    // The action table with three frames, added as the add button adds them.
    window.tabWidget->setCurrentIndex(0);
    for (int i = 0; i < 3; ++i)
        window.addAction();
    QApplication::processEvents();
    QTableWidget *table = window.tableWidget;
    const QPoint viewport = table->viewport()->mapTo(&window, QPoint(0, 0));
    for (int row = 0; row < table->rowCount(); ++row) {
        for (int column = 0; column < table->columnCount(); ++column) {
            const QRect r = table->visualRect(table->model()->index(row, column));
            out << line(QStringLiteral("cell"), QStringLiteral("%1:%2").arg(row).arg(column),
                        r.translated(viewport))
                << '\n';
        }
    }
    for (int index : {0, 1}) {
        window.lanComboBox->setCurrentIndex(index);
        for (const QString &problem : problems(window))
            out << "problem " << window.language() << ' ' << problem << '\n';
    }
    return 0;
}
