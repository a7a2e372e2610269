/*
 * Checks that action groups survive being written as XML and read back, that XML and JSON input is
 * accepted or refused by strict rules, and that saving leaves the disk as expected. The reading
 * tests pass bytes straight to the readers, while the file tests work in a temporary folder of
 * their own, so no row depends on another. Failure tests ask for more than a failed status:
 * reading must return no frames and an error text, and saving must leave no stray file behind. The
 * last tests bring about real write failures through a file size limit and folder permissions.
 */
#include "actionfile.h"
#include "examplegroup.h"
#include "filesupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

#ifdef Q_OS_UNIX
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace actionfile;

// QTest::addColumn and QFETCH carry values in a QVariant, which takes only types known to Qt's
// meta type system; without these lines the tables below would not compile.
Q_DECLARE_METATYPE(ActionInfo)
Q_DECLARE_METATYPE(ActionList)
Q_DECLARE_METATYPE(actionfile::Reader)
Q_DECLARE_METATYPE(actionfile::LoadResult::Status)

// Shown by QCOMPARE when two frame lists differ.
char *toString(const ActionList &frames)
{
    QByteArray text = "[";
    for (const ActionInfo &f : frames) {
        text += "{" + QByteArray::number(f.duration) + ":";
        for (int p : f.servoPos)
            text += " " + QByteArray::number(p);
        text += "}";
    }
    // Qt Test releases the returned text with delete[], so it has to come from qstrdup, which
    // allocates with new[].
    return qstrdup(text + "]");
}

// The positions stand in servo order, p1 first. The duration is 64 bits wide so that rows can
// reach the largest qint64.
static ActionInfo frame(qint64 duration, int p1, int p2, int p3, int p4, int p5, int p6)
{
    ActionInfo f;
    f.duration = duration;
    f.servoPos = {{p1, p2, p3, p4, p5, p6}};
    return f;
}

// A document with one Table whose inside is given.
static QByteArray table(const QByteArray &inside)
{
    // The text is pasted in unescaped, so a row can put broken markup inside the Table. The empty
    // Type shows in passing that reading does not need a servo type.
    return "<?xml version=\"1.0\" ?>\n<NewDataSet><Type/><Table>" + inside + "</Table></NewDataSet>\n";
}

// Servo n stands at position n, so a shifted or swapped position shows at once against the
// expected 1, 2, 3, 4, 5, 6.
static const QByteArray kMove = "<Move>#1 P1 #2 P2 #3 P3 #4 P4 #5 P5 #6 P6</Move>";

static QString fixture(const char *name)
{
    // VEXLO_FIXTURES must be a string literal set by the build: the compiler joins it to the text
    // beside it.
    return QStringLiteral(VEXLO_FIXTURES "/actions/") + QLatin1String(name);
}

using files::bytesOf;
using files::entries;

// Qt Test runs the private slots as tests, so a new test has to be declared here to run. A slot
// ending in _data is not a test itself: it fills the table for the slot of the same name, which
// then runs once per row.
class TestActionFile : public QObject
{
    Q_OBJECT

private slots:
    void savedText_data();
    void savedText();
    void moveText_data();
    void moveText();
    void positionsFromMoveText_data();
    void positionsFromMoveText();
    void roundTrip_data();
    void roundTrip();
    void readLoads_data();
    void readLoads();
    void readFails_data();
    void readFails();
    void readerForPath_data();
    void readerForPath();
    void readFileFixtures_data();
    void readFileFixtures();
    void readFileFails_data();
    void readFileFails();
    void saveReplacesOldFileWhole();
    void saveFails_data();
    void saveFails();
    void saveFailingMidWriteKeepsOldFile_data();
    void saveFailingMidWriteKeepsOldFile();
    void saveIntoLockedFolderOverWritableFile_data();
    void saveIntoLockedFolderOverWritableFile();
};

void TestActionFile::savedText_data()
{
    QTest::addColumn<ActionList>("frames");
    QTest::addColumn<int>("servoType");
    QTest::addColumn<QByteArray>("expected");

    // Only types 1 and 2 have a name in the file. The rows with 0, 3 and -1 expect an empty Type
    // element instead of an error.
    QTest::newRow("PWM servos") << example::frames() << 1 << example::savedText("  <Type>PWM Servo</Type>\n");
    QTest::newRow("bus servos") << example::frames() << 2 << example::savedText("  <Type>BUS Servo</Type>\n");
    QTest::newRow("type not yet known") << example::frames() << 0 << example::savedText("  <Type/>\n");
    QTest::newRow("any other type") << example::frames() << 3 << example::savedText("  <Type/>\n");
    QTest::newRow("negative type") << example::frames() << -1 << example::savedText("  <Type/>\n");
    // Without frames the Table is written as one empty element, not as a start and an end tag.
    QTest::newRow("no frames")
        << ActionList() << 1
        << QByteArray("<?xml version=\"1.0\" ?>\n<NewDataSet>\n  <Type>PWM Servo</Type>\n"
                      "  <Table/>\n</NewDataSet>\n");
    // Eleven frames take the ID to two digits and show that numbering starts at 1, not 0.
    QTest::newRow("frame numbers past nine")
        << ActionList(11, frame(30, 0, 0, 0, 0, 0, 0)) << 1
        << [] {
               // Spelled out by hand instead of taken from toXml(), since a text made by the code
               // under test would agree with any mistake in it.
               QByteArray t = "<?xml version=\"1.0\" ?>\n<NewDataSet>\n  <Type>PWM Servo</Type>\n"
                              "  <Table>\n";
               for (int i = 1; i <= 11; ++i)
                   t += "    <ID>" + QByteArray::number(i)
                       + "</ID>\n    <Move>#1 P0 #2 P0 #3 P0 #4 P0 #5 P0 #6 P0</Move>\n"
                         "    <Time>T30</Time>\n";
               return t + "  </Table>\n</NewDataSet>\n";
           }();
}

