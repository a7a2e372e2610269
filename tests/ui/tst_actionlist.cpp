// The action list editor in the window: the edit buttons, the marker, the total, duration
// edits through the table's own editor, the marker-column recall and reading the angles.
#include "armframes.h"
#include "editorsupport.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>

#include "spinbox.h"

#include <atomic>
#include <functional>

using armframes::angleReply;
using armframes::cmd::kMove;
using armframes::cmd::kReadAngle;
using armframes::u16At;
using namespace editor;

namespace {


// The frame made from the sliders in a case has duration 900 and kSliderPose.
const std::array<int, 6> kSliderPose{{300, 400, 500, 600, 700, 800}};

QString durationsOf(const ActionList &frames)
{
    QStringList out;
    for (const ActionInfo &f : frames)
        out << QString::number(f.duration);
    return out.join(QLatin1Char(' '));
}

std::array<int, 6> sliderValues(const MainWindow &w)
{
    return {{w.slider_servo1->value(), w.slider_servo2->value(), w.slider_servo3->value(),
             w.slider_servo4->value(), w.slider_servo5->value(), w.slider_servo6->value()}};
}

std::array<int, 6> boxValues(const MainWindow &w)
{
    return {{int(w.doubleSpinBox_servo1->value()), int(w.doubleSpinBox_servo2->value()),
             int(w.doubleSpinBox_servo3->value()), int(w.doubleSpinBox_servo4->value()),
             int(w.doubleSpinBox_servo5->value()), int(w.doubleSpinBox_servo6->value())}};
}

// The current row as a case gives it: a row to mark, or -1 for no current row at all.
void makeCurrent(MainWindow &w, int row, int markedBefore)
{
    w.setSelectCurrentRow(row >= 0 ? row : markedBefore);
    if (row < 0)
        w.tableWidget->setCurrentCell(-1, -1);
}

void press(MainWindow &w, const QString &op)
{
    QPushButton *button = editButton(w, op);
    if (!button)
        QFAIL(qPrintable(QStringLiteral("unknown operation ") + op));
    button->click();
}

} // namespace

class TestActionList : public QObject
{
    Q_OBJECT
private slots:
    void init() { diag::silence(); }
    void startsEmpty();
    void addTakesTimeEntryAndSliders();
    void edits_data();
    void edits();
    void refusedDuringOnlineRun_data();
    void refusedDuringOnlineRun();
    void timeEntryNotWholeNumber_data();
    void timeEntryNotWholeNumber();
    void timeEntryNumbers_data();
    void timeEntryNumbers();
    void total_data();
    void total();
    void deleteAllAsks_data();
    void deleteAllAsks();
    void durationEdit_data();
    void durationEdit();
    void durationSetTextIsTakenOnlyAsNumber();
    void windowGoesWithDurationEditorOpen();
    void editAwayFromTheMarkerKeepsTheCurrentRow();
    void topEditsTellTheTableOnlyTheirRows();
    void openEditorMeetsTrigger_data();
    void openEditorMeetsTrigger();
    void markerColumnRecalls_data();
    void markerColumnRecalls();
    void markingTouchesOnlyOldAndNewMarker_data();
    void markingTouchesOnlyOldAndNewMarker();
    void markingIgnoresHeldModifiers_data();
    void markingIgnoresHeldModifiers();
    void readAngle_data();
    void readAngle();
    void readAngleNeedsOpenPort();
};

void TestActionList::startsEmpty()
{
    WindowHarness h;
    MainWindow &w = *h.window;
    QCOMPARE(w.tableWidget->rowCount(), 0);
    QCOMPARE(w.tableWidget->columnCount(), 9);
    QCOMPARE(w.lineEdit_time->text(), QStringLiteral("1000"));
    QCOMPARE(w.label_TotalTime->text(), QStringLiteral("0"));
    QVERIFY(w.actions().isEmpty());
}

void TestActionList::addTakesTimeEntryAndSliders()
{
    WindowHarness h;
    MainWindow &w = *h.window;
    setSliders(w, kSliderPose);
    w.Button_AddAction->click();
    QCOMPARE(tableText(w), QStringList{QStringLiteral(">|1|1000|300|400|500|600|700|800")});
    QCOMPARE(w.actions(), ActionList{frame(1000, kSliderPose)});
    QCOMPARE(w.label_TotalTime->text(), QStringLiteral("1.000s"));
    QCOMPARE(w.tableWidget->currentRow(), 0);
    VERIFY_TABLE(w);
}

