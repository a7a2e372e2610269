/*
 * Reads a JSON object into a list of its string members in file order. QJsonDocument checks the
 * syntax and supplies the values, but QJsonObject does not keep the order of its members, so a
 * small scanner walks the same text again for the keys. Each key found is then looked up in the
 * parsed object. The scanner relies on that earlier check and does not report errors of its own.
 */
#include "orderedjson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace {

// Walks the top level of a document that QJsonDocument already accepted, only to recover
// the order of the members; values are taken from the parsed object.
class KeyScanner
{
public:
    // Keeps a reference, so the text has to outlive the scanner.
    explicit KeyScanner(const QString &text)
        : s(text)
    {
    }

    // Text that does not fit ends the walk with the keys gathered so far.
    QStringList topLevelKeys()
    {
        QStringList keys;
        skipWs();
        if (!eat(QLatin1Char('{')))
            return keys;
        skipWs();
        if (eat(QLatin1Char('}')))
            return keys;
        for (;;) {
            skipWs();
            QString key;
            if (!readString(&key))
                return keys;
            keys << key;
            skipWs();
            if (!eat(QLatin1Char(':')))
                return keys;
            skipWs();
            if (!skipValue())
                return keys;
            skipWs();
            // A comma leads to the next member; the closing brace, like anything else, ends the
            // list.
            if (eat(QLatin1Char(',')))
                continue;
            return keys;
        }
    }

private:
    bool atEnd() const { return i >= s.size(); }
    void skipWs()
    {
        while (!atEnd() && (s[i] == QLatin1Char(' ') || s[i] == QLatin1Char('\n')
                            || s[i] == QLatin1Char('\r') || s[i] == QLatin1Char('\t')))
            ++i;
    }
    bool eat(QChar c)
    {
        if (!atEnd() && s[i] == c) {
            ++i;
            return true;
        }
        return false;
    }
    bool readString(QString *out)
    {
        if (!eat(QLatin1Char('"')))
            return false;
        // The opening quote is already consumed, so stepping back by one makes the literal include
        // it.
        const int start = i - 1;
        while (!atEnd()) {
            const QChar c = s[i++];
            if (c == QLatin1Char('\\')) {
                ++i;
            } else if (c == QLatin1Char('"')) {
                // Let the JSON parser decode the escapes of this one string.
                const QString literal = QLatin1Char('[') + s.mid(start, i - start) + QLatin1Char(']');
                *out = QJsonDocument::fromJson(literal.toUtf8()).array().at(0).toString();
                return true;
            }
        }
        return false;
    }
    // Moves past one member's value without decoding it, leaving the position at or before the
    // comma or brace that follows.
    bool skipValue()
    {
        if (atEnd())
            return false;
        const QChar c = s[i];
        if (c == QLatin1Char('"')) {
            QString ignored;
            return readString(&ignored);
        }
        if (c == QLatin1Char('{') || c == QLatin1Char('[')) {
            // Braces and brackets share one counter, which is enough because the parser has
            // already checked that they pair up. For [{"k":1}] it goes 1, 2, 1, 0 and stops after
            // the last bracket.
            int depth = 0;
            while (!atEnd()) {
                const QChar d = s[i];
                // Strings are skipped whole, since a brace inside one, as in {"k":"}"}, must not
                // change the depth.
                if (d == QLatin1Char('"')) {
                    QString ignored;
                    if (!readString(&ignored))
                        return false;
                    continue;
                }
                ++i;
                if (d == QLatin1Char('{') || d == QLatin1Char('['))
                    ++depth;
                else if (d == QLatin1Char('}') || d == QLatin1Char(']'))
                    if (--depth == 0)
                        return true;
            }
            return false;
        }
        // A number, true, false or null runs up to the next comma or the object's closing brace;
        // blanks before that are swallowed with it.
        while (!atEnd() && s[i] != QLatin1Char(',') && s[i] != QLatin1Char('}'))
            ++i;
        return true;
    }

    const QString &s;
    int i = 0;
};

} // namespace

bool parseOrderedStringObject(const QByteArray &utf8, OrderedTable *out, QString *error)
{
    // Cleared first, so a failed parse leaves the list empty; `error` is written on failure alone.
    out->clear();
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(utf8, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        *error = parseError.errorString();
        return false;
    }
    if (!doc.isObject()) {
        *error = QStringLiteral("the language file does not hold a JSON object");
        return false;
    }
    const QJsonObject object = doc.object();
    const QString text = QString::fromUtf8(utf8);
    for (const QString &key : KeyScanner(text).topLevelKeys()) {
        const QJsonValue value = object.value(key);
        // Members with other kinds of value are left out without failing the file.
        if (!value.isString())
            continue;
        // A key written twice is listed once, at its first place, with the value the parsed object
        // holds. The search runs through the list for each key, so its cost grows with the square
        // of the member count.
        bool seen = false;
        for (const auto &member : *out)
            seen = seen || member.first == key;
        if (!seen)
            out->append({key, value.toString()});
    }
    return true;
}
