/*
 * Checks the protocol's plain functions on byte arrays held in memory, with no port or device. Qt
 * Test pairs a slot with the slot of the same name plus _data: the data slot declares columns and
 * adds rows, then the test runs once per row and fetches the columns by name and type. One group
 * builds frames and compares them byte for byte or expects a refusal; the other takes received
 * bytes apart. The version, deviation and angle readers share one set of rows and one check, so
 * each meets the same damaged input.
 */
#include "armfault.h"
#include "armframes.h"
#include "protocol.h"

#include <QtTest>

#include <random>

using armframes::bytes;
using namespace proto;

// QFETCH and addColumn carry values through Qt's meta-type system, so a column of SixValues needs
// this. It has to stand at global scope, ahead of the first template use with that type.
Q_DECLARE_METATYPE(SixValues)

class TestProtocol : public QObject
{
    Q_OBJECT
private slots:
    void frames_data();
    void frames();
    void refusedFrames_data();
    void refusedFrames();
    void frameText();
    void signedBytes_data();
    void signedBytes();
    void splitter_data();
    void splitter();
    void versionReply_data();
    void versionReply();
    void deviationReply_data();
    void deviationReply();
    void angleReply_data();
    void angleReply();
    void eraseAck_data();
    void eraseAck();
};

// The expected bytes are written out by hand instead of being built with the helpers under test.
// 16-bit values go low byte first: 1500 is 0x05DC and appears as 0xDC, 0x05.
void TestProtocol::frames_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<Params>("params");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("no parameters") << int(CMD_RESET) << Params{} << bytes({0x55, 0x55, 0x02, 0x0C});
    QTest::newRow("ID 3 to 1500") << int(CMD_MULT_SERVO_MOVE) << oneServoMove(3, 1500)
                                  << bytes({0x55, 0x55, 0x08, 0x03, 0x01, 0x00, 0x00, 0x03, 0xDC, 0x05});
    // A negative step travels as its value plus 256: -8 becomes 248, which is 0xF8.
    QTest::newRow("Y- jog of 8 mm") << int(CMD_XYZ_CONTROL) << jogStep(0, -8, 0)
                                    << bytes({0x55, 0x55, 0x05, 0x04, 0x00, 0xF8, 0x00});
    QTest::newRow("X- jog of 10 mm") << int(CMD_XYZ_CONTROL) << jogStep(-10, 0, 0)
                                     << bytes({0x55, 0x55, 0x05, 0x04, 246, 0x00, 0x00});
    QTest::newRow("centre, first frame") << int(CMD_MULT_SERVO_MOVE) << Params{}
                                         << bytes({0x55, 0x55, 0x02, 0x03});
    // The argument 500 is the position, 0xF4 0x01 for each servo; the time of 1000 ms, 0xE8 0x03,
    // comes from centreMove itself. The length 0x17 is 23: length and command, a servo count, two
    // time bytes and six groups of three.
    QTest::newRow("centre, second frame")
        << int(CMD_MULT_SERVO_MOVE) << centreMove(500)
        << bytes({0x55, 0x55, 0x17, 0x03, 0x06, 0xE8, 0x03, 1, 0xF4, 1, 2, 0xF4, 1, 3, 0xF4, 1,
                  4, 0xF4, 1, 5, 0xF4, 1, 6, 0xF4, 1});
    QTest::newRow("download frame 0 of 2")
        << int(CMD_ACTION_DOWNLOAD) << downloadFrame(0, 2, 0, 1000, {1500, 1500, 1500, 1500, 1500, 1500})
        << bytes({0x55, 0x55, 0x1A, 0x19, 0x00, 0x02, 0x00, 0x06, 0xE8, 0x03, 1, 0xDC, 5, 2, 0xDC,
                  5, 3, 0xDC, 5, 4, 0xDC, 5, 5, 0xDC, 5, 6, 0xDC, 5});
    QTest::newRow("run stored slot 7") << int(CMD_FULL_ACTION_RUN) << runStoredGroup(7)
                                       << bytes({0x55, 0x55, 0x05, 0x06, 7, 1, 0});
    QTest::newRow("deviation -5 on ID 3") << int(CMD_DEV_SET) << deviationSet(3, -5)
                                          << bytes({0x55, 0x55, 0x04, 0x0A, 3, 251});
    QTest::newRow("store deviations")
        << int(CMD_DOWNLOAD_DEV) << deviationStore({100, -100, 0, -1, 5, -5})
        << bytes({0x55, 0x55, 0x0E, 0x0B, 1, 100, 2, 156, 3, 0, 4, 255, 5, 5, 6, 251});
    // 65535 is the longest time two bytes hold; one millisecond more is among the refused frames.
    QTest::newRow("frame of 65535 ms")
        << int(CMD_MULT_SERVO_MOVE) << frameMove(65535, {1, 2, 3, 4, 5, 6})
        << bytes({0x55, 0x55, 0x17, 0x03, 6, 0xFF, 0xFF, 1, 1, 0, 2, 2, 0, 3, 3, 0, 4, 4, 0, 5, 5,
                  0, 6, 6, 0});
}