// Each operation at the ends and in the middle of a list of four (100 .. 400), and on
// small lists. The new frame (from the time entry "900" and the sliders) shows as 900.
void TestActionList::edits_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("current"); // -1: no current row
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("durations");
    QTest::addColumn<int>("marker");

    QTest::newRow("add to empty") << 0 << -1 << "add" << "900" << 0;
    QTest::newRow("add to four") << 4 << 1 << "add" << "100 200 300 400 900" << 4;
    QTest::newRow("insert into empty") << 0 << -1 << "insert" << "900" << 0;
    QTest::newRow("insert at first") << 4 << 0 << "insert" << "900 100 200 300 400" << 0;
    QTest::newRow("insert in middle") << 4 << 2 << "insert" << "100 200 900 300 400" << 2;
    QTest::newRow("insert at last") << 4 << 3 << "insert" << "100 200 300 900 400" << 3;
    QTest::newRow("insert, no current row") << 4 << -1 << "insert" << "900 100 200 300 400" << 0;
    QTest::newRow("update first") << 4 << 0 << "update" << "900 200 300 400" << 0;
    QTest::newRow("update middle") << 4 << 2 << "update" << "100 200 900 400" << 2;
    QTest::newRow("update last") << 4 << 3 << "update" << "100 200 300 900" << 3;
    QTest::newRow("update, no current row") << 4 << -1 << "update" << "100 200 300 400" << 2;
    QTest::newRow("update empty") << 0 << -1 << "update" << "" << -1;
    QTest::newRow("delete first") << 4 << 0 << "delete" << "200 300 400" << 0;
    QTest::newRow("delete middle") << 4 << 2 << "delete" << "100 200 400" << 2;
    QTest::newRow("delete last") << 4 << 3 << "delete" << "100 200 300" << 2;
    QTest::newRow("delete only") << 1 << 0 << "delete" << "" << -1;
    QTest::newRow("delete, no current row") << 4 << -1 << "delete" << "100 200 300 400" << 2;
    QTest::newRow("delete empty") << 0 << -1 << "delete" << "" << -1;
    QTest::newRow("up first") << 4 << 0 << "up" << "100 200 300 400" << 0;
    QTest::newRow("up middle") << 4 << 2 << "up" << "100 300 200 400" << 1;
    QTest::newRow("up last") << 4 << 3 << "up" << "100 200 400 300" << 2;
    QTest::newRow("up, no current row") << 4 << -1 << "up" << "100 200 300 400" << 2;
    QTest::newRow("down first") << 4 << 0 << "down" << "200 100 300 400" << 1;
    QTest::newRow("down middle") << 4 << 2 << "down" << "100 200 400 300" << 3;
    QTest::newRow("down last") << 4 << 3 << "down" << "100 200 300 400" << 3;
    QTest::newRow("down only") << 1 << 0 << "down" << "100" << 0;
    QTest::newRow("down, no current row") << 4 << -1 << "down" << "100 200 300 400" << 2;
}

void TestActionList::edits()
{
    QFETCH(int, count);
    QFETCH(int, current);
    QFETCH(QString, op);
    QFETCH(QString, durations);
    QFETCH(int, marker);

    WindowHarness h;
    MainWindow &w = *h.window;
    appendFrames(w, listOf(count));
    // With no current row the marker stays where it was put last: on row 2.
    makeCurrent(w, current, qMin(2, count - 1));
    setSliders(w, kSliderPose);
    w.lineEdit_time->setText(QStringLiteral("900"));

    press(w, op);

    QCOMPARE(durationsOf(w.actions()), durations);
    for (const ActionInfo &f : w.actions())
        QCOMPARE(f, f.duration == 900 ? frame(900, kSliderPose) : listFrame(f.duration));
    QCOMPARE(markerRow(w), marker);
    if (marker >= 0 && current >= 0)
        QCOMPARE(w.tableWidget->currentRow(), marker);
    if (count == 0 && w.actions().isEmpty())
        QCOMPARE(w.tableWidget->rowCount(), 0);
    else
        VERIFY_TABLE(w);
    // Nothing of this goes anywhere without an open port.
    QVERIFY(h.link->frames().isEmpty());
}

// An online run is under way, its first frame lasting a minute. Update, insert, delete
// and the moves refuse at once; add, delete all and duration edits stay available.
void TestActionList::refusedDuringOnlineRun_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("durations");

    QTest::newRow("update") << "update" << "60000 200 300";
    QTest::newRow("insert") << "insert" << "60000 200 300";
    QTest::newRow("delete") << "delete" << "60000 200 300";
    QTest::newRow("up") << "up" << "60000 200 300";
    QTest::newRow("down") << "down" << "60000 200 300";
    QTest::newRow("add") << "add" << "60000 200 300 900";
    QTest::newRow("delete all") << "delete all" << "";
    QTest::newRow("duration edit") << "edit" << "60000 777 300";
}

