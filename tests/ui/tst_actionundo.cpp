// Undo and redo of the frame list in the window, through the keys a user presses: each
// edit taken back and made again, a long random run of edits taken back whole and made
// again whole, the refusal during an online run, and text entries keeping their keys.
#include "activewindow.h"
#include "armframes.h"
#include "editorsupport.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSlider>
#include <QTemporaryDir>

#include <memory>

using armframes::angleReply;
using armframes::cmd::kMove;
using armframes::cmd::kReadAngle;
using namespace editor;

namespace {


// The keys, sent as the user types them to whatever has the focus.
void undoKey(QWidget *target)
{
    QTest::keyClick(target, Qt::Key_Z, Qt::ControlModifier);
}

void redoKey(QWidget *target, bool withY)
{
    if (withY)
        QTest::keyClick(target, Qt::Key_Y, Qt::ControlModifier);
    else
        QTest::keyClick(target, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
}

// Everything the user sees of the frame list, and the list itself.
struct Seen {
    ActionList frames;
    QStringList table;
    QString total;

    static Seen of(const MainWindow &w)
    {
        return {w.actions(), tableText(w), w.label_TotalTime->text()};
    }
};

bool showWindow(MainWindow &w)
{
    return makeActive(w);
}

// Types `text` into the duration cell of `row` through the table's own editor and commits
// it with Return.
bool typeDuration(MainWindow &w, int row, const QString &text)
{
    clickCell(w, row, 2);
    w.tableWidget->editItem(w.tableWidget->item(row, 2));
    const QModelIndex index = w.tableWidget->model()->index(row, 2);
    auto *edit = qobject_cast<QLineEdit *>(w.tableWidget->indexWidget(index));
    if (!edit)
        return false;
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
    return QTest::qWaitFor([&] { return !w.tableWidget->indexWidget(index); });
}

} // namespace

class TestActionUndo : public QObject
{
    Q_OBJECT
private slots:
    void init() { diag::silence(); }
    void eachEdit_data();
    void eachEdit();
    void durationEditsOfOneCellFold();
    void openDurationEditIsAStepOfItsOwn_data();
    void openDurationEditIsAStepOfItsOwn();
    void randomEditsUndoneAndRedone();
    void thousandStepsDeep();
    void refusedDuringOnlineRun();
    void textEntriesKeepTheirKeys_data();
    void textEntriesKeepTheirKeys();
    void undoPutsTheMarkerBack_data();
    void undoPutsTheMarkerBack();
    void editThatChangesNothingKeepsTheRedo_data();
    void editThatChangesNothingKeepsTheRedo();
};

// Each edit of the frame list on a list of four (100 .. 400) with row 1 current, then
// Ctrl+Z, Ctrl+Shift+Z, Ctrl+Z and Ctrl+Y: the list, the table with its marker and the
// total go back to exactly what they were before the edit and forth to what the edit
// made, and nothing is sent to the arm.
void TestActionUndo::eachEdit_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("edit");

    QTest::newRow("add") << 4 << 1 << "add";
    QTest::newRow("add to empty") << 0 << -1 << "add";
    QTest::newRow("insert") << 4 << 1 << "insert";
    QTest::newRow("insert into empty") << 0 << -1 << "insert";
    QTest::newRow("update") << 4 << 1 << "update";
    QTest::newRow("delete") << 4 << 1 << "delete";
    QTest::newRow("delete last") << 4 << 3 << "delete";
    QTest::newRow("delete only") << 1 << 0 << "delete";
    QTest::newRow("move up") << 4 << 1 << "up";
    QTest::newRow("move down") << 4 << 1 << "down";
    QTest::newRow("delete all") << 4 << 1 << "delete all";
    QTest::newRow("open") << 4 << 1 << "open";
    QTest::newRow("open over empty") << 0 << -1 << "open";
    QTest::newRow("append file") << 4 << 1 << "append";
    QTest::newRow("append file to empty") << 0 << -1 << "append";
    QTest::newRow("duration typed") << 4 << 1 << "duration";
    QTest::newRow("duration typed in another row") << 4 << 1 << "duration elsewhere";
    QTest::newRow("read angles") << 4 << 1 << "read angles";
}

