// Groups stored on the controller, through the window over a recording link: refusals,
// the download frame by frame with its acknowledgements, run, stop and erase.
#include "groupsupport.h"

#include <QComboBox>

using namespace groups;

// Tests of the stored-group buttons, each on its own WindowHarness. The link records what is
// written, and a replier, where one is set, answers each frame as the controller would. Download
// and erase finish after the click, so those tests wait for a visible sign, the button or the
// toast; run and stop are checked straight after it.
class TestStored : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each test function and each data row.
    void init() { diag::silence(); }

    void refusedWithThePortClosed_data();
    void refusedWithThePortClosed();
    void refusedDuringAnOnlineRunExceptStop_data();
    void refusedDuringAnOnlineRunExceptStop();
    void downloadOfAnEmptyTableShowsABox();

    void downloadOutcome_data();
    void downloadOutcome();
    void downloadSendsTheWholeGroup_data();
    void downloadSendsTheWholeGroup();
    void groupThatCannotBeStoredWholeWritesNothing_data();
    void groupThatCannotBeStoredWholeWritesNothing();
    void editsDuringADownloadChangeNothingSent();
    void losingThePortEndsTheDownload();

    void runAndStopWriteAtOnce_data();
    void runAndStopWriteAtOnce();
    void eraseLooksForItsAcknowledgement_data();
    void eraseLooksForItsAcknowledgement();
    void eraseCountsOnlyWhatFollowsIt();
};

namespace {

// Finds a button by its object name, so that a data row can name the button it presses. The
// callers use the result unchecked.
QPushButton *button(MainWindow &w, const QString &name)
{
    return w.findChild<QPushButton *>(name);
}

// A run that stays active until stopped: frames long enough for a few clicks.
void startLoopingRun(WindowHarness &h)
{
    // Needs a connected link. The log is cleared before the click, so the first move counted is
    // the run's own; returning only after it means that the run has really begun.
    MainWindow &w = *h.window;
    addFrames(w, {300});
    w.checkBox->setChecked(true);
    h.link->clearFrames();
    w.Button_Run->click();
    QTRY_COMPARE(h.link->framesOf(kMove).size(), 1);
}

void stopRunAndWait(WindowHarness &h)
{
    MainWindow &w = *h.window;
    const QString over = en("runonline_over");
    // The same button that started the run stops it. The end is announced by a box whose title and
    // text are both the "over" message, and exactly one is expected, so the helper suits one run
    // per harness.
    w.Button_Run->click();
    QTRY_VERIFY_WITH_TIMEOUT(informationCount(h.requests, over, over) == 1, 5000);
    QVERIFY(!w.isRunningOnline());
}

} // namespace

void TestStored::refusedWithThePortClosed_data()
{
    QTest::addColumn<QString>("buttonName");
    QTest::newRow("download") << "Button_Download";
    QTest::newRow("run stored") << "Button_RunAction";
    QTest::newRow("stop stored") << "Button_StopAction";
    QTest::newRow("erase all") << "Button_AllDelect";
}

void TestStored::refusedWithThePortClosed()
{
    QFETCH(QString, buttonName);
    WindowHarness h;
    MainWindow &w = *h.window;
    // A frame in the table keeps the download from being refused for an empty list instead, which
    // would show a box and not this toast.
    addFrames(w, {100});
    button(w, buttonName)->click();
    QCOMPARE(toastKind(w), QStringLiteral("info"));
    QCOMPARE(toastText(w), en("connect_first"));
    // A refusal must leave no trace: no queued task, no disabled button, no box and no frame.
    QCOMPARE(w.pendingTasks(), 0);
    QVERIFY(w.Button_Download->isEnabled());
    QVERIFY(h.requests.isEmpty());
    QVERIFY(h.link->frames().isEmpty());
}

void TestStored::refusedDuringAnOnlineRunExceptStop_data()
{
    QTest::addColumn<QString>("buttonName");
    // The command byte to look for and how often it may appear. Only stopping a stored group gets
    // through during an online run, with one frame.
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("written");
    QTest::newRow("download") << "Button_Download" << kDownload << 0;
    QTest::newRow("run stored") << "Button_RunAction" << kRunStored << 0;
    QTest::newRow("erase all") << "Button_AllDelect" << kErase << 0;
    QTest::newRow("stop stored still acts") << "Button_StopAction" << kStopStored << 1;
}

