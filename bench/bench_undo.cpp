// What undo costs on a long list: a file of N frames (100,000 by default) is opened over
// the empty list and the opening is taken back, in R fresh windows (5 by default).
//   bench_undo [N] [R]
// Prints one line of memory (from the first window) and one of time (medians):
//   undo_memory frames=<N> list_kb=<N frames' own size> history_kb=<..> history_ratio=<..>
//               opened_kb=<..> opened_ratio=<..> window_kb=<..> window_ratio=<..>
//   undo_time open_ms=<..> undo_ms=<..> redo_ms=<..> runs=<R>
// history: the heap the undo history holds once the opening is taken back (the list is
// empty again by then); opened: the heap the list and the history hold together while
// the file is open; both measured on the frame list and its undo commands alone. window:
// the heap the whole window holds after opening and undoing, against what it held before
// (the table's own leftovers count there too). Each ratio is against the list's own size.
// Times: the window's opening, its undo and its redo, wall clock.
#include "actionfile.h"
#include "benchframes.h"
#include "benchstats.h"
#include "frameundo.h"
#include "mainwindow.h"
#include "nolink.h"
#include "windowdriver.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QUndoStack>

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// The frame list alone, with nothing to show it.
class BareList : public FrameListOwner
{
public:
    void editFrames(const std::function<void(ActionList &)> &edit) override { edit(frames); }
    void framesChanged(const FrameChange &, int) override {}

    ActionList frames;
};

long long heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long long>(info.uordblks + info.hblkhd);
}

} // namespace

int main(int argc, char **argv)
{
    prepareBenchWindow();
    QApplication app(argc, argv);
    const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;
    QTemporaryDir dir;
    const QString path = count > 0 ? writeFramesFile(dir.path(), count) : QString();
    if (path.isEmpty()) {
        std::fprintf(stderr, "usage: bench_undo [frames > 0]; the file could not be written\n");
        return 1;
    }
    const double listKb = double(count) * sizeof(ActionInfo) / 1024;

    // The frame list and its undo commands alone.
    long long historyBytes = 0;
    long long openedBytes = 0;
    {
        BareList owner;
        QUndoStack stack;
        const long long before = heapInUse();
        {
            actionfile::LoadResult read = actionfile::readXmlFile(path);
            stack.push(new frameundo::ReplaceList(owner, owner.frames, read.frames, {-1, 0}));
        }
        openedBytes = heapInUse() - before;
        stack.undo();
        historyBytes = heapInUse() - before;
        if (!owner.frames.isEmpty())
            std::fprintf(stderr, "the undo left frames behind\n");
    }

    // The whole window, as the user has it, fresh for every run.
    const int runs = argc > 2 ? qMax(1, QByteArray(argv[2]).toInt()) : 5;
    long long windowBytes = 0;
    std::vector<double> openMs, undoMs, redoMs;
    for (int run = 0; run < runs; ++run) {
        auto window = std::make_unique<MainWindow>(std::make_unique<NoLink>(), [] { return QStringList(); });
        window->show();
        QApplication::processEvents();
        const long long before = heapInUse();
        auto start = std::chrono::steady_clock::now();
        window->openxmlActionFileUpdate(path, false);
        QApplication::processEvents();
        openMs.push_back(benchstats::msSince(start));
        start = std::chrono::steady_clock::now();
        window->undoEdit();
        QApplication::processEvents();
        undoMs.push_back(benchstats::msSince(start));
        if (run == 0)
            windowBytes = heapInUse() - before;
        const bool undone = window->actions().isEmpty();
        start = std::chrono::steady_clock::now();
        window->redoEdit();
        QApplication::processEvents();
        redoMs.push_back(benchstats::msSince(start));
        if (!undone || window->actions().size() != count) {
            std::fprintf(stderr, "the window did not undo and redo the opening\n");
            return 1;
        }
    }

    std::printf("undo_memory frames=%d list_kb=%.0f history_kb=%.0f history_ratio=%.2f "
                "opened_kb=%.0f opened_ratio=%.2f window_kb=%.0f window_ratio=%.2f\n",
                count, listKb, historyBytes / 1024.0, historyBytes / 1024.0 / listKb,
                openedBytes / 1024.0, openedBytes / 1024.0 / listKb, windowBytes / 1024.0,
                windowBytes / 1024.0 / listKb);
    std::printf("undo_time open_ms=%.1f undo_ms=%.1f redo_ms=%.1f runs=%d\n", benchstats::median(openMs),
                benchstats::median(undoMs), benchstats::median(redoMs), runs);
    return 0;
}