void TestActionUndo::eachEdit()
{
    QFETCH(int, count);
    QFETCH(int, current);
    QFETCH(QString, edit);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("three.xml"));
    QVERIFY(actionfile::saveXmlFile(file, {listFrame(7000), listFrame(8000), listFrame(9000)}, 1, nullptr));

    WindowHarness h;
    MainWindow &w = *h.window;
    h.connectWithServoType(1);
    QVERIFY(showWindow(w));
    appendFrames(w, listOf(count));
    if (current >= 0)
        w.setSelectCurrentRow(current);
    setSliders(w, {{600, 700, 800, 900, 1000, 1100}});
    w.lineEdit_time->setText(QStringLiteral("900"));
    const std::array<int, 6> read{{1400, 1300, 1200, 1100, 1000, 900}};
    h.link->setReplier([read](const QByteArray &f) {
        return f.size() >= 4 && quint8(f[3]) == kReadAngle ? angleReply(read) : QByteArray();
    });
    const Seen before = Seen::of(w);

    if (QPushButton *button = editButton(w, edit)) {
        button->click();
    } else if (edit == QLatin1String("delete all")) {
        h.answers << QStringLiteral("yes");
        w.Button_DelectAllAction->click();
    } else if (edit == QLatin1String("open")) {
        h.answers << file;
        w.Button_OpenActionGroup->click();
    } else if (edit == QLatin1String("append")) {
        h.answers << file;
        w.Button_TandemActionGroup->click();
    } else if (edit == QLatin1String("duration")) {
        QVERIFY(typeDuration(w, current, QStringLiteral("2500")));
    } else if (edit == QLatin1String("duration elsewhere")) {
        QVERIFY(typeDuration(w, 3, QStringLiteral("2500")));
    } else if (edit == QLatin1String("read angles")) {
        w.Button_ReadAngle->click();
        QTRY_COMPARE(w.actions().size(), count + 1);
    } else {
        QFAIL(qPrintable(QStringLiteral("unknown edit ") + edit));
    }
    const Seen after = Seen::of(w);
    QVERIFY(after.frames != before.frames);
    VERIFY_TABLE(w);
    h.link->clearFrames();

    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus);
    for (bool withY : {false, true}) {
        undoKey(focus);
        const Seen back = Seen::of(w);
        QCOMPARE(back.frames, before.frames);
        // The marker goes back to where it was, but for a typed duration, which marks the
        // row it was typed in (the click into that row had moved the marker there).
        if (edit == QLatin1String("duration elsewhere"))
            QCOMPARE(markerRow(w), 3);
        else
            QCOMPARE(back.table, before.table);
        // A list never changed still reads "0"; a change and its undo show the sum.
        QCOMPARE(back.total, count == 0 ? QStringLiteral("0.000s") : before.total);
        VERIFY_TABLE(w);

        redoKey(focus, withY);
        const Seen again = Seen::of(w);
        QCOMPARE(again.frames, after.frames);
        QCOMPARE(again.table, after.table);
        QCOMPARE(again.total, after.total);
        VERIFY_TABLE(w);
    }
    // Nothing is left to redo.
    redoKey(focus, true);
    QCOMPARE(w.actions(), after.frames);
    QVERIFY(h.link->frames().isEmpty());
}

