// The keyboard jog on the coordinate tab: W/S for Y+/Y-, A/D for X-/X+, Q/E for Z+/Z-.
// Keys go to the widget that has the focus and travel up to the window as a desktop
// delivers them; the tick is held still wherever the exact frames matter.
#include "armwindow.h"
#include "controlbutton.h"
#include "controlorientionview.h"

#include <QKeyEvent>
#include <QSet>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>

using namespace armframes;

namespace {

int qtKey(QChar letter)
{
    return Qt::Key_A + (letter.toUpper().unicode() - 'A');
}

// `time` is the window system's timestamp, 0 for none.
void sendKey(MainWindow &w, QEvent::Type type, QChar letter, bool autoRepeat = false, ulong time = 0)
{
    QWidget *target = QApplication::focusWidget();
    if (!target)
        target = &w;
    QKeyEvent event(type, qtKey(letter), Qt::NoModifier, QString(letter.toLower()), autoRepeat);
    event.setTimestamp(time);
    QApplication::sendEvent(target, &event);
}

void press(MainWindow &w, const QString &letters)
{
    for (QChar c : letters)
        sendKey(w, QEvent::KeyPress, c);
}

void release(MainWindow &w, const QString &letters)
{
    for (QChar c : letters)
        sendKey(w, QEvent::KeyRelease, c);
}

ControlButton *padButton(MainWindow &w, QChar key)
{
    switch (key.toLatin1()) {
    case 'W': return w.controlXYZ->upBtn;
    case 'S': return w.controlXYZ->downBtn;
    case 'A': return w.controlXYZ->leftBtn;
    case 'D': return w.controlXYZ->rightBtn;
    default: return nullptr;
    }
}

// The pressed look keeps the darker picture whether or not the pointer is over it.
bool looksPressed(ControlButton *button)
{
    return button->styleSheet().startsWith(QStringLiteral("QPushButton{border-image: url(:/images/bg_"));
}

// The pressed Z look has no hover change.
bool looksPressed(QPushButton *zButton)
{
    return !zButton->styleSheet().contains(QStringLiteral(":hover"));
}

// Which of W, S, A, D, Q, E show the pressed look.
QString pressedLooks(MainWindow &w)
{
    QString out;
    for (QChar key : QStringLiteral("WSAD"))
        if (looksPressed(padButton(w, key)))
            out += key;
    if (looksPressed(w.zPlusBtn))
        out += 'Q';
    if (looksPressed(w.zMinusBtn))
        out += 'E';
    return out;
}

// Connected, on the coordinate tab, the pad holding the focus.
bool ready(ArmWindow &a, int step = 8)
{
    return a.readyToJog(step) && QApplication::focusWidget() == a.w.controlXYZ;
}

} // namespace

class TestKeyJog : public QObject
{
    Q_OBJECT
private slots:
    void init() { diag::silence(); }
    void keysJog_data();
    void keysJog();
    void releaseStopsAndForgetsTheKey();
    void autoRepeatNeitherRestartsNorStretches();
    void unflaggedRepeatKeepsTheJog_data();
    void unflaggedRepeatKeepsTheJog();
    void keysIgnored_data();
    void keysIgnored();
    void leavingForgetsTheKeys_data();
    void leavingForgetsTheKeys();
    void keyAfterAPadTapLeavesNoJog();
    void keyTappedWhileTheMouseHolds_data();
    void keyTappedWhileTheMouseHolds();
    void enteringTheTabGivesThePadTheKeys();
};