void TestActionFile::savedText()
{
    QFETCH(ActionList, frames);
    QFETCH(int, servoType);
    QFETCH(QByteArray, expected);
    // The comparison is byte for byte, so a change of indentation or line ends in the saved form
    // fails here too.
    QCOMPARE(toXml(frames, servoType), expected);
}

void TestActionFile::moveText_data()
{
    QTest::addColumn<ActionInfo>("frame");
    QTest::addColumn<QString>("expected");

    QTest::newRow("example") << frame(1000, 770, 1500, 644, 511, 1255, 1500)
                             << "#1 P770 #2 P1500 #3 P644 #4 P511 #5 P1255 #6 P1500";
    QTest::newRow("zeros") << frame(0, 0, 0, 0, 0, 0, 0) << "#1 P0 #2 P0 #3 P0 #4 P0 #5 P0 #6 P0";
    // Writing sets no 16-bit limit: 65536 and the largest int go out unchanged. StoredPanel
    // refuses such positions later, when a group is to be downloaded.
    QTest::newRow("wide values") << frame(1, 65535, 65536, 2147483647, 9, 10, 100)
                                 << "#1 P65535 #2 P65536 #3 P2147483647 #4 P9 #5 P10 #6 P100";
}

void TestActionFile::moveText()
{
    // This local hides the helper frame() for the rest of the method.
    QFETCH(ActionInfo, frame);
    QFETCH(QString, expected);
    QCOMPARE(getMoveStr(frame), expected);
}

void TestActionFile::positionsFromMoveText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QVector<int>>("expected");

    const QVector<int> none;
    QTest::newRow("saved form") << "#1 P770 #2 P1500 #3 P644 #4 P511 #5 P1255 #6 P1500" << true
                                << QVector<int>{770, 1500, 644, 511, 1255, 1500};
    QTest::newRow("bare numbers") << "1 2 3 4 5 6" << true << QVector<int>{1, 2, 3, 4, 5, 6};
    // The number after # does not choose the servo. Positions are taken in the order written, so
    // the first one read here is 6 and belongs to servo 1.
    QTest::newRow("groups in any order") << "#6 P6 #5 P5 #4 P4 #3 P3 #2 P2 #1 P1" << true
                                         << QVector<int>{6, 5, 4, 3, 2, 1};
    QTest::newRow("seventh number ignored") << "#1 P1 #2 P2 #3 P3 #4 P4 #5 P5 #6 P6 P7" << true
                                            << QVector<int>{1, 2, 3, 4, 5, 6};
    // The P goes and the digits on either side of it join: "1P0" reads as 10, not as 1 or 0.
    QTest::newRow("P inside a number is dropped") << "1P0 2 3 4 5 6" << true
                                                  << QVector<int>{10, 2, 3, 4, 5, 6};
    // Leading zeros do not make a number octal: 007 is plain 7.
    QTest::newRow("leading zeros") << "007 0 0 0 0 1" << true << QVector<int>{7, 0, 0, 0, 0, 1};
    // 2147483647 is the largest int and still passes; the row "beyond int" below is one higher and
    // fails.
    QTest::newRow("above 16 bits kept") << "70000 1 1 1 1 2147483647" << true
                                        << QVector<int>{70000, 1, 1, 1, 1, 2147483647};

    // From here on the text must be refused. The last column is only a filler, as the test
    // compares positions for valid rows alone.
    QTest::newRow("five groups") << "#1 P770 #2 P1500 #3 P644 #4 P511 #5 P1255" << false << none;
    // Blanks are strict: one between groups and none at either end, as this row and the next two
    // show.
    QTest::newRow("two blanks between groups") << "#1 P770  #2 P1500 #3 P644 #4 P511 #5 P1255 #6 P1500"
                                               << false << none;
    QTest::newRow("trailing blank") << "1 2 3 4 5 6 " << false << none;
    QTest::newRow("leading blank") << " 1 2 3 4 5 6" << false << none;
    QTest::newRow("empty") << "" << false << none;
    QTest::newRow("negative") << "#1 P-5 #2 P1 #3 P1 #4 P1 #5 P1 #6 P1" << false << none;
    QTest::newRow("plus sign") << "+5 1 1 1 1 1" << false << none;
    QTest::newRow("fraction") << "1.5 1 1 1 1 1" << false << none;
    QTest::newRow("beyond int") << "2147483648 1 1 1 1 1" << false << none;
    // Characters that Unicode counts as digits are refused as well; only 0 to 9 may form a number.
    QTest::newRow("non-ASCII digits") << QString::fromUtf8("\xd9\xa3 1 1 1 1 1") << false << none;
    // Seven numbers on purpose. Split at blanks, the text has six pieces, "1\t2" being the first,
    // so the count is right and only the tab can make it fail.
    QTest::newRow("tab separator") << "1\t2 3 4 5 6 7" << false << none;
    QTest::newRow("lower-case p") << "#1 p1 #2 p2 #3 p3 #4 p4 #5 p5 #6 p6" << false << none;
    // Although the number after # does not choose a servo, it still has to be one of the six.
    QTest::newRow("servo seven") << "#1 P1 #2 P2 #3 P3 #4 P4 #5 P5 #7 P6" << false << none;
    // A seventh number is ignored, as a row above shows, but a seventh piece that is no number
    // spoils the whole text.
    QTest::newRow("junk after the sixth") << "1 2 3 4 5 6 x" << false << none;
}

