// What an edit at the top of a long list costs in the window: a frame inserted before row 0,
// the first frame deleted, the first frame moved down, and the undo and redo of each, on a
// list of N frames (10,000 by default), R times over (5 by default).
//   bench_topedits [N] [R]
// Prints one line of medians, wall clock, each edit timed with the events it leaves behind
// (the repaint among them):
//   top_edits frames=<N> insert_ms=<..> insert_undo_ms=<..> insert_redo_ms=<..>
//             delete_ms=<..> delete_undo_ms=<..> delete_redo_ms=<..>
//             down_ms=<..> down_undo_ms=<..> down_redo_ms=<..> worst_ms=<..> runs=<R>
// worst: the largest of those medians.
#include "actionfile.h"
#include "benchframes.h"
#include "benchstats.h"
#include "mainwindow.h"
#include "nolink.h"
#include "windowdriver.h"

#include <QApplication>
#include <QLineEdit>
#include <QTableWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

double timed(const std::function<void()> &step)
{
    const auto start = std::chrono::steady_clock::now();
    step();
    QApplication::processEvents();
    return benchstats::msSince(start);
}

} // namespace

int main(int argc, char **argv)
{
    prepareBenchWindow();
    QApplication app(argc, argv);
    const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 10000;
    const int runs = argc > 2 ? qMax(1, QByteArray(argv[2]).toInt()) : 5;
    QTemporaryDir dir;
    const QString path = count > 1 ? writeFramesFile(dir.path(), count) : QString();
    if (path.isEmpty()) {
        std::fprintf(stderr, "usage: bench_topedits [frames > 1] [runs]; the file could not be written\n");
        return 1;
    }

    // Shown, as the user has it, with the list opened from a file: the marker on row 0.
    MainWindow window(std::make_unique<NoLink>(), [] { return QStringList(); });
    window.show();
    QApplication::processEvents();
    if (!window.openxmlActionFileUpdate(path, false))
        return 1;
    window.lineEdit_time->setText(QStringLiteral("500"));
    QApplication::processEvents();

    const std::vector<std::pair<std::string, std::function<void()>>> edits{
        {"insert", [&] { window.insertAction(); }},
        {"delete", [&] { window.deleteAction(); }},
        {"down", [&] { window.moveDownAction(); }},
    };
    std::map<std::string, std::vector<double>> ms;
    for (int run = 0; run < runs; ++run) {
        for (const auto &edit : edits) {
            window.setSelectCurrentRow(0);
            QApplication::processEvents();
            ms[edit.first + "_ms"].push_back(timed(edit.second));
            ms[edit.first + "_undo_ms"].push_back(timed([&] { window.undoEdit(); }));
            ms[edit.first + "_redo_ms"].push_back(timed([&] { window.redoEdit(); }));
            // Each edit is left undone, so every run starts from the same list.
            window.undoEdit();
        }
    }
    if (window.actions().size() != count || window.tableWidget->rowCount() != count) {
        std::fprintf(stderr, "the edits did not leave the list as it was\n");
        return 1;
    }

    std::printf("top_edits frames=%d", count);
    double worst = 0;
    for (const auto &edit : edits) {
        for (const char *step : {"_ms", "_undo_ms", "_redo_ms"}) {
            const std::string name = edit.first + step;
            const double median = benchstats::median(ms[name]);
            worst = std::max(worst, median);
            std::printf(" %s=%.1f", name.c_str(), median);
        }
    }
    std::printf(" worst_ms=%.1f runs=%d\n", worst, runs);
    return 0;
}