void TestKeyJog::keysJog_data()
{
    QTest::addColumn<QString>("keys"); // pressed in this order, none released
    QTest::addColumn<int>("step");
    QTest::addColumn<QList<QByteArray>>("frames");
    QTest::addColumn<int>("records");
    QTest::addColumn<QString>("looks");

    QTest::newRow("W") << "W" << 8 << QList<QByteArray>{jog(0, 8, 0)} << 1 << "W";
    QTest::newRow("S") << "S" << 8 << QList<QByteArray>{jog(0, -8, 0)} << 1 << "S";
    QTest::newRow("A") << "A" << 8 << QList<QByteArray>{jog(-8, 0, 0)} << 1 << "A";
    QTest::newRow("D, 10 mm") << "D" << 10 << QList<QByteArray>{jog(10, 0, 0)} << 1 << "D";
    QTest::newRow("Q") << "Q" << 8 << QList<QByteArray>{jog(0, 0, 8)} << 1 << "Q";
    QTest::newRow("E, 2 mm") << "E" << 2 << QList<QByteArray>{jog(0, 0, -2)} << 1 << "E";
    QTest::newRow("W, then A: X alone")
        << "WA" << 8 << QList<QByteArray>{jog(0, 8, 0), jog(-8, 0, 0)} << 2 << "WA";
    QTest::newRow("W, then D: X alone, 6 mm")
        << "WD" << 6 << QList<QByteArray>{jog(0, 6, 0), jog(6, 0, 0)} << 2 << "WD";
    QTest::newRow("S, then A: X alone")
        << "SA" << 8 << QList<QByteArray>{jog(0, -8, 0), jog(-8, 0, 0)} << 2 << "SA";
    QTest::newRow("A, then W: still X alone")
        << "AW" << 8 << QList<QByteArray>{jog(-8, 0, 0), jog(-8, 0, 0)} << 2 << "WA";
    QTest::newRow("W, then Q")
        << "WQ" << 8 << QList<QByteArray>{jog(0, 8, 0), jog(0, 8, 8)} << 2 << "WQ";
    QTest::newRow("D, E")
        << "DE" << 4 << QList<QByteArray>{jog(4, 0, 0), jog(4, 0, -4)} << 2 << "DE";
    QTest::newRow("W, then S refused") << "WS" << 8 << QList<QByteArray>{jog(0, 8, 0)} << 1 << "W";
    QTest::newRow("A, then D refused") << "AD" << 8 << QList<QByteArray>{jog(-8, 0, 0)} << 1 << "A";
    QTest::newRow("Q, then E refused") << "QE" << 8 << QList<QByteArray>{jog(0, 0, 8)} << 1 << "Q";
    QTest::newRow("a key that does not jog") << "X" << 8 << QList<QByteArray>{} << 0 << "";
}

void TestKeyJog::keysJog()
{
    QFETCH(QString, keys);
    QFETCH(int, step);
    QFETCH(QList<QByteArray>, frames);
    QFETCH(int, records);
    QFETCH(QString, looks);

    ArmWindow a;
    MainWindow &w = a.w;
    QVERIFY(ready(a, step));

    QVERIFY(a.gate.hold());
    press(w, keys);
    QCOMPARE(a.frames(), frames);
    QCOMPARE(w.keyRecordCount(), records);
    QCOMPARE(pressedLooks(w), looks);
    if (!frames.isEmpty()) {
        const QByteArray last = frames.last();
        QCOMPARE(w.jogX(), int(qint8(last[4])));
        QCOMPARE(w.jogY(), int(qint8(last[5])));
        QCOMPARE(w.jogZ(), int(qint8(last[6])));
    }
    a.gate.release();
    release(w, keys);
    QCOMPARE(w.keyRecordCount(), 0);
    QCOMPARE(pressedLooks(w), QString());
}

void TestKeyJog::releaseStopsAndForgetsTheKey()
{
    ArmWindow a;
    MainWindow &w = a.w;
    QVERIFY(ready(a));

    QVERIFY(a.gate.hold());
    press(w, "WA");
    QCOMPARE(w.keyRecordCount(), 2);
    a.h.link->clearFrames();
    // W is left alone: it jogs along Y again at once.
    release(w, "A");
    QCOMPARE(w.keyRecordCount(), 1);
    QCOMPARE(a.frames(), QList<QByteArray>{jog(0, 8, 0)});
    QCOMPARE(pressedLooks(w), QStringLiteral("W"));
    // Nothing is left: the jog ends and nothing more is sent.
    release(w, "W");
    QCOMPARE(w.keyRecordCount(), 0);
    QCOMPARE(w.jogX(), 0);
    QCOMPARE(w.jogY(), 0);
    QCOMPARE(w.jogZ(), 0);
    QCOMPARE(pressedLooks(w), QString());
    a.gate.release();
    QVERIFY(a.gate.waitListings(1));
    QCOMPARE(a.frames(), QList<QByteArray>{jog(0, 8, 0)});

    // However often keys come and go, the table holds only the keys held.
    for (int i = 0; i < 20; ++i) {
        press(w, "DQ");
        release(w, "QD");
    }
    QCOMPARE(w.keyRecordCount(), 0);
}