void TestActionFile::positionsFromMoveText()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(QVector<int>, expected);

    const auto result = getServoPosBystr(text);
    // QCOMPARE leaves the method when it fails, so the result is not dereferenced below unless it
    // holds positions. They are copied into a QVector there to match the type of the column.
    QCOMPARE(result.has_value(), valid);
    if (valid)
        QCOMPARE(QVector<int>(result->begin(), result->end()), expected);
}

void TestActionFile::roundTrip_data()
{
    QTest::addColumn<ActionList>("frames");
    QTest::addColumn<int>("servoType");

    // The values sit on the borders: 65535 is the last 16-bit number and 65536 the first beyond
    // it, 2147483647 is the largest int, and the third frame lasts as long as a qint64 can say.
    const ActionList edges = {
        frame(0, 0, 0, 0, 0, 0, 0),
        frame(3000000, 500, 2500, 1500, 125, 875, 65535),
        frame(std::numeric_limits<qint64>::max(), 65536, 70000, 2147483647, 1, 2, 3),
        frame(1000, 770, 1500, 644, 511, 1255, 1500),
    };
    // Types 0 and 3 are saved with an empty Type element. The frames must come back the same
    // whichever form the element takes.
    for (int type : {0, 1, 2, 3}) {
        QTest::addRow("edge values, type %d", type) << edges << type;
        QTest::addRow("example, type %d", type) << example::frames() << type;
    }
    QTest::newRow("no frames") << ActionList() << 1;
}

void TestActionFile::roundTrip()
{
    QFETCH(ActionList, frames);
    QFETCH(int, servoType);

    // The memory round trip comes first, so a fault in the text itself shows up before the disk
    // plays a part.
    const LoadResult inMemory = readXml(toXml(frames, servoType));
    QCOMPARE(inMemory.status, LoadResult::Loaded);
    QCOMPARE(inMemory.frames, frames);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The extension matters: readFile() picks its reader by the path, and a name without .xml or
    // .rob would find none.
    const QString path = dir.filePath(QStringLiteral("group.xml"));
    QString error;
    QVERIFY2(saveXmlFile(path, frames, servoType, &error), qPrintable(error));
    const LoadResult fromFile = readFile(path);
    QCOMPARE(fromFile.status, LoadResult::Loaded);
    QCOMPARE(fromFile.frames, frames);
}

// Both readers take the same bytes-in, frames-out shape; each row names its reader.
static LoadResult readWith(Reader reader, const QByteArray &data)
{
    // Anything but Xml goes to the JSON reader. The tables below use just the two, so Reader::None
    // does not reach this line.
    return reader == Reader::Xml ? readXml(data) : readJson(data);
}

// The entries are pasted in as they are, so a row may pass malformed ones. The parameter hides
// files::entries inside this function.
static QByteArray actions(const QByteArray &entries)
{
    return "{\"Actions\": [" + entries + "]}";
}