// Durations typed into one cell one after another are one step to take back; typed back
// to where the cell started, they leave no step, and the key takes back the edit before.
void TestActionUndo::durationEditsOfOneCellFold()
{
    WindowHarness h;
    MainWindow &w = *h.window;
    QVERIFY(showWindow(w));
    appendFrames(w, listOf(3));
    w.setSelectCurrentRow(0);
    w.Button_AddAction->click();
    const ActionList added = w.actions();

    QVERIFY(typeDuration(w, 1, QStringLiteral("2500")));
    QVERIFY(typeDuration(w, 1, QStringLiteral("1700")));
    QVERIFY(typeDuration(w, 2, QStringLiteral("50")));
    ActionList typed = added;
    typed[1].duration = 1700;
    ActionList typedBoth = typed;
    typedBoth[2].duration = 50;
    QCOMPARE(w.actions(), typedBoth);

    undoKey(w.tableWidget);
    QCOMPARE(w.actions(), typed);
    undoKey(w.tableWidget);
    QCOMPARE(w.actions(), added);
    VERIFY_TABLE(w);

    // There and back again in one cell: no step remains of it.
    QVERIFY(typeDuration(w, 1, QStringLiteral("3000")));
    QVERIFY(typeDuration(w, 1, QStringLiteral("200")));
    QCOMPARE(w.actions(), added);
    undoKey(w.tableWidget);
    QCOMPARE(w.actions(), listOf(3));
    VERIFY_TABLE(w);
}

// A duration still being typed when another edit comes (a button pressed without taking
// the focus, a file opened) reaches its frame first, as a step of its own: the first
// Ctrl+Z takes back the other edit alone, the second the typed duration.
void TestActionUndo::openDurationEditIsAStepOfItsOwn_data()
{
    QTest::addColumn<QString>("edit");

    QTest::newRow("update") << "update";
    QTest::newRow("delete") << "delete";
    QTest::newRow("move up") << "up";
    QTest::newRow("insert") << "insert";
    QTest::newRow("file opened") << "open";
}

void TestActionUndo::openDurationEditIsAStepOfItsOwn()
{
    QFETCH(QString, edit);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("two.xml"));
    QVERIFY(actionfile::saveXmlFile(file, {listFrame(40), listFrame(50)}, 1, nullptr));

    WindowHarness h;
    MainWindow &w = *h.window;
    QVERIFY(showWindow(w));
    appendFrames(w, listOf(3));
    w.lineEdit_time->setText(QStringLiteral("900"));
    clickCell(w, 1, 2);
    w.tableWidget->editItem(w.tableWidget->item(1, 2));
    auto *editor = qobject_cast<QLineEdit *>(w.tableWidget->indexWidget(w.tableWidget->model()->index(1, 2)));
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("1700"));

    if (QPushButton *button = editButton(w, edit))
        button->click();
    else
        QVERIFY(w.openxmlActionFileUpdate(file, false));
    const ActionList after = w.actions();
    ActionList typed = listOf(3);
    typed[1].duration = 1700;
    QVERIFY(after != typed);
    VERIFY_TABLE(w);

    w.tableWidget->setFocus();
    QTRY_VERIFY(w.tableWidget->hasFocus());
    undoKey(w.tableWidget);
    QCOMPARE(w.actions(), typed);
    VERIFY_TABLE(w);
    undoKey(w.tableWidget);
    QCOMPARE(w.actions(), listOf(3));
    VERIFY_TABLE(w);
    redoKey(w.tableWidget, false);
    redoKey(w.tableWidget, true);
    QCOMPARE(w.actions(), after);
    VERIFY_TABLE(w);
}