void TestStored::refusedDuringAnOnlineRunExceptStop()
{
    QFETCH(QString, buttonName);
    QFETCH(int, command);
    QFETCH(int, written);
    WindowHarness h;
    MainWindow &w = *h.window;
    h.connectWithServoType(1);
    // With acknowledgements ready, a download wrongly let through would go on writing frames and
    // so be seen.
    h.link->setReplier(acknowledgeDownloads());
    startLoopingRun(h);
    QVERIFY(w.isRunningOnline());

    button(w, buttonName)->click();
    // Counts by command, because the looping run keeps writing moves of its own to the same log.
    QCOMPARE(h.link->framesOf(command).size(), written);
    QCOMPARE(w.pendingTasks(), 0);
    QVERIFY(w.Button_Download->isEnabled());
    // These refusals are silent, unlike those with the port closed, which show a toast.
    QVERIFY(!w.toast()->isShow);
    QVERIFY(toastText(w).isEmpty());
    QVERIFY(h.requests.isEmpty());

    stopRunAndWait(h);
    // Nothing was queued behind the pass either.
    QCOMPARE(h.link->framesOf(command).size(), written);
}

void TestStored::downloadOfAnEmptyTableShowsABox()
{
    WindowHarness h;
    MainWindow &w = *h.window;
    h.connectWithServoType(1);
    w.Button_Download->click();
    // No frames were added after connecting, and this refusal comes as an information box, not as
    // a toast.
    QCOMPARE(h.requests.size(), 1);
    QCOMPARE(h.requests[0].kind, dialogs::Kind::Information);
    QCOMPARE(h.requests[0].title, en("download"));
    QCOMPARE(h.requests[0].text, en("download_add_first"));
    QVERIFY(w.Button_Download->isEnabled());
    QCOMPARE(w.pendingTasks(), 0);
    QVERIFY(h.link->frames().isEmpty());
}

// Each frame needs bytes that arrive after it was written; bytes left from an earlier
// exchange are not the controller's answer to it.
void TestStored::downloadOutcome_data()
{
    // `leftover` is in the input before the click, `answer` comes back for each download frame,
    // and `written` is how many of the three frames go out.
    QTest::addColumn<QByteArray>("leftover");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("written");
    const QByteArray none;
    const QByteArray lateVersionReply = QByteArray::fromHex("555504010100");
    // The first frame gets no answer, so the download stops there: one frame written and none of
    // the other two.
    QTest::newRow("silent controller") << none << none << false << 1;
    QTest::newRow("leftover input is no acknowledgement") << lateVersionReply << none << false << 1;
    // A single zero byte is enough, as the content of the answer is not looked at. It is built by
    // size because a string literal holding only a zero would give an empty array.
    QTest::newRow("any byte acknowledges") << none << QByteArray(1, '\0') << true << 3;
    QTest::newRow("leftover input, then acknowledgements")
        << lateVersionReply << QByteArray::fromHex("55550219") << true << 3;
}