void TestActionList::refusedDuringOnlineRun()
{
    QFETCH(QString, op);
    QFETCH(QString, durations);

    WindowHarness h;
    MainWindow &w = *h.window;
    h.connectWithServoType(1);
    appendFrames(w, {frame(60000, {770, 1500, 644, 511, 1255, 1500}), listFrame(200), listFrame(300)});
    w.Button_Run->click();
    QTRY_COMPARE(h.link->framesOf(kMove).size(), 1);
    QVERIFY(w.isRunningOnline());
    QTRY_COMPARE(markerRow(w), 0);
    w.setSelectCurrentRow(1);
    const QStringList before = tableText(w);
    w.lineEdit_time->setText(QStringLiteral("900"));
    w.toast()->timeOutSignal();
    h.requests.clear();

    if (op == QLatin1String("delete all")) {
        h.answers << QStringLiteral("yes");
        w.Button_DelectAllAction->click();
    } else if (op == QLatin1String("edit")) {
        w.tableWidget->item(1, 2)->setText(QStringLiteral("777"));
    } else {
        press(w, op);
    }

    QCOMPARE(durationsOf(w.actions()), durations);
    if (durations == QLatin1String("60000 200 300"))
        QCOMPARE(tableText(w), before);
    if (!w.actions().isEmpty())
        VERIFY_TABLE(w);
    else
        QCOMPARE(w.tableWidget->rowCount(), 0);
    // The run goes on from its own copy, untouched; a refusal shows nothing.
    QVERIFY(w.isRunningOnline());
    QCOMPARE(h.requests.size(), op == QLatin1String("delete all") ? 1 : 0);
    QCOMPARE(toastKind(w), QString());
}

// The duration is typed by hand, so every path that takes it (add, insert, update, the
// frame a read-back appends) must leave the list alone when the entry is not plain
// digits or is too large for a duration.
void TestActionList::timeEntryNotWholeNumber_data()
{
    QTest::addColumn<QString>("entry");

    QTest::newRow("empty") << "";
    QTest::newRow("letters") << "abc";
    QTest::newRow("digits and letter") << "12a";
    QTest::newRow("minus") << "-5";
    QTest::newRow("plus") << "+5";
    QTest::newRow("blank before") << " 5";
    QTest::newRow("blank after") << "5 ";
    QTest::newRow("fraction") << "1.5";
    QTest::newRow("digit group") << "1,000";
    QTest::newRow("full-width digits") << QStringLiteral("\uFF11\uFF12");
    QTest::newRow("one above the widest duration") << "9223372036854775808";
    QTest::newRow("twenty digits") << "99999999999999999999";
}

void TestActionList::timeEntryNotWholeNumber()
{
    QFETCH(QString, entry);

    WindowHarness h;
    MainWindow &w = *h.window;
    appendFrames(w, listOf(2));
    w.setSelectCurrentRow(1);
    setSliders(w, kSliderPose);
    const QStringList before = tableText(w);
    const ActionList frames = w.actions();
    w.lineEdit_time->setText(entry);

    for (const char *op : {"add", "insert", "update"}) {
        press(w, QLatin1String(op));
        QCOMPARE(w.actions(), frames);
        QCOMPARE(tableText(w), before);
    }
    // A read-back still shows its positions on the sliders, but adds no frame.
    w.read_change_ui(QStringLiteral("CMD_3"), {250, 300, 350, 400, 450, 500});
    QCOMPARE(sliderValues(w), (std::array<int, 6>{{250, 300, 350, 400, 450, 500}}));
    QCOMPARE(w.actions(), frames);
    QCOMPARE(tableText(w), before);
    QCOMPARE(w.lineEdit_time->text(), entry);
}

// What the time entry holds becomes the frame's duration; the cell shows it in plain form.
void TestActionList::timeEntryNumbers_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<qint64>("duration");

    QTest::newRow("zero") << "0" << qint64(0);
    QTest::newRow("leading zeros") << "007" << qint64(7);
    QTest::newRow("above the table's editor") << "3000001" << qint64(3000001);
    QTest::newRow("above 16 bits") << "70000" << qint64(70000);
    QTest::newRow("widest duration") << "9223372036854775807" << std::numeric_limits<qint64>::max();
}

void TestActionList::timeEntryNumbers()
{
    QFETCH(QString, entry);
    QFETCH(qint64, duration);

    WindowHarness h;
    MainWindow &w = *h.window;
    w.lineEdit_time->setText(entry);
    w.Button_AddAction->click();
    QCOMPARE(w.actions().size(), 1);
    QCOMPARE(w.actions().at(0).duration, duration);
    QCOMPARE(w.tableWidget->item(0, 2)->text(), QString::number(duration));
    VERIFY_TABLE(w);
}

void TestActionList::total_data()
{
    QTest::addColumn<QList<qint64>>("durations");
    QTest::addColumn<QString>("total");

    QTest::newRow("1000 and 500") << QList<qint64>{1000, 500} << "1.500s";
    QTest::newRow("one millisecond") << QList<qint64>{1} << "0.001s";
    QTest::newRow("zero") << QList<qint64>{0} << "0.000s";
    QTest::newRow("carry into seconds") << QList<qint64>{999, 1} << "1.000s";
    QTest::newRow("two longest table edits") << QList<qint64>{3000000, 3000000} << "6000.000s";
    QTest::newRow("widest duration, exact")
        << QList<qint64>{std::numeric_limits<qint64>::max()} << "9223372036854775.807s";
    // Beyond 64 bits the figure is close, never wrapped into a negative one.
    QTest::newRow("sum beyond 64 bits")
        << QList<qint64>{std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::max()}
        << "18446744073709552.000s";
}

void TestActionList::total()
{
    QFETCH(QList<qint64>, durations);
    QFETCH(QString, total);

    WindowHarness h;
    MainWindow &w = *h.window;
    for (qint64 d : durations) {
        w.lineEdit_time->setText(QString::number(d));
        w.Button_AddAction->click();
    }
    QCOMPARE(w.actions().size(), durations.size());
    QCOMPARE(w.label_TotalTime->text(), total);
}

