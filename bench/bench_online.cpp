// How closely an online pass keeps its time: the real window and serial link play a long
// list of short frames to the simulated controller on a pseudo-terminal, and each move's
// arrival there is set against its ideal time: the start of the pass (when the worker
// handed the first move to the link) plus the durations of the frames before it. The
// simulator stamps arrivals on the same steady clock.
//
// Usage: bench_online [frames=1000] [durationMs=20] [passes=3] [lineBytesPerSecond=0]
//                     [speedPercent=100]
// A line rate of 0 lets frames out as fast as the device takes them; 960 models 9600 baud.
// At another speed than 100 % each frame's ideal time is its scaled duration.
//
// After each pass, and before the next, the machine's own floor: as many steps of the
// same length slept by a bare std::this_thread::sleep_until loop on the steady clock, each
// step's lateness taken against its ideal time. The floor's p99 and worst are printed
// beside the pass's, so that a busy machine shows in both.
#include "runschedule.h"
#include "simbench.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// How late each of `steps` steps of `stepMs` wakes a bare sleep_until loop, in ms.
std::vector<double> bareLoopLateness(int steps, qint64 stepMs)
{
    using Clock = std::chrono::steady_clock;
    std::vector<double> late;
    late.reserve(size_t(steps));
    const Clock::time_point start = Clock::now();
    for (int i = 1; i <= steps; ++i) {
        const Clock::time_point due = start + std::chrono::milliseconds(qint64(i) * stepMs);
        std::this_thread::sleep_until(due);
        late.push_back(std::chrono::duration<double, std::milli>(Clock::now() - due).count());
    }
    return late;
}

} // namespace

int main(int argc, char **argv)
{
    prepareBenchWindow();
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int frames = args.value(1, QStringLiteral("1000")).toInt();
    const int durationMs = args.value(2, QStringLiteral("20")).toInt();
    const int passes = args.value(3, QStringLiteral("3")).toInt();
    const int lineRate = args.value(4, QStringLiteral("0")).toInt();
    const int speed = args.value(5, QStringLiteral("100")).toInt();
    if (frames < 2 || durationMs < 1 || durationMs > 65535 || passes < 1 || lineRate < 0
        || speed < runschedule::kMinSpeed || speed > runschedule::kMaxSpeed)
        simbench::Bench::fail(QStringLiteral(
            "usage: bench_online [frames] [durationMs] [passes] [lineBytesPerSecond] [speedPercent]"));
    const qint64 playedMs = runschedule::scaled(durationMs, speed);

    simbench::Bench b(lineRate);
    b.addFrames(frames, durationMs);
    MainWindow &w = *b.window;
    w.checkBox->setChecked(false);
    w.spinBox_speed->setValue(speed);
    const QString over = _translate(QStringLiteral("en"), QStringLiteral("runonline_over"));
    // A frame the link could not take in time is reported only on the diagnostic line; the
    // "cmd:" line of each move tells when the worker handed it to the link.
    std::atomic<int> refused{0};
    std::mutex handedMutex;
    std::vector<qint64> handedUs;
    diag::setSink([&](const QString &line) {
        if (line.startsWith(QLatin1String("erro:")))
            ++refused;
        else if (line.startsWith(QLatin1String("cmd:[85, 85, 23, 3,"))) {
            const qint64 now = ArmSim::nowUs();
            std::lock_guard<std::mutex> lock(handedMutex);
            handedUs.push_back(now);
        }
    });

    std::printf("online pass: %d frames of %d ms at %d %% (%lld ms each), real window and serial "
                "link (line %s), simulator on a pseudo-terminal\n",
                frames, durationMs, speed, playedMs,
                lineRate ? qPrintable(QStringLiteral("%1 bytes/s").arg(lineRate)) : "unpaced");
    std::printf("%-5s %8s %8s %9s %10s %10s %10s %8s %10s %11s | %14s %14s | %11s %11s\n", "pass",
                "arrived", "refused", "first ms", "median ms", "p99 ms", "worst ms", "over 5",
                "drift ms", "backlog ms", "handed med ms", "handed worst", "floor p99",
                "floor worst");
    for (int pass = 1; pass <= passes; ++pass) {
        b.sim.clearFrames();
        b.requests.clear();
        refused = 0;
        {
            std::lock_guard<std::mutex> lock(handedMutex);
            handedUs.clear();
        }
        w.Button_Run->click();
        const bool ended = b.waitFor(
            [&] {
                for (const dialogs::Request &r : b.requests)
                    if (r.title == over)
                        return true;
                return false;
            },
            int(frames * playedMs * 2 + 10000));
        if (!ended)
            simbench::Bench::fail(QStringLiteral("the pass did not end"));
        const qint64 passEndUs = ArmSim::nowUs();
        // The pass ends on the worker; what the link still holds arrives afterwards.
        b.waitFor([&] { return b.framesOf(3, 25).size() + refused.load() >= frames; }, 30000);

        const QList<ArmSim::ReceivedFrame> moves = b.framesOf(3, 25);
        if (moves.size() < 2)
            simbench::Bench::fail(QStringLiteral("no moves arrived"));
        std::vector<qint64> handedAt;
        {
            std::lock_guard<std::mutex> lock(handedMutex);
            handedAt = handedUs;
        }
        const qint64 passStartUs = handedAt.empty() ? moves.first().usec : handedAt.front();
        const auto lateBy = [&](qint64 us, size_t index) {
            return double(us - passStartUs - qint64(index) * playedMs * 1000) / 1000.0;
        };
        std::vector<double> errors;
        for (int i = 0; i < moves.size(); ++i)
            errors.push_back(lateBy(moves[i].usec, size_t(i)));
        double worst = 0;
        int over5 = 0;
        for (double e : errors) {
            worst = std::max(worst, std::fabs(e));
            if (std::fabs(e) > 5.0)
                ++over5;
        }
        // How long after the end of the pass the last move reached the simulator.
        const double backlog = std::max(0.0, double(moves.last().usec - passEndUs) / 1000.0);
        // The worker's part: when each move was handed to the link, against the same ideal.
        std::vector<double> handed;
        for (size_t i = 0; i < handedAt.size(); ++i)
            handed.push_back(lateBy(handedAt[i], i));
        double handedWorst = 0;
        for (double e : handed)
            handedWorst = std::max(handedWorst, std::fabs(e));
        // The floor, taken between this pass and the next.
        const std::vector<double> bare = bareLoopLateness(frames, playedMs);
        // Drift: how far the last frame slipped against the first.
        std::printf("%-5d %8d %8d %9.3f %10.3f %10.3f %10.3f %8d %10.3f %11.1f | %14.3f %14.3f | "
                    "%11.3f %11.3f\n",
                    pass, int(moves.size()), refused.load(), errors.front(),
                    benchstats::median(errors), benchstats::percentile(errors, 99), worst, over5,
                    errors.back() - errors.front(), backlog, benchstats::median(handed),
                    handedWorst, benchstats::percentile(bare, 99),
                    *std::max_element(bare.begin(), bare.end()));
    }
    return 0;
}
