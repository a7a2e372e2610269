#include "actionfile.h"
#include "readsupport.h"
#include "plainnumber.h"

#include <QXmlStreamReader>

#include <limits>

namespace actionfile {

namespace {

// The duration is whatever follows the first character, which is normally "T". A
// character outside the basic plane counts as one character, not as two halves.
std::optional<qint64> durationFromTimeText(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    int skip = 1;
    if (text.size() >= 2 && text.at(0).isHighSurrogate() && text.at(1).isLowSurrogate())
        skip = 2;
    return parseWholeNumber(QStringView(text).mid(skip), std::numeric_limits<qint64>::max());
}

class TableReader
{
public:
    explicit TableReader(const QByteArray &data) : xml(data) {}

    LoadResult read()
    {
        if (!readProlog())
            return failed(why);
        if (!readRoot())
            return failed(why);
        // The rest of the document must be well-formed too: only a file that reads as a
        // whole is accepted.
        while (!xml.atEnd())
            xml.readNext();
        if (xml.hasError())
            return failed(xmlError());
        if (!tableSeen)
            return failed(QStringLiteral("the root element has no Table element"));
        if (idCount != durations.size() || idCount != positions.size())
            return failed(QStringLiteral("the Table holds %1 ID, %2 Move and %3 Time elements")
                              .arg(idCount)
                              .arg(positions.size())
                              .arg(durations.size()));
        LoadResult r;
        r.status = LoadResult::Loaded;
        // Exactly as long as the file: the list lives on in the undo history at this size.
        r.frames.reserve(durations.size());
        r.frames.resize(durations.size());
        for (int i = 0; i < durations.size(); ++i) {
            r.frames[i].duration = durations.at(i);
            r.frames[i].servoPos = positions.at(i);
        }
        return r;
    }

private:
    QString xmlError() const
    {
        return QStringLiteral("not a well-formed XML file (line %1, column %2): %3")
            .arg(xml.lineNumber())
            .arg(xml.columnNumber())
            .arg(xml.errorString());
    }

    bool stop(const QString &reason)
    {
        why = reason;
        return false;
    }

    // Everything before the root element. A document type declaration is taken as long as
    // it is harmless: one that declares entities could expand a small file into an
    // enormous text, and one that names an external subset points outside the file.
    bool readProlog()
    {
        while (!xml.atEnd()) {
            switch (xml.readNext()) {
            case QXmlStreamReader::DTD:
                if (!xml.entityDeclarations().isEmpty())
                    return stop(QStringLiteral("entity declarations are not accepted"));
                if (!xml.dtdSystemId().isEmpty() || !xml.dtdPublicId().isEmpty())
                    return stop(QStringLiteral("an external document type is not accepted"));
                break;
            case QXmlStreamReader::StartElement:
                return true;
            default:
                break;
            }
        }
        return stop(xmlError());
    }

    bool readRoot()
    {
        return readChildren([this](const QStringRef &name) {
            if (!tableSeen && name == QLatin1String("Table")) {
                tableSeen = true;
                return readTable();
            }
            xml.skipCurrentElement();
            return true;
        });
    }

    // Only direct children of the Table count; each kind is kept in document order and
    // frame i later pairs the i-th Move with the i-th Time.
    bool readTable()
    {
        return readChildren([this](const QStringRef &name) {
            if (name == QLatin1String("ID")) {
                ++idCount;
                xml.skipCurrentElement();
                return true;
            }
            if (name == QLatin1String("Time"))
                return readEntry(QStringLiteral("Time"), durations, durationFromTimeText, 40,
                                 QStringLiteral("is not a letter followed by a non-negative "
                                                "whole number"));
            if (name == QLatin1String("Move"))
                return readEntry(QStringLiteral("Move"), positions, getServoPosBystr, 80,
                                 QStringLiteral("does not give six positions"));
            xml.skipCurrentElement();
            return true;
        });
    }

    // Hands each child element of the current one to `visit` (which reads or skips it and
    // says whether to go on), up to the current element's end tag.
    template <typename Visit>
    bool readChildren(Visit visit)
    {
        while (!xml.atEnd()) {
            switch (xml.readNext()) {
            case QXmlStreamReader::StartElement:
                if (!visit(xml.qualifiedName()))
                    return false;
                break;
            case QXmlStreamReader::EndElement:
                return true;
            default:
                break;
            }
        }
        return stop(xmlError());
    }

    // The text of the current element, parsed and kept. A text that does not parse stops
    // the reading; the message quotes at most `shown` characters of it.
    template <typename T, typename Parse>
    bool readEntry(const QString &kind, QVector<T> &into, Parse parse, int shown,
                   const QString &fault)
    {
        const QString text = xml.readElementText();
        if (xml.hasError())
            return stop(xmlError());
        const auto value = parse(text);
        if (!value)
            return stop(QStringLiteral("%1 %2 (line %3): \"%4\" %5")
                            .arg(kind, QString::number(into.size() + 1),
                                 QString::number(xml.lineNumber()), text.left(shown), fault));
        into.append(*value);
        return true;
    }

    QXmlStreamReader xml;
    QString why;
    bool tableSeen = false;
    int idCount = 0;
    QVector<qint64> durations;
    QVector<std::array<int, 6>> positions;
};

} // namespace

LoadResult readXml(const QByteArray &data)
{
    return TableReader(data).read();
}

LoadResult readXmlFile(const QString &path)
{
    QByteArray data;
    QString why;
    if (!readWholeFile(path, &data, &why))
        return failed(why);
    return readXml(data);
}

} // namespace actionfile