void TestActionList::deleteAllAsks_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("cleared");

    QTest::newRow("yes") << "yes" << true;
    QTest::newRow("no") << "no" << false;
    QTest::newRow("dismissed") << "" << false;
}

void TestActionList::deleteAllAsks()
{
    QFETCH(QString, answer);
    QFETCH(bool, cleared);

    WindowHarness h;
    MainWindow &w = *h.window;
    appendFrames(w, listOf(3));
    w.setSelectCurrentRow(1);
    const QStringList before = tableText(w);
    h.answers << answer;
    w.Button_DelectAllAction->click();

    QCOMPARE(h.requests.size(), 1);
    QCOMPARE(h.requests[0].kind, dialogs::Kind::Question);
    QCOMPARE(h.requests[0].title, en("delete_tip"));
    QCOMPARE(h.requests[0].text, en("delete_confirm"));
    if (cleared) {
        QCOMPARE(w.tableWidget->rowCount(), 0);
        QVERIFY(w.actions().isEmpty());
        QCOMPARE(w.label_TotalTime->text(), QStringLiteral("0.000s"));
        // The emptied list starts again cleanly.
        w.Button_AddAction->click();
        QCOMPARE(markerRow(w), 0);
        VERIFY_TABLE(w);
    } else {
        QCOMPARE(tableText(w), before);
        QCOMPARE(w.actions(), listOf(3));
        QCOMPARE(w.label_TotalTime->text(), QStringLiteral("0.600s"));
    }
}

// The duration cell through the table's own editor, as the user types into it. The edit
// is committed with Return, or by clicking into another row; the frame follows the cell
// either way, and what the editor refuses leaves the old duration (1000) in both.
void TestActionList::durationEdit_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("pasted"); // the text put into the editor whole, past the keys
    QTest::addColumn<QString>("shown"); // the editor's text after the typing
    QTest::addColumn<QString>("commit");
    QTest::addColumn<qint64>("duration");

    QTest::newRow("2500, Return") << 1 << "2500" << false << "2500" << "return" << qint64(2500);
    QTest::newRow("2500, click another row") << 1 << "2500" << false << "2500" << "click" << qint64(2500);
    QTest::newRow("first row, click another row") << 0 << "42" << false << "42" << "click" << qint64(42);
    // The arrow key makes the next row current with the editor still open, so the edit
    // arrives when another row is current; it still reaches the frame it was typed for.
    QTest::newRow("2500, arrow down, Return") << 1 << "2500" << false << "2500" << "down" << qint64(2500);
    QTest::newRow("0, arrow down, Return") << 1 << "0" << false << "0" << "down" << qint64(1000);
    QTest::newRow("last row, Return") << 2 << "1" << false << "1" << "return" << qint64(1);
    QTest::newRow("highest, Return") << 1 << "3000000" << false << "3000000" << "return" << qint64(3000000);
    QTest::newRow("letters cannot be typed") << 1 << "abc" << false << "" << "return" << qint64(1000);
    QTest::newRow("letters among digits dropped") << 1 << "12ab34" << false << "1234" << "return" << qint64(1234);
    QTest::newRow("sign cannot be typed") << 1 << "-5" << false << "5" << "return" << qint64(5);
    QTest::newRow("0, Return") << 1 << "0" << false << "0" << "return" << qint64(1000);
    QTest::newRow("0, click another row") << 1 << "0" << false << "0" << "click" << qint64(1000);
    QTest::newRow("empty, Return") << 1 << "" << false << "" << "return" << qint64(1000);
    QTest::newRow("3000001 typed, Return") << 1 << "3000001" << false << "3000001" << "return" << qint64(1000);
    QTest::newRow("3000001 typed, click") << 1 << "3000001" << false << "3000001" << "click" << qint64(1000);
    // A number with more digits than the highest is refused as it is typed.
    QTest::newRow("eight digits typed") << 1 << "30000010" << false << "3000001" << "return" << qint64(1000);
    QTest::newRow("3000001 pasted, Return") << 1 << "3000001" << true << "3000001" << "return" << qint64(1000);
    QTest::newRow("3000001 pasted, click") << 1 << "3000001" << true << "3000001" << "click" << qint64(1000);
    QTest::newRow("0 pasted, Return") << 1 << "0" << true << "0" << "return" << qint64(1000);
}

