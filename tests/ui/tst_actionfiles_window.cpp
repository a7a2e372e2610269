// Action files in the window: saving through the save dialog, opening and integrating
// through the open dialog, what a file that cannot be loaded leaves behind, and a round
// trip between servo types.
#include "editorsupport.h"
#include "examplegroup.h"
#include "filesupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>

using namespace editor;
using files::entries;

namespace {

QString fixture(const QString &name)
{
    return QStringLiteral(VEXLO_FIXTURES "/window/") + name;
}

// The list that files are opened over: five frames, 100 .. 500 ms.
ActionList fiveFrames()
{
    ActionList frames;
    for (int i = 1; i <= 5; ++i)
        frames << frame(100 * i, {200 + i, 300 + i, 400 + i, 500 + i, 600 + i, 700 + i});
    return frames;
}

ActionList threeFrames()
{
    return {frame(1000, {226, 500, 177, 129, 408, 500}), frame(500, {300, 600, 700, 800, 125, 875}),
            frame(250, {0, 65535, 1, 2, 3, 4})};
}

ActionList twoJsonFrames()
{
    return {frame(800, {1500, 1400, 1300, 1200, 1100, 1000}), frame(1200, {600, 700, 800, 900, 1000, 1100})};
}

// Connects a harness with the given servo type; 0 stays unconnected, as at start.
void connectAs(WindowHarness &h, int servoType)
{
    if (servoType != 0)
        h.connectWithServoType(servoType);
    QCOMPARE(h.window->currentServoType(), servoType);
}

} // namespace

Q_DECLARE_METATYPE(ActionList)

class TestActionFilesWindow : public QObject
{
    Q_OBJECT
private slots:
    void init() { diag::silence(); }
    void saveWritesExactText_data();
    void saveWritesExactText();
    void saveEmptyListAsksToAddFirst();
    void saveCancelledDoesNothing();
    void savedNameGetsTheSuffix_data();
    void savedNameGetsTheSuffix();
    void saveFails_data();
    void saveFails();
    void saveFailingPartWayKeepsOldFile();
    void openAndIntegrate_data();
    void openAndIntegrate();
    void fileThatCannotBeLoaded_data();
    void fileThatCannotBeLoaded();
    void cancelledOpenDoesNothing_data();
    void cancelledOpenDoesNothing();
    void refusedDuringOnlineRun();
    void roundTrip_data();
    void roundTrip();
    void longFilesOpenAndIntegrate();
};

void TestActionFilesWindow::saveWritesExactText_data()
{
    QTest::addColumn<int>("servoType");
    QTest::addColumn<QByteArray>("typeLine");

    QTest::newRow("PWM servos") << 1 << QByteArray("  <Type>PWM Servo</Type>\n");
    QTest::newRow("bus servos") << 2 << QByteArray("  <Type>BUS Servo</Type>\n");
    QTest::newRow("not yet known") << 0 << QByteArray("  <Type/>\n");
}

void TestActionFilesWindow::saveWritesExactText()
{
    QFETCH(int, servoType);
    QFETCH(QByteArray, typeLine);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("group.xml"));
    // A longer file there before is replaced whole.
    QVERIFY(files::write(path, QByteArray(5000, 'x')));

    WindowHarness h;
    MainWindow &w = *h.window;
    connectAs(h, servoType);
    appendFrames(w, example::frames());
    const QStringList shown = tableText(w);
    h.answers << path;
    w.Button_SaveActionGroup->click();

    QCOMPARE(h.requests.size(), 1);
    QCOMPARE(h.requests[0].kind, dialogs::Kind::SaveFile);
    QCOMPARE(h.requests[0].title, en("choose_path_save"));
    QCOMPARE(h.requests[0].text, QStringLiteral("xml Files (*.xml)"));
    QCOMPARE(files::bytesOf(path), example::savedText(typeLine));
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("group.xml")});
    QCOMPARE(toastKind(w), QStringLiteral("success"));
    QCOMPARE(toastText(w), en("save_file_success"));
    // Saving changes neither the list nor the path shown.
    QCOMPARE(w.actions(), example::frames());
    QCOMPARE(tableText(w), shown);
    QCOMPARE(w.filePathLabel->text(), QString());
}

