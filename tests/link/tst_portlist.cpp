// Which devices the port selector offers beside the system's serial ports, and what an
// absent port says: the same on every system.
#include "diag.h"
#include "portlist.h"
#include "seriallink.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

class TestPortList : public QObject
{
    Q_OBJECT
private slots:
    void init() { diag::silence(); }
    void cleanup() { diag::setSink({}); }
    void extraDevicesOffered_data();
    void extraDevicesOffered();
    void unopenablePortReportsWhy();
};

void TestPortList::extraDevicesOffered_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<bool>("devicesAreFiles");
    QTest::addColumn<QStringList>("offered");

    // "@" stands for the folder of two files that exist, a and b, and "|" for the system's
    // list separator (a Windows path holds a colon).
    const QChar sep = QDir::listSeparator();
    QTest::newRow("files: present ones, in order, once") << "@/a|@/gone|@/b|@/a" << sep << true
                                                        << QStringList{"@/a", "@/b"};
    QTest::newRow("files: empty entries and value") << "||" << sep << true << QStringList{};
    QTest::newRow("files: a Windows name is no file") << "COM5|@/a" << sep << true
                                                     << QStringList{"@/a"};
    QTest::newRow("windows: COM names, once")
        << "COM5;com12;COM5;COM256" << QChar(';') << false << QStringList{"COM5", "com12", "COM256"};
    QTest::newRow("windows: device paths") << R"(\\.\CNCA0;\\.\COM17)" << QChar(';') << false
                                           << QStringList{R"(\\.\CNCA0)", R"(\\.\COM17)"};
    QTest::newRow("windows: no file, no path, no bare word")
        << "COM0;COM;C:\\ports\\x;/dev/ttyUSB0;printer;COM5 ;\\\\.\\a/b" << QChar(';') << false
        << QStringList{};
}

void TestPortList::extraDevicesOffered()
{
    QFETCH(QString, raw);
    QFETCH(QChar, separator);
    QFETCH(bool, devicesAreFiles);
    QFETCH(QStringList, offered);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const QString &name : {QStringLiteral("a"), QStringLiteral("b")}) {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const auto inDir = [&](QString text) {
        if (devicesAreFiles)
            text.replace(QLatin1Char('|'), separator);
        return text.replace(QLatin1Char('@'), dir.path());
    };
    QStringList expected;
    for (const QString &name : offered)
        expected << inDir(name);

    QCOMPARE(extraPortsFrom(inDir(raw), separator, devicesAreFiles), expected);
}

void TestPortList::unopenablePortReportsWhy()
{
    SerialLink link;
    PortOpenError error;
    QVERIFY(!link.open(QStringLiteral("/dev/vexlo-no-such-port"), &error));
    QVERIFY(!error.message.isEmpty());
    // A missing device is neither held by another program nor closed to the user.
    QCOMPARE(int(error.kind), int(PortOpenError::Kind::Other));
    QVERIFY(!link.isOpen());
}

QTEST_GUILESS_MAIN(TestPortList)
#include "tst_portlist.moc"
