#pragma once

// Small helpers shared by the window tests of stored groups and the online run.
#include "armframes.h"
#include "notices.h"
#include "windowharness.h"

#include <QCheckBox>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTableWidget>

namespace groups {

using armframes::cmd::kDownload;
using armframes::cmd::kErase;
using armframes::cmd::kMove;
using armframes::cmd::kRunStored;
using armframes::cmd::kStopStored;

using shown::en;
using shown::informationCount;
using shown::toastKind;
using shown::toastText;

// Appends one frame per duration, with the sliders as they are.
inline void addFrames(MainWindow &w, const QList<int> &durations)
{
    for (int duration : durations) {
        w.lineEdit_time->setText(QString::number(duration));
        w.addAction();
    }
}

inline void addFrames(MainWindow &w, int count, int duration)
{
    QList<int> durations;
    for (int i = 0; i < count; ++i)
        durations << duration;
    addFrames(w, durations);
}

using armframes::u16At;

struct Download {
    int slot, count, index, duration;
};

inline Download decodeDownload(const QByteArray &frame)
{
    return {quint8(frame.at(4)), quint8(frame.at(5)), quint8(frame.at(6)), u16At(frame, 8)};
}

// The duration of a whole-frame move (six servos); -1 for any other move.
inline int moveDuration(const QByteArray &frame)
{
    if (frame.size() != 25 || quint8(frame.at(4)) != 6)
        return -1;
    return u16At(frame, 5);
}

inline QList<int> moveDurations(const FakeLink &link)
{
    QList<int> out;
    for (const QByteArray &frame : link.framesOf(kMove))
        out << moveDuration(frame);
    return out;
}

// The controller's acknowledgement of a stored frame.
inline FakeLink::Replier acknowledgeDownloads()
{
    return [](const QByteArray &frame) {
        return quint8(frame.at(3)) == kDownload ? QByteArray::fromHex("55550219") : QByteArray();
    };
}

inline bool showsPlay(const MainWindow &w)
{
    return w.Button_Run->styleSheet().contains(QLatin1String("play-online.png"))
           && !w.Button_Run->styleSheet().contains(QLatin1String("pause-online.png"));
}

inline bool showsPause(const MainWindow &w)
{
    return w.Button_Run->styleSheet().contains(QLatin1String("pause-online.png"))
           && !w.Button_Run->styleSheet().contains(QLatin1String("play-online.png"));
}

// The rows the window is told to mark, as the GUI thread receives them (a signal spy would
// record the worker's emissions on the worker's thread).
class MarkLog
{
public:
    explicit MarkLog(MainWindow &w)
        : m_connection(QObject::connect(&w, &MainWindow::runonlineSetIndexSignal, &w,
                                        [this](int row) { m_rows << row; }))
    {
    }
    ~MarkLog() { QObject::disconnect(m_connection); }
    MarkLog(const MarkLog &) = delete;
    MarkLog &operator=(const MarkLog &) = delete;

    const QList<int> &rows() const { return m_rows; }

private:
    QList<int> m_rows;
    QMetaObject::Connection m_connection;
};

} // namespace groups