void TestProtocol::frames()
{
    QFETCH(int, command);
    QFETCH(Params, params);
    QFETCH(QByteArray, expected);
    const Frame frame = buildFrame(command, params);
    QVERIFY2(frame.ok(), qPrintable(frame.error));
    QCOMPARE(frame.bytes, expected);
    // The length byte counts itself, the command and the parameters, but not the two 0x55 bytes: a
    // ten-byte frame says 8.
    QCOMPARE(int(quint8(frame.bytes[2])), frame.bytes.size() - 2);
}

// The helpers hand over their parameters without refusing anything themselves, so the range check
// tested here is the one in buildFrame. There is no command column: every row is built as a servo
// move, whichever helper made its parameters.
void TestProtocol::refusedFrames_data()
{
    QTest::addColumn<Params>("params");
    QTest::newRow("move of 65536 ms") << frameMove(65536, {1500, 1500, 1500, 1500, 1500, 1500});
    QTest::newRow("negative position") << oneServoMove(1, -1);
    QTest::newRow("position above 16 bits") << oneServoMove(1, 70000);
    QTest::newRow("256th frame index") << downloadFrame(0, 256, 0, 100, {1, 1, 1, 1, 1, 1});
    // Cut down to its low byte, -129 would become 127, a step in the opposite direction.
    QTest::newRow("signed value below -128") << jogStep(-129, 0, 0);
    QTest::newRow("value 256") << Params{1, 256};
}

void TestProtocol::refusedFrames()
{
    QFETCH(Params, params);
    const Frame frame = buildFrame(CMD_MULT_SERVO_MOVE, params);
    QVERIFY(!frame.ok());
    // A refused frame must leave no bytes, so that a caller cannot send part of one.
    QVERIFY(frame.bytes.isEmpty());
}

void TestProtocol::frameText()
{
    // The proto:: is needed: inside this class a bare frameText finds the test slot, which hides
    // the function.
    QCOMPARE(proto::frameText(bytes({85, 85, 2, 12})), QStringLiteral("[85, 85, 2, 12]"));
    QCOMPARE(proto::frameText(QByteArray()), QStringLiteral("[]"));
}

// Both conversions are checked from the same row. 127 and 128 are the two sides of the border: 127
// stays 127, while 128 reads as 128 - 256 = -128.
void TestProtocol::signedBytes_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("byte");
    QTest::newRow("-1") << -1 << 255;
    QTest::newRow("-8") << -8 << 248;
    QTest::newRow("-128") << -128 << 128;
    QTest::newRow("-100") << -100 << 156;
    QTest::newRow("0") << 0 << 0;
    QTest::newRow("100") << 100 << 100;
    QTest::newRow("127") << 127 << 127;
}