void TestActionFilesWindow::saveEmptyListAsksToAddFirst()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    WindowHarness h;
    MainWindow &w = *h.window;
    h.answers << dir.filePath(QStringLiteral("group.xml"));
    w.Button_SaveActionGroup->click();

    QCOMPARE(h.requests.size(), 1);
    QCOMPARE(h.requests[0].kind, dialogs::Kind::Information);
    QCOMPARE(h.requests[0].title, en("save_file"));
    QCOMPARE(h.requests[0].text, en("add_action_first"));
    QVERIFY(entries(dir.path()).isEmpty());
    QCOMPARE(toastKind(w), QString());
}

void TestActionFilesWindow::saveCancelledDoesNothing()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    WindowHarness h;
    MainWindow &w = *h.window;
    appendFrames(w, example::frames());
    w.Button_SaveActionGroup->click(); // no answer: the dialog was cancelled

    QCOMPARE(h.requests.size(), 1);
    QCOMPARE(h.requests[0].kind, dialogs::Kind::SaveFile);
    QCOMPARE(toastKind(w), QString());
    QVERIFY(entries(dir.path()).isEmpty());
    QCOMPARE(w.actions(), example::frames());
}

// A name typed without a suffix is saved with ".xml", so that opening finds the file again
// and reads it; a name that has a suffix of its own keeps it.
void TestActionFilesWindow::savedNameGetsTheSuffix_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("saved");

    QTest::newRow("no suffix") << "t1" << "t1.xml";
    QTest::newRow("a suffix of its own") << "t1.txt" << "t1.txt";
    QTest::newRow("the suffix already") << "t1.xml" << "t1.xml";
    QTest::newRow("a dot in the folder alone") << "a.b/t1" << "a.b/t1.xml";
}

void TestActionFilesWindow::savedNameGetsTheSuffix()
{
    QFETCH(QString, typed);
    QFETCH(QString, saved);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("a.b")));
    WindowHarness h;
    MainWindow &w = *h.window;
    appendFrames(w, example::frames());
    h.answers << dir.filePath(typed);
    w.Button_SaveActionGroup->click();
    QCOMPARE(toastKind(w), QStringLiteral("success"));
    QCOMPARE(files::bytesOf(dir.filePath(saved)), example::savedText("  <Type/>\n"));
    if (saved != typed)
        QVERIFY(!QFileInfo::exists(dir.filePath(typed)));
    if (!saved.endsWith(QLatin1String(".xml")))
        return;

    // The saved file opens again, over another list.
    WindowHarness other;
    appendFrames(*other.window, fiveFrames());
    other.answers << dir.filePath(saved);
    other.window->Button_OpenActionGroup->click();
    QCOMPARE(toastText(*other.window), en("open_file"));
    QCOMPARE(other.window->actions(), example::frames());
}

void TestActionFilesWindow::saveFails_data()
{
    QTest::addColumn<QString>("target");

    QTest::newRow("folder does not exist") << "missing/group.xml";
    QTest::newRow("target is a folder") << "folder.xml";
}

void TestActionFilesWindow::saveFails()
{
    QFETCH(QString, target);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(files::makeFolderTarget(dir.path()));
    const QStringList before = entries(dir.path());

    WindowHarness h;
    MainWindow &w = *h.window;
    appendFrames(w, example::frames());
    h.answers << dir.filePath(target);
    w.Button_SaveActionGroup->click();

    QCOMPARE(toastKind(w), QStringLiteral("error"));
    QCOMPARE(toastText(w), en("do_fail"));
    QCOMPARE(entries(dir.path()), before);
    QCOMPARE(files::folderTargetContent(dir.path()), QByteArray("old"));
    QCOMPARE(w.actions(), example::frames());
}

