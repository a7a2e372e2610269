// How soon the arm stops after a game pad's stick is let go: the real window and serial
// link jog the simulated controller over a 9600-baud line (PacedLine) from one of SDL's
// virtual pads, plugged in inside this process; the stick is held full right for a while,
// then let go, and the last jog frame's arrival at the arm is timed from the release.
// Jog frames that reach the arm after the release are counted too.
//
// Usage: bench_padrelease [releases=10]
// Prints one line per release and
//   pad_release releases=<N> median_ms=<..> worst_ms=<..> tick_ms=50 wire_ms=<..>
//               frames_after_worst=<..> frames_held=<..>
// where wire_ms is one jog frame's own time on the line and frames_held the jog frames
// that reached the arm while the stick was held, over all releases.
#include "benchstats.h"
#include "dialogs.h"
#include "pacedwindow.h"
#include "quietline.h"
#include "toasttip.h"
#include "virtualpad.h"

#include <QApplication>
#include <QTabWidget>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kJogCommand = 4;
constexpr int kJogBytes = 7;
// How long the stick is held before each release: long enough for the line to carry
// the jog at the tick's pace. Each release comes a little later than the one before, so
// that the releases fall evenly over the tick's 50 ms rather than always just after a
// frame has arrived.
constexpr int kHoldMs = 500;
constexpr int kTickMs = 50;

bool isJog(const ArmSim::ReceivedFrame &f)
{
    return f.bytes.size() == kJogBytes && quint8(f.bytes.at(3)) == kJogCommand;
}

} // namespace

int main(int argc, char **argv)
{
    prepareBenchWindow();
    QApplication app(argc, argv);
    const int releases = app.arguments().value(1, QStringLiteral("10")).toInt();
    if (releases < 1) {
        std::fprintf(stderr, "usage: bench_padrelease [releases]\n");
        return 2;
    }
    dialogs::setResponder([](const dialogs::Request &) { return QString(); });

    PacedWindow bench;
    if (!bench.start())
        return 1;
    ArmSim &sim = bench.sim;
    MainWindow *w = bench.window.get();
    w->show();
    w->tabWidget->setCurrentIndex(1);
    // SDL's joystick layer is the window's: the pad is plugged in after it, and goes first.
    auto pad = std::make_unique<VirtualPad>("Bench Pad");
    // The pad jogs only in the active window, on the coordinate tab; the offscreen platform
    // hands the activation to the notice of the pad's arrival, so it is taken back after
    // that activation has been delivered.
    const bool noticed = runUntil(
        [&] { return w->toast()->isShow && w->toast()->tipLabel->text().contains("Bench Pad"); },
        10000);
    QCoreApplication::processEvents();
    w->activateWindow();
    if (!noticed || !runUntil([&] { return w->isActiveWindow(); }, 10000)) {
        std::fprintf(stderr, "the pad was not noticed, or the window did not become active\n");
        return 1;
    }
    waitForQuietLine(sim, 300);

    std::printf("pad release: stick full right for %d to %d ms, then let go; 9600-baud line\n",
                kHoldMs, kHoldMs + kTickMs);
    std::printf("%-8s %16s %14s %12s\n", "release", "last frame ms", "frames after", "frames held");
    std::vector<double> latencies;
    int afterWorst = 0;
    int heldTotal = 0;
    for (int release = 1; release <= releases; ++release) {
        sim.clearFrames();
        pad->deflect(SDL_CONTROLLER_AXIS_LEFTX, 1.0);
        if (!runUntil(
                [&] {
                    const QList<ArmSim::ReceivedFrame> frames = sim.frames();
                    return std::any_of(frames.cbegin(), frames.cend(), isJog);
                },
                10000)) {
            std::fprintf(stderr, "the stick sent no jog\n");
            return 1;
        }
        runUntil([] { return false; }, kHoldMs + (release - 1) * kTickMs / releases);
        const qint64 releaseUs = ArmSim::nowUs();
        pad->deflect(SDL_CONTROLLER_AXIS_LEFTX, 0.0);
        // Whatever the link still held for the line has arrived by then.
        waitForQuietLine(sim, 500);

        qint64 lastUs = releaseUs;
        int after = 0;
        int held = 0;
        for (const ArmSim::ReceivedFrame &f : sim.frames()) {
            if (!isJog(f))
                continue;
            if (f.usec > releaseUs) {
                ++after;
                lastUs = std::max(lastUs, f.usec);
            } else {
                ++held;
            }
        }
        const double latency = double(lastUs - releaseUs) / 1000.0;
        latencies.push_back(latency);
        afterWorst = std::max(afterWorst, after);
        heldTotal += held;
        std::printf("%-8d %16.2f %14d %12d\n", release, latency, after, held);
    }
    const double wireMs = kJogBytes * PacedLine::kByteTimeUs9600 / 1000.0;
    std::printf("pad_release releases=%d median_ms=%.2f worst_ms=%.2f tick_ms=%d wire_ms=%.2f "
                "frames_after_worst=%d frames_held=%d\n",
                int(latencies.size()), benchstats::median(latencies),
                *std::max_element(latencies.begin(), latencies.end()), kTickMs, wireMs, afterWorst,
                heldTotal);
    pad.reset();
    bench.line->stop();
    dialogs::setResponder({});
    return 0;
}
