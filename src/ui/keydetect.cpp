/*
 * Tells a held key from a released one by its recorded times, which must be epoch milliseconds.
 */
#include "keydetect.h"

#include <QDateTime>

KeyDetect::KeyDetect(const QString &key, QObject *parent)
    : QObject(parent)
    , keyText(key.toUpper())
{
}

bool KeyDetect::isPressed() const
{
    return isPressedAt(QDateTime::currentMSecsSinceEpoch());
}

bool KeyDetect::isPressedAt(qint64 nowMs) const
{
    if (!keyPressedTime)
        return false;
    if (!keyReleaseTime)
        return true;
    // A tie counts as held: a repeat's release and press can share one millisecond.
    if (*keyPressedTime >= *keyReleaseTime)
        return true;
    return nowMs - *keyReleaseTime <= 100;
}
