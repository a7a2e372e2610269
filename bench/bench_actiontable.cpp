// Cost of the action table in the window as the frame count grows: opening and integrating
// an action file, moving the current-row marker, and adding a frame to a long list.
// Opening or integrating 100,000 frames must stay well under a second and grow linearly
// (the complexity line of those families should read "N"); marking a row and adding a
// frame must not depend on the length of the list.
#include "actionfile.h"
#include "benchframes.h"
#include "mainwindow.h"
#include "nolink.h"
#include "windowdriver.h"

#include <QApplication>
#include <QLineEdit>
#include <QTableWidget>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Shown, as the user has it: a visible table repaints and lays out what changes.
std::unique_ptr<MainWindow> makeWindow()
{
    auto window = std::make_unique<MainWindow>(std::make_unique<NoLink>(), [] { return QStringList(); });
    window->show();
    QApplication::processEvents();
    return window;
}

// One file per frame count, written once for the whole run.
QString fileOf(int count)
{
    static QTemporaryDir dir;
    const QString name = QStringLiteral("group%1.xml").arg(count);
    if (QDir(dir.path()).exists(name))
        return dir.filePath(name);
    return writeFramesFile(dir.path(), count, name);
}

void BM_OpenReplace(benchmark::State &state)
{
    const int count = int(state.range(0));
    const QString path = fileOf(count);
    auto window = makeWindow();
    // The list being replaced is as long as the one that replaces it.
    window->openxmlActionFileUpdate(path, false);
    for (auto _ : state) {
        if (!window->openxmlActionFileUpdate(path, false)) {
            state.SkipWithError("the file did not load");
            break;
        }
    }
    if (window->tableWidget->rowCount() != count)
        state.SkipWithError("the table does not show the file");
    state.SetComplexityN(count);
}

void BM_OpenIntegrate(benchmark::State &state)
{
    const int count = int(state.range(0));
    const QString path = fileOf(count);
    auto window = makeWindow();
    for (auto _ : state) {
        state.PauseTiming();
        window->deleteAllActionConfirm(false);
        window->openxmlActionFileUpdate(path, false);
        state.ResumeTiming();
        if (!window->openxmlActionFileUpdate(path, true)) {
            state.SkipWithError("the file did not load");
            break;
        }
    }
    if (window->tableWidget->rowCount() != 2 * count)
        state.SkipWithError("the table does not show both files");
    state.SetComplexityN(count);
}

void BM_SetSelectCurrentRow(benchmark::State &state)
{
    const int count = int(state.range(0));
    auto window = makeWindow();
    window->openxmlActionFileUpdate(fileOf(count), false);
    int row = 0;
    for (auto _ : state) {
        row = (row + 7919) % count;
        window->setSelectCurrentRow(row);
    }
    if (window->tableWidget->currentRow() != row)
        state.SkipWithError("the marked row is not the current row");
}

void BM_AddAction(benchmark::State &state)
{
    const int count = int(state.range(0));
    auto window = makeWindow();
    window->openxmlActionFileUpdate(fileOf(count), false);
    window->lineEdit_time->setText(QStringLiteral("500"));
    for (auto _ : state)
        window->addAction();
    if (window->tableWidget->rowCount() != count + int(state.iterations()))
        state.SkipWithError("a frame was not added");
}

} // namespace

BENCHMARK(BM_OpenReplace)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_OpenIntegrate)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_SetSelectCurrentRow)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AddAction)->Arg(100000)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    prepareBenchWindow();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
