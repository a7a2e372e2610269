#include "actionfile.h"
#include "wholenumber.h"

#include <QFile>
#include <QXmlStreamReader>

#include <limits>

namespace actionfile {

namespace {

LoadResult failed(const QString &why)
{
    LoadResult r;
    r.status = LoadResult::Failed;
    r.error = why;
    return r;
}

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

    // Everything before the root element. A document type declaration is refused: action
    // files never carry one, and its entity definitions could expand a small file into an
    // enormous text.
    bool readProlog()
    {
        while (!xml.atEnd()) {
            switch (xml.readNext()) {
            case QXmlStreamReader::DTD:
                return stop(QStringLiteral("document type declarations are not accepted"));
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
        while (!xml.atEnd()) {
            switch (xml.readNext()) {
            case QXmlStreamReader::StartElement:
                if (!tableSeen && xml.qualifiedName() == QLatin1String("Table")) {
                    tableSeen = true;
                    if (!readTable())
                        return false;
                } else {
                    xml.skipCurrentElement();
                }
                break;
            case QXmlStreamReader::EndElement:
                return true;
            default:
                break;
            }
        }
        return stop(xmlError());
    }

    // Only direct children of the Table count; each kind is kept in document order and
    // frame i later pairs the i-th Move with the i-th Time.
    bool readTable()
    {
        while (!xml.atEnd()) {
            switch (xml.readNext()) {
            case QXmlStreamReader::StartElement: {
                const QStringRef name = xml.qualifiedName();
                if (name == QLatin1String("ID")) {
                    ++idCount;
                    xml.skipCurrentElement();
                } else if (name == QLatin1String("Time")) {
                    const QString text = xml.readElementText();
                    if (xml.hasError())
                        return stop(xmlError());
                    const auto duration = durationFromTimeText(text);
                    if (!duration)
                        return stop(QStringLiteral("Time %1 (line %2): \"%3\" is not a letter "
                                                   "followed by a non-negative whole number")
                                        .arg(durations.size() + 1)
                                        .arg(xml.lineNumber())
                                        .arg(text.left(40)));
                    durations.append(*duration);
                } else if (name == QLatin1String("Move")) {
                    const QString text = xml.readElementText();
                    if (xml.hasError())
                        return stop(xmlError());
                    const auto servoPos = getServoPosBystr(text);
                    if (!servoPos)
                        return stop(QStringLiteral("Move %1 (line %2): \"%3\" does not give six "
                                                   "positions")
                                        .arg(positions.size() + 1)
                                        .arg(xml.lineNumber())
                                        .arg(text.left(80)));
                    positions.append(*servoPos);
                } else {
                    xml.skipCurrentElement();
                }
                break;
            }
            case QXmlStreamReader::EndElement:
                return true;
            default:
                break;
            }
        }
        return stop(xmlError());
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
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failed(QStringLiteral("cannot open %1: %2").arg(path, file.errorString()));
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return failed(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    return readXml(data);
}

} // namespace actionfile
