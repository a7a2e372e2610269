#pragma once

#include <QStringView>

#include <limits>
#include <optional>

// Numbers typed by a user or read from a file are taken only in their plain form: ASCII
// digits and nothing else, no sign, no blanks, no group separators.

// One or more ASCII digits and nothing else, of any length.
inline bool isPlainDigits(QStringView text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// The number written in plain digits, not above `max`; leading zeros are allowed. Runs in
// one pass over the text.
inline std::optional<qint64> parseWholeNumber(QStringView text,
                                              qint64 max = std::numeric_limits<qint64>::max())
{
    if (text.isEmpty())
        return std::nullopt;
    qint64 value = 0;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u < '0' || u > '9')
            return std::nullopt;
        const int digit = u - '0';
        if (value > (max - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}