void TestStored::downloadOutcome()
{
    QFETCH(QByteArray, leftover);
    QFETCH(QByteArray, answer);
    QFETCH(bool, ok);
    QFETCH(int, written);
    WindowHarness h;
    MainWindow &w = *h.window;
    h.connectWithServoType(1);
    addFrames(w, {40, 50, 60});
    h.link->clearFrames();
    // Byte 3 of a frame is its command. Only download frames are answered; anything else gets an
    // empty reply.
    h.link->setReplier([answer](const QByteArray &frame) {
        return quint8(frame.at(3)) == kDownload ? answer : QByteArray();
    });
    // Put in before the click, so these bytes are already waiting when the first frame is written.
    h.link->inject(leftover);

    w.Button_Download->click();
    // The button is disabled within the click itself and enabled again when the download ends,
    // which makes it the signal to wait for.
    QVERIFY(!w.Button_Download->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(w.Button_Download->isEnabled(), 5000);
    QCOMPARE(toastKind(w), ok ? QStringLiteral("success") : QStringLiteral("error"));
    QCOMPARE(toastText(w), ok ? en("download_success") : en("download_fail"));
    QCOMPARE(h.link->framesOf(kDownload).size(), written);
    // Equal to the count above, so nothing but download frames went over the link.
    QCOMPARE(h.link->frames().size(), written);
}

void TestStored::downloadSendsTheWholeGroup_data()
{
    QTest::addColumn<QList<int>>("durations");
    QTest::addColumn<int>("slot");
    // 65535 is the longest duration that 16 bits can hold.
    QTest::newRow("one frame of 65535 ms") << QList<int>{65535} << 0;
    QTest::newRow("three frames into the last slot") << QList<int>{20, 1000, 3000} << 254;
    QList<int> most;
    // 255 is the largest count a byte can hold. The durations run from 20 to 274, all different,
    // so two frames in the wrong order would not go unnoticed.
    for (int i = 0; i < 255; ++i)
        most << 20 + i;
    QTest::newRow("255 frames") << most << 9;
}

void TestStored::downloadSendsTheWholeGroup()
{
    QFETCH(QList<int>, durations);
    QFETCH(int, slot);
    WindowHarness h;
    MainWindow &w = *h.window;
    h.connectWithServoType(1);
    // Moved before the frames are added, so that the group carries these two positions; they are
    // looked for in each frame below.
    w.slider_servo2->setValue(1234);
    w.slider_servo6->setValue(2000);
    addFrames(w, durations);
    w.comboBox_action->setCurrentIndex(slot);
    // Moving the sliders has already written moves, which must not count towards the download.
    h.link->clearFrames();
    h.link->setReplier(acknowledgeDownloads());

    w.Button_Download->click();
    // The long limit is for the row of 255 frames, each of which waits for its acknowledgement
    // before the next goes out.
    QTRY_VERIFY_WITH_TIMEOUT(w.Button_Download->isEnabled(), 60000);
    QCOMPARE(toastText(w), en("download_success"));
    QCOMPARE(toastKind(w), QStringLiteral("success"));

    const QList<QByteArray> sent = h.link->framesOf(kDownload);
    QCOMPARE(sent.size(), durations.size());
    QCOMPARE(h.link->frames().size(), durations.size());
    for (int i = 0; i < sent.size(); ++i) {
        const QByteArray &frame = sent.at(i);
        // Each servo takes three bytes, its ID and a 16-bit position. Servo 2's ID is at byte 13
        // and servo 6's at 25, four servos and twelve bytes later; its position at 26 and 27 ends
        // the frame at 28 bytes.
        QCOMPARE(frame.size(), 28);
        const Download d = decodeDownload(frame);
        QCOMPARE(d.slot, slot);
        QCOMPARE(d.count, durations.size());
        QCOMPARE(d.index, i);
        QCOMPARE(d.duration, durations.at(i));
        QCOMPARE(quint8(frame.at(7)), quint8(6));
        QCOMPARE(quint8(frame.at(13)), quint8(2));
        QCOMPARE(u16At(frame, 14), 1234);
        QCOMPARE(quint8(frame.at(25)), quint8(6));
        QCOMPARE(u16At(frame, 26), 2000);
    }
}

// The controller counts frames in a byte and durations in 16 bits: a group beyond that
// would overwrite the slot with part of itself, so none of it goes out.
void TestStored::groupThatCannotBeStoredWholeWritesNothing_data()
{
    QTest::addColumn<QList<int>>("durations");
    QList<int> tooMany;
    // One frame more than a byte can count.
    for (int i = 0; i < 256; ++i)
        tooMany << 20;
    QTest::newRow("256 frames") << tooMany;
    // The overlong frame is the third, so a check made frame by frame while sending would already
    // have written two.
    QTest::newRow("a frame of 65536 ms after shorter ones") << QList<int>{20, 30, 65536, 40};
}

void TestStored::groupThatCannotBeStoredWholeWritesNothing()
{
    QFETCH(QList<int>, durations);
    WindowHarness h;
    MainWindow &w = *h.window;
    h.connectWithServoType(1);
    addFrames(w, durations);
    // The table itself takes such a group; the limit belongs to the download alone.
    QCOMPARE(w.tableWidget->rowCount(), durations.size());
    h.link->clearFrames();
    h.link->setReplier(acknowledgeDownloads());

    w.Button_Download->click();
    QTRY_VERIFY_WITH_TIMEOUT(w.Button_Download->isEnabled(), 5000);
    QCOMPARE(toastKind(w), QStringLiteral("error"));
    QCOMPARE(toastText(w), en("download_too_long"));
    // The link would have acknowledged frames, so an empty log means that the group was refused
    // before the first write.
    QVERIFY(h.link->frames().isEmpty());
}

void TestStored::editsDuringADownloadChangeNothingSent()
{
    WindowHarness h;
    MainWindow &w = *h.window;
    h.answers << QStringLiteral("yes"); // clearing the list
    h.connectWithServoType(1);
    QList<int> durations;
    // Durations 40 to 51, one value per frame, so that each sent frame can be matched to its
    // place.
    for (int i = 0; i < 12; ++i)
        durations << 40 + i;
    addFrames(w, durations);
    w.comboBox_action->setCurrentIndex(3);
    h.link->clearFrames();
    h.link->setReplier(acknowledgeDownloads());

    w.Button_Download->click();
    QTRY_VERIFY(!h.link->framesOf(kDownload).isEmpty());
    // If all twelve were already out, the edits below would come too late to prove anything.
    QVERIFY(h.link->framesOf(kDownload).size() < durations.size()); // still under way
    w.comboBox_action->setCurrentIndex(8);
    // Changes the last frame's duration from 51 to 777 in the table; the next check confirms that
    // the edit reached the window's list.
    w.tableWidget->item(11, 2)->setText(QStringLiteral("777"));
    QCOMPARE(w.actions().at(11).duration, qint64(777));
    addFrames(w, {90});
    // Takes the confirmation queued above and empties the list while the download still has frames
    // to send.
    w.deleteAllAction();
    QCOMPARE(w.tableWidget->rowCount(), 0);

    QTRY_VERIFY_WITH_TIMEOUT(w.Button_Download->isEnabled(), 10000);
    QCOMPARE(toastText(w), en("download_success"));
    const QList<QByteArray> sent = h.link->framesOf(kDownload);
    // Twelve frames, slot 3 and the first durations, the last still 51. The download must
    // therefore work on a copy taken when it started, not on the live table or the slot box.
    QCOMPARE(sent.size(), durations.size());
    for (int i = 0; i < sent.size(); ++i) {
        const Download d = decodeDownload(sent.at(i));
        QCOMPARE(d.slot, 3);
        QCOMPARE(d.count, durations.size());
        QCOMPARE(d.index, i);
        QCOMPARE(d.duration, durations.at(i));
    }
}

void TestStored::losingThePortEndsTheDownload()
{
    WindowHarness h;
    MainWindow &w = *h.window;
    h.connectWithServoType(1);
    addFrames(w, 5, 40);
    h.link->clearFrames();
    h.link->setReplier(acknowledgeDownloads());

    w.Button_Download->click();
    QTRY_VERIFY(!h.link->framesOf(kDownload).isEmpty());
    // Closed only after at least one frame went out, so the loss falls inside the download. The
    // count is read after closing, since frames may have been added up to that moment.
    h.link->close();
    const int writtenBeforeLoss = h.link->framesOf(kDownload).size();
    QTRY_VERIFY_WITH_TIMEOUT(w.Button_Download->isEnabled(), 5000);
    QCOMPARE(toastKind(w), QStringLiteral("error"));
    QCOMPARE(toastText(w), en("download_fail"));
    // At most a frame that was on its way as the port went.
    QVERIFY(h.link->framesOf(kDownload).size() <= writtenBeforeLoss + 1);
    // Fewer than the group's five frames, which shows that the download broke off and did not
    // simply finish.
    QVERIFY(h.link->framesOf(kDownload).size() < 5);
}

void TestStored::runAndStopWriteAtOnce_data()
{
    QTest::addColumn<QString>("buttonName");
    QTest::addColumn<int>("slot");
    QTest::addColumn<QByteArray>("frame");
    // Byte 4 carries the slot: 00, 07 and fe, which is 254, in the three run rows.
    QTest::newRow("run slot 0") << "Button_RunAction" << 0 << QByteArray::fromHex("55550506000100");
    QTest::newRow("run slot 7") << "Button_RunAction" << 7 << QByteArray::fromHex("55550506070100");
    QTest::newRow("run slot 254") << "Button_RunAction" << 254 << QByteArray::fromHex("55550506fe0100");
    // The final 07 is the command in byte 3, not the slot; the stop frame carries no slot at all.
    QTest::newRow("stop") << "Button_StopAction" << 7 << QByteArray::fromHex("55550207");
}

void TestStored::runAndStopWriteAtOnce()
{
    QFETCH(QString, buttonName);
    QFETCH(int, slot);
    QFETCH(QByteArray, frame);
    WindowHarness h;
    MainWindow &w = *h.window;
    h.connectWithServoType(1);
    w.comboBox_action->setCurrentText(QString::number(slot));
    // The entries are numbered from 0, so an entry's text and its index agree. Were they to
    // differ, the run frame would name the wrong slot.
    QCOMPARE(w.comboBox_action->currentIndex(), slot);
    button(w, buttonName)->click();
    // Written from the click itself, not by the worker.
    QCOMPARE(h.link->frames(), QList<QByteArray>{frame});
    QCOMPARE(w.pendingTasks(), 0);
    QVERIFY(!w.toast()->isShow);
    QVERIFY(h.requests.isEmpty());
}

void TestStored::eraseLooksForItsAcknowledgement_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("ok");
    QTest::newRow("acknowledgement alone") << QByteArray::fromHex("55550208") << true;
    // The reply holds two stray bytes, a whole frame with command 1, the acknowledgement, a frame
    // with command 7 and one more stray byte. It must be searched for, not expected at the start.
    QTest::newRow("acknowledgement amid other frames and stray bytes")
        << QByteArray::fromHex("00ff555504010100" "55550208" "5555020712") << true;
    QTest::newRow("no reply") << QByteArray() << false;
    QTest::newRow("only other frames") << QByteArray::fromHex("55550207" "555504010100") << false;
    // The command matches, but byte 2 is 03 where the acknowledgement has 02, so command 8 alone
    // is not enough.
    QTest::newRow("a longer frame with command 8") << QByteArray::fromHex("5555030800") << false;
    // Ends before the command byte. A partial match must count as a failure once the wait is over.
    QTest::newRow("acknowledgement cut short") << QByteArray::fromHex("555502") << false;
}