void TestActionFile::readLoads_data()
{
    QTest::addColumn<Reader>("reader");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<ActionList>("expected");
    // Starts a row with its reader column already filled. The values a caller streams after it
    // must follow the remaining columns in the order they were added.
    const auto xml = [](const char *tag) -> QTestData & {
        return QTest::addRow("XML: %s", tag) << Reader::Xml;
    };
    const auto json = [](const char *tag) -> QTestData & {
        return QTest::addRow("JSON: %s", tag) << Reader::Json;
    };

    const ActionList one = {frame(250, 1, 2, 3, 4, 5, 6)};

    xml("saved example") << example::savedText("  <Type>PWM Servo</Type>\n") << example::frames();
    // The first character of a Time is dropped unread: X250 gives 250 just as T250 does.
    xml("Time with another first letter") << table("<ID>1</ID>" + kMove + "<Time>X250</Time>") << one;
    // A digit in first place is lost in the same way, so 9250 gives 250.
    xml("Time starting with a digit drops it") << table("<ID>1</ID>" + kMove + "<Time>9250</Time>") << one;
    // This character takes two units in a QString and must be dropped whole; half of it left
    // before 250 would spoil the number. The literal is split so that the digits 250 do not run on
    // into the hex escape.
    xml("first character outside the basic plane")
        << table("<ID>1</ID>" + kMove + "<Time>\xf0\x9f\x98\x80" "250</Time>") << one;
    // A Table without frames counts as loaded, with an empty list. An empty Actions list in a JSON
    // file ends in NothingToLoad instead, as the fixtures below show.
    xml("empty Table") << table("") << ActionList();
    xml("empty-element Table")
        << QByteArray("<?xml version=\"1.0\" ?><NewDataSet><Type/><Table/></NewDataSet>") << ActionList();
    xml("any root, no Type, Table not first")
        << QByteArray("<Group><Note>x</Note><Table><ID>1</ID>" + kMove + "<Time>T250</Time></Table>"
                      "<Type>PWM Servo</Type></Group>")
        << one;
    // The second Table has two IDs and no Move. Reading it would break the rule of equal counts,
    // so loading proves that it was passed over.
    xml("only the first Table")
        << QByteArray("<NewDataSet><Table><ID>1</ID>" + kMove + "<Time>T250</Time></Table>"
                      "<Table><ID>1</ID><ID>2</ID></Table></NewDataSet>")
        << one;
    // The inner Move holds no positions and would fail if it were read. Only direct children of
    // the Table make up frames.
    xml("deeper elements are not counted")
        << table("<Group><ID>7</ID><Time>T9</Time><Move>bad</Move></Group><ID>1</ID>" + kMove
                 + "<Time>T250</Time>")
        << one;
    xml("ID texts are not read") << table("<ID>first</ID>" + kMove + "<Time>T250</Time>") << one;
    xml("empty ID still counts") << table("<ID/>" + kMove + "<Time>T250</Time>") << one;
    // IDs, Moves and Times are gathered by kind and matched by position: the second Move goes with
    // the second Time, which gives 2 2 2 2 2 2 for 20.
    xml("kinds paired by order")
        << table("<ID>1</ID><ID>2</ID><Move>1 1 1 1 1 1</Move><Move>2 2 2 2 2 2</Move>"
                 "<Time>T10</Time><Time>T20</Time>")
        << ActionList{frame(10, 1, 1, 1, 1, 1, 1), frame(20, 2, 2, 2, 2, 2, 2)};
    // &#x32; stands for 2 and &#48; for 0, so the Time reads T250 once the references are
    // resolved.
    xml("character references and CDATA")
        << table("<ID>1</ID><Move><![CDATA[#1 P1 #2 P2 #3 P3 #4 P4 #5 P5 #6 P6]]></Move>"
                 "<Time>T&#x32;5&#48;</Time>")
        << one;
    xml("comments and instructions between")
        << table("<!-- a --><ID>1</ID><?note x?>" + kMove + "<!-- b --><Time>T250</Time>") << one;
    xml("leading zeros") << table("<ID>1</ID>" + kMove + "<Time>T000250</Time>") << one;
    xml("byte order mark") << "\xef\xbb\xbf" + table("<ID>1</ID>" + kMove + "<Time>T250</Time>")
                                     << one;
    // A document type that declares nothing to expand and points nowhere else is harmless.
    xml("bare document type")
        << QByteArray("<!DOCTYPE NewDataSet><NewDataSet><Table><ID>1</ID>" + kMove
                      + "<Time>T250</Time></Table></NewDataSet>")
        << one;
    xml("document type with element declarations")
        << QByteArray("<?xml version=\"1.0\" ?><!DOCTYPE NewDataSet [<!ELEMENT NewDataSet ANY>"
                      "<!ATTLIST Table note CDATA #IMPLIED><!-- x -->]>"
                      "<NewDataSet><Table><ID>1</ID>" + kMove + "<Time>T250</Time></Table></NewDataSet>")
        << one;
    // Durations far beyond any wait are kept as the file holds them.
    xml("longest duration")
        << table("<ID>1</ID>" + kMove + "<Time>T9223372036854775807</Time>")
        << ActionList{frame(9223372036854775807, 1, 2, 3, 4, 5, 6)};

    json("two frames, other keys ignored")
        << actions("{\"Duration\": 1000, \"Servos\": [770, 1500, 644, 511, 1255, 1500], \"x\": \"y\"},"
                   "{\"Servos\": [600, 1500, 700, 600, 1200, 1500], \"Duration\": 500}")
        << example::frames();
    json("first six servos used")
        << actions("{\"Duration\": 0, \"Servos\": [1, 2, 3, 4, 5, 6, 7, 8]}")
        << ActionList{frame(0, 1, 2, 3, 4, 5, 6)};
    // Null, text, a negative number, a fraction and an object would each be refused among the
    // first six. After them they do no harm, because reading stops at the sixth.
    json("what follows the sixth servo is not read")
        << actions("{\"Duration\": 0, \"Servos\": [1, 2, 3, 4, 5, 6, null, \"x\", -1, 0.5, {}]}")
        << ActionList{frame(0, 1, 2, 3, 4, 5, 6)};
    // This is 2^63 - 1024, the largest double below 2^63, as doubles just under that border lie
    // 1024 apart. It therefore stays exact even when a JSON number is held as a double.
    json("longest duration below 2^63")
        << actions("{\"Duration\": 9223372036854774784, \"Servos\": [1, 2, 3, 4, 5, 6]}")
        << ActionList{frame(9223372036854774784, 1, 2, 3, 4, 5, 6)};
    // What counts is the value and not its spelling: 1000.0 and 1e3 are both the whole number
    // 1000, while 1.5 is refused further down.
    json("whole numbers written with a fraction part")
        << actions("{\"Duration\": 1000.0, \"Servos\": [1e3, 2, 3, 4, 5, 6]}")
        << ActionList{frame(1000, 1000, 2, 3, 4, 5, 6)};
    json("values above 16 bits kept")
        << actions("{\"Duration\": 3000000, \"Servos\": [70000, 2147483647, 3, 4, 5, 6]}")
        << ActionList{frame(3000000, 70000, 2147483647, 3, 4, 5, 6)};
}

