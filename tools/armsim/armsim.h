#pragma once

#include "armboard.h"
#include "armfault.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

// A stand-in for the arm's controller board on a pseudo-terminal. The host opens
// devicePath() (or the link at portPath()) as its serial port; the simulator decodes
// what arrives, keeps the board's state, and answers at the pace of a 9600-baud line.
// All I/O runs on one thread of its own; every public function may be called from any
// thread.
//
// Received frames can be logged to a file, one line each:
//   <steady-clock microseconds> <frame bytes as two-digit hex, space separated>[ # <problem>]
// where "# <problem>" follows a frame that the board refused (unknown command, wrong
// parameter count, servo ID or slot out of range); such frames change nothing and get
// no reply.
class ArmSim
{
public:
    struct Options {
        int servoType = 1;
        QString linkPath; // a symbolic link to the device, made at start, removed at the end
        QString logPath;  // the frame log; none when empty
        bool echo = false; // also write each log line to standard error
    };
    using Fault = ArmFault;
    struct ReceivedFrame {
        qint64 usec = 0;  // steady clock, when the frame's last byte arrived
        QByteArray bytes;
        QString problem;  // empty when the board accepted the frame
    };

    static constexpr int kByteTimeUs = 1042;       // one byte at 9600 baud, 8N1
    static constexpr int kProcessingMs = 2;        // the board's thinking time before a reply
    static constexpr int kDefaultLateMs = 300;
    static constexpr int kPartialFrameTimeoutMs = 250; // a frame's tail that never comes

    ArmSim();
    explicit ArmSim(Options options);
    ~ArmSim();
    ArmSim(const ArmSim &) = delete;
    ArmSim &operator=(const ArmSim &) = delete;

    bool start(QString *error = nullptr);
    void stop();

    QString devicePath() const;
    QString portPath() const;

    void setServoType(int type);
    int servoType() const;
    void setFault(Fault fault);
    Fault fault() const;
    void setLateDelayMs(int ms);

    // The pulled cable: the device and its link disappear and the host's port fails.
    // Returns once they are gone. The simulator cannot come back afterwards.
    void vanish();
    bool isVanished() const;

    QList<ReceivedFrame> frames() const;
    void clearFrames();
    bool waitForFrames(int count, int timeoutMs) const;
    // Received bytes that were not part of any frame.
    QByteArray garbageReceived() const;

    ArmBoard::Positions positions() const;
    ArmBoard::Positions targets() const;
    ArmBoard::Deviations deviations() const;
    ArmBoard::StoredGroup storedGroup(int slot) const;
    bool isPlaying() const;
    int playingSlot() const;
    ArmBoard::Jog jog() const;

    static qint64 nowUs();

private:
    struct Private;
    std::unique_ptr<Private> d;
};
