// Waiting for a lost port to come back: which listing brings it back, under which name,
// and how long a port that will not open yet is tried.
#include "portwatch.h"

#include <QtTest>

namespace {

// "ttyUSB0:S1 ttyUSB1" is two ports, the first with serial number S1; "-" lists none.
PortEntries listing(const QString &text)
{
    PortEntries out;
    if (text == QLatin1String("-"))
        return out;
    for (const QString &port : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList parts = port.split(QLatin1Char(':'));
        out.append({parts.value(0), parts.value(1)});
    }
    return out;
}

} // namespace

class TestPortWatch : public QObject
{
    Q_OBJECT
private slots:
    void comesBack_data();
    void comesBack();
    void stoppedWatchSeesNothing();
    void unopenablePortIsTriedForAboutThreeSeconds();
};

void TestPortWatch::comesBack_data()
{
    QTest::addColumn<QString>("lost");      // name:serial
    QTest::addColumn<QStringList>("listings");
    QTest::addColumn<QStringList>("opened"); // what each listing opens; "" nothing

    const auto rows = [](const char *name, const char *lost, QStringList listings,
                         QStringList opened) {
        QTest::newRow(name) << QString::fromLatin1(lost) << listings << opened;
    };
    rows("back under its name", "ttyUSB0", {"ttyS0", "ttyS0 ttyUSB0"}, {"", "ttyUSB0"});
    rows("still listed: never gone, never reopened", "ttyUSB0", {"ttyUSB0", "ttyUSB0", "ttyUSB0"},
         {"", "", ""});
    rows("gone for some listings", "ttyUSB0", {"-", "-", "ttyUSB0"}, {"", "", "ttyUSB0"});
    rows("another name without a serial number is another port", "ttyUSB0", {"-", "ttyUSB1"},
         {"", ""});
    rows("the board under another name", "ttyUSB0:S1", {"-", "ttyUSB1:S1"}, {"", "ttyUSB1"});
    rows("the board's old name first", "ttyUSB0:S1", {"-", "ttyUSB1:S1 ttyUSB0:S1"},
         {"", "ttyUSB0"});
    rows("another board at the old name", "ttyUSB0:S1", {"-", "ttyUSB0:S2"}, {"", ""});
    rows("the old name with no number to tell", "ttyUSB0:S1", {"-", "ttyUSB0"}, {"", "ttyUSB0"});
    rows("left under its old name, back under another", "ttyUSB0:S1",
         {"ttyUSB1:S2", "ttyUSB1:S2 ttyUSB2:S1"}, {"", "ttyUSB2"});
    rows("still listed under another name", "ttyUSB0:S1", {"ttyUSB1:S1", "ttyUSB1:S1"}, {"", ""});
}

void TestPortWatch::comesBack()
{
    QFETCH(QString, lost);
    QFETCH(QStringList, listings);
    QFETCH(QStringList, opened);
    PortWatch watch;
    watch.watch(listing(lost).value(0));
    QStringList got;
    for (const QString &l : listings) {
        const std::optional<PortEntry> back = watch.seen(listing(l));
        got << (back ? back->name : QString());
    }
    QCOMPARE(got, opened);
    QVERIFY(watch.watching());
}

void TestPortWatch::stoppedWatchSeesNothing()
{
    PortWatch watch;
    QVERIFY(!watch.seen(listing("-")));
    QVERIFY(!watch.seen(listing("ttyUSB0")));
    watch.watch({QStringLiteral("ttyUSB0"), QString()});
    QVERIFY(!watch.seen(listing("-")));
    watch.stop();
    QVERIFY(!watch.watching());
    QVERIFY(!watch.seen(listing("ttyUSB0")));
    // A new watch starts afresh: the port must be seen gone again.
    watch.watch({QStringLiteral("ttyUSB0"), QString()});
    QVERIFY(!watch.seen(listing("ttyUSB0")));
}

void TestPortWatch::unopenablePortIsTriedForAboutThreeSeconds()
{
    using std::chrono::milliseconds;
    const PortWatch::Clock::time_point t0{std::chrono::hours(1)};
    PortWatch watch;
    watch.watch({QStringLiteral("ttyUSB0"), QString()});
    QVERIFY(watch.openFailed(t0));
    QVERIFY(watch.openFailed(t0 + milliseconds(2999)));
    QVERIFY(!watch.openFailed(t0 + milliseconds(3000)));
    QVERIFY(!watch.watching());

    // A later loss counts its own three seconds.
    watch.watch({QStringLiteral("ttyUSB0"), QString()});
    QVERIFY(watch.openFailed(t0 + milliseconds(10000)));
    QVERIFY(watch.openFailed(t0 + milliseconds(12000)));
    QVERIFY(!watch.openFailed(t0 + milliseconds(13000)));
}

QTEST_APPLESS_MAIN(TestPortWatch)
#include "tst_portwatch.moc"