void TestActionList::durationEdit()
{
    QFETCH(int, row);
    QFETCH(QString, typed);
    QFETCH(bool, pasted);
    QFETCH(QString, shown);
    QFETCH(QString, commit);
    QFETCH(qint64, duration);

    WindowHarness h;
    MainWindow &w = *h.window;
    appendFrames(w, {listFrame(1000), listFrame(1000), listFrame(1000)});
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const ActionList before = w.actions();

    // The user picks the cell, then opens its editor.
    clickCell(w, row, 2);
    QCOMPARE(w.tableWidget->currentRow(), row);
    const QModelIndex index = w.tableWidget->model()->index(row, 2);
    w.tableWidget->editItem(w.tableWidget->item(row, 2));
    auto *edit = qobject_cast<QLineEdit *>(w.tableWidget->indexWidget(index));
    QVERIFY(edit);
    QCOMPARE(edit->text(), QStringLiteral("1000"));
    edit->clear();
    if (pasted)
        edit->setText(typed);
    else
        QTest::keyClicks(edit, typed);
    QCOMPARE(edit->text(), shown);

    const int other = row == 2 ? 0 : 2;
    if (commit == QLatin1String("down")) {
        QTest::keyClick(edit, Qt::Key_Down);
        QCOMPARE(w.tableWidget->currentRow(), row + 1);
        QCOMPARE(w.tableWidget->indexWidget(index), edit);
    }
    if (commit != QLatin1String("click")) {
        QTest::keyClick(edit, Qt::Key_Return);
        if (duration != 1000) {
            // The editor commits once the key has been handled.
            QTRY_VERIFY(!w.tableWidget->indexWidget(index));
        } else {
            // What cannot be committed keeps the editor open on Return ...
            QCoreApplication::processEvents();
            QCOMPARE(w.tableWidget->indexWidget(index), edit);
            QCOMPARE(w.actions(), before);
            // ... and leaving the cell closes it, keeping the old value.
            clickCell(w, other, 4);
        }
    } else {
        clickCell(w, other, 4);
        QCOMPARE(markerRow(w), other);
    }
    QVERIFY(!w.tableWidget->indexWidget(index));

    ActionList expected = before;
    expected[row].duration = duration;
    QCOMPARE(w.actions(), expected);
    QCOMPARE(w.tableWidget->item(row, 2)->text(), QString::number(duration));
    VERIFY_TABLE_SHOWING(w, commit != QLatin1String("down"));
}

// A text written into a duration cell by anything but the editor is taken only when it is
// a whole number; otherwise the cell keeps showing its frame's duration.
void TestActionList::durationSetTextIsTakenOnlyAsNumber()
{
    WindowHarness h;
    MainWindow &w = *h.window;
    appendFrames(w, listOf(3));
    w.setSelectCurrentRow(0);
    for (const QString &text : {QStringLiteral("abc"), QStringLiteral("-3"), QString()}) {
        w.tableWidget->item(2, 2)->setText(text);
        QCOMPARE(w.tableWidget->item(2, 2)->text(), QStringLiteral("300"));
        QCOMPARE(w.actions(), listOf(3));
    }
    // Even in a row other than the current one, an accepted number reaches its frame.
    w.tableWidget->item(2, 2)->setText(QStringLiteral("0750"));
    QCOMPARE(w.actions().at(2).duration, qint64(750));
    QCOMPARE(w.tableWidget->item(2, 2)->text(), QStringLiteral("750"));
    VERIFY_TABLE(w);
}

// The window is destroyed while the duration editor holds a typed number: the editor,
// destroyed with the table, commits as it goes, and that must not reach the frame list,
// which is already gone by then (a crash or a failed assertion in a debug build).
void TestActionList::windowGoesWithDurationEditorOpen()
{
    auto h = std::make_unique<WindowHarness>();
    MainWindow &w = *h->window;
    appendFrames(w, listOf(3));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    clickCell(w, 1, 2);
    w.tableWidget->editItem(w.tableWidget->item(1, 2));
    auto *edit = qobject_cast<QLineEdit *>(w.tableWidget->indexWidget(w.tableWidget->model()->index(1, 2)));
    QVERIFY(edit);
    QTest::keyClicks(edit, QStringLiteral("5"));
    QPointer<QLineEdit> guard(edit);
    h.reset();
    QVERIFY(!guard);
}

// The duration editor of row 1 holds a typed 1700 when something else commits or drops
// it: the user's click elsewhere, or the program itself (the run's mark, a file, a
// language switch, an edit button pressed without taking the focus from the editor, as a
// shortcut does). Whatever happens to the edit, the cells and the frames agree afterwards,
// and a committed 1700 stays with the frame it was typed for, wherever that frame moves.
void TestActionList::openEditorMeetsTrigger_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<QString>("durations"); // of the frame list afterwards

    QTest::newRow("click into another row") << "click" << "100 1700 300";
    QTest::newRow("run marks another row") << "mark 2" << "100 1700 300";
    QTest::newRow("run marks the edited row") << "mark 1" << "100 1700 300";
    QTest::newRow("run marks no row") << "mark 9" << "100 1700 300";
    QTest::newRow("file opened") << "open" << "40 50";
    QTest::newRow("file appended") << "append" << "100 1700 300 40 50";
    QTest::newRow("language switch") << "language" << "100 1700 300";
    QTest::newRow("row added") << "add" << "100 1700 300 900";
    QTest::newRow("row inserted") << "insert" << "100 900 1700 300";
    QTest::newRow("row updated") << "update" << "100 900 300";
    QTest::newRow("row deleted") << "delete" << "100 300";
    QTest::newRow("row moved up") << "up" << "1700 100 300";
    QTest::newRow("row moved down") << "down" << "100 300 1700";
    QTest::newRow("all rows deleted") << "delete all" << "";
}

