#pragma once

#include <QObject>
#include <QString>

#include <optional>

// What the window remembers of one jog key: when it last went down and when it last
// came up. Whether the key is held is judged from these times, not from the latest
// event alone, because auto-repeat interleaves releases with the presses.
class KeyDetect : public QObject
{
    Q_OBJECT
public:
    explicit KeyDetect(const QString &key, QObject *parent = nullptr);

    QString keyText;
    std::optional<qint64> keyPressedTime;
    std::optional<qint64> keyReleaseTime;

    // Auto-repeat sends a release right before each repeated press; a release younger
    // than 100 ms is taken for one of those, so a held key does not stutter the jog.
    bool isPressed() const;
    bool isPressedAt(qint64 nowMs) const;
};
