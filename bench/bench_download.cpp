// How long a download of a full group takes against its floor: the real window and serial
// link store 255 frames into a simulated controller that acknowledges each frame at once.
// The floor per frame is the 100 ms wait, the 50 ms quiet read and the 28 bytes of the
// frame on a 9600-baud line (10 bits a byte).
//
// Usage: bench_download [frames=255] [runs=1] [lineBytesPerSecond=960]
// A line rate of 0 lets frames out as fast as the device takes them; 960 models 9600 baud.
#include "simbench.h"

#include <QElapsedTimer>
#include <QPushButton>

int main(int argc, char **argv)
{
    prepareBenchWindow();
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int frames = args.value(1, QStringLiteral("255")).toInt();
    const int runs = args.value(2, QStringLiteral("1")).toInt();
    const int lineRate = args.value(3, QString::number(SerialLink::kLineBytesPerSecond)).toInt();
    if (frames < 1 || frames > 255 || runs < 1 || lineRate < 0)
        simbench::Bench::fail(
            QStringLiteral("usage: bench_download [frames 1..255] [runs] [lineBytesPerSecond]"));

    simbench::Bench b(lineRate);
    b.addFrames(frames, 100);
    MainWindow &w = *b.window;

    const double wireMs = 28 * 10 * 1000.0 / 9600.0;
    const double floorMs = frames * (100.0 + 50.0 + wireMs);
    const double waitsMs = frames * (100.0 + 50.0);
    std::printf("download: %d frames, real window and serial link (line %s), simulator on a "
                "pseudo-terminal answering at once\n",
                frames, lineRate ? qPrintable(QStringLiteral("%1 bytes/s").arg(lineRate)) : "unpaced");
    std::printf("floor %.1f ms (%d x (100 + 50 + %.2f)); waits alone %.1f ms\n", floorMs, frames,
                wireMs, waitsMs);
    std::printf("%-4s %12s %10s %12s %12s %14s\n", "run", "total ms", "vs floor", "vs waits",
                "per frame ms", "sim spacing ms");

    bool ok = false;
    qint64 doneNs = -1;
    QElapsedTimer clock;
    QObject::connect(&w, &MainWindow::downloadStatusSignal, &w, [&](bool status) {
        doneNs = clock.nsecsElapsed();
        ok = status;
    });
    for (int run = 1; run <= runs; ++run) {
        b.sim.clearFrames();
        doneNs = -1;
        clock.start();
        w.Button_Download->click();
        if (!b.waitFor([&] { return doneNs >= 0; }, frames * 1000 + 10000) || !ok)
            simbench::Bench::fail(QStringLiteral("the download failed"));
        const double totalMs = double(doneNs) / 1e6;
        const QList<ArmSim::ReceivedFrame> sent = b.framesOf(25, 28);
        if (sent.size() != frames)
            simbench::Bench::fail(QStringLiteral("%1 of %2 frames arrived").arg(sent.size()).arg(frames));
        std::vector<double> spacing;
        for (int i = 1; i < sent.size(); ++i)
            spacing.push_back(double(sent[i].usec - sent[i - 1].usec) / 1000.0);
        std::printf("%-4d %12.1f %+9.2f%% %+11.2f%% %12.2f %14.2f\n", run, totalMs,
                    100.0 * (totalMs - floorMs) / floorMs, 100.0 * (totalMs - waitsMs) / waitsMs,
                    totalMs / frames, benchstats::median(spacing));
        b.waitFor([&] { return w.Button_Download->isEnabled(); }, 5000);
    }
    return 0;
}
