#include "actionfile.h"
#include "plainnumber.h"

#include <limits>

namespace actionfile {

QString getMoveStr(const ActionInfo &frame)
{
    QString text;
    text.reserve(6 * 9);
    for (int i = 0; i < 6; ++i) {
        if (i > 0)
            text += QLatin1Char(' ');
        text += QLatin1Char('#');
        text += QString::number(i + 1);
        text += QLatin1String(" P");
        text += QString::number(frame.servoPos[size_t(i)]);
    }
    return text;
}

// One left-to-right pass that drops every non-overlapping occurrence of needle, so that a
// long hostile text costs linear time rather than one shift of the tail per occurrence.
static QString withoutAll(const QString &text, QLatin1String needle)
{
    int hit = text.indexOf(needle);
    if (hit < 0)
        return text;
    QString out;
    out.reserve(text.size());
    int from = 0;
    while (hit >= 0) {
        out.append(text.constData() + from, hit - from);
        from = hit + needle.size();
        hit = text.indexOf(needle, from);
    }
    out.append(text.constData() + from, text.size() - from);
    return out;
}

std::optional<std::array<int, 6>> getServoPosBystr(const QString &text)
{
    static const char *const groupMarks[] = {"#1 ", "#2 ", "#3 ", "#4 ", "#5 ", "#6 "};
    QString rest = text;
    for (const char *mark : groupMarks)
        rest = withoutAll(rest, QLatin1String(mark));
    rest.remove(QLatin1Char('P'));

    std::array<int, 6> positions{};
    int count = 0;
    const QStringView view(rest);
    int start = 0;
    for (;;) {
        int end = view.indexOf(QLatin1Char(' '), start);
        const bool last = end < 0;
        if (last)
            end = view.size();
        // Every piece must be a number, even past the sixth: the text is rejected as a whole.
        const auto value = parseWholeNumber(view.mid(start, end - start),
                                            std::numeric_limits<int>::max());
        if (!value)
            return std::nullopt;
        if (count < 6)
            positions[size_t(count)] = int(*value);
        ++count;
        if (last)
            break;
        start = end + 1;
    }
    if (count < 6)
        return std::nullopt;
    return positions;
}

} // namespace actionfile