// 500 edits of every kind, drawn from a fixed seed, among clicks that move the marker.
// Taking them all back walks through the lists the edits made in reverse order, one or
// more at a time (typed durations of one cell fold), down to the empty list it started
// from; making them all again walks forward to the last list. The table agrees with the
// list at every step.
void TestActionUndo::randomEditsUndoneAndRedone()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString three = dir.filePath(QStringLiteral("three.xml"));
    const QString five = dir.filePath(QStringLiteral("five.xml"));
    QVERIFY(actionfile::saveXmlFile(three, listOf(3), 1, nullptr));
    QVERIFY(actionfile::saveXmlFile(five, {listFrame(11), listFrame(22), listFrame(33),
                                           listFrame(44), listFrame(55)}, 1, nullptr));

    WindowHarness h;
    MainWindow &w = *h.window;
    QVERIFY(showWindow(w));
    QRandomGenerator random(14);
    auto below = [&](int n) { return n > 0 ? int(random.bounded(quint32(n))) : 0; };

    QList<ActionList> lists{w.actions()};
    while (lists.size() <= 500) {
        const int rows = w.actions().size();
        if (rows > 0 && below(4) == 0)
            w.setSelectCurrentRow(below(rows));
        for (QSlider *slider : {w.slider_servo1, w.slider_servo2, w.slider_servo3,
                                w.slider_servo4, w.slider_servo5, w.slider_servo6})
            slider->setValue(slider->minimum() + below(slider->maximum() - slider->minimum() + 1));
        w.lineEdit_time->setText(QString::number(below(5000)));

        const int kind = below(100);
        if (kind < 25) {
            w.Button_AddAction->click();
        } else if (kind < 37) {
            w.Button_InsertAction->click();
        } else if (kind < 45) {
            w.Button_UpdateAction->click();
        } else if (kind < 58) {
            w.Button_DelectAction->click();
        } else if (kind < 64) {
            w.Button_MoveUpAction->click();
        } else if (kind < 70) {
            w.Button_MoveDownAction->click();
        } else if (kind < 82) {
            if (rows == 0)
                continue;
            // Now and then the same cell twice in a row, which folds into one step.
            const int row = below(4) == 0 ? qMin(rows - 1, 0) : below(rows);
            w.tableWidget->item(row, 2)->setText(QString::number(1 + below(3000000)));
        } else if (kind < 88) {
            QList<int> read;
            for (int i = 0; i < 6; ++i)
                read << below(3000);
            w.read_change_ui(MainWindow::READ_ANGLE, read);
        } else if (kind < 92) {
            h.answers << (below(2) ? three : five);
            w.Button_OpenActionGroup->click();
        } else if (kind < 97) {
            h.answers << (below(2) ? three : five);
            w.Button_TandemActionGroup->click();
        } else {
            h.answers << QStringLiteral("yes");
            w.Button_DelectAllAction->click();
        }
        VERIFY_TABLE(w);
        lists << w.actions();
    }
    QVERIFY(lists.last() != lists.first());

    // Each press lands on a list made earlier (later, for redo) than the one before it.
    int at = lists.size() - 1;
    for (int press = 0; press < lists.size(); ++press) {
        undoKey(w.tableWidget);
        int found = at;
        while (found >= 0 && lists.at(found) != w.actions())
            --found;
        QVERIFY2(found >= 0, qPrintable(QStringLiteral("undo %1 gave a list no edit made").arg(press)));
        at = found;
        VERIFY_TABLE(w);
    }
    QCOMPARE(w.actions(), lists.first());
    QCOMPARE(at, 0);
    for (int press = 0; press < lists.size(); ++press) {
        redoKey(w.tableWidget, press % 2);
        int found = at;
        while (found < lists.size() && lists.at(found) != w.actions())
            ++found;
        QVERIFY2(found < lists.size(), qPrintable(QStringLiteral("redo %1 gave a list no edit made").arg(press)));
        at = found;
        VERIFY_TABLE(w);
    }
    QCOMPARE(w.actions(), lists.last());
}

// A thousand frames added one by one are taken back to the empty list and made again.
void TestActionUndo::thousandStepsDeep()
{
    WindowHarness h;
    MainWindow &w = *h.window;
    QVERIFY(showWindow(w));
    for (int i = 1; i <= 1000; ++i) {
        w.lineEdit_time->setText(QString::number(i));
        w.Button_AddAction->click();
    }
    const ActionList full = w.actions();
    QCOMPARE(full.size(), 1000);
    for (int i = 0; i < 1000; ++i)
        undoKey(w.tableWidget);
    QVERIFY(w.actions().isEmpty());
    QCOMPARE(w.tableWidget->rowCount(), 0);
    for (int i = 0; i < 1000; ++i)
        redoKey(w.tableWidget, false);
    QCOMPARE(w.actions(), full);
    VERIFY_TABLE(w);
}

