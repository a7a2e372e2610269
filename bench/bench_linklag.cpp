// How long a servo slider's change takes to reach the arm, through the real window and
// serial link, against the simulated controller.
//
//   bench_linklag [--line paced|pty] [--plain-link] [--steps N] [--drags N]
//
// --line paced (default) puts a 9600-baud line between the window's port and the
// simulator (PacedLine); --line pty connects them directly, which shows our own overhead
// without the wire. --plain-link makes the serial link hand every frame to the driver as
// soon as it takes it and replace nothing, as it did before it learnt the line's pace:
// the figure to compare with.
//
// Step latency: N single steps of slider_servo3 on an idle line, each timed from the value
// change on the GUI thread to the arrival of the frame's last byte at the simulator.
// Prints: step_latency line=<l> samples=<N> median_ms=<..> p99_ms=<..> wire_ms=<..>
//
// Drag lag: N drags of slider_servo2 across its whole range in 2 s, one value at a time at
// an even pace (the way a hand drags, a value that falls due while the window is busy is
// skipped); timed from the last value change to the arrival of the frame that carries the
// last position. Prints one drag line per drag and
//   drag_lag line=<l> drags=<N> median_ms=<..> max_ms=<..>
#include "armsim.h"
#include "benchstats.h"
#include "dialogs.h"
#include "mainwindow.h"
#include "pacedline.h"
#include "quietline.h"
#include "portlist.h"
#include "seriallink.h"
#include "windowdriver.h"

#include <QApplication>
#include <QComboBox>
#include <QSlider>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int kDragMs = 2000;
constexpr int kOneServoFrameBytes = 10;

struct Options {
    bool paced = true;
    bool plainLink = false;
    int steps = 300;
    int drags = 3;
};

// A one-servo move of `id` to `position`: 55 55 08 03 01 <time lo> <time hi> id <pos lo> <pos hi>.
bool isMove(const QByteArray &b, int id, int position)
{
    return b.size() == kOneServoFrameBytes && quint8(b[3]) == 3 && quint8(b[4]) == 1
           && quint8(b[7]) == id && (quint8(b[8]) | quint8(b[9]) << 8) == position;
}

// The arrival time of the first frame moving `id` to `position`, waiting up to `timeoutMs`;
// -1 when it never came.
qint64 arrivalOf(ArmSim &sim, int id, int position, int timeoutMs)
{
    qint64 at = -1;
    runUntil([&] {
        const QList<ArmSim::ReceivedFrame> frames = sim.frames();
        for (const ArmSim::ReceivedFrame &f : frames) {
            if (isMove(f.bytes, id, position)) {
                at = f.usec;
                return true;
            }
        }
        return false;
    }, timeoutMs);
    return at;
}

void measureSteps(MainWindow &w, ArmSim &sim, const Options &o, const char *line)
{
    QSlider *slider = w.slider_servo3;
    std::vector<double> latencies;
    for (int i = 0; i < o.steps; ++i) {
        sim.clearFrames();
        const int value = slider->value() == 1000 ? 1001 : 1000;
        const qint64 t0 = ArmSim::nowUs();
        slider->setValue(value);
        const qint64 at = arrivalOf(sim, 3, value, 5000);
        if (at < 0) {
            std::printf("step %d: the frame never arrived\n", i);
            continue;
        }
        latencies.push_back(double(at - t0) / 1000.0);
        // The next step starts on an idle line and an idle window.
        runUntil([] { return false; }, 15 + i % 7);
    }
    if (latencies.empty())
        return;
    const double wireMs = o.paced ? kOneServoFrameBytes * PacedLine::kByteTimeUs9600 / 1000.0 : 0.0;
    std::printf("step_latency line=%s samples=%zu median_ms=%.2f p99_ms=%.2f wire_ms=%.2f\n", line,
                latencies.size(), benchstats::median(latencies), benchstats::percentile(latencies, 99), wireMs);
}

