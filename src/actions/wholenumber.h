#pragma once

#include <QStringView>

#include <optional>

namespace actionfile {

// A non-negative whole number written in ASCII digits only (no sign, no blanks), not above
// max. Leading zeros are allowed. Runs in one pass over the text.
inline std::optional<qint64> parseWholeNumber(QStringView text, qint64 max)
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

} // namespace actionfile
