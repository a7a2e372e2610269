// How the simulated arm's window lists what went over the line: each frame by its
// protocol name with its parameters decoded, replies, refusals and broken bytes, and the
// list saved as comma-separated values.

#include "armframes.h"
#include "armtraffic.h"

#include <QtTest>

using namespace armframes;
using Kind = ArmSim::Traffic::Kind;

// QTest stores the cells of a data table by their metatype, so the struct is declared to it before
// addColumn and QFETCH use it. The macro has to stand at global scope, outside any namespace.
Q_DECLARE_METATYPE(ArmSim::Traffic)

namespace {

// The two texts end up in the same remark column but differ there: problem marks a refused frame
// and is shown after "refused: ", while note is shown just as it is given.
ArmSim::Traffic received(const QByteArray &bytes, const QString &problem = {}, const QString &note = {})
{
    // The time stays 0 because describeTraffic's result is checked for four texts, none of them a
    // time; the times are tested through trafficCsv.
    return {Kind::Received, 0, bytes, problem, note};
}

ArmSim::Traffic replied(const QByteArray &bytes)
{
    return {Kind::Replied, 0, bytes, {}, {}};
}

} // namespace

class TestArmTraffic : public QObject
{
    Q_OBJECT
private slots:
    void described_data();
    void described();
    void csvQuotesWhatNeedsIt();
};

void TestArmTraffic::described_data()
{
    QTest::addColumn<ArmSim::Traffic>("traffic");
    QTest::addColumn<QString>("direction");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("parameters");
    QTest::addColumn<QString>("remark");

    const QString in = QStringLiteral("host → arm"), out = QStringLiteral("arm → host");
    QTest::newRow("read version") << received(frame(1)) << in << "CMD_READ_VER" << "" << "";
    // No time is passed with this move, and the text then says "at once" instead of a number of
    // milliseconds.
    QTest::newRow("one-servo move") << received(move(3, 1500)) << in << "CMD_MULT_SERVO_MOVE"
                                    << "at once: ID3 1500" << "";
    // 65535 has to come out as an unsigned 16-bit position, not as -1.
    QTest::newRow("six-servo move") << received(moveAll(1000, {{770, 1500, 644, 511, 1255, 65535}})) << in
                                    << "CMD_MULT_SERVO_MOVE"
                                    << "in 1000 ms: ID1 770, ID2 1500, ID3 644, ID4 511, ID5 1255, ID6 65535" << "";
    // This shares its command name with the moves above, so the text has to be told from the
    // parameters.
    QTest::newRow("stop") << received(emptyMove()) << in << "CMD_MULT_SERVO_MOVE" << "stop where it is" << "";
    QTest::newRow("jog back and down") << received(jog(0, -8, -2)) << in << "CMD_XYZ_CONTROL"
                                       << "X 0, Y -8, Z -2 mm" << "";
    // A note alone leaves the parameters decoded and the remark without "refused: ". A positive
    // offset carries a plus sign, zero carries none.
    QTest::newRow("jog out of reach") << received(jog(10, 0, 0), {}, QStringLiteral("out of reach")) << in
                                      << "CMD_XYZ_CONTROL" << "X +10, Y 0, Z 0 mm" << "out of reach";
    QTest::newRow("run once") << received(frame(6, {7, 1, 0})) << in << "CMD_FULL_ACTION_RUN" << "slot 7, 1 time"
                              << "";
    QTest::newRow("run of an empty slot")
        << received(frame(6, {7, 1, 0}), {}, QStringLiteral("slot 7 is empty: nothing to play")) << in
        << "CMD_FULL_ACTION_RUN" << "slot 7, 1 time" << "slot 7 is empty: nothing to play";
    // A repeat count of 0 reads as "until stopped", not as "0 times".
    QTest::newRow("run until stopped") << received(frame(6, {254, 0, 0})) << in << "CMD_FULL_ACTION_RUN"
                                       << "slot 254, until stopped" << "";
    // The count is two bytes, low byte first: 0x2C + 0x01 * 256 = 44 + 256 = 300. With one repeat
    // the word is "time", otherwise "times".
    QTest::newRow("run 300 times") << received(frame(6, {0, 0x2C, 0x01})) << in << "CMD_FULL_ACTION_RUN"
                                   << "slot 0, 300 times" << "";
    QTest::newRow("deviation set") << received(devSet(3, 251)) << in << "CMD_DEV_SET" << "ID3 -5" << "";
    // Pairs of servo ID and deviation byte, the byte read as signed: 251 - 256 = -5 and 156 - 256
    // = -100, while 100 stays +100.
    QTest::newRow("deviations stored")
        << received(frame(11, {1, 0, 2, 251, 3, 100, 4, 156, 5, 0, 6, 1})) << in << "CMD_DOWNLOAD_DEV"
        << "ID1 0, ID2 -5, ID3 +100, ID4 -100, ID5 0, ID6 +1" << "";
    // The frame index counts from 0 on the line and from 1 in the text, so index 1 of 2 is shown
    // as "frame 2 of 2".
    QTest::newRow("download") << received(download(4, 2, 1, 65535, {{1, 2, 3, 4, 5, 6}})) << in
                              << "CMD_ACTION_DOWNLOAD"
                              << "slot 4, frame 2 of 2, in 65535 ms: ID1 1, ID2 2, ID3 3, ID4 4, ID5 5, ID6 6" << "";
    // Without a known name the command is given as a decimal number, 0x63 = 99, and its parameters
    // as plain hex bytes.
    QTest::newRow("unknown command") << received(frame(0x63, {1, 0xAB}), QStringLiteral("unknown command 99")) << in
                                     << "unknown command 99" << "01 AB" << "refused: unknown command 99";
    // The command is known but its parameters are too short to decode, so that column stays empty
    // and the remark alone tells why.
    QTest::newRow("refused: wrong length")
        << received(frame(3, {1, 0}), QStringLiteral("expected 3 parameter bytes, got 2")) << in
        << "CMD_MULT_SERVO_MOVE" << "" << "refused: expected 3 parameter bytes, got 2";
    QTest::newRow("stray bytes") << ArmSim::Traffic{Kind::Stray, 0, bytes({0x00, 0x13}), {}, {}} << in
                                 << "broken bytes" << "" << "not part of any frame";
    // A note replaces the standard remark that the stray bytes above get.
    QTest::newRow("frame cut by a closed port")
        << ArmSim::Traffic{Kind::Stray, 0, bytes({0x55, 0x55, 0x08}), {}, QStringLiteral("the host closed the port")}
        << in << "broken bytes" << "" << "the host closed the port";
    // The count is taken from the note, not from the size of the bytes: two are kept here, yet
    // 4112 are reported. For this kind the note fills the parameters column and the remark is
    // fixed.
    QTest::newRow("flood") << ArmSim::Traffic{Kind::Flood, 0, bytes({0x13, 0xA0}), {}, QStringLiteral("4112 flood bytes")}
                           << out << "flood bytes" << "4112 flood bytes" << "the flood fault's bytes, no frame";

    QTest::newRow("version reply") << replied(bytes({0x55, 0x55, 0x04, 0x01, 0x02, 0x01})) << out << "CMD_READ_VER"
                                   << "servo type 2, version 1" << "";
    QTest::newRow("angle reply") << replied(angleReply({{1500, 500, 2500, 0, 65535, 1000}})) << out
                                 << "CMD_READ_ANGLE" << "ID1 1500, ID2 500, ID3 2500, ID4 0, ID5 65535, ID6 1000"
                                 << "";
    // A reply has no IDs in it; the position gives the servo. 127 and 128 are the two ends of the
    // signed byte, +127 and 128 - 256 = -128.
    QTest::newRow("deviation reply") << replied(deviationReply({{0, 255, 128, 127, 5, 0}})) << out << "CMD_READ_DEV"
                                     << "ID1 0, ID2 -1, ID3 -128, ID4 +127, ID5 +5, ID6 0" << "";
    // The same command byte as a download, but sent by the arm without parameters, which makes it
    // an acknowledgement.
    QTest::newRow("acknowledgement") << replied(frame(25)) << out << "CMD_ACTION_DOWNLOAD" << "acknowledged" << "";
    QTest::newRow("reply cut short") << replied(angleReply({{1500, 1500, 1500, 1500, 1500, 1500}}, 11)) << out
                                     << "broken bytes" << "" << "not one whole frame";
    // The reply behind the stray byte is whole, but replied bytes are named only if they are
    // exactly one frame from first to last.
    QTest::newRow("garbage before a reply") << replied(bytes({0x13}) + frame(8)) << out << "broken bytes" << ""
                                            << "not one whole frame";
}