void TestProtocol::signedBytes()
{
    QFETCH(int, value);
    QFETCH(int, byte);
    QCOMPARE(int(to_signed_byte(value)), byte);
    QCOMPARE(unsigned_to_signed(byte), value);
}

void TestProtocol::splitter_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QList<QByteArray>>("frames");
    const QByteArray erase = bytes({0x55, 0x55, 0x02, 0x08});
    QTest::newRow("leading byte skipped") << bytes({0x00, 0x55, 0x55, 0x02, 0x08})
                                          << QList<QByteArray>{erase};
    // The second header announces 5, so that frame needs 7 bytes and only 4 are there.
    QTest::newRow("incomplete second frame dropped")
        << bytes({0x55, 0x55, 0x02, 0x08, 0x55, 0x55, 0x05, 0x01}) << QList<QByteArray>{erase};
    QTest::newRow("empty") << QByteArray() << QList<QByteArray>{};
    QTest::newRow("single 0x55") << bytes({0x55}) << QList<QByteArray>{};
    QTest::newRow("header without length") << bytes({0x55, 0x55}) << QList<QByteArray>{};
    QTest::newRow("two frames with garbage between")
        << bytes({0x55, 0x55, 0x02, 0x08, 0x10, 0x55, 0x55, 0x03, 0x19, 0x01})
        << QList<QByteArray>{erase, bytes({0x55, 0x55, 0x03, 0x19, 0x01})};
    QTest::newRow("lone 0x55 before a frame")
        << bytes({0x55, 0x01, 0x55, 0x55, 0x02, 0x08}) << QList<QByteArray>{erase};
}

void TestProtocol::splitter()
{
    QFETCH(QByteArray, data);
    QFETCH(QList<QByteArray>, frames);
    QCOMPARE(getCmdList(data), frames);
}

namespace {

// Stray bytes as the simulated board's garbage-before fault sends them (never 0x55), chosen
// so that a reader counting from the first byte read takes them for values.
const QByteArray kJunk = bytes({0x13, 0xA0, 0x02, 0x07, 0xFE, 0x01, 0x81, 0x33, 0x00, 0x64, 0xC8,
                                0x19, 0x02, 0x9C, 0x05, 0x6E, 0x0D, 0xF0, 0x04, 0x2A, 0x77, 0x10});

// 4096 bytes, a whole read under the simulated board's flood fault, starting mid-burst:
// noise with a frame header every 514 bytes whose length and command are noise too.
QByteArray floodRead()
{
    // The fixed seed gives the same noise on every run. The loop collects at least 5000 bytes
    // because the cut below needs 300 + 4096 = 4396.
    std::mt19937 rng(20260);
    QByteArray line;
    while (line.size() < 5000)
        line += floodChunk(rng);
    return line.mid(300, 4096);
}

// The rows every reader meets. `reply` is a clean reply of the reader's command holding
// `value`; `other` is a whole reply to another command, as one left over from an earlier
// exchange.
template <typename Value>
void addReadRows(const QByteArray &reply, const Value &value, const QByteArray &other)
{
    // checkRead fetches these three columns by name and type, so a change here must be made there
    // too. A data slot can add rows of its own, but only after this call, since the columns must
    // exist first.
    QTest::addColumn<QByteArray>("read");
    QTest::addColumn<bool>("replied");
    QTest::addColumn<Value>("value");
    const Value none{};
    QTest::newRow("clean") << reply << true << value;
    // A version stands at index 4 of a clean reply. With five stray bytes in front, index 4 holds
    // 0xFE, so a reader that does not look for the header returns 254 instead of 2.
    QTest::newRow("junk before") << kJunk.left(5) + reply << true << value;
    QTest::newRow("junk after") << reply + kJunk << true << value;
    QTest::newRow("stale frame of another command before")
        << other + reply << true << value;
    // The length byte still promises the missing byte, so the frame is incomplete and no value may
    // come out of it.
    QTest::newRow("frame cut short") << reply.left(reply.size() - 1) << false << none;
    QTest::newRow("junk before a frame cut short")
        << kJunk.left(5) + reply.left(reply.size() - 1) << false << none;
    QTest::newRow("only junk") << kJunk << false << none;
    QTest::newRow("flood") << floodRead() << false << none;
    QTest::newRow("only a frame of another command") << other << false << none;
    QTest::newRow("nothing") << QByteArray() << false << none;
}

// Value must be named by the caller and match the column's type; Reader is deduced. A failed
// QCOMPARE returns only from this helper, so the callers do nothing after it.
template <typename Value, typename Reader>
void checkRead(Reader reader)
{
    QFETCH(QByteArray, read);
    QFETCH(bool, replied);
    QFETCH(Value, value);
    const std::optional<Value> got = reader(read);
    // Whether a reply was found is compared before its value, because a value equal to the
    // default, such as 0, is not the same as no reply.
    QCOMPARE(got.has_value(), replied);
    if (got)
        QCOMPARE(*got, value);
}

} // namespace

