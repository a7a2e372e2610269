#pragma once

#include "armboard.h"
#include "armfault.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

// A stand-in for the arm's controller board on a pseudo-terminal. The host opens
// devicePath() (or the link at portPath()) as its serial port; the simulator decodes
// what arrives, keeps the board's state, and answers at the pace of a 9600-baud line.
// All I/O runs on one thread of its own; every public function may be called from any
// thread.
//
// Received frames can be logged to a file, one line each:
//   <steady-clock microseconds> <frame bytes as two-digit hex, space separated>[ # <problem>][ ! <note>]
// where "# <problem>" follows a frame that the board refused (unknown command, wrong
// parameter count, servo ID or slot out of range); such frames change nothing and get
// no reply. "! <note>" follows a frame that was carried out other than asked: a position
// beyond the servo's range held at its end, a jog out of reach, an empty slot run.
//
// Like a USB serial adapter, the line keeps nothing for a host that is not there: while
// no host has the port open, replies are dropped, and when a host closes the port, a
// frame it had not finished and whatever it had not read are thrown away.
class ArmSim
{
public:
    struct Options {
        int servoType = 1;
        QString linkPath; // a symbolic link to the device, made at start, removed at the end
        QString logPath;  // the frame log; none when empty
        bool echo = false; // also write each log line to standard error
        // Keep every received frame and stray byte for frames() and garbageReceived(); a
        // long-running simulator that nobody asks turns this off.
        bool keepHistory = true;
    };
    using Fault = ArmFault;
    struct ReceivedFrame {
        qint64 usec = 0;  // steady clock, when the frame's last byte arrived
        QByteArray bytes;
        QString problem;  // empty when the board accepted the frame
        QString note;     // a frame taken but not carried out (a jog out of reach)
    };

    // What went over the line, one item per received frame, per reply sent, per run of
    // received bytes that were not part of any frame, and per burst of bytes that the
    // flood fault sent (its first bytes, the count in the note).
    struct Traffic {
        enum Kind { Received, Replied, Stray, Flood };
        Kind kind = Received;
        qint64 usec = 0; // steady clock: the frame's or reply's last byte, or when the bytes were given up
        QByteArray bytes;
        QString problem;
        QString note;
    };
    using TrafficListener = std::function<void(const Traffic &)>;

    // The board as it stands at one moment, read in one look.
    struct Snapshot {
        qint64 usec = 0;
        ArmBoard::Positions positions{};
        int servoType = 0;
        bool moving = false;
        int playingSlot = -1;
        bool vanished = false;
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

    // Called on the simulator's own thread for every item of traffic, outside its lock;
    // set it before start().
    void setTrafficListener(TrafficListener listener);

    bool start(QString *error = nullptr);
    void stop();

    QString devicePath() const;
    QString portPath() const;

    void setServoType(int type);
    int servoType() const;
    // Once this returns, every byte of a flood it ends has been written to the line.
    void setFault(Fault fault);
    Fault fault() const;
    void setLateDelayMs(int ms);

    // The pulled cable: the device and its link disappear and the host's port fails.
    // Returns once they are gone. The simulator cannot come back afterwards.
    void vanish();
    bool isVanished() const;

    // Waits until a host has the port open (`connected`) or none has and what the last one
    // left behind has been dealt with; the board notices a host within a few milliseconds
    // of its opening or closing the port.
    bool waitForHost(bool connected, int timeoutMs) const;

    QList<ReceivedFrame> frames() const;
    void clearFrames();
    // Counts frames since the last clearFrames(), kept or not.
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
    Snapshot snapshot() const;

    static qint64 nowUs();

private:
    struct Private;
    std::unique_ptr<Private> d;
};
