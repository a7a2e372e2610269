#pragma once

#include <QString>

// One or more ASCII digits and nothing else: no sign, no blanks, no group separators.
inline bool isPlainDigits(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}