void TestActionFile::readLoads()
{
    QFETCH(Reader, reader);
    QFETCH(QByteArray, data);
    QFETCH(ActionList, expected);

    const LoadResult r = readWith(reader, data);
    // QVERIFY2 is used in place of QCOMPARE so that a failing row prints the reader's own error
    // text.
    QVERIFY2(r.status == LoadResult::Loaded, qPrintable(r.error));
    QCOMPARE(r.frames, expected);
}

void TestActionFile::readFails_data()
{
    QTest::addColumn<Reader>("reader");
    QTest::addColumn<QByteArray>("data");
    const auto xml = [](const char *tag) -> QTestData & {
        return QTest::addRow("XML: %s", tag) << Reader::Xml;
    };
    const auto json = [](const char *tag) -> QTestData & {
        return QTest::addRow("JSON: %s", tag) << Reader::Json;
    };

    // Each of these two helpers keeps the rest of the frame valid, so the part passed in is the
    // only cause for refusal.
    auto withTime = [](const QByteArray &time) { return table("<ID>1</ID>" + kMove + time); };
    auto withMove = [](const QByteArray &move) { return table("<ID>1</ID>" + move + "<Time>T1</Time>"); };

    xml("empty input") << QByteArray();
    xml("unclosed root") << QByteArray("<NewDataSet><Table></Table>");
    xml("mismatched end tag") << QByteArray("<NewDataSet><Table></Tabel></NewDataSet>");
    xml("second root") << QByteArray("<a><Table/></a><b/>");
    // The Table is complete and correct here. The document must still be well formed to its end,
    // so finding the frames is not enough.
    xml("broken after the Table")
        << QByteArray("<NewDataSet><Table><ID>1</ID>" + kMove + "<Time>T1</Time></Table><x></NewDataSet>");
    xml("undeclared entity") << withTime("<Time>T&ten;</Time>");
    xml("no Table") << QByteArray("<NewDataSet><Type>PWM Servo</Type></NewDataSet>");
    // The Table has to be a direct child of the root: one level deeper does not count, and neither
    // does the root itself in the next row.
    xml("Table below a child of the root")
        << QByteArray("<NewDataSet><Group><Table><ID>1</ID>" + kMove + "<Time>T1</Time></Table></Group>"
                      "</NewDataSet>");
    xml("root is the Table") << QByteArray("<Table><ID>1</ID>" + kMove + "<Time>T1</Time></Table>");

    // The three kinds must be equal in number. Here two IDs meet one Move and one Time; further
    // down, two IDs and two Moves meet one Time.
    xml("more IDs") << table("<ID>1</ID><ID>2</ID>" + kMove + "<Time>T1</Time>");
    xml("no ID") << table(kMove + "<Time>T1</Time>");
    xml("fewer Times") << table("<ID>1</ID><ID>2</ID>" + kMove + kMove + "<Time>T1</Time>");

    xml("Time without text") << withTime("<Time/>");
    xml("Time with empty text") << withTime("<Time></Time>");
    xml("Time with letter only") << withTime("<Time>T</Time>");
    xml("Time T12a") << withTime("<Time>T12a</Time>");
    xml("Time negative") << withTime("<Time>T-5</Time>");
    xml("Time fraction") << withTime("<Time>T1.5</Time>");
    xml("Time with blank") << withTime("<Time>T 12</Time>");
    // Text is not trimmed. The line break is the first character and is dropped in place of the T,
    // which leaves " T12" and another line break, and that is no number.
    xml("Time with line break around") << withTime("<Time>\n T12\n</Time>");
    xml("Time beyond 64 bits") << withTime("<Time>T9223372036854775808</Time>");
    xml("Time in wide digits") << withTime("<Time>T\xef\xbc\x91\xef\xbc\x92</Time>");
    xml("Time with markup inside") << withTime("<Time>T1<b/></Time>");

    xml("Move without text") << withMove("<Move/>");
    xml("Move with two blanks") << withMove("<Move>#1 P1  #2 P2 #3 P3 #4 P4 #5 P5 #6 P6</Move>");
    xml("Move with five numbers") << withMove("<Move>#1 P1 #2 P2 #3 P3 #4 P4 #5 P5</Move>");
    xml("Move negative") << withMove("<Move>#1 P-1 #2 P2 #3 P3 #4 P4 #5 P5 #6 P6</Move>");
    xml("Move beyond int") << withMove("<Move>#1 P2147483648 #2 P2 #3 P3 #4 P4 #5 P5 #6 P6</Move>");
    // One bad frame refuses the whole group: the first frame is good, yet readFails() expects an
    // empty list.
    xml("bad frame after good ones")
        << table("<ID>1</ID><ID>2</ID>" + kMove + "<Move>1 2 3</Move><Time>T1</Time><Time>T2</Time>");

    // A document type that could expand a small file or reach other files.
    xml("internal entities")
        << QByteArray("<?xml version=\"1.0\" ?><!DOCTYPE NewDataSet [<!ENTITY t \"T250\">]>"
                      "<NewDataSet><Table><ID>1</ID>" + kMove + "<Time>&t;</Time></Table></NewDataSet>");
    xml("external entity")
        << QByteArray("<?xml version=\"1.0\" ?><!DOCTYPE NewDataSet [<!ENTITY t SYSTEM \"file:///etc/hostname\">]>"
                      "<NewDataSet><Table><ID>1</ID>" + kMove + "<Time>&t;</Time></Table></NewDataSet>");
    xml("parameter entity")
        << QByteArray("<!DOCTYPE NewDataSet [<!ENTITY % t \"<!ELEMENT ID ANY>\"> %t;]>"
                      "<NewDataSet><Table/></NewDataSet>");
    // No entity is involved, and an empty Table loads elsewhere. Naming an outside file in the
    // document type is enough for refusal.
    xml("external subset, system identifier")
        << QByteArray("<!DOCTYPE NewDataSet SYSTEM \"file:///etc/group.dtd\"><NewDataSet><Table/></NewDataSet>");
    xml("external subset, public identifier")
        << QByteArray("<!DOCTYPE NewDataSet PUBLIC \"-//Group//EN\" \"http://example.org/g.dtd\">"
                      "<NewDataSet><Table/></NewDataSet>");

    // Builds one entry from two raw JSON values, so that a row can replace one of them and leave
    // the other valid.
    auto entry = [](const QByteArray &duration, const QByteArray &servos) {
        return actions("{\"Duration\": " + duration + ", \"Servos\": " + servos + "}");
    };
    const QByteArray six = "[1, 2, 3, 4, 5, 6]";

    json("not JSON") << QByteArray("{\"Actions\": [");
    json("empty text") << QByteArray();
    json("a list, not an object") << QByteArray("[{\"Duration\": 1, \"Servos\": [1,2,3,4,5,6]}]");
    json("no Actions") << QByteArray("{\"Frames\": []}");
    json("Actions not a list") << QByteArray("{\"Actions\": {}}");
    json("Actions null") << QByteArray("{\"Actions\": null}");
    json("entry not an object") << actions("1");
    json("no Duration") << actions("{\"Servos\": [1, 2, 3, 4, 5, 6]}");
    json("Duration 1.5") << entry("1.5", six);
    json("Duration negative") << entry("-1", six);
    // Values are not converted: a number in quotes is refused, and so is true, which does not pass
    // for 1.
    json("Duration as text") << entry("\"1000\"", six);
    json("Duration true") << entry("true", six);
    // 1e19 lies above 2^63, about 9.22e18, and so does not fit a qint64.
    json("Duration beyond 64 bits") << entry("1e19", six);
    json("no Servos") << actions("{\"Duration\": 1}");
    json("Servos not a list") << entry("1", "\"1 2 3 4 5 6\"");
    json("five Servos") << entry("1", "[1, 2, 3, 4, 5]");
    json("negative servo") << entry("1", "[1, 2, -3, 4, 5, 6]");
    json("fractional servo") << entry("1", "[1, 2, 3.5, 4, 5, 6]");
    json("servo as text") << entry("1", "[\"770\", 2, 3, 4, 5, 6]");
    json("servo beyond int") << entry("1", "[2147483648, 2, 3, 4, 5, 6]");
    json("bad entry after a good one")
        << actions("{\"Duration\": 1, \"Servos\": [1, 2, 3, 4, 5, 6]}, {\"Duration\": 1}");
}

