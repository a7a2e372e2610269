// Three writers on one port for ten seconds: a slider storm on the GUI thread, a held jog
// repeated by the tick and a looping online run on the worker, all through the link's
// queue at the line's pace. Every frame that reaches the board must be well-formed and be
// one that a writer built whole, and each writer's frames must arrive in its order.
#include "probes.h"

#include <QCheckBox>
#include <QHash>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>

#include <algorithm>
#include <iterator>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

using simrig::kSlowdown;

namespace {

constexpr int kStormMs = 10000;

// Every frame the link took for writing, as its "cmd:" line reports it, with the thread
// that wrote it.
class WrittenFrames
{
public:
    WrittenFrames()
    {
        m_previous = diag::setSink([this](const QString &line) {
            if (!line.startsWith(QLatin1String("cmd:[")))
                return;
            const QByteArray frame = parse(line);
            std::lock_guard<std::mutex> lock(m_mutex);
            m_byThread[std::this_thread::get_id()].push_back(frame);
            m_all.push_back(frame);
        });
    }
    ~WrittenFrames() { diag::setSink(m_previous); }

    int count() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return int(m_all.size());
    }
    std::vector<QByteArray> all() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_all;
    }
    // The stop took back the run's last move before it reached the line: it no longer
    // counts as written.
    void takeBackLastRunMove()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto isRunMove = [](const QByteArray &f) {
            return f.size() == 25 && quint8(f[3]) == proto::CMD_MULT_SERVO_MOVE;
        };
        const auto last = std::find_if(m_all.rbegin(), m_all.rend(), isRunMove);
        if (last == m_all.rend())
            return;
        m_all.erase(std::next(last).base());
        for (auto &entry : m_byThread) {
            auto own = std::find_if(entry.second.rbegin(), entry.second.rend(), isRunMove);
            if (own != entry.second.rend())
                entry.second.erase(std::next(own).base());
        }
    }
    std::vector<std::vector<QByteArray>> perThread() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<std::vector<QByteArray>> out;
        for (const auto &entry : m_byThread)
            out.push_back(entry.second);
        return out;
    }

private:
    static QByteArray parse(const QString &line)
    {
        QByteArray out;
        const QString list = line.mid(5, line.size() - 6);
        for (const QString &number : list.split(QLatin1String(", ")))
            out.append(char(number.toInt()));
        return out;
    }

    diag::Sink m_previous;
    mutable std::mutex m_mutex;
    std::map<std::thread::id, std::vector<QByteArray>> m_byThread;
    std::vector<QByteArray> m_all;
};

// A one-servo move with no move time, which the link may replace by a newer one.
bool isOneServoMove(const QByteArray &frame)
{
    return frame.size() == 10 && quint8(frame[3]) == proto::CMD_MULT_SERVO_MOVE
           && quint8(frame[4]) == 1;
}

// A frame that a newer one of its kind may replace while it waits for the line: a
// one-servo move (by a move of the same servo) or a jog step (by the next step).
bool isReplaceable(const QByteArray &frame)
{
    return isOneServoMove(frame) || (frame.size() == 7 && quint8(frame[3]) == proto::CMD_XYZ_CONTROL);
}

const QByteArray &bytesOf(const QByteArray &frame) { return frame; }
const QByteArray &bytesOf(const ArmSim::ReceivedFrame &frame) { return frame.bytes; }

// Whether `part` appears in `whole` in its order, other frames in between allowed.
template <typename Whole>
bool isSubsequence(const std::vector<QByteArray> &part, const Whole &whole)
{
    auto at = whole.begin();
    for (const QByteArray &frame : part) {
        while (at != whole.end() && bytesOf(*at) != frame)
            ++at;
        if (at == whole.end())
            return false;
        ++at;
    }
    return true;
}

} // namespace

class TestFrameIntegrity : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { simrig::loadOnce(); }
    void threeWritersNeverInterleave();
};