// The disk fills up while the new text is written: the file it was to replace stays as it
// was and nothing is left beside it. A file size limit makes the failure real, whatever
// the rights of the user running the test.
void TestActionFilesWindow::saveFailingPartWayKeepsOldFile()
{
#ifdef Q_OS_UNIX
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("group.xml"));
    const QByteArray old = example::savedText("  <Type/>\n");
    QVERIFY(files::write(path, old));

    WindowHarness h;
    MainWindow &w = *h.window;
    ActionList frames;
    for (int i = 0; i < 100; ++i)
        frames << frame(1000 + i, {770, 1500, 644, 511, 1255, 1500});
    appendFrames(w, frames);

    h.answers << path;
    {
        files::FileSizeLimit small(1024);
        QVERIFY(small.applied());
        w.Button_SaveActionGroup->click();
    }

    QCOMPARE(toastKind(w), QStringLiteral("error"));
    QCOMPARE(toastText(w), en("do_fail"));
    QCOMPARE(files::bytesOf(path), old);
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("group.xml")});
    QCOMPARE(w.actions(), frames);
#else
    QSKIP("needs a file size limit");
#endif
}

// Over a list of five frames (100 .. 500 ms, row 4 marked): opening replaces the list,
// integrating appends to it; either way row 0 is marked and the total is of the new list.
void TestActionFilesWindow::openAndIntegrate_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("name"); // as the dialog returns it
    QTest::addColumn<bool>("integrate");
    QTest::addColumn<ActionList>("frames");
    QTest::addColumn<int>("marker");

    const ActionList five = fiveFrames();
    QTest::newRow("open xml") << "three_frames.xml" << "three_frames.xml" << false << threeFrames() << 0;
    QTest::newRow("integrate xml") << "three_frames.xml" << "three_frames.xml" << true << five + threeFrames() << 0;
    QTest::newRow("open rob") << "two_frames.rob" << "two_frames.rob" << false << twoJsonFrames() << 0;
    QTest::newRow("integrate rob") << "two_frames.rob" << "two_frames.rob" << true << five + twoJsonFrames() << 0;
    // ".xml" anywhere after the first character picks the XML reader.
    QTest::newRow("xml inside the name") << "three_frames.xml" << "three.xml.bak" << false << threeFrames() << 0;
    QTest::newRow("rob inside the name") << "two_frames.rob" << "wave.rob.txt" << false << twoJsonFrames() << 0;
    QTest::newRow("open empty Table") << "empty_table.xml" << "empty.xml" << false << ActionList() << -1;
    QTest::newRow("integrate empty Table") << "empty_table.xml" << "empty.xml" << true << five << 0;
    QTest::newRow("open empty Actions") << "empty_actions.rob" << "empty.rob" << false << five << 4;
    QTest::newRow("integrate empty Actions") << "empty_actions.rob" << "empty.rob" << true << five << 4;
}

void TestActionFilesWindow::openAndIntegrate()
{
    QFETCH(QString, file);
    QFETCH(QString, name);
    QFETCH(bool, integrate);
    QFETCH(ActionList, frames);
    QFETCH(int, marker);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(name);
    QVERIFY(QFile::copy(fixture(file), path));

    WindowHarness h;
    MainWindow &w = *h.window;
    appendFrames(w, fiveFrames());
    QCOMPARE(markerRow(w), 4);
    h.answers << path;
    (integrate ? w.Button_TandemActionGroup : w.Button_OpenActionGroup)->click();

    QCOMPARE(h.requests.size(), 1);
    QCOMPARE(h.requests[0].kind, dialogs::Kind::OpenFile);
    QCOMPARE(h.requests[0].title, QString());
    QCOMPARE(h.requests[0].text, QStringLiteral("xml Files(*.xml)"));
    QCOMPARE(w.filePathLabel->text(), path);
    QCOMPARE(toastKind(w), QStringLiteral("success"));
    QCOMPARE(toastText(w), en(integrate ? "integrate_file" : "open_file"));
    QCOMPARE(w.actions(), frames);
    QCOMPARE(markerRow(w), marker);
    if (marker == 0)
        QCOMPARE(w.tableWidget->currentRow(), 0);
    if (frames.isEmpty())
        QCOMPARE(w.label_TotalTime->text(), QStringLiteral("0.000s"));
    else
        VERIFY_TABLE(w);
}