void TestActionFile::readFails()
{
    QFETCH(Reader, reader);
    QFETCH(QByteArray, data);

    const LoadResult r = readWith(reader, data);
    QCOMPARE(r.status, LoadResult::Failed);
    // Frames read before the fault must not come out, or a caller could take part of a group for
    // the whole.
    QVERIFY(r.frames.isEmpty());
    QVERIFY(!r.error.isEmpty());
}

void TestActionFile::readerForPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<Reader>("reader");

    QTest::newRow("xml file") << "/a/b.xml" << Reader::Xml;
    QTest::newRow("rob file") << "x.rob" << Reader::Json;
    // The extension is searched for anywhere in the path except at its very start, so a path that
    // is nothing but ".xml" finds no reader.
    QTest::newRow(".xml at the start only") << ".xml" << Reader::None;
    QTest::newRow(".rob at the start only") << ".rob" << Reader::None;
    // Letter case counts, so neither of these two names finds a reader.
    QTest::newRow("capitals") << "A.XML" << Reader::None;
    QTest::newRow("capital rob") << "/t/a.Rob" << Reader::None;
    QTest::newRow(".xml inside the name") << "/t/my.xml.bak" << Reader::Xml;
    // The whole path is searched, folders included: ".rob" in ".robots" selects JSON although the
    // file itself ends in .json.
    QTest::newRow(".rob inside a folder name") << "/home/u/.robots/arm.json" << Reader::Json;
    // Both extensions occur, and .xml is preferred wherever it stands.
    QTest::newRow(".xml wins over .rob") << "/t/a.rob.xml" << Reader::Xml;
    QTest::newRow(".xml at the start and later") << ".xml/a.xml" << Reader::Xml;
    // The .xml at position 0 does not count, which leaves the .rob at position 4 to decide.
    QTest::newRow(".xml at the start, .rob later") << ".xml.rob" << Reader::Json;
    QTest::newRow("other extension") << "/t/a.json" << Reader::None;
    QTest::newRow("empty") << "" << Reader::None;
}

