#pragma once

// A recording stand-in for the serial link: it keeps every frame the window writes and
// answers from a script, so window tests can count frames without a device.
#include "controllerlink.h"

#include <QByteArray>
#include <QList>

#include <functional>
#include <mutex>

class FakeLink : public ControllerLink
{
public:
    // Given a frame the window wrote, the bytes the controller answers (may be empty).
    using Replier = std::function<QByteArray(const QByteArray &frame)>;

    bool open(const QString &device, PortOpenError *error) override
    {
        std::lock_guard<std::mutex> lock(m);
        ++openings;
        if (failingOpenings != 0) {
            if (failingOpenings > 0)
                --failingOpenings;
            if (error)
                *error = {failureKind, QStringLiteral("Permission denied")};
            return false;
        }
        opened = true;
        openedDevice = device;
        return true;
    }
    void close() override
    {
        std::lock_guard<std::mutex> lock(m);
        opened = false;
    }
    bool isOpen() const override
    {
        std::lock_guard<std::mutex> lock(m);
        return opened;
    }
    bool writeFrame(const QByteArray &frame, QString *error) override
    {
        WriteObserver observe;
        {
            std::lock_guard<std::mutex> lock(m);
            observe = observer;
        }
        if (observe)
            observe(frame);
        std::lock_guard<std::mutex> lock(m);
        if (shut) {
            if (error)
                *error = QStringLiteral("link shut down");
            return false;
        }
        written << frame;
        if (replier)
            rx += replier(frame);
        return true;
    }
    void waitForWritten() override {}
    void discardInput() override
    {
        std::lock_guard<std::mutex> lock(m);
        rx.clear();
    }
    QByteArray readUntilQuiet(int) override
    {
        std::lock_guard<std::mutex> lock(m);
        if (!opened || shut)
            return QByteArray();
        QByteArray out = rx;
        rx.clear();
        return out;
    }
    void shutDown() override
    {
        std::lock_guard<std::mutex> lock(m);
        shut = true;
    }

    // ---- for tests ----
    // The device fails: the port closes by itself and the loss is reported, as the serial
    // link does.
    void lose()
    {
        QString device;
        {
            std::lock_guard<std::mutex> lock(m);
            opened = false;
            device = openedDevice;
        }
        reportLoss(device);
    }
    // The next `count` openings fail (-1: every one), as a device does that the system has
    // not yet opened up to its users, or, with `kind`, one that another program holds.
    void failOpenings(int count, PortOpenError::Kind kind = PortOpenError::Kind::Other)
    {
        std::lock_guard<std::mutex> lock(m);
        failingOpenings = count;
        failureKind = kind;
    }
    // Every attempt to open, failed or not.
    int openAttempts() const
    {
        std::lock_guard<std::mutex> lock(m);
        return openings;
    }
    QString device() const
    {
        std::lock_guard<std::mutex> lock(m);
        return openedDevice;
    }
    void setReplier(Replier r)
    {
        std::lock_guard<std::mutex> lock(m);
        replier = std::move(r);
    }
    // Sees every frame on the thread that writes it, before it is recorded and outside the
    // link's lock: a test can hold one thread at a chosen frame while others write on.
    using WriteObserver = std::function<void(const QByteArray &frame)>;
    void setWriteObserver(WriteObserver o)
    {
        std::lock_guard<std::mutex> lock(m);
        observer = std::move(o);
    }
    void inject(const QByteArray &bytes)
    {
        std::lock_guard<std::mutex> lock(m);
        rx += bytes;
    }
    QList<QByteArray> frames() const
    {
        std::lock_guard<std::mutex> lock(m);
        return written;
    }
    // Frames whose command byte is `command`.
    QList<QByteArray> framesOf(int command) const
    {
        QList<QByteArray> out;
        for (const QByteArray &f : frames())
            if (f.size() > 3 && quint8(f[3]) == command)
                out << f;
        return out;
    }
    void clearFrames()
    {
        std::lock_guard<std::mutex> lock(m);
        written.clear();
    }

private:
    mutable std::mutex m;
    bool opened = false;
    QString openedDevice;
    int openings = 0;
    int failingOpenings = 0;
    PortOpenError::Kind failureKind = PortOpenError::Kind::Other;
    bool shut = false;
    QList<QByteArray> written;
    QByteArray rx;
    Replier replier;
    WriteObserver observer;
};