void TestActionList::openEditorMeetsTrigger()
{
    QFETCH(QString, trigger);
    QFETCH(QString, durations);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("two.xml"));
    QVERIFY(actionfile::saveXmlFile(file, {listFrame(40), listFrame(50)}, 1, nullptr));

    WindowHarness h;
    MainWindow &w = *h.window;
    appendFrames(w, listOf(3));
    w.lineEdit_time->setText(QStringLiteral("900"));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    clickCell(w, 1, 2);
    const QModelIndex index = w.tableWidget->model()->index(1, 2);
    w.tableWidget->editItem(w.tableWidget->item(1, 2));
    QPointer<QLineEdit> edit = qobject_cast<QLineEdit *>(w.tableWidget->indexWidget(index));
    QVERIFY(edit);
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("1700"));

    if (trigger == QLatin1String("click")) {
        clickCell(w, 2, 4);
    } else if (trigger.startsWith(QLatin1String("mark "))) {
        emit w.runonlineSetIndexSignal(trigger.mid(5).toInt());
    } else if (trigger == QLatin1String("open") || trigger == QLatin1String("append")) {
        QVERIFY(w.openxmlActionFileUpdate(file, trigger == QLatin1String("append")));
    } else if (trigger == QLatin1String("language")) {
        w.lanComboBox->setCurrentIndex(w.lanComboBox->currentIndex() == 0 ? 1 : 0);
    } else if (trigger == QLatin1String("delete all")) {
        h.answers << QStringLiteral("yes");
        w.Button_DelectAllAction->click();
    } else {
        press(w, trigger);
    }
    // An editor that nothing closed is committed by the user in the end.
    if (edit && w.tableWidget->indexWidget(index) == edit) {
        QTest::keyClick(edit, Qt::Key_Return);
        QTRY_VERIFY(!w.tableWidget->indexWidget(index));
    }

    QCOMPARE(durationsOf(w.actions()), durations);
    VERIFY_TABLE(w);
}

// A click into the marker column drives the arm to that frame: the sliders move (clamped
// to their ranges), exactly one six-servo move goes out with the frame's duration, and no
// one-servo move. A click into any other column only marks the row.
void TestActionList::markerColumnRecalls_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("recalls");

    QTest::newRow("first row, marker column") << 0 << 0 << true;
    QTest::newRow("middle row, marker column") << 1 << 0 << true;
    QTest::newRow("last row, marker column") << 3 << 0 << true;
    QTest::newRow("number column") << 1 << 1 << false;
    QTest::newRow("duration column") << 1 << 2 << false;
    QTest::newRow("first servo column") << 3 << 3 << false;
    QTest::newRow("last servo column") << 0 << 8 << false;
}

void TestActionList::markerColumnRecalls()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(bool, recalls);

    WindowHarness h;
    MainWindow &w = *h.window;
    h.connectWithServoType(1); // ID 1: 600 .. 1500, ID 2 to 6: 500 .. 2500
    const ActionList frames{
        frame(1000, {770, 1500, 644, 511, 1255, 1500}),
        frame(1234, {100, 3000, 2500, 500, 501, 2499}), // beyond both ends of the ranges
        frame(70, {1500, 600, 700, 800, 900, 1000}),
        frame(65535, {600, 2000, 2100, 2200, 2300, 2400}),
    };
    appendFrames(w, frames);
    w.setSelectCurrentRow(2);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const std::array<int, 6> slidersBefore = sliderValues(w);
    h.link->clearFrames();

    clickCell(w, row, column);

    QCOMPARE(markerRow(w), row);
    QCOMPARE(w.tableWidget->currentRow(), row);
    QCOMPARE(w.actions(), frames);
    VERIFY_TABLE(w);
    const QList<QByteArray> written = h.link->frames();
    if (!recalls) {
        QVERIFY(written.isEmpty());
        QCOMPARE(sliderValues(w), slidersBefore);
        return;
    }
    const ActionInfo &f = frames.at(row);
    QCOMPARE(written.size(), 1);
    const QByteArray &move = written.first();
    QCOMPARE(move.size(), 25);
    QCOMPARE(quint8(move[3]), quint8(kMove));
    QCOMPARE(quint8(move[4]), quint8(6));
    QCOMPARE(qint64(u16At(move, 5)), f.duration);
    for (int i = 0; i < 6; ++i) {
        QCOMPARE(quint8(move[7 + 3 * i]), quint8(i + 1));
        QCOMPARE(u16At(move, 8 + 3 * i), f.servoPos[size_t(i)]);
    }
    const std::array<int, 6> lows{{600, 500, 500, 500, 500, 500}};
    const std::array<int, 6> highs{{1500, 2500, 2500, 2500, 2500, 2500}};
    std::array<int, 6> shown{};
    for (size_t i = 0; i < 6; ++i)
        shown[i] = qBound(lows[i], f.servoPos[i], highs[i]);
    QCOMPARE(sliderValues(w), shown);
    QCOMPARE(boxValues(w), shown);
}