// While an online run plays (its first frame lasting a minute), both keys return at once
// and show nothing: the list, the table and the arm see nothing of them. Once the run is
// stopped the same keys work again.
void TestActionUndo::refusedDuringOnlineRun()
{
    WindowHarness h;
    MainWindow &w = *h.window;
    h.connectWithServoType(1);
    QVERIFY(showWindow(w));
    appendFrames(w, {listFrame(60000), listFrame(200)});
    w.Button_AddAction->click();
    w.Button_AddAction->click();
    undoKey(w.tableWidget);
    const ActionList three = w.actions();
    QCOMPARE(three.size(), 3);
    w.Button_Run->click();
    QTRY_COMPARE(h.link->framesOf(kMove).size(), 1);
    QVERIFY(w.isRunningOnline());
    QTRY_COMPARE(markerRow(w), 0);
    w.setSelectCurrentRow(2);
    const QStringList table = tableText(w);
    w.toast()->timeOutSignal();
    h.requests.clear();

    undoKey(w.tableWidget);
    redoKey(w.tableWidget, false);
    redoKey(w.tableWidget, true);

    QCOMPARE(w.actions(), three);
    QCOMPARE(tableText(w), table);
    QCOMPARE(h.link->framesOf(kMove).size(), 1);
    QVERIFY(h.requests.isEmpty());
    QCOMPARE(toastKind(w), QString());
    QVERIFY(w.isRunningOnline());

    // The stop click clears the run at once; the pass ends only after its minute.
    w.Button_Run->click();
    QVERIFY(!w.isRunningOnline());
    redoKey(w.tableWidget, true);
    QCOMPARE(w.actions().size(), 4);
    undoKey(w.tableWidget);
    undoKey(w.tableWidget);
    QCOMPARE(w.actions().size(), 2);
    VERIFY_TABLE(w);
    QCOMPARE(h.link->framesOf(kMove).size(), 1);
}

// With the focus in a text entry the keys are the entry's own: the frame list keeps its
// last edit, and the entry does with the key what it does by itself. The time entry
// ignores every key but digits, Backspace and the arrows; the cell editor and the number
// boxes take their typing back. Back in the table, the same key undoes the last edit.
void TestActionUndo::textEntriesKeepTheirKeys_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("takesBack"); // whether Ctrl+Z brings back the text before typing

    QTest::newRow("time entry") << "time" << false;
    QTest::newRow("duration cell editor") << "cell" << true;
    QTest::newRow("number box") << "box" << true;
}

void TestActionUndo::textEntriesKeepTheirKeys()
{
    QFETCH(QString, entry);
    QFETCH(bool, takesBack);

    WindowHarness h;
    MainWindow &w = *h.window;
    QVERIFY(showWindow(w));
    appendFrames(w, listOf(2));
    w.setSelectCurrentRow(1);
    w.Button_AddAction->click();
    w.Button_AddAction->click();
    undoKey(w.tableWidget);
    // One edit to take back and one to make again.
    const ActionList edited = w.actions();
    QCOMPARE(edited.size(), 3);

    QLineEdit *edit = nullptr;
    QWidget *typedInto = nullptr;
    if (entry == QLatin1String("time")) {
        edit = w.lineEdit_time;
        typedInto = edit;
    } else if (entry == QLatin1String("cell")) {
        clickCell(w, 1, 2);
        w.tableWidget->editItem(w.tableWidget->item(1, 2));
        edit = qobject_cast<QLineEdit *>(w.tableWidget->indexWidget(w.tableWidget->model()->index(1, 2)));
        typedInto = edit;
    } else {
        edit = w.doubleSpinBox_servo1->findChild<QLineEdit *>();
        typedInto = w.doubleSpinBox_servo1;
    }
    QVERIFY(edit);
    typedInto->setFocus();
    QTRY_VERIFY(edit->hasFocus());
    const QString start = edit->text();
    edit->end(false);
    QTest::keyClick(typedInto, Qt::Key_Backspace);
    const QString typed = edit->text();
    QVERIFY(typed != start);

    undoKey(typedInto);
    QCOMPARE(edit->text(), takesBack ? start : typed);
    QCOMPARE(w.actions(), edited);
    redoKey(typedInto, true);
    redoKey(typedInto, false);
    QCOMPARE(w.actions(), edited);

    // The cell editor is left without committing, so its text makes no edit of its own.
    if (entry == QLatin1String("cell"))
        QTest::keyClick(edit, Qt::Key_Escape);
    w.tableWidget->setFocus();
    QTRY_VERIFY(w.tableWidget->hasFocus());
    QCOMPARE(w.actions(), edited);
    undoKey(w.tableWidget);
    QCOMPARE(w.actions(), listOf(2));
    VERIFY_TABLE(w);
}


