// How fast Escape stops an online run: the real window and serial link play a looping list
// to the simulated controller over a 9600-baud line (PacedLine), Escape is pressed in the
// middle of a frame, and the stop command's arrival at the arm is timed from the key event.
// Moves of the run that reach the arm after Escape are counted: before the stop command
// (what the line still held) and after it.
//
// Usage: bench_stop [durationMs=20] [stops=10]
// Prints one line per stop and
//   stop_latency frame_ms=<d> stops=<N> median_ms=<..> worst_ms=<..> wire_ms=<..>
//                moves_between_worst=<..> moves_after_total=<..> refused=<..>
// where wire_ms is one six-servo move's own time on the line and refused counts the frames
// the link gave up on ("erro:" lines).
#include "benchstats.h"
#include "dialogs.h"
#include "pacedwindow.h"
#include "quietline.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kStopCommand = 7;
constexpr int kMoveCommand = 3;
constexpr int kMoveBytes = 25;

bool isMove(const ArmSim::ReceivedFrame &f)
{
    return f.bytes.size() == kMoveBytes && quint8(f.bytes.at(3)) == kMoveCommand;
}

bool isStop(const ArmSim::ReceivedFrame &f)
{
    return f.bytes.size() == 4 && quint8(f.bytes.at(3)) == kStopCommand;
}

int movesIn(const QList<ArmSim::ReceivedFrame> &frames)
{
    return int(std::count_if(frames.begin(), frames.end(), isMove));
}

} // namespace

int main(int argc, char **argv)
{
    prepareBenchWindow();
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int durationMs = args.value(1, QStringLiteral("20")).toInt();
    const int stops = args.value(2, QStringLiteral("10")).toInt();
    if (durationMs < 1 || durationMs > 65535 || stops < 1) {
        std::fprintf(stderr, "usage: bench_stop [durationMs] [stops]\n");
        return 2;
    }
    QList<dialogs::Request> requests;
    dialogs::setResponder([&](const dialogs::Request &r) {
        requests << r;
        return QString();
    });
    std::atomic<int> refused{0};
    diag::setSink([&](const QString &line) {
        if (line.startsWith(QLatin1String("erro:")))
            ++refused;
    });

    PacedWindow bench;
    if (!bench.start())
        return 1;
    ArmSim &sim = bench.sim;
    MainWindow &w = *bench.window;
    waitForQuietLine(sim, 300);

    w.lineEdit_time->setText(QString::number(durationMs));
    for (int i = 0; i < 8; ++i)
        w.addAction();
    w.checkBox->setChecked(true);
    const QString over = _translate(QStringLiteral("en"), QStringLiteral("runonline_over"));
    // Escape lands this far into a frame: the middle of it, and never before a few moves
    // have gone out, so that a run which outpaces the line has built up what it would.
    const int playMs = std::max(600, durationMs * 3 / 2);

    std::printf("stop: looping run of 8 frames of %d ms, 9600-baud line, Escape after %d ms\n",
                durationMs, playMs);
    std::printf("%-5s %12s %14s %12s %12s\n", "stop", "latency ms", "moves between", "moves after",
                "refused");
    std::vector<double> latencies;
    int afterTotal = 0;
    int betweenWorst = 0;
    int refusedTotal = 0;
    for (int stop = 1; stop <= stops; ++stop) {
        sim.clearFrames();
        requests.clear();
        refused = 0;
        w.Button_Run->click();
        if (!runUntil([&] { return movesIn(sim.frames()) >= 1; }, 10000)) {
            std::fprintf(stderr, "the run sent no move\n");
            return 1;
        }
        const auto pressAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(playMs);
        runUntil([&] { return std::chrono::steady_clock::now() >= pressAt; }, playMs + 1000);

        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
        const qint64 escapeUs = ArmSim::nowUs();
        QCoreApplication::sendEvent(&w, &press);
        QCoreApplication::sendEvent(&w, &release);

        qint64 stopUs = -1;
        runUntil([&] {
            for (const ArmSim::ReceivedFrame &f : sim.frames()) {
                if (isStop(f)) {
                    stopUs = f.usec;
                    return true;
                }
            }
            return false;
        }, 30000);
        runUntil([&] {
            for (const dialogs::Request &r : requests)
                if (r.title == over)
                    return true;
            return false;
        }, 30000);
        // Whatever the link still held for the line has arrived by then.
        waitForQuietLine(sim, 500);

        // Moves that arrived after Escape: before the stop, and after it.
        int between = 0;
        int after = 0;
        bool seenStop = false;
        for (const ArmSim::ReceivedFrame &f : sim.frames()) {
            seenStop = seenStop || isStop(f);
            if (isMove(f) && f.usec > escapeUs)
                ++(seenStop ? after : between);
        }
        const double latency = stopUs < 0 ? -1.0 : double(stopUs - escapeUs) / 1000.0;
        if (stopUs >= 0)
            latencies.push_back(latency);
        afterTotal += after;
        betweenWorst = std::max(betweenWorst, between);
        refusedTotal += refused.load();
        std::printf("%-5d %12.2f %14d %12d %12d\n", stop, latency, between, after, refused.load());
    }
    const double wireMs = kMoveBytes * PacedLine::kByteTimeUs9600 / 1000.0;
    std::printf("stop_latency frame_ms=%d stops=%d median_ms=%.2f worst_ms=%.2f wire_ms=%.2f "
                "moves_between_worst=%d moves_after_total=%d refused=%d\n",
                durationMs, int(latencies.size()), benchstats::median(latencies),
                latencies.empty() ? -1.0 : *std::max_element(latencies.begin(), latencies.end()),
                wireMs, betweenWorst, afterTotal, refusedTotal);
    bench.line->stop();
    dialogs::setResponder({});
    diag::setSink({});
    return 0;
}