// Moving the marker on a long list changes the old and the new marker cell and no other.
void TestActionList::markingTouchesOnlyOldAndNewMarker_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");

    QTest::newRow("first to far") << 0 << 1500;
    QTest::newRow("last to first") << 1999 << 0;
    QTest::newRow("same row") << 700 << 700;
    QTest::newRow("off the table") << 5 << 2000;
}

void TestActionList::markingTouchesOnlyOldAndNewMarker()
{
    QFETCH(int, from);
    QFETCH(int, to);

    ActionList frames;
    for (int i = 0; i < 2000; ++i)
        frames << frame(10 + i, {600 + i % 900, 700, 800, 900, 1000, 1100});
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    WindowHarness h;
    MainWindow &w = *h.window;
    QVERIFY(openAsFile(w, dir.filePath(QStringLiteral("long.xml")), frames));
    VERIFY_TABLE(w);
    w.setSelectCurrentRow(from);

    QSet<QPair<int, int>> touched;
    QObject::connect(w.tableWidget->model(), &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                         for (int r = topLeft.row(); r <= bottomRight.row(); ++r)
                             for (int c = topLeft.column(); c <= bottomRight.column(); ++c)
                                 touched.insert(qMakePair(r, c));
                     });
    w.setSelectCurrentRow(to);

    QSet<QPair<int, int>> allowed{qMakePair(from, 0)};
    if (to < frames.size())
        allowed.insert(qMakePair(to, 0));
    QVERIFY2((touched - allowed).isEmpty(),
             qPrintable(QStringLiteral("%1 cells touched").arg(touched.size())));
    // Rows never marked hold no image at all, not even an empty one written in passing.
    for (int row = 0; row < frames.size(); ++row) {
        if (row != 0 && row != from && row != to)
            QVERIFY2(!w.tableWidget->item(row, 0)->data(Qt::DecorationRole).isValid(),
                     qPrintable(QStringLiteral("row %1").arg(row)));
    }
    QCOMPARE(markerRow(w), to < frames.size() ? to : -1);
    if (to < frames.size())
        VERIFY_TABLE(w);
}

// A mark selects its whole row alone whatever keys are held meanwhile: Ctrl held would make
// it toggle into the old selection, Shift stretch a range up to it. The keys of undo and
// redo are held exactly while the marker moves, and a run marks rows at any moment.
void TestActionList::markingIgnoresHeldModifiers_data()
{
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");

    QTest::newRow("Ctrl") << Qt::Key_Control << Qt::KeyboardModifiers(Qt::ControlModifier);
    QTest::newRow("Shift") << Qt::Key_Shift << Qt::KeyboardModifiers(Qt::ShiftModifier);
    QTest::newRow("Ctrl and Shift") << Qt::Key_Shift
                                    << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier);
}

void TestActionList::markingIgnoresHeldModifiers()
{
    QFETCH(Qt::Key, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);

    WindowHarness h;
    MainWindow &w = *h.window;
    appendFrames(w, listOf(5));
    w.setSelectCurrentRow(1);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTest::keyPress(w.tableWidget, key, modifiers);
    QCOMPARE(QApplication::keyboardModifiers(), modifiers);
    for (int row : {3, 0, 4}) {
        w.setSelectCurrentRow(row);
        QCOMPARE(markerRow(w), row);
        QCOMPARE(w.tableWidget->currentRow(), row);
        VERIFY_TABLE(w);
    }
    QTest::keyRelease(w.tableWidget, key, Qt::NoModifier);
}

// "Read angles": a reply of at least 22 bytes appends a frame with the positions as read
// and the time entry's duration, while the sliders show them clamped; a shorter reply
// adds nothing, and so does a time entry that is not a whole number.
void TestActionList::readAngle_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("adds");

    const std::array<int, 6> inRange{{700, 1400, 1300, 1200, 1100, 1000}};
    const std::array<int, 6> outside{{100, 2600, 500, 2500, 0, 65535}};
    QTest::newRow("22 bytes") << angleReply(inRange) << "1000" << true;
    QTest::newRow("outside the slider ranges") << angleReply(outside) << "250" << true;
    QTest::newRow("longer reply") << angleReply(inRange, 30) << "1000" << true;
    QTest::newRow("21 bytes") << angleReply(inRange, 21) << "1000" << false;
    QTest::newRow("no reply") << QByteArray() << "1000" << false;
    QTest::newRow("entry not a whole number") << angleReply(outside) << "12a" << false;
}