// A held key's auto-repeat arrives as release and press pairs flagged as repeats.
void TestKeyJog::autoRepeatNeitherRestartsNorStretches()
{
    ArmWindow a;
    MainWindow &w = a.w;
    QVERIFY(ready(a));
    QSignalSpy keyPresses(&w, &MainWindow::KeyPressSignal);

    QVERIFY(a.gate.hold());
    press(w, "W");
    for (int i = 0; i < 3; ++i) {
        sendKey(w, QEvent::KeyRelease, 'W', true);
        sendKey(w, QEvent::KeyPress, 'W', true);
    }
    QCOMPARE(a.frames(), QList<QByteArray>{jog(0, 8, 0)});
    QCOMPARE(keyPresses.count(), 1);
    QCOMPARE(w.keyRecordCount(), 1);
    QCOMPARE(w.jogY(), 8);
    a.gate.release();
    // Held: the tick repeats.
    QTRY_VERIFY(a.frames().size() >= 3);

    QVERIFY(a.gate.hold());
    sendKey(w, QEvent::KeyRelease, 'W', true);
    sendKey(w, QEvent::KeyPress, 'W', true);
    release(w, "W");
    const int atRelease = a.frames().size();
    a.gate.release();
    QVERIFY(a.gate.waitListings(1));
    QCOMPARE(a.frames().size(), atRelease);
    for (const QByteArray &sent : a.frames())
        QCOMPARE(sent, jog(0, 8, 0));
}

// The X server sends a repeat as a release and a press with one timestamp; the toolkit
// does not always flag such a pair, and the jog must go on as for a flagged one. The keys
// the keyboard holds down are what the window is told by the window system; the repeating
// key is the last one pressed, and with another key held, its unflagged release must not
// send a frame for the other key alone.
void TestKeyJog::unflaggedRepeatKeepsTheJog_data()
{
    QTest::addColumn<QString>("keys"); // pressed in this order; the last one repeats
    QTest::addColumn<QList<QByteArray>>("frames"); // while held
    QTest::addColumn<QByteArray>("afterLastLetGo"); // the frame when the last key goes

    QTest::newRow("W") << "W" << QList<QByteArray>{jog(0, 8, 0)} << QByteArray();
    QTest::newRow("D, then Q repeating")
        << "DQ" << QList<QByteArray>{jog(8, 0, 0), jog(8, 0, 8)} << jog(8, 0, 0);
    QTest::newRow("Q, then W repeating")
        << "QW" << QList<QByteArray>{jog(0, 0, 8), jog(0, 8, 8)} << jog(0, 0, 8);
}

void TestKeyJog::unflaggedRepeatKeepsTheJog()
{
    QFETCH(QString, keys);
    QFETCH(QList<QByteArray>, frames);
    QFETCH(QByteArray, afterLastLetGo);
    ArmWindow a;
    MainWindow &w = a.w;
    QVERIFY(ready(a));
    QSet<QString> down;
    w.setKeyDownProbe([&down](const QKeyEvent &e) { return std::optional<bool>(down.contains(e.text().toUpper())); });
    const QChar repeating = keys.back();

    QVERIFY(a.gate.hold());
    ulong time = 1000;
    for (QChar key : keys) {
        down << QString(key);
        sendKey(w, QEvent::KeyPress, key, false, time += 100);
    }
    for (int i = 0; i < 4; ++i) {
        time += 40;
        sendKey(w, QEvent::KeyRelease, repeating, false, time);
        sendKey(w, QEvent::KeyPress, repeating, false, time);
    }
    QCOMPARE(a.frames(), frames);
    QCOMPARE(w.keyRecordCount(), keys.size());
    const QByteArray held = frames.last();
    QCOMPARE(w.jogX(), int(qint8(held[4])));
    QCOMPARE(w.jogY(), int(qint8(held[5])));
    QCOMPARE(w.jogZ(), int(qint8(held[6])));
    QCOMPARE(pressedLooks(w).size(), keys.size());

    // Let go: the keys still held jog on alone, and a press later starts a new jog with a
    // frame of its own.
    down.remove(QString(repeating));
    sendKey(w, QEvent::KeyRelease, repeating, false, time += 100);
    QCOMPARE(w.keyRecordCount(), keys.size() - 1);
    if (!afterLastLetGo.isEmpty())
        frames << afterLastLetGo;
    QCOMPARE(a.frames(), frames);
    down << QString(repeating);
    sendKey(w, QEvent::KeyPress, repeating, false, time += 200);
    frames << held;
    QCOMPARE(a.frames(), frames);
    for (QChar key : keys) {
        down.remove(QString(key));
        sendKey(w, QEvent::KeyRelease, key, false, time += 100);
    }
    QCOMPARE(w.keyRecordCount(), 0);
    QCOMPARE(w.jogY(), 0);
    a.gate.release();
}

