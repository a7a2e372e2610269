#include "actionfile.h"

#include <QFileInfo>
#include <QSaveFile>

namespace actionfile {

static QByteArray typeLine(int servoType)
{
    switch (servoType) {
    case 1:
        return QByteArrayLiteral("  <Type>PWM Servo</Type>\n");
    case 2:
        return QByteArrayLiteral("  <Type>BUS Servo</Type>\n");
    default:
        return QByteArrayLiteral("  <Type/>\n");
    }
}

// Written by hand rather than through a generic writer: the layout (declaration with a
// blank before "?>", two-blank indent, "<Type/>", a line feed after the last line) is
// part of the file format and must not depend on a library's pretty printer.
QByteArray toXml(const ActionList &frames, int servoType)
{
    QByteArray out;
    out.reserve(96 + frames.size() * 110);
    out += "<?xml version=\"1.0\" ?>\n<NewDataSet>\n";
    out += typeLine(servoType);
    if (frames.isEmpty()) {
        out += "  <Table/>\n";
    } else {
        out += "  <Table>\n";
        for (int i = 0; i < frames.size(); ++i) {
            const ActionInfo &frame = frames.at(i);
            out += "    <ID>";
            out += QByteArray::number(i + 1);
            out += "</ID>\n    <Move>";
            out += getMoveStr(frame).toUtf8();
            out += "</Move>\n    <Time>T";
            out += QByteArray::number(frame.duration);
            out += "</Time>\n";
        }
        out += "  </Table>\n";
    }
    out += "</NewDataSet>\n";
    return out;
}

static bool fail(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return false;
}

bool saveXmlFile(const QString &path, const ActionList &frames, int servoType, QString *error)
{
    const QByteArray text = toXml(frames, servoType);
    // The text goes to a temporary file beside the target, which replaces the target only
    // once everything reached the disk: a full disk never leaves a truncated action file.
    QSaveFile file(path);
    // Where the folder refuses the temporary file but the file itself may be written, it
    // is overwritten in place, as a plain save would; that write is checked all the same.
    file.setDirectWriteFallback(QFileInfo(path).isFile());
    if (!file.open(QIODevice::WriteOnly))
        return fail(error, file.errorString());
    if (file.write(text) != text.size()) {
        const QString why = file.errorString();
        file.cancelWriting();
        return fail(error, why);
    }
    // commit() would rename the temporary file even when its own final flush came up
    // short, so the buffered tail is pushed out and checked first.
    if (!file.flush()) {
        const QString why = file.errorString();
        file.cancelWriting();
        return fail(error, why);
    }
    if (!file.commit())
        return fail(error, file.errorString());
    return true;
}

} // namespace actionfile
