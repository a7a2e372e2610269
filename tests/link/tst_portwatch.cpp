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

using std::chrono::milliseconds;
const PortWatch::Clock::time_point kLost{std::chrono::hours(1)};

} // namespace

class TestPortWatch : public QObject
{
    Q_OBJECT
private slots:
    void comesBack_data();
    void comesBack();
    void stoppedWatchSeesNothing();
    void unopenablePortIsTriedForAboutThreeSeconds();
    void lostPortIsGivenUpAfterTenMinutes();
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
    // A device that failed while listed, or went and came back between two listings, is
    // taken back a second after the loss.
    rows("still listed", "ttyUSB0", {"ttyUSB0", "ttyUSB0", "ttyUSB0", "ttyUSB0"},
         {"", "", "", "ttyUSB0"});
    rows("gone for some listings", "ttyUSB0", {"-", "-", "ttyUSB0"}, {"", "", "ttyUSB0"});
    rows("another name without a serial number is another port", "ttyUSB0", {"-", "ttyUSB1"},
         {"", ""});
    rows("the board under another name", "ttyUSB0:S1", {"-", "ttyUSB1:S1"}, {"", "ttyUSB1"});
    rows("the board's old name first", "ttyUSB0:S1", {"-", "ttyUSB1:S1 ttyUSB0:S1"},
         {"", "ttyUSB0"});
    rows("another board at the old name", "ttyUSB0:S1", {"-", "ttyUSB0:S2"}, {"", ""});
    rows("the old name with no number to tell", "ttyUSB0:S1", {"-", "ttyUSB0"}, {"", "ttyUSB0"});
    // The number settles it: the board listed elsewhere by it wins over an unrelated port
    // that now has the old name and gives no number, whichever the system lists first.
    rows("the board elsewhere over an unnumbered port at the old name", "ttyUSB0:S1",
         {"-", "ttyUSB0 ttyUSB1:S1"}, {"", "ttyUSB1"});
    rows("the board elsewhere, listed first", "ttyUSB0:S1", {"-", "ttyUSB1:S1 ttyUSB0"},
         {"", "ttyUSB1"});
    rows("left under its old name, back under another", "ttyUSB0:S1",
         {"ttyUSB1:S2", "ttyUSB1:S2 ttyUSB2:S1"}, {"", "ttyUSB2"});
    rows("still listed under another name", "ttyUSB0:S1",
         {"ttyUSB1:S1", "ttyUSB1:S1", "ttyUSB1:S1", "ttyUSB1:S1"}, {"", "", "", "ttyUSB1"});
    rows("another board listed all along", "ttyUSB0:S1",
         {"ttyUSB0:S2", "ttyUSB0:S2", "ttyUSB0:S2", "ttyUSB0:S2"}, {"", "", "", ""});
}

void TestPortWatch::comesBack()
{
    QFETCH(QString, lost);
    QFETCH(QStringList, listings);
    QFETCH(QStringList, opened);
    PortWatch watch;
    watch.watch(listing(lost).value(0), kLost);
    QStringList got;
    // The tick lists the ports every 250 ms.
    for (int i = 0; i < listings.size(); ++i) {
        const auto back = watch.seen(listing(listings[i]), kLost + milliseconds(250 * (i + 1)));
        got << (back ? back->name : QString());
    }
    QCOMPARE(got, opened);
    QVERIFY(watch.watching());
}

void TestPortWatch::stoppedWatchSeesNothing()
{
    const auto at = [](int ms) { return kLost + milliseconds(ms); };
    PortWatch watch;
    QVERIFY(!watch.seen(listing("-"), at(0)));
    QVERIFY(!watch.seen(listing("ttyUSB0"), at(250)));
    watch.watch({QStringLiteral("ttyUSB0"), QString()}, at(0));
    QVERIFY(!watch.seen(listing("-"), at(250)));
    watch.stop();
    QVERIFY(!watch.watching());
    QVERIFY(!watch.seen(listing("ttyUSB0"), at(500)));
    // A new watch starts afresh: the port must be seen gone again, or listed for a second.
    watch.watch({QStringLiteral("ttyUSB0"), QString()}, at(1000));
    QVERIFY(!watch.seen(listing("ttyUSB0"), at(1250)));
    QVERIFY(!watch.seen(listing("ttyUSB0"), at(1999)));
    QVERIFY(watch.seen(listing("ttyUSB0"), at(2000)));
    // Unless the loss was noticed by a listing without it.
    watch.watch({QStringLiteral("ttyUSB0"), QString()}, at(3000), true);
    QVERIFY(watch.seen(listing("ttyUSB0"), at(3250)));
}

void TestPortWatch::unopenablePortIsTriedForAboutThreeSeconds()
{
    const PortWatch::Clock::time_point t0 = kLost;
    PortWatch watch;
    watch.watch({QStringLiteral("ttyUSB0"), QString()}, t0);
    QVERIFY(watch.openFailed(t0));
    QVERIFY(watch.openFailed(t0 + milliseconds(2999)));
    QVERIFY(!watch.openFailed(t0 + milliseconds(3000)));
    QVERIFY(!watch.watching());

    // A later loss counts its own three seconds.
    watch.watch({QStringLiteral("ttyUSB0"), QString()}, t0 + milliseconds(9000));
    QVERIFY(watch.openFailed(t0 + milliseconds(10000)));
    QVERIFY(watch.openFailed(t0 + milliseconds(12000)));
    QVERIFY(!watch.openFailed(t0 + milliseconds(13000)));
}

QTEST_APPLESS_MAIN(TestPortWatch)
// A port is waited for ten minutes from its loss, or as long as the watch is told; a new
// loss counts its own time.
void TestPortWatch::lostPortIsGivenUpAfterTenMinutes()
{
    const PortEntry usb0{QStringLiteral("ttyUSB0"), QString()};
    PortWatch watch;
    QVERIFY(!watch.givenUp(kLost + std::chrono::hours(1)));
    watch.watch(usb0, kLost);
    QCOMPARE(watch.lostPort(), usb0);
    QVERIFY(!watch.givenUp(kLost + std::chrono::minutes(10) - milliseconds(1)));
    QVERIFY(watch.givenUp(kLost + std::chrono::minutes(10)));
    watch.watch(usb0, kLost + std::chrono::minutes(10));
    QVERIFY(!watch.givenUp(kLost + std::chrono::minutes(15)));
    watch.stop();
    QVERIFY(!watch.givenUp(kLost + std::chrono::hours(2)));
    QCOMPARE(watch.lostPort(), PortEntry{});

    PortWatch brief(milliseconds(500));
    brief.watch(usb0, kLost);
    QVERIFY(!brief.givenUp(kLost + milliseconds(499)));
    QVERIFY(brief.givenUp(kLost + milliseconds(500)));
}

#include "tst_portwatch.moc"