// The arrow keys move the table's current row away from the marked frame; an edit of the
// current row taken back puts the marker back on the frame that was marked, not on the
// row the keys had reached.
void TestActionUndo::undoPutsTheMarkerBack_data()
{
    QTest::addColumn<QString>("edit");
    QTest::newRow("update") << "update";
    QTest::newRow("delete") << "delete";
    QTest::newRow("move up") << "up";
    QTest::newRow("move down") << "down";
}

void TestActionUndo::undoPutsTheMarkerBack()
{
    QFETCH(QString, edit);
    WindowHarness h;
    MainWindow &w = *h.window;
    h.connectWithServoType(1);
    QVERIFY(showWindow(w));
    appendFrames(w, listOf(4));
    setSliders(w, {{600, 700, 800, 900, 1000, 1100}});
    w.lineEdit_time->setText(QStringLiteral("900"));
    w.setSelectCurrentRow(1);
    w.tableWidget->setFocus();
    QTest::keyClick(w.tableWidget, Qt::Key_Down);
    QCOMPARE(w.tableWidget->currentRow(), 2);
    QCOMPARE(markerRow(w), 1);
    const Seen before = Seen::of(w);

    editButton(w, edit)->click();
    QVERIFY(w.actions() != before.frames);
    undoKey(w.tableWidget);
    QCOMPARE(w.actions(), before.frames);
    QCOMPARE(markerRow(w), 1);
    QCOMPARE(tableText(w), before.table);
    VERIFY_TABLE(w);
}

// An edit that leaves the list as it was pushes no step, which would throw away what can
// be redone: after a delete taken back, the redo still brings it back.
void TestActionUndo::editThatChangesNothingKeepsTheRedo_data()
{
    QTest::addColumn<QString>("edit");
    QTest::newRow("update with the row's own values") << "update";
    QTest::newRow("open a file equal to the list") << "open";
    QTest::newRow("move down onto an equal frame") << "down";
}

void TestActionUndo::editThatChangesNothingKeepsTheRedo()
{
    QFETCH(QString, edit);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    WindowHarness h;
    MainWindow &w = *h.window;
    h.connectWithServoType(1);
    QVERIFY(showWindow(w));
    const std::array<int, 6> pose{{600, 700, 800, 900, 1000, 1100}};
    const ActionList list{listFrame(100), frame(900, pose), frame(900, pose)};
    appendFrames(w, list);
    setSliders(w, pose);
    w.lineEdit_time->setText(QStringLiteral("900"));

    w.setSelectCurrentRow(0);
    w.Button_DelectAction->click();
    undoKey(w.tableWidget);
    QCOMPARE(w.actions(), list);

    w.setSelectCurrentRow(1);
    if (edit == QLatin1String("open"))
        QVERIFY(openAsFile(w, dir.filePath(QStringLiteral("same.xml")), list));
    else
        editButton(w, edit)->click();
    QCOMPARE(w.actions(), list);
    VERIFY_TABLE(w);

    redoKey(w.tableWidget, true);
    QCOMPARE(w.actions(), list.mid(1));
    VERIFY_TABLE(w);
}

QTEST_MAIN(TestActionUndo)
#include "tst_actionundo.moc"