void TestActionList::readAngle()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, entry);
    QFETCH(bool, adds);

    WindowHarness h;
    MainWindow &w = *h.window;
    h.connectWithServoType(1);
    appendFrames(w, listOf(2));
    w.lineEdit_time->setText(entry);
    // The first read gets the reply of the case, a second one a reply that always adds.
    const std::array<int, 6> second{{800, 900, 1000, 1100, 1200, 1300}};
    auto reads = std::make_shared<std::atomic<int>>(0);
    h.link->setReplier([=](const QByteArray &f) -> QByteArray {
        if (f.size() < 4 || quint8(f[3]) != kReadAngle)
            return QByteArray();
        return ++*reads == 1 ? reply : angleReply(second);
    });

    w.Button_ReadAngle->click();
    const ActionList before = w.actions();
    std::array<int, 6> read{};
    for (size_t i = 0; i < 6 && reply.size() >= 22; ++i)
        read[i] = u16At(reply, 5 + 3 * int(i));
    const std::array<int, 6> lows{{600, 500, 500, 500, 500, 500}};
    const std::array<int, 6> highs{{1500, 2500, 2500, 2500, 2500, 2500}};
    std::array<int, 6> clamped{};
    for (size_t i = 0; i < 6; ++i)
        clamped[i] = qBound(lows[i], read[i], highs[i]);

    if (adds) {
        QTRY_COMPARE(w.actions().size(), before.size() + 1);
        QCOMPARE(w.actions().last(), frame(entry.toLongLong(), read));
        QCOMPARE(sliderValues(w), clamped);
        QCOMPARE(boxValues(w), clamped);
        QCOMPARE(markerRow(w), before.size());
    } else if (reply.size() >= 22) {
        QTRY_COMPARE(sliderValues(w), clamped);
        QCOMPARE(w.actions(), before);
    } else {
        // The second read can only be handled after the first: once it has added its
        // frame, the first is known to have added none.
        w.lineEdit_time->setText(QStringLiteral("1000"));
        w.Button_ReadAngle->click();
        QTRY_COMPARE(w.actions().size(), before.size() + 1);
        QCOMPARE(w.actions().last(), frame(1000, second));
    }
    VERIFY_TABLE(w);
    // Each read wrote the bare request, and no move went out.
    for (const QByteArray &f : h.link->frames())
        QCOMPARE(f, QByteArray::fromHex("5555020d"));
}

void TestActionList::readAngleNeedsOpenPort()
{
    WindowHarness h;
    MainWindow &w = *h.window;
    w.Button_ReadAngle->click();
    QCOMPARE(toastKind(w), QStringLiteral("info"));
    QCOMPARE(toastText(w), en("connect_first"));
    QCOMPARE(w.pendingTasks(), 0);
    QVERIFY(h.link->frames().isEmpty());
    QVERIFY(w.actions().isEmpty());
}


// An edit at the top of a long list, and its undo and redo, tell the table about the cells
// they changed and not about every row below, whose numbers shift: the table searches all
// of its cells for each cell it is told about, so a notice per row would cost rows times
// rows. The table still shows every number right.
void TestActionList::topEditsTellTheTableOnlyTheirRows()
{
    WindowHarness h;
    MainWindow &w = *h.window;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    appendFrames(w, listOf(200));
    w.lineEdit_time->setText(QStringLiteral("900"));
    QSignalSpy notices(w.tableWidget->model(), &QAbstractItemModel::dataChanged);
    const QList<QPair<QString, std::function<void()>>> steps{
        {"insert", [&] { w.insertAction(); }},   {"undo", [&] { w.undoEdit(); }},
        {"redo", [&] { w.redoEdit(); }},         {"delete", [&] { w.deleteAction(); }},
        {"undo", [&] { w.undoEdit(); }},         {"redo", [&] { w.redoEdit(); }},
        {"move down", [&] { w.moveDownAction(); }}, {"undo", [&] { w.undoEdit(); }},
        {"redo", [&] { w.redoEdit(); }},
    };
    for (const auto &step : steps) {
        w.setSelectCurrentRow(0);
        notices.clear();
        step.second();
        // At most the cells of the one row an edit fills.
        QVERIFY2(notices.size() <= 9, qPrintable(QStringLiteral("%1: %2 notices").arg(step.first).arg(notices.size())));
        VERIFY_TABLE(w);
    }
}

// The arrow keys took the current row away from the marker and the user typed a duration
// there: ending the edit leaves the current row where the user put it. (Only a marker
// moved by the program while the editor was open brings the current row along.)
void TestActionList::editAwayFromTheMarkerKeepsTheCurrentRow()
{
    WindowHarness h;
    MainWindow &w = *h.window;
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    appendFrames(w, listOf(3));
    w.setSelectCurrentRow(0);
    w.tableWidget->setFocus();
    QTest::keyClick(w.tableWidget, Qt::Key_Down);
    QCOMPARE(w.tableWidget->currentRow(), 1);

    const QModelIndex index = w.tableWidget->model()->index(1, 2);
    w.tableWidget->editItem(w.tableWidget->item(1, 2));
    auto *edit = qobject_cast<QLineEdit *>(w.tableWidget->indexWidget(index));
    QVERIFY(edit);
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("700"));
    QTest::keyClick(edit, Qt::Key_Return);
    QTRY_VERIFY(!w.tableWidget->indexWidget(index));
    QCOMPARE(w.actions().at(1).duration, qint64(700));
    QCOMPARE(w.tableWidget->currentRow(), 1);
    QCOMPARE(markerRow(w), 0);
    VERIFY_TABLE_SHOWING(w, false);
}

QTEST_MAIN(TestActionList)
#include "tst_actionlist.moc"