void TestProtocol::versionReply_data()
{
    addReadRows(bytes({0x55, 0x55, 0x04, 0x01, 0x02, 0x07}), 2,
                armframes::angleReply({1500, 1500, 1500, 1500, 1500, 1500}));
    // This is a whole frame with the right command, yet one byte too short to count as a version
    // reply. The next row shows that a longer one is accepted.
    QTest::newRow("five bytes") << bytes({0x55, 0x55, 0x03, 0x01, 0x02}) << false << 0;
    QTest::newRow("longer frame") << bytes({0x55, 0x55, 0x05, 0x01, 0x03, 0x07, 0x00}) << true << 3;
    QTest::newRow("six bytes without a header") << bytes({0, 0, 0, 0, 2, 0}) << false << 0;
}

void TestProtocol::versionReply()
{
    checkRead<int>(readVersionReply);
}

void TestProtocol::deviationReply_data()
{
    // Raw bytes at 5, 7, ..., 15 of the frame.
    addReadRows(armframes::deviationReply({251, 100, 156, 0, 128, 7}),
                SixValues{251, 100, 156, 0, 128, 7},
                armframes::angleReply({1500, 1500, 1500, 1500, 1500, 1500}));
}

void TestProtocol::deviationReply()
{
    checkRead<SixValues>(readDeviationReply);
}

void TestProtocol::angleReply_data()
{
    // 16-bit values, low byte first, at 5-6, 8-9, ..., 20-21 of the frame.
    const Positions want{1500, 500, 2500, 125, 875, 65535};
    addReadRows(armframes::angleReply(want), want, armframes::deviationReply({0, 10, 20, 30, 40, 50}));
    // The last value ends at index 21, so bytes after it must neither spoil the reply nor change
    // the values.
    QTest::newRow("frame padded with zeros") << armframes::angleReply(want, 30) << true << want;
}

void TestProtocol::angleReply()
{
    checkRead<Positions>(readAngleReply);
}

void TestProtocol::eraseAck_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("ack");
    QTest::newRow("alone") << bytes({0x55, 0x55, 0x02, 0x08}) << true;
    QTest::newRow("amid other frames")
        << bytes({0x55, 0x55, 0x03, 0x19, 0x00, 0x33, 0x55, 0x55, 0x02, 0x08, 0x55}) << true;
    // The second frame has the command 0x08 but also a parameter, and so is no acknowledgement:
    // only the exact four-byte frame counts.
    QTest::newRow("other frames only") << bytes({0x55, 0x55, 0x02, 0x19, 0x55, 0x55, 0x03, 0x08, 0x00})
                                       << false;
    QTest::newRow("nothing") << QByteArray() << false;
    QTest::newRow("bare bytes without header") << bytes({0x02, 0x08}) << false;
}

void TestProtocol::eraseAck()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, ack);
    QCOMPARE(hasEraseAck(reply), ack);
}

// No application object is created, which suffices because nothing here needs an event loop.
QTEST_APPLESS_MAIN(TestProtocol)
#include "tst_protocol.moc"
