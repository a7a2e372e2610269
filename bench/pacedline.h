#pragma once

#include "armsim.h"

#include <QString>

#include <atomic>
#include <thread>

// A serial line of a given baud rate between the host and the simulated controller, which
// on its own pseudo-terminal takes bytes as fast as they are written. The host opens
// hostPath(); each byte it writes reaches the simulator's device one byte time after the
// one before, as a UART drains its buffer, so bytes written faster than that wait in the
// kernel's buffer as they would on a real port. Replies pass back at once: the simulator
// paces its own.
class PacedLine
{
public:
    static constexpr int kByteTimeUs9600 = ArmSim::kByteTimeUs; // 10 bits at 9600 baud

    PacedLine(QString simDevice, QString hostLink, int byteTimeUs = kByteTimeUs9600);
    ~PacedLine();
    PacedLine(const PacedLine &) = delete;
    PacedLine &operator=(const PacedLine &) = delete;

    bool start(QString *error);
    void stop();
    // The symbolic link the host opens as its serial port.
    QString hostPath() const { return m_hostLink; }

private:
    void run();

    QString m_simDevice;
    QString m_hostLink;
    int m_byteTimeUs;
    int m_master = -1;    // the host's pseudo-terminal, our end
    int m_keptSlave = -1; // keeps the host's end alive between its openings
    int m_sim = -1;       // the simulator's device, opened as its host would
    int m_wake[2] = {-1, -1};
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
};