// A file that cannot be loaded as a whole is reported as such, and the list, the table,
// the marker and the total stay exactly as they were; the path is still shown.
void TestActionFilesWindow::fileThatCannotBeLoaded_data()
{
    QTest::addColumn<QString>("file"); // a fixture, or empty for none
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("integrate");

    const QList<QPair<QString, QString>> files{
        {"../actions/counts_differ.xml", "counts_differ.xml"}, // shared with the file tests
        {"not_well_formed.xml", "not_well_formed.xml"},
        {"no_table.xml", "no_table.xml"},
        {"double_blank.xml", "double_blank.xml"},
        {"bad_time.xml", "bad_time.xml"},
        {"five_positions.xml", "five_positions.xml"},
        {"entity_expansion.xml", "entity_expansion.xml"},
        {"external_entity.xml", "external_entity.xml"},
        {"not_json.rob", "not_json.rob"},
        {"short_servos.rob", "short_servos.rob"},
        {"duration_text.rob", "duration_text.rob"},
        {"three_frames.xml", "CAPITALS.XML"},        // the extension test is case-sensitive
        {"three_frames.xml", "frames.txt"},          // neither ".xml" nor ".rob"
        {"two_frames.rob", "two_frames.rob.xml"},    // ".xml" wins: JSON read as XML
        {QString(), "absent.xml"},                   // vanished after the dialog
        {QString(), "folder.xml"},                   // a folder
        {QString(), "absent.rob"},
        {QString(), "folder.rob"},
    };
    for (const auto &f : files) {
        for (bool integrate : {false, true}) {
            const QString tag = QStringLiteral("%1 %2").arg(integrate ? "integrate" : "open", f.second);
            QTest::newRow(qPrintable(tag)) << f.first << f.second << integrate;
        }
    }
}

void TestActionFilesWindow::fileThatCannotBeLoaded()
{
    QFETCH(QString, file);
    QFETCH(QString, name);
    QFETCH(bool, integrate);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(name);
    if (name.startsWith(QLatin1String("folder.")))
        QVERIFY(QDir(dir.path()).mkdir(name));
    else if (!file.isEmpty())
        QVERIFY(QFile::copy(fixture(file), path));

    WindowHarness h;
    MainWindow &w = *h.window;
    appendFrames(w, fiveFrames());
    w.setSelectCurrentRow(2);
    const QStringList shown = tableText(w);
    const QString total = w.label_TotalTime->text();
    h.answers << path;
    (integrate ? w.Button_TandemActionGroup : w.Button_OpenActionGroup)->click();

    QCOMPARE(toastKind(w), QStringLiteral("error"));
    QCOMPARE(toastText(w), en("file_load_fail"));
    QCOMPARE(w.filePathLabel->text(), path);
    QCOMPARE(w.actions(), fiveFrames());
    QCOMPARE(tableText(w), shown);
    QCOMPARE(w.label_TotalTime->text(), total);
    QCOMPARE(w.tableWidget->currentRow(), 2);
    VERIFY_TABLE(w);
}

void TestActionFilesWindow::cancelledOpenDoesNothing_data()
{
    QTest::addColumn<bool>("integrate");
    QTest::newRow("open") << false;
    QTest::newRow("integrate") << true;
}

void TestActionFilesWindow::cancelledOpenDoesNothing()
{
    QFETCH(bool, integrate);

    WindowHarness h;
    MainWindow &w = *h.window;
    appendFrames(w, fiveFrames());
    w.filePathLabel->setText(QStringLiteral("/earlier/group.xml"));
    (integrate ? w.Button_TandemActionGroup : w.Button_OpenActionGroup)->click();

    QCOMPARE(h.requests.size(), 1);
    QCOMPARE(w.filePathLabel->text(), QStringLiteral("/earlier/group.xml"));
    QCOMPARE(toastKind(w), QString());
    QCOMPARE(w.actions(), fiveFrames());
}

