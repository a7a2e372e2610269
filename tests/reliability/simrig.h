#pragma once

// A window on the real serial link, driven against the simulated controller over a
// pseudo-terminal, with the probes the reliability tests share.
#include "armsim.h"
#include "diag.h"
#include "dialogs.h"
#include "languagetool.h"
#include "mainwindow.h"
#include "resources.h"
#include "toasttip.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <memory>

#include <unistd.h>

namespace rig {

// Builds with sanitizers run five to fifteen times slower, and every allocation there
// records its stack. The limits that stand for "does not stall the window" and "closes at
// once" hold in the plain build; under a sanitizer they grow so that only a hang fails.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kSlowdown = 10;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr int kSlowdown = 10;
#else
constexpr int kSlowdown = 1;
#endif
#else
constexpr int kSlowdown = 1;
#endif

// Under a sanitizer resident memory also holds shadow memory, a quarantine of freed
// blocks (address) or access histories (thread), so it says nothing about our buffers.
constexpr bool kResidentMemoryMeaningful = kSlowdown == 1;

inline void loadOnce()
{
    static const bool loaded = [] {
        diag::silence();
        vexlo::initResources();
        LanguageTool::initLanguage(QStringLiteral("cn"));
        LanguageTool::initLanguage(QStringLiteral("en"));
        return true;
    }();
    Q_UNUSED(loaded);
}

// The largest gap between two runs of a 5 ms timer on the GUI thread, less the period:
// how long the window's event loop was kept from serving its events.
class StallProbe
{
public:
    static constexpr int kPeriodMs = 5;

    StallProbe()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(kPeriodMs);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_worstNs = std::max(m_worstNs, now - m_lastNs);
            m_lastNs = now;
        });
    }
    void start()
    {
        m_worstNs = 0;
        m_clock.start();
        m_lastNs = 0;
        m_timer.start();
    }
    void stop()
    {
        // The stretch since the last run counts too.
        const qint64 now = m_clock.nsecsElapsed();
        m_worstNs = std::max(m_worstNs, now - m_lastNs);
        m_timer.stop();
    }
    qint64 worstStallMs() const { return std::max<qint64>(0, m_worstNs / 1000000 - kPeriodMs); }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastNs = 0;
    qint64 m_worstNs = 0;
};

// Records the values a window signal carries, on the GUI thread whatever thread emits it,
// so the test reads them without racing the worker.
template <typename T>
class Recorder
{
public:
    template <typename Signal>
    Recorder(MainWindow *window, Signal signal)
    {
        QObject::connect(window, signal, &m_context, [this](const T &value) { m_values << value; });
    }
    template <typename Signal>
    Recorder(MainWindow *window, Signal signal, const QString &code)
    {
        QObject::connect(window, signal, &m_context, [this, code](const QString &c, const T &value) {
            if (c == code)
                m_values << value;
        });
    }
    int size() const { return m_values.size(); }
    const T &last() const { return m_values.last(); }

private:
    QObject m_context;
    QList<T> m_values;
};

// Resident memory of this process, in bytes.
inline qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().simplified().split(' ');
    if (fields.size() < 2)
        return -1;
    return fields.at(1).toLongLong() * sysconf(_SC_PAGESIZE);
}

struct SimRig {
    QTemporaryDir dir;
    QString linkPath = dir.filePath(QStringLiteral("arm"));
    std::unique_ptr<ArmSim> sim;
    std::unique_ptr<MainWindow> window;
    QList<dialogs::Request> requests;
    QStringList answers; // taken in order; none left answers No / cancel

    explicit SimRig(int servoType = 1)
    {
        loadOnce();
        qputenv("VEXLO_EXTRA_PORTS", linkPath.toLocal8Bit());
        dialogs::setResponder([this](const dialogs::Request &r) {
            requests << r;
            return answers.isEmpty() ? QString() : answers.takeFirst();
        });
        startSimulator(servoType);
        window = std::make_unique<MainWindow>();
    }
    ~SimRig()
    {
        window.reset();
        sim.reset();
        dialogs::setResponder({});
        qunsetenv("VEXLO_EXTRA_PORTS");
    }
    SimRig(const SimRig &) = delete;
    SimRig &operator=(const SimRig &) = delete;

    // A new board at the same place, as when the cable is plugged in again.
    void startSimulator(int servoType)
    {
        ArmSim::Options options;
        options.servoType = servoType;
        options.linkPath = linkPath;
        sim.reset();
        sim = std::make_unique<ArmSim>(options);
        QString error;
        QVERIFY2(sim->start(&error), qPrintable(error));
    }
    MainWindow &w() { return *window; }

    // Presses the selector and chooses the simulator's entry.
    bool choosePort()
    {
        window->showSerialPort();
        // The press and the choice are two events: the window runs its loop in between.
        QCoreApplication::processEvents();
        const int index = window->serialComboBox->findText(linkPath);
        if (index < 0)
            return false;
        window->serialComboBox->setCurrentIndex(index);
        return true;
    }
    // Connects and waits until the detection's arm reset reached the board.
    bool connect()
    {
        if (!choosePort())
            return false;
        return QTest::qWaitFor([this] { return framesWithCommand(proto::CMD_RESET) >= 1; },
                               3000 * kSlowdown)
               && window->currentServoType() == sim->servoType();
    }

    int framesWithCommand(int command) const
    {
        int n = 0;
        for (const ArmSim::ReceivedFrame &f : sim->frames())
            n += f.bytes.size() > 3 && quint8(f.bytes[3]) == command;
        return n;
    }
    bool toastShows(const QString &key) const
    {
        const ToastTip *toast = window->toast();
        return toast->isShow && toast->tipLabel->text() == _translate("en", key);
    }
    bool boxShown(const QString &titleKey, const QString &textKey) const
    {
        for (const dialogs::Request &r : requests) {
            if (r.kind == dialogs::Kind::Information && r.title == _translate("en", titleKey)
                && r.text == _translate("en", textKey))
                return true;
        }
        return false;
    }
    void addFrames(int count, int durationMs)
    {
        window->lineEdit_time->setText(QString::number(durationMs));
        for (int i = 0; i < count; ++i)
            window->addAction();
    }
};

} // namespace rig
