// How long Yes to the close question takes while the window detects a controller that
// does not answer: the real window and serial link choose the simulated controller, which
// stays silent, and the question is answered at a different point of the tick's presence
// check each time. Timed from the close to the window destroyed, with its worker, its tick
// and its link's thread joined, as the end of main() destroys it.
//
// The detection is cut short at once; what a closing may still wait for is the tick's
// listing of the ports, when one is under way (the system's listing cannot be cut short),
// the system's release of the port, and each thread's turn on a processor. The closings
// that found a listing under way are reported apart, with how long a listing takes.
//
// Usage: bench_close [closings=20]
// Prints one line per closing and
//   close_latency closings=<N> median_ms=<..> worst_ms=<..> listing_closings=<..>
//                 listing_worst_ms=<..> other_worst_ms=<..> listing_ms=<..>
// where listing_ms is the median time of one listing of the ports.
#include "armsim.h"
#include "benchstats.h"
#include "dialogs.h"
#include "mainwindow.h"
#include "portlist.h"
#include "windowdriver.h"

#include <QApplication>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kReadVersion = 1;
// The tick lists the ports on every fifth of its 50 ms runs.
constexpr int kPresenceCycleMs = 250;

// The system's listing of the ports, as the window makes it, with when each one ran.
class TimedListing
{
public:
    PortEntries list()
    {
        const Clock::time_point start = Clock::now();
        size_t slot;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            slot = m_spans.size();
            m_spans.push_back({start, Clock::time_point::max()});
        }
        PortEntries ports = availablePorts();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_spans[slot].second = Clock::now();
        return ports;
    }
    // Whether a listing was under way at `t`.
    bool underWayAt(Clock::time_point t) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return std::any_of(m_spans.begin(), m_spans.end(),
                           [t](const auto &span) { return span.first <= t && t < span.second; });
    }
    std::vector<double> durationsMs() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<double> out;
        for (const auto &span : m_spans)
            if (span.second != Clock::time_point::max())
                out.push_back(std::chrono::duration<double, std::milli>(span.second - span.first).count());
        return out;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::pair<Clock::time_point, Clock::time_point>> m_spans;
};

double worstOf(const std::vector<double> &values)
{
    return values.empty() ? 0.0 : *std::max_element(values.begin(), values.end());
}

} // namespace

int main(int argc, char **argv)
{
    prepareBenchWindow();
    QApplication app(argc, argv);
    const int closings = app.arguments().value(1, QStringLiteral("20")).toInt();
    if (closings < 1) {
        std::fprintf(stderr, "usage: bench_close [closings]\n");
        return 2;
    }
    dialogs::setResponder([](const dialogs::Request &r) {
        return r.kind == dialogs::Kind::Question ? QStringLiteral("yes") : QString();
    });

    ArmSim sim;
    QString error;
    if (!sim.start(&error)) {
        std::fprintf(stderr, "simulator: %s\n", qPrintable(error));
        return 1;
    }
    sim.setFault(ArmFault::Silent);
    const QString device = sim.devicePath();
    qputenv("VEXLO_EXTRA_PORTS", device.toLocal8Bit());
    TimedListing listing;

    std::printf("close: Yes during a detection on a silent line, %d closings spread over the "
                "presence check's %d ms\n",
                closings, kPresenceCycleMs);
    std::printf("%-8s %10s %10s %16s\n", "closing", "after ms", "close ms", "listing under way");
    std::vector<double> all;
    std::vector<double> duringListing;
    std::vector<double> other;
    for (int i = 0; i < closings; ++i) {
        sim.clearFrames();
        auto window = std::make_unique<MainWindow>(
            nullptr, MainWindow::PortEntryLister([&listing] { return listing.list(); }));
        window->show();
        if (!runUntil([&] { return window->windowHandle() && window->windowHandle()->isExposed(); }, 5000)
            || !chooseOfferedPort(*window, device)
            || !runUntil([&] { return !sim.frames().isEmpty(); }, 5000)) {
            std::fprintf(stderr, "the window did not start a detection on the simulator\n");
            return 1;
        }
        const bool asked = sim.frames().first().bytes.size() > 3
                           && quint8(sim.frames().first().bytes.at(3)) == kReadVersion;
        if (!asked) {
            std::fprintf(stderr, "the first frame was not a version request\n");
            return 1;
        }
        // The detection goes on for about 2 s; the closings fall evenly over the tick's
        // cycle of presence checks.
        const int afterMs = i * kPresenceCycleMs / closings;
        const Clock::time_point closeAt = Clock::now() + std::chrono::milliseconds(afterMs);
        runUntil([&] { return Clock::now() >= closeAt; }, afterMs + 1000);

        Clock::time_point closed;
        bool accepted = false;
        QTimer::singleShot(0, window.get(), [&] {
            closed = Clock::now();
            accepted = window->close();
        });
        QTimer hang;
        hang.setSingleShot(true);
        QObject::connect(&hang, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        hang.start(10000);
        const int code = QApplication::exec();
        hang.stop();
        window.reset();
        const double ms = benchstats::msSince(closed);
        if (!accepted || code != 0) {
            std::fprintf(stderr, "the window did not close (accepted %d, code %d)\n", int(accepted), code);
            return 1;
        }
        const bool listed = listing.underWayAt(closed);
        all.push_back(ms);
        (listed ? duringListing : other).push_back(ms);
        std::printf("%-8d %10d %10.2f %16s\n", i + 1, afterMs, ms, listed ? "yes" : "no");
    }
    std::printf("close_latency closings=%d median_ms=%.2f worst_ms=%.2f listing_closings=%d "
                "listing_worst_ms=%.2f other_worst_ms=%.2f listing_ms=%.2f\n",
                closings, benchstats::median(all), worstOf(all), int(duringListing.size()),
                worstOf(duringListing), worstOf(other), benchstats::median(listing.durationsMs()));
    dialogs::setResponder({});
    return 0;
}
