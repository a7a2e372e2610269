#pragma once

#include "padjog.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QTimer>

struct _SDL_GameController;

// The game pads plugged in, read through SDL's game-controller layer (which knows the
// common pads and their button layouts, and notices pads plugged in and pulled out). Every
// call into SDL is in this unit; the rest of the program sees plain signals, one per
// change, tagged with the pad (a number that stays the pad's own until it is unplugged).
//
// Only SDL's game-controller subsystem is started: no video, no audio, and no handlers of
// the process's signals. One Gamepad at a time per process: SDL has one event queue.
class Gamepad : public QObject
{
    Q_OBJECT
public:
    // SDL is asked for news this often: a stick let go reaches the jog well within one
    // 50 ms tick.
    static constexpr int kPollMs = 10;
    // A pad is announced this long after it was opened (unless set otherwise), with its
    // sticks and triggers as they stand then. Several of SDL's drivers (the ones reading a
    // pad's own reports) know nothing of the sticks when the pad is opened, and SDL sends
    // no motion for the first position they learn: read at once, a stick held through the
    // arrival would read as at rest and jog at its next twitch.
    static constexpr int kSettleMs = 100;

    explicit Gamepad(QObject *parent = nullptr);
    ~Gamepad() override;

    // Whether pads can be read here; false when SDL's game-controller subsystem would not
    // start (why is in the diagnostic lines).
    bool isAvailable() const { return m_available; }
    // How long a pad is given to report its sticks before it is announced.
    void setSettleTime(int ms) { m_settleMs = ms; }

    // The pads plugged in and announced.
    QList<int> pads() const;
    QString name(int pad) const { return m_names.value(pad); }

signals:
    // A pad plugged in (or found at start), the settle time after it was opened, with its
    // sticks and triggers as they stand then.
    void padArrived(int pad, const QString &name, const PadDeflections &at);
    void padLeft(int pad, const QString &name);
    // A stick's axis (-1 to 1, right and up positive) or a trigger (0 to 1) moved.
    void deflectionChanged(int pad, PadAxis axis, double value);
    void buttonPressed(int pad, PadButton button);

private:
    void poll();
    void open(int deviceIndex);
    void close(int pad);
    // Announces the pads opened at least the settle time ago.
    void announceSettled();
    bool announced(int pad) const { return m_pads.contains(pad) && !m_settling.contains(pad); }

    // SDL's events are read on the thread that started its subsystem, the GUI thread here,
    // from a timer of this object: SDL's queue is not meant to be pumped from two threads,
    // each read is short (it never waits), and the signals then reach the window's handlers
    // directly, with no state shared across threads.
    QTimer m_poll;
    QHash<int, _SDL_GameController *> m_pads;
    QHash<int, QString> m_names;
    // The pads opened but not yet announced, with when they were opened.
    QHash<int, QElapsedTimer> m_settling;
    int m_settleMs = kSettleMs;
    bool m_available = false;
};

Q_DECLARE_METATYPE(PadAxis)
Q_DECLARE_METATYPE(PadButton)
Q_DECLARE_METATYPE(PadDeflections)
