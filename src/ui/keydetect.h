#pragma once

#include <QObject>
#include <QString>

#include <optional>

// One record of the pressed-key table: the key's text in upper case and the wall-clock
// milliseconds of its last press and last release.
class KeyDetect : public QObject
{
    Q_OBJECT
public:
    explicit KeyDetect(const QString &key, QObject *parent = nullptr);

    QString keyText;
    std::optional<qint64> keyPressedTime;
    std::optional<qint64> keyReleaseTime;

    // A release less than 100 ms old still counts as held, so the release and press
    // pair of a key's auto-repeat never reads as a let-go key.
    bool isPressed() const;
    bool isPressedAt(qint64 nowMs) const;
};