void TestKeyJog::keysIgnored_data()
{
    QTest::addColumn<QString>("where");
    QTest::newRow("first tab") << "first tab";
    QTest::newRow("a line edit has the focus") << "line edit";
    QTest::newRow("a spin box has the focus") << "spin box";
}

// The entries are read-only, so they leave the letter to their parents and it reaches
// the window all the same.
void TestKeyJog::keysIgnored()
{
    QFETCH(QString, where);
    ArmWindow a;
    MainWindow &w = a.w;
    QVERIFY(ready(a));
    if (where == "first tab") {
        w.tabWidget->setCurrentIndex(0);
        // A slider leaves letters to its parents.
        w.slider_servo1->setFocus(Qt::MouseFocusReason);
        QVERIFY(w.slider_servo1->hasFocus());
    } else {
        QWidget *entry = nullptr;
        if (where == "line edit") {
            auto *edit = new QLineEdit(w.tab);
            edit->setReadOnly(true);
            entry = edit;
        } else {
            auto *spin = new QSpinBox(w.tab);
            spin->setReadOnly(true);
            entry = spin;
        }
        entry->show();
        entry->setFocus(Qt::MouseFocusReason);
        QVERIFY(entry->hasFocus() || entry->isAncestorOf(QApplication::focusWidget()));
    }
    a.h.link->clearFrames();
    QSignalSpy keyPresses(&w, &MainWindow::KeyPressSignal);

    QVERIFY(a.gate.hold());
    press(w, "WQ");

    QCOMPARE(keyPresses.count(), 0);
    QCOMPARE(w.keyRecordCount(), 0);
    QCOMPARE(w.jogY(), 0);
    QCOMPARE(w.jogZ(), 0);
    QCOMPARE(pressedLooks(w), QString());
    QVERIFY(a.frames().isEmpty());
    a.gate.release();
    release(w, "WQ");
}

void TestKeyJog::leavingForgetsTheKeys_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("tab change") << "tab";
    QTest::newRow("another window activated") << "window";
}

void TestKeyJog::leavingForgetsTheKeys()
{
    QFETCH(QString, how);
    ArmWindow a;
    MainWindow &w = a.w;
    QVERIFY(ready(a));
    press(w, "DQ");
    QCOMPARE(w.keyRecordCount(), 2);
    QCOMPARE(pressedLooks(w), QStringLiteral("DQ"));

    QVERIFY(a.gate.hold());
    a.h.link->clearFrames();
    QWidget other;
    if (how == "tab") {
        w.tabWidget->setCurrentIndex(0);
        QCOMPARE(a.frames(), QList<QByteArray>{reset()});
    } else {
        QVERIFY(makeActive(other));
        QTRY_COMPARE(w.keyRecordCount(), 0);
    }
    QCOMPARE(w.keyRecordCount(), 0);
    QCOMPARE(w.jogX(), 0);
    QCOMPARE(w.jogZ(), 0);
    QCOMPARE(pressedLooks(w), QString());
    const int atLeaving = a.frames().size();
    a.gate.release();
    QVERIFY(a.gate.waitListings(1));
    QCOMPARE(a.frames().size(), atLeaving);
    // The late releases find nothing to undo.
    release(w, "DQ");
    QCOMPARE(w.keyRecordCount(), 0);
    QCOMPARE(a.frames().size(), atLeaving);
}