void TestActionFile::readerForPath()
{
    QFETCH(QString, path);
    QFETCH(Reader, reader);
    // The namespace has to be written out, as the test method of the same name hides the function
    // here.
    QCOMPARE(actionfile::readerForPath(path), reader);
}

void TestActionFile::readFileFixtures_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<LoadResult::Status>("status");
    QTest::addColumn<ActionList>("expected");

    QTest::newRow("JSON form, two frames") << fixture("two_frames.rob") << LoadResult::Loaded << example::frames();
    // An empty Actions list is a status of its own, apart from Failed, so a caller can tell a file
    // without frames from a faulty one.
    QTest::newRow("JSON form, empty Actions") << fixture("empty_actions.rob") << LoadResult::NothingToLoad
                                              << ActionList();
    QTest::newRow("bus servo file, positions as written")
        << fixture("three_frames_bus.xml") << LoadResult::Loaded
        << ActionList{frame(1000, 500, 500, 500, 500, 500, 500), frame(800, 125, 875, 300, 700, 450, 550),
                      frame(1200, 875, 125, 700, 300, 550, 450)};
    QTest::newRow("two IDs, two Moves, one Time") << fixture("counts_differ.xml") << LoadResult::Failed
                                                  << ActionList();
    // Must be refused and not expanded, since nested definitions can make a small file grow
    // enormously.
    QTest::newRow("nested entity definitions") << fixture("entity_expansion.xml") << LoadResult::Failed
                                               << ActionList();
}

void TestActionFile::readFileFixtures()
{
    QFETCH(QString, path);
    QFETCH(LoadResult::Status, status);
    QFETCH(ActionList, expected);

    const LoadResult r = readFile(path);
    QVERIFY2(r.status == status, qPrintable(r.error));
    QCOMPARE(r.frames, expected);
}

void TestActionFile::readFileFails_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("makeFolder");

    const QByteArray good = toXml(example::frames(), 1);
    // A null QByteArray stands for "write no file"; the test checks isNull(), so an empty but not
    // null content would create an empty file.
    QTest::newRow("missing xml file") << "gone.xml" << QByteArray() << false;
    QTest::newRow("missing rob file") << "gone.rob" << QByteArray() << false;
    QTest::newRow("folder named like an xml file") << "dir.xml" << QByteArray() << true;
    QTest::newRow("folder named like a rob file") << "dir.rob" << QByteArray() << true;
    // The content is good in this row and the next, so only the name can cause the failure: the
    // first finds no reader, the second hands XML to the JSON reader.
    QTest::newRow("good XML under a capital extension") << "GROUP.XML" << good << false;
    QTest::newRow("XML under a rob name") << "group.rob" << good << false;
}

void TestActionFile::readFileFails()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(bool, makeFolder);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(name);
    if (makeFolder)
        QVERIFY(QDir(dir.path()).mkdir(name));
    else if (!content.isNull())
        QVERIFY(files::write(path, content));

    const LoadResult r = readFile(path);
    QCOMPARE(r.status, LoadResult::Failed);
    QVERIFY(r.frames.isEmpty());
    QVERIFY(!r.error.isEmpty());
}

void TestActionFile::saveReplacesOldFileWhole()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("group.xml"));
    // The first group is much longer than the one that follows. If the second save merely wrote
    // over the start of the file, the tail of the fifty frames would remain and the comparison
    // below would fail.
    const ActionList longer(50, frame(1000, 1, 2, 3, 4, 5, 6));
    // The error text is optional: a null pointer is allowed for it.
    QVERIFY(saveXmlFile(path, longer, 2, nullptr));

    QString error;
    QVERIFY2(saveXmlFile(path, example::frames(), 1, &error), qPrintable(error));
    QCOMPARE(bytesOf(path), toXml(example::frames(), 1));
    // The folder must hold the group alone, so a temporary file left over from either save would
    // show here.
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("group.xml")});
}

void TestActionFile::saveFails_data()
{
    QTest::addColumn<QString>("target");

    QTest::newRow("folder does not exist") << "missing/group.xml";
    QTest::newRow("target is a folder") << "folder.xml";
    QTest::newRow("no path") << "";
}