// During an online run the three file buttons do nothing and show nothing.
void TestActionFilesWindow::refusedDuringOnlineRun()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("three.xml"));
    QVERIFY(QFile::copy(fixture(QStringLiteral("three_frames.xml")), path));

    WindowHarness h;
    MainWindow &w = *h.window;
    h.connectWithServoType(1);
    appendFrames(w, {frame(60000, {770, 1500, 644, 511, 1255, 1500})});
    w.Button_Run->click();
    QTRY_COMPARE(h.link->framesOf(3).size(), 1);
    QVERIFY(w.isRunningOnline());
    w.toast()->timeOutSignal();
    h.requests.clear();

    for (QPushButton *button : {w.Button_OpenActionGroup, w.Button_TandemActionGroup,
                                w.Button_SaveActionGroup}) {
        h.answers = QStringList{path};
        button->click();
    }
    QVERIFY(h.requests.isEmpty());
    QCOMPARE(toastKind(w), QString());
    QCOMPARE(w.filePathLabel->text(), QString());
    QCOMPARE(w.actions().size(), 1);
    QCOMPARE(files::bytesOf(path), files::bytesOf(fixture(QStringLiteral("three_frames.xml"))));
}

// A file saved under one servo type opens under another with every value as saved: no
// conversion and no clamping to the sliders' ranges, durations beyond 16 bits included.
void TestActionFilesWindow::roundTrip_data()
{
    QTest::addColumn<int>("saveType");
    QTest::addColumn<int>("openType");

    QTest::newRow("bus servos to PWM servos") << 2 << 1;
    QTest::newRow("PWM servos to bus servos") << 1 << 2;
    QTest::newRow("unknown to PWM servos") << 0 << 1;
    QTest::newRow("PWM servos to unknown") << 1 << 0;
}

void TestActionFilesWindow::roundTrip()
{
    QFETCH(int, saveType);
    QFETCH(int, openType);

    const ActionList frames{
        frame(1000, {226, 500, 177, 129, 408, 500}),
        frame(0, {770, 1500, 644, 511, 1255, 1500}),
        frame(3000000, {0, 65535, 125, 875, 2500, 500}),
        frame(70000, {100, 3000, 1, 2, 3, 4}),
    };
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("trip.xml"));
    {
        WindowHarness h;
        connectAs(h, saveType);
        appendFrames(*h.window, frames);
        h.answers << path;
        h.window->Button_SaveActionGroup->click();
        QCOMPARE(toastKind(*h.window), QStringLiteral("success"));
    }
    WindowHarness h;
    MainWindow &w = *h.window;
    connectAs(h, openType);
    appendFrames(w, fiveFrames());
    h.answers << path;
    w.Button_OpenActionGroup->click();
    QCOMPARE(toastKind(w), QStringLiteral("success"));
    QCOMPARE(w.actions(), frames);
    QCOMPARE(markerRow(w), 0);
    VERIFY_TABLE(w);
}

// Long files go through the same paths: a long list replaced by a short one and the other
// way round, and a long file appended to itself.
void TestActionFilesWindow::longFilesOpenAndIntegrate()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ActionList frames;
    for (int i = 0; i < 3000; ++i)
        frames << frame(i % 7 * 100, {600 + i % 900, 500 + i % 2000, 700, 800, 900, 1000 + i});
    const QString longPath = dir.filePath(QStringLiteral("long.xml"));
    const QString shortPath = dir.filePath(QStringLiteral("three.xml"));
    QVERIFY(QFile::copy(fixture(QStringLiteral("three_frames.xml")), shortPath));

    WindowHarness h;
    MainWindow &w = *h.window;
    QVERIFY(openAsFile(w, longPath, frames));
    QCOMPARE(w.actions(), frames);
    VERIFY_TABLE(w);
    w.setSelectCurrentRow(2999);
    QVERIFY(w.openxmlActionFileUpdate(shortPath, false));
    QCOMPARE(w.actions(), threeFrames());
    QCOMPARE(markerRow(w), 0);
    VERIFY_TABLE(w);
    QVERIFY(w.openxmlActionFileUpdate(longPath, true));
    QVERIFY(w.openxmlActionFileUpdate(longPath, true));
    QCOMPARE(w.actions(), threeFrames() + frames + frames);
    QCOMPARE(w.tableWidget->item(6002, 1)->text(), QStringLiteral("6003"));
    QCOMPARE(markerRow(w), 0);
    VERIFY_TABLE(w);
}

QTEST_MAIN(TestActionFilesWindow)
#include "tst_actionfiles_window.moc"