// The pad's click follows its release; a key let go afterwards must not revive the
// pad's direction.
void TestKeyJog::keyAfterAPadTapLeavesNoJog()
{
    ArmWindow a;
    MainWindow &w = a.w;
    QVERIFY(ready(a));

    QVERIFY(a.gate.hold());
    QTest::mouseClick(w.controlXYZ->upBtn, Qt::LeftButton);
    press(w, "W");
    release(w, "W");
    QCOMPARE(a.frames(), (QList<QByteArray>{jog(0, 8, 0), jog(0, 8, 0)}));
    QCOMPARE(w.jogY(), 0);
    a.gate.release();
    QVERIFY(a.gate.waitListings(1));
    QCOMPARE(a.frames().size(), 2);
}

// A key tapped while the mouse holds a pad or Z button: the key drives its own axes and
// leaves the mouse's others going; once the key is up, the jog is the mouse's again and
// the tick repeats it until the mouse lets go.
void TestKeyJog::keyTappedWhileTheMouseHolds_data()
{
    QTest::addColumn<QString>("button"); // held with the mouse
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("held"); // the mouse's jog
    QTest::addColumn<QByteArray>("withKey"); // the jog while the key is down

    QTest::newRow("Z- held, Q") << "Z-" << "Q" << jog(0, 0, -8) << jog(0, 0, 8);
    QTest::newRow("Z+ held, E") << "Z+" << "E" << jog(0, 0, 8) << jog(0, 0, -8);
    QTest::newRow("X+ held, A") << "X+" << "A" << jog(8, 0, 0) << jog(-8, 0, 0);
    QTest::newRow("X+ held, Q") << "X+" << "Q" << jog(8, 0, 0) << jog(8, 0, 8);
    QTest::newRow("Y- held, W") << "Y-" << "W" << jog(0, -8, 0) << jog(0, 8, 0);
    QTest::newRow("Y+ held, E") << "Y+" << "E" << jog(0, 8, 0) << jog(0, 8, -8);
    QTest::newRow("Z- held, D") << "Z-" << "D" << jog(0, 0, -8) << jog(8, 0, -8);
}

void TestKeyJog::keyTappedWhileTheMouseHolds()
{
    QFETCH(QString, button);
    QFETCH(QString, key);
    QFETCH(QByteArray, held);
    QFETCH(QByteArray, withKey);

    ArmWindow a;
    MainWindow &w = a.w;
    QVERIFY(ready(a));
    const QHash<QString, QWidget *> buttons{
        {QStringLiteral("X+"), w.controlXYZ->rightBtn}, {QStringLiteral("Y+"), w.controlXYZ->upBtn},
        {QStringLiteral("Y-"), w.controlXYZ->downBtn},  {QStringLiteral("Z+"), w.zPlusBtn},
        {QStringLiteral("Z-"), w.zMinusBtn}};
    QWidget *pressed = buttons.value(button);
    QVERIFY(pressed);

    QVERIFY(a.gate.hold());
    QTest::mousePress(pressed, Qt::LeftButton);
    press(w, key);
    release(w, key);
    QCOMPARE(a.frames(), (QList<QByteArray>{held, withKey}));
    QCOMPARE(jog(w.jogX(), w.jogY(), w.jogZ()), held);

    a.h.link->clearFrames();
    a.gate.release();
    QVERIFY(a.gate.waitListings(1));
    const QList<QByteArray> repeats = a.frames();
    QVERIFY(!repeats.isEmpty());
    for (const QByteArray &frame : repeats)
        QCOMPARE(frame, held);

    QTest::mouseRelease(pressed, Qt::LeftButton);
    QCOMPARE(jog(w.jogX(), w.jogY(), w.jogZ()), jog(0, 0, 0));
}

// A number box of the first tab had the focus; on the coordinate tab the keys jog again.
void TestKeyJog::enteringTheTabGivesThePadTheKeys()
{
    ArmWindow a;
    MainWindow &w = a.w;
    QVERIFY(a.showActive());
    a.h.connectWithServoType(1);
    w.doubleSpinBox_servo1->setFocus(Qt::MouseFocusReason);
    QVERIFY(w.doubleSpinBox_servo1->hasFocus());

    w.tabWidget->setCurrentIndex(1);
    a.h.link->clearFrames();
    QVERIFY(a.gate.hold());
    press(w, "W");

    QCOMPARE(a.frames(), QList<QByteArray>{jog(0, 8, 0)});
    a.gate.release();
    release(w, "W");
}

QTEST_MAIN(TestKeyJog)
#include "tst_keyjog.moc"