void TestStored::eraseLooksForItsAcknowledgement()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, ok);
    WindowHarness h;
    MainWindow &w = *h.window;
    h.connectWithServoType(1);
    h.link->setReplier([reply](const QByteArray &frame) {
        return quint8(frame.at(3)) == kErase ? reply : QByteArray();
    });

    w.Button_AllDelect->click();
    // Unlike the download button, this one stays enabled, so the toast is what marks the end.
    QVERIFY(w.Button_AllDelect->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(w.toast()->isShow, 5000);
    QCOMPARE(toastKind(w), ok ? QStringLiteral("success") : QStringLiteral("error"));
    QCOMPARE(toastText(w), ok ? en("delete_all_file_success") : en("delete_file_fail"));
    // The erase frame has the same bytes as its acknowledgement. One entry also means that a
    // failed erase is not sent again.
    QCOMPARE(h.link->frames(), QList<QByteArray>{QByteArray::fromHex("55550208")});
}

// An erase that was answered too late leaves its acknowledgement in the input; the next
// erase must not take it for its own, or an erase the controller never made looks done.
void TestStored::eraseCountsOnlyWhatFollowsIt()
{
    WindowHarness h;
    MainWindow &w = *h.window;
    h.connectWithServoType(1);
    // The replier stays silent, so the injected acknowledgement is the only one there is, and it
    // was there before the click. Success here could come only from taking the old one.
    h.link->setReplier([](const QByteArray &) { return QByteArray(); });
    h.link->inject(QByteArray::fromHex("55550208"));

    w.Button_AllDelect->click();
    QTRY_VERIFY_WITH_TIMEOUT(w.toast()->isShow, 5000);
    QCOMPARE(toastKind(w), QStringLiteral("error"));
    QCOMPARE(toastText(w), en("delete_file_fail"));
    QCOMPARE(h.link->frames(), QList<QByteArray>{QByteArray::fromHex("55550208")});
}

QTEST_MAIN(TestStored)
#include "tst_stored.moc"