void measureDrags(MainWindow &w, ArmSim &sim, const Options &o, const char *line)
{
    QSlider *slider = w.slider_servo2;
    const int lo = slider->minimum();
    const int hi = slider->maximum();
    std::vector<double> lags;
    for (int d = 0; d < o.drags; ++d) {
        const bool up = d % 2 == 0;
        const int from = up ? lo : hi;
        const int to = up ? hi : lo;
        slider->setValue(from);
        waitForQuietLine(sim);
        sim.clearFrames();

        const int steps = std::abs(to - from);
        const auto start = std::chrono::steady_clock::now();
        const auto stepTime = std::chrono::duration<double, std::milli>(double(kDragMs) / steps);
        int changes = 0;
        qint64 lastChangeUs = 0;
        int at = 0; // steps done
        while (at < steps) {
            std::this_thread::sleep_until(start + std::chrono::duration_cast<std::chrono::nanoseconds>(stepTime * (at + 1)));
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            const auto elapsed = std::chrono::steady_clock::now() - start;
            const int due = std::min(steps, int(elapsed / stepTime));
            if (due <= at)
                continue;
            at = due;
            lastChangeUs = ArmSim::nowUs();
            slider->setValue(from + (up ? at : -at));
            ++changes;
        }
        const double dragMs = benchstats::msSince(start);
        const qint64 arrived = arrivalOf(sim, 2, to, 120000);
        const int received = sim.frames().size();
        if (arrived < 0) {
            std::printf("drag %d: the last position never arrived\n", d + 1);
            continue;
        }
        const double lag = double(arrived - lastChangeUs) / 1000.0;
        lags.push_back(lag);
        std::printf("drag %d line=%s lag_ms=%.1f drag_ms=%.0f value_changes=%d frames_received=%d\n",
                    d + 1, line, lag, dragMs, changes, received);
        std::fflush(stdout);
    }
    if (lags.empty())
        return;
    std::printf("drag_lag line=%s drags=%zu median_ms=%.1f max_ms=%.1f\n", line, lags.size(),
                benchstats::median(lags), *std::max_element(lags.begin(), lags.end()));
}

} // namespace

int main(int argc, char **argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg = argv[i];
        if (arg == "--line" && i + 1 < argc)
            o.paced = QByteArray(argv[++i]) != "pty";
        else if (arg == "--plain-link")
            o.plainLink = true;
        else if (arg == "--steps" && i + 1 < argc)
            o.steps = std::max(0, atoi(argv[++i]));
        else if (arg == "--drags" && i + 1 < argc)
            o.drags = std::max(0, atoi(argv[++i]));
        else {
            std::fprintf(stderr, "usage: bench_linklag [--line paced|pty] [--plain-link] [--steps N] [--drags N]\n");
            return 2;
        }
    }
    const char *line = o.paced ? (o.plainLink ? "9600,plain-link" : "9600")
                               : (o.plainLink ? "pty,plain-link" : "pty");

    prepareBenchWindow();
    QApplication app(argc, argv);
    dialogs::setResponder([](const dialogs::Request &) { return QString(); });

    QTemporaryDir dir;
    const QString port = dir.filePath(QStringLiteral("arm"));
    ArmSim::Options simOptions;
    simOptions.servoType = 1;
    if (!o.paced)
        simOptions.linkPath = port;
    ArmSim sim(simOptions);
    QString error;
    if (!sim.start(&error)) {
        std::fprintf(stderr, "simulator: %s\n", qPrintable(error));
        return 1;
    }
    std::unique_ptr<PacedLine> paced;
    if (o.paced) {
        paced = std::make_unique<PacedLine>(sim.devicePath(), port);
        if (!paced->start(&error)) {
            std::fprintf(stderr, "line: %s\n", qPrintable(error));
            return 1;
        }
    }

    qputenv("VEXLO_EXTRA_PORTS", port.toLocal8Bit());
    auto link = std::make_unique<SerialLink>();
    if (o.plainLink) {
        link->setLineRate(0);
        link->setCoalescing(false);
    }
    MainWindow w(std::move(link), availablePortNames);
    w.show();
    if (!chooseOfferedPort(w, port))
        return 1;
    // Detection ends with the arm reset.
    const bool ready = runUntil([&] {
        const QList<ArmSim::ReceivedFrame> frames = sim.frames();
        return std::any_of(frames.begin(), frames.end(), [](const ArmSim::ReceivedFrame &f) {
            return f.bytes.size() > 3 && quint8(f.bytes[3]) == 12;
        });
    }, 10000);
    if (!ready || w.currentServoType() != 1) {
        std::fprintf(stderr, "the window did not detect the simulated arm\n");
        return 1;
    }
    waitForQuietLine(sim);

    if (o.steps > 0)
        measureSteps(w, sim, o, line);
    if (o.drags > 0)
        measureDrags(w, sim, o, line);

    w.hide();
    if (paced)
        paced->stop();
    return 0;
}