void TestFrameIntegrity::threeWritersNeverInterleave()
{
    simrig::SimRig r;
    MainWindow &w = r.w();
    QVERIFY(r.connect());
    r.answers << QString(); // the box at the end of the run

    r.addFrames(20, 30);
    w.checkBox->setChecked(true);
    w.tabWidget->setCurrentIndex(1);
    QTRY_VERIFY_WITH_TIMEOUT(r.framesWithCommand(proto::CMD_RESET) >= 2, 3000 * kSlowdown);
    r.sim->clearFrames();

    WrittenFrames written;
    w.Button_Run->click();
    QVERIFY(w.isRunningOnline());
    w.handleControlPressed(4);

    QElapsedTimer clock;
    clock.start();
    int value = 600;
    while (clock.elapsed() < kStormMs) {
        w.servo2Slider->setValue(value);
        w.slider_servo3->setValue(3000 - value);
        value = value >= 2400 ? 600 : value + 7;
        QCoreApplication::processEvents();
    }
    w.handleControlReleased(4);
    w.Button_Run->click();
    QTRY_VERIFY_WITH_TIMEOUT(!w.isRunningOnline(), 3000 * kSlowdown);
    // The link lets frames out at the line's pace; what it holds still goes out, before a
    // frame written now: once that one is in, everything is.
    w.link().waitForWritten();
    w.link().writeComData(proto::CMD_FULL_ACTION_STOP, {});
    const QByteArray marker = proto::buildFrame(proto::CMD_FULL_ACTION_STOP, {}).bytes;
    QTRY_VERIFY_WITH_TIMEOUT(!r.sim->frames().isEmpty() && r.sim->frames().last().bytes == marker,
                             5000 * kSlowdown);
    // The stop takes back the run's move that still waited for the line, if one did.
    const auto runMovesIn = [](const auto &frames) {
        return int(std::count_if(frames.begin(), frames.end(), [](const auto &f) {
            const QByteArray &b = bytesOf(f);
            return b.size() == 25 && quint8(b[3]) == proto::CMD_MULT_SERVO_MOVE;
        }));
    };
    if (runMovesIn(r.sim->frames()) == runMovesIn(written.all()) - 1)
        written.takeBackLastRunMove();
    const std::vector<QByteArray> all = written.all();
    const int lasting = int(std::count_if(all.begin(), all.end(), [](const QByteArray &f) {
        return !isReplaceable(f);
    }));
    const auto receivedLasting = [&r] {
        const QList<ArmSim::ReceivedFrame> frames = r.sim->frames();
        return int(std::count_if(frames.begin(), frames.end(), [](const ArmSim::ReceivedFrame &f) {
            return !isReplaceable(f.bytes);
        }));
    };
    QTRY_COMPARE_WITH_TIMEOUT(receivedLasting(), lasting, 5000 * kSlowdown);
    // The last move of each servo may stand behind the last frame of another kind, and the
    // board reads the line on its own time: wait until it has arrived too.
    const auto lastSent = [&all](int servo) {
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            if (isOneServoMove(*it) && quint8((*it)[7]) == servo)
                return *it;
        return QByteArray();
    };
    const auto lastArrived = [&r](int servo) {
        const QList<ArmSim::ReceivedFrame> frames = r.sim->frames();
        for (auto it = frames.rbegin(); it != frames.rend(); ++it)
            if (isOneServoMove(it->bytes) && quint8(it->bytes[7]) == servo)
                return it->bytes;
        return QByteArray();
    };
    for (const int servo : {2, 3}) {
        QVERIFY(!lastSent(servo).isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(lastArrived(servo), lastSent(servo), 5000 * kSlowdown);
    }

    const QList<ArmSim::ReceivedFrame> received = r.sim->frames();
    QVERIFY2(r.sim->garbageReceived().isEmpty(), r.sim->garbageReceived().toHex(' ').constData());
    QHash<QByteArray, int> unmatched;
    for (const QByteArray &frame : all)
        ++unmatched[frame];
    int jogs = 0, runMoves = 0, servoMoves = 0;
    for (const ArmSim::ReceivedFrame &f : received) {
        QVERIFY2(f.problem.isEmpty(), qPrintable(f.problem));
        // A frame that no writer built is a mix of two.
        QVERIFY2(--unmatched[f.bytes] >= 0,
                 qPrintable(QStringLiteral("frame %1 was never written as such")
                                .arg(QString::fromLatin1(f.bytes.toHex(' ')))));
        const int command = quint8(f.bytes[3]);
        jogs += command == proto::CMD_XYZ_CONTROL;
        runMoves += command == proto::CMD_MULT_SERVO_MOVE && f.bytes.size() == 25;
        servoMoves += isOneServoMove(f.bytes);
    }
    qInfo("%d frames written, %d received: %d jog steps, %d run frames, %d servo moves",
          int(all.size()), int(received.size()), jogs, runMoves, servoMoves);

    // Each writer's frames arrive in the order it wrote them. A one-servo move that still
    // waited when a newer one of the same servo came is replaced by it, and a jog step by
    // the next step, so of those only the ones that went out are in the order, and the
    // last of each servo always goes out.
    const auto writers = written.perThread();
    QVERIFY(writers.size() >= 3);
    for (const std::vector<QByteArray> &frames : writers) {
        std::vector<QByteArray> lastingFrames;
        std::copy_if(frames.begin(), frames.end(), std::back_inserter(lastingFrames),
                     [](const QByteArray &f) { return !isReplaceable(f); });
        QVERIFY(isSubsequence(lastingFrames, received));
    }
    for (const int servo : {2, 3}) {
        std::vector<QByteArray> sent;
        for (const QByteArray &f : all)
            if (isOneServoMove(f) && quint8(f[7]) == servo)
                sent.push_back(f);
        QList<ArmSim::ReceivedFrame> arrived;
        for (const ArmSim::ReceivedFrame &f : received)
            if (isOneServoMove(f.bytes) && quint8(f.bytes[7]) == servo)
                arrived << f;
        QVERIFY(!sent.empty() && !arrived.isEmpty());
        std::vector<QByteArray> arrivedBytes;
        for (const ArmSim::ReceivedFrame &f : arrived)
            arrivedBytes.push_back(f.bytes);
        QVERIFY(isSubsequence(arrivedBytes, sent));
    }
    // Each writer was busy the whole time. Jog steps that waited behind the storm gave way
    // to newer ones, so the tick's count is what it wrote; at least one reached the arm.
    const int jogsWritten = int(std::count_if(all.begin(), all.end(), [](const QByteArray &f) {
        return quint8(f[3]) == proto::CMD_XYZ_CONTROL;
    }));
    QVERIFY(jogsWritten > 20);
    QVERIFY(jogs >= 1);
    QVERIFY(runMoves > 20);
    QVERIFY(servoMoves > 20);
}

QTEST_MAIN(TestFrameIntegrity)
#include "tst_frame_integrity.moc"
