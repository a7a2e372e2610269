/*
 * Turns the JSON form of an action file into a frame list. The file's bytes are recoded to UTF-8
 * and then checked from the outside in: syntax, top-level object, the Actions list, each entry's
 * values. The first fault ends the reading with a message, so a caller gets the complete list or
 * no frames.
 */
#include "actionfile.h"
#include "readsupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>
#include <limits>

namespace actionfile {

namespace {

// A JSON number that is whole, not negative and not above max. Strings, booleans and
// fractions are refused rather than coerced.
std::optional<qint64> wholeNumber(const QJsonValue &value, double maxExclusive)
{
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    // The limit itself is refused: 2147483647 passes as a position, 2147483648 does not. These
    // tests must come before the cast, which is undefined for a double outside the target's range.
    if (!std::isfinite(d) || d < 0 || std::floor(d) != d || d >= maxExclusive)
        return std::nullopt;
    return qint64(d);
}

// 2^63 and 2^31: the first values that no longer fit a duration or a position.
constexpr double kDurationLimit = 9223372036854775808.0;
// Powers of two are exact as doubles, whereas 2^63 - 1 would round up to 2^63, hence limits that
// are excluded rather than largest allowed values.
constexpr double kPositionLimit = 2147483648.0;

} // namespace

LoadResult readJson(const QByteArray &text)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return failed(QStringLiteral("not valid JSON (at offset %1): %2")
                          .arg(parseError.offset)
                          .arg(parseError.errorString()));
    if (!doc.isObject())
        return failed(QStringLiteral("the JSON text is not an object"));
    // A missing key yields an undefined value, which is no array either, so both cases end in the
    // same message.
    const QJsonValue actions = doc.object().value(QLatin1String("Actions"));
    if (!actions.isArray())
        return failed(QStringLiteral("the object has no list under \"Actions\""));
    const QJsonArray entries = actions.toArray();
    // An empty list is valid and gets a status of its own, apart from failure.
    if (entries.isEmpty()) {
        LoadResult r;
        r.status = LoadResult::NothingToLoad;
        return r;
    }

    ActionList frames;
    frames.reserve(entries.size());
    for (int i = 0; i < entries.size(); ++i) {
        const QJsonValue entry = entries.at(i);
        if (!entry.isObject())
            return failed(QStringLiteral("action %1 is not an object").arg(i + 1));
        const QJsonObject object = entry.toObject();
        ActionInfo frame;
        // A missing Duration is refused here too, so the default of 1000 in ActionInfo never
        // stands in for it.
        const auto duration = wholeNumber(object.value(QLatin1String("Duration")), kDurationLimit);
        if (!duration)
            return failed(QStringLiteral("action %1: \"Duration\" is not a non-negative whole number")
                              .arg(i + 1));
        frame.duration = *duration;
        const QJsonValue servosValue = object.value(QLatin1String("Servos"));
        // toArray() gives an empty array for any other kind of value, so it may run before the
        // type is checked.
        const QJsonArray servos = servosValue.toArray();
        if (!servosValue.isArray() || servos.size() < 6)
            return failed(QStringLiteral("action %1: \"Servos\" does not list six positions")
                              .arg(i + 1));
        // Only the first six are positions; whatever follows them is not read.
        for (int s = 0; s < 6; ++s) {
            const auto position = wholeNumber(servos.at(s), kPositionLimit);
            if (!position)
                return failed(QStringLiteral("action %1: servo value %2 is not a non-negative "
                                             "whole number")
                                  .arg(i + 1)
                                  .arg(s + 1));
            // The cast cannot lose anything, as kPositionLimit keeps the value within an int.
            frame.servoPos[size_t(s)] = int(*position);
        }
        frames.append(frame);
    }
    LoadResult r;
    r.status = LoadResult::Loaded;
    r.frames = frames;
    return r;
}

LoadResult readJsonFile(const QString &path)
{
    QByteArray raw;
    QString why;
    if (!readWholeFile(path, &raw, &why))
        return failed(why);
    // The JSON form is text in the system's own encoding, not necessarily UTF-8.
    return readJson(QString::fromLocal8Bit(raw).toUtf8());
}

} // namespace actionfile