// Runs once for each row of described_data. QTEST compares with the named column and returns at
// the first difference, so later columns of that row are then not checked.
void TestArmTraffic::described()
{
    QFETCH(ArmSim::Traffic, traffic);
    const TrafficText text = describeTraffic(traffic);
    QTEST(text.direction, "direction");
    QTEST(text.command, "command");
    QTEST(text.parameters, "parameters");
    QTEST(text.remark, "remark");
}

void TestArmTraffic::csvQuotesWhatNeedsIt()
{
    // Times are in microseconds and the list shows seconds since origin: 1'500'250 becomes
    // 1.500250. An origin other than 0 shows that it is subtracted.
    const qint64 origin = 5'000'000;
    const QVector<ArmSim::Traffic> items{
        {Kind::Received, origin + 1'500'250, moveAll(1000, {{1, 2, 3, 4, 5, 6}}), {}, {}},
        {Kind::Received, origin + 2'000'000, frame(0x63), QStringLiteral("said \"what\""), {}},
        {Kind::Replied, origin + 2'004'000, frame(8), {}, {}},
    };
    const QList<QByteArray> lines = trafficCsv(items, origin).split('\n');
    // Checked first, since a failure returns here and keeps at() below within range.
    QCOMPARE(lines.size(), 5); // header, three rows, and the empty rest after the last newline
    QCOMPARE(lines.at(0), QByteArray("time_s,direction,command,parameters,remark,bytes"));
    // The parameters contain commas and so are quoted; the empty remark is not. In the bytes, 17
    // is the length 23: itself, the command and 21 parameter bytes. E8 03 is 1000, low byte first.
    QCOMPARE(lines.at(1), QByteArray("1.500250,host → arm,CMD_MULT_SERVO_MOVE,"
                                     "\"in 1000 ms: ID1 1, ID2 2, ID3 3, ID4 4, ID5 5, ID6 6\",,"
                                     "55 55 17 03 06 E8 03 01 01 00 02 02 00 03 03 00 04 04 00 05 05 00 06 06 00"));
    // Quotes inside a field are doubled and the whole field is quoted, the "refused: " in front
    // included.
    QCOMPARE(lines.at(2), QByteArray("2.000000,host → arm,unknown command 99,,\"refused: said \"\"what\"\"\",55 55 02 63"));
    QCOMPARE(lines.at(3), QByteArray("2.004000,arm → host,CMD_FULL_ACTION_ERASE,acknowledged,,55 55 02 08"));
    QCOMPARE(lines.at(4), QByteArray());
}

QTEST_APPLESS_MAIN(TestArmTraffic)
#include "tst_armtraffic.moc"