void TestActionFile::saveFails()
{
    QFETCH(QString, target);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QDir root(dir.path());
    // Provides the folder.xml that one row takes as its target. Its content is checked at the end,
    // as a refused save must not touch what is inside.
    QVERIFY(files::makeFolderTarget(dir.path()));
    // Listed before the attempt, so that the comparison afterwards reveals anything the refused
    // save has added or removed.
    const QStringList before = entries(dir.path());

    QString error;
    // An empty target is passed on as it is. Joined to the root it would name the temporary
    // folder, which is a different case.
    QVERIFY(!saveXmlFile(target.isEmpty() ? target : root.filePath(target), example::frames(), 1, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(entries(dir.path()), before);
    QVERIFY(QFileInfo(root.filePath(QStringLiteral("folder.xml"))).isDir());
    QCOMPARE(files::folderTargetContent(dir.path()), QByteArray("old"));
}

// A write that fails part way, as on a full disk: the old file must stay whole and no
// temporary file may be left beside it. A file size limit makes the failure real and
// reliable, even for a user whom permissions do not stop. A short text fails only when the
// buffered bytes are flushed at the end, a long one already while it is being written.
void TestActionFile::saveFailingMidWriteKeepsOldFile_data()
{
    QTest::addColumn<int>("frameCount");

    QTest::newRow("fails while writing") << 2000;
    QTest::newRow("fails when flushed") << 40;
}

void TestActionFile::saveFailingMidWriteKeepsOldFile()
{
#ifdef Q_OS_UNIX
    QFETCH(int, frameCount);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("group.xml"));
    const QByteArray old = toXml(example::frames(), 1);
    QVERIFY(files::write(path, old));

    const rlim_t limit = 1024;
    // The limit must lie between the two sizes, or the test would prove nothing. The old file has
    // to fit below 1024 bytes. The new text has to exceed it, and even the shorter row does: 40
    // frames with a Move text of 50 characters come to 2000.
    QVERIFY(rlim_t(old.size()) < limit);
    const ActionList frames(frameCount, frame(1000, 770, 1500, 644, 511, 1255, 1500));
    QVERIFY(rlim_t(toXml(frames, 1).size()) > limit);

    QString error;
    bool saved = true;
    {
        // The limit is held for the save alone; the block ends before the results are checked.
        files::FileSizeLimit small(limit);
        QVERIFY(small.applied());
        saved = saveXmlFile(path, frames, 1, &error);
    }

    QVERIFY(!saved);
    QVERIFY(!error.isEmpty());
    // The old bytes must still be there in full, which a save writing straight into the file could
    // not promise once it had begun.
    QCOMPARE(bytesOf(path), old);
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("group.xml")});
#else
    QSKIP("needs a file size limit");
#endif
}

// A folder that takes no new file around a file that may be written: the save overwrites
// the file in place, as a plain save would, and a write that fails there is still reported.
// Root passes every permission check, so as root the save runs in a child process that has
// taken the rights of the unprivileged user "nobody".
void TestActionFile::saveIntoLockedFolderOverWritableFile_data()
{
    QTest::addColumn<int>("frameCount");
    QTest::addColumn<bool>("writeFails"); // under a file size limit, as on a full disk

    QTest::newRow("saved in place") << 2 << false;
    QTest::newRow("write fails") << 2000 << true;
}

void TestActionFile::saveIntoLockedFolderOverWritableFile()
{
#ifdef Q_OS_UNIX
    QFETCH(int, frameCount);
    QFETCH(bool, writeFails);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("group.xml"));
    QVERIFY(files::write(path, "old"));
    const ActionList frames(frameCount, frame(1000, 770, 1500, 644, 511, 1255, 1500));
    // The execute rights are needed on the folder: without them, no path inside it could be
    // opened, and the save would fail for the wrong reason.
    const QFileDevice::Permissions readOnly = QFileDevice::ReadOwner | QFileDevice::ExeOwner
                                              | QFileDevice::ReadGroup | QFileDevice::ExeGroup
                                              | QFileDevice::ReadOther | QFileDevice::ExeOther;
    // Writable for everyone, because the save may run as a user who does not own the file.
    QVERIFY(QFile::setPermissions(path, readOnly | QFileDevice::WriteOwner | QFileDevice::WriteGroup
                                            | QFileDevice::WriteOther));
    QVERIFY(QFile::setPermissions(dir.path(), readOnly));

    const auto save = [&] {
        // The optional outlives the call in the return statement, so a limit set here covers the
        // whole save. When the save runs in the child process, the limit is set there too and does
        // not touch the parent.
        std::optional<files::FileSizeLimit> limit;
        if (writeFails)
            limit.emplace(1024);
        return saveXmlFile(path, frames, 1, nullptr);
    };
    // -1 matches neither expected result, so a path that forgot to set the outcome would fail
    // below.
    int outcome = -1; // 0 saved, 1 refused, 2 could not take the unprivileged rights
    if (geteuid() != 0) {
        outcome = save() ? 0 : 1;
    } else {
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // The group has to change first: once the user is no longer root, setgid() would be
            // refused.
            if (setgid(65534) != 0 || setuid(65534) != 0)
                _exit(2);
            // _exit() ends the child at once. Returning would run the rest of the test a second
            // time and remove the temporary folder the parent still needs.
            _exit(save() ? 0 : 1);
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        // A child ended by a signal has no exit status to read, so that case must fail here before
        // the next line uses it.
        QVERIFY(WIFEXITED(status));
        outcome = WEXITSTATUS(status);
    }
    const QByteArray saved = bytesOf(path);
    const QStringList left = entries(dir.path());
    // The owner's write right comes back before the checks below, since each of them may leave the
    // method. In a locked folder, a user other than root could not delete the file, and the
    // temporary folder would stay behind.
    QVERIFY(QFile::setPermissions(dir.path(), readOnly | QFileDevice::WriteOwner));
    if (outcome == 2)
        QSKIP("running as root, and the rights of the user \"nobody\" could not be taken");

    // After a failed write only the refusal is checked, not the bytes: the file is overwritten in
    // place here, so its old content cannot be expected to survive.
    QCOMPARE(outcome, writeFails ? 1 : 0);
    if (!writeFails)
        QCOMPARE(saved, toXml(frames, 1));
    QCOMPARE(left, QStringList{QStringLiteral("group.xml")});
#else
    QSKIP("needs a folder that refuses new files to the user running the test");
#endif
}

QTEST_GUILESS_MAIN(TestActionFile)
#include "tst_actionfile.moc"
