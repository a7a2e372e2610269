#include "controlorientionview.h"
#include "filesupport.h"
#include "picturepreload.h"
#include "toasttip.h"
#include "windowharness.h"

#include <QCloseEvent>
#include <QPushButton>
#include <QTableWidget>

class TestWindowShell : public QObject
{
    Q_OBJECT
private slots:
    void init() { diag::silence(); }
    void frameAtStart();
    void armPictureIsFittedToItsLabelWhenShown();
    void preloadedPicturesAreHandedOutOnce();
    void unreadablePictureGivesNothingAndDoesNotHang();
    void startLanguageFollowsTheLocale_data();
    void startLanguageFollowsTheLocale();
    void workFolderIsCreatedOrLeftAlone();
    void switchingLanguageRelabels();
    void choosingTheCurrentLanguageDoesNothing();
    void closeAsksAndNoKeepsRunning();
    void confirmedCloseEndsTheTick();
    void closingDuringALongTaskDoesNotWaitForIt();
};

void TestWindowShell::frameAtStart()
{
    WindowHarness h;
    MainWindow &w = *h.window;
    QCOMPARE(w.windowTitle(), QStringLiteral("Vexlo V2.2"));
    QCOMPARE(w.maximumSize(), QSize(1400, 791));
    QCOMPARE(w.tabWidget->currentIndex(), 0);
    QCOMPARE(w.comboBox_action->count(), 255);
    QCOMPARE(w.comboBox_action->itemText(254), QStringLiteral("254"));
    QCOMPARE(w.lanComboBox->count(), 2);
    // Start-up applies the ranges and home pose of an unknown servo type.
    QCOMPARE(w.slider_servo1->minimum(), 200);
    QCOMPARE(w.slider_servo1->value(), 226);
    QCOMPARE(int(w.doubleSpinBox_servo5->value()), 408);
    QCOMPARE(w.servo1Slider->maximum(), 500);
    QVERIFY(!w.stepButton4->isEnabled());
    QVERIFY(!w.windowIcon().isNull());
    // The coordinate tab's pictures appear once the tab is shown.
    w.tabWidget->setCurrentIndex(1);
    QVERIFY(!w.label_16->pixmap(Qt::ReturnByValue).isNull());
    QVERIFY(!w.label_17->pixmap(Qt::ReturnByValue).isNull());
    w.tabWidget->setCurrentIndex(0);
    // The test runs under an English locale.
    QCOMPARE(w.language(), QStringLiteral("en"));
    QCOMPARE(w.tabWidget->tabText(0), _translate("en", "normal"));
    QVERIFY(w.enWidget->isVisibleTo(&w));
    // No port is open: the start-up reset went nowhere.
    QVERIFY(h.link->frames().isEmpty());
}

void TestWindowShell::armPictureIsFittedToItsLabelWhenShown()
{
    WindowHarness h;
    MainWindow &w = *h.window;
    w.show();
    const QPixmap shown = w.label_29->pixmap(Qt::ReturnByValue);
    QVERIFY(!shown.isNull());
    QCOMPARE(shown.size(), w.label_29->size() * w.devicePixelRatioF());
    // The same picture as the file, not only a picture of the right size: the middle of
    // the scaled arm matches the middle of the original.
    const QImage original(QStringLiteral(":/images/robot.png"));
    const QImage fitted = shown.toImage();
    const QPoint middle(fitted.width() / 2, fitted.height() / 2);
    const QPoint originalMiddle(original.width() / 2, original.height() / 2);
    QCOMPARE(qAlpha(fitted.pixel(middle)), qAlpha(original.pixel(originalMiddle)));
    // Showing again (after a restore, say) keeps the picture.
    w.hide();
    w.show();
    QCOMPARE(w.label_29->pixmap(Qt::ReturnByValue).size(), shown.size());
}

void TestWindowShell::preloadedPicturesAreHandedOutOnce()
{
    loadWindowResources();
    const QString icon = QStringLiteral(":/images/icon.ico");
    picturepreload::start({icon, icon});
    const QVector<QImage> first = picturepreload::images(icon);
    QCOMPARE(first.size(), 6);
    for (const QImage &image : first)
        QCOMPARE(image.format(), QImage::Format_ARGB32_Premultiplied);
    // Taken once; asking again decodes the file anew, to the same images.
    const QVector<QImage> again = picturepreload::images(icon);
    QCOMPARE(again.size(), first.size());
    QCOMPARE(again.first(), first.first());
    // Scaling waits for a decoding that was started and not yet taken.
    picturepreload::start({icon});
    QCOMPARE(picturepreload::scaled(icon, QSize(40, 30)).get().size(), QSize(40, 30));
}

void TestWindowShell::unreadablePictureGivesNothingAndDoesNotHang()
{
    QTemporaryDir dir;
    const QString broken = dir.filePath(QStringLiteral("broken.png"));
    QVERIFY(files::write(broken, "\x89PNG\r\n\x1a\n not a picture"));
    const QString missing = dir.filePath(QStringLiteral("missing.png"));
    picturepreload::start({broken, missing});
    QVERIFY(picturepreload::images(broken).isEmpty());
    QVERIFY(picturepreload::scaled(missing, QSize(10, 10)).get().isNull());
}

void TestWindowShell::startLanguageFollowsTheLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("lan");
    QTest::newRow("mainland Chinese") << "zh_CN" << "cn";
    QTest::newRow("Chinese in Taiwan") << "zh_TW" << "cn";
    QTest::newRow("Chinese in Hong Kong") << "zh_HK" << "cn";
    QTest::newRow("Japanese") << "ja_JP" << "en";
    QTest::newRow("German") << "de_DE" << "en";
}

void TestWindowShell::startLanguageFollowsTheLocale()
{
    QFETCH(QString, locale);
    QFETCH(QString, lan);
    const QLocale before;
    QLocale::setDefault(QLocale(locale));
    WindowHarness h;
    QLocale::setDefault(before);
    MainWindow &w = *h.window;
    QCOMPARE(w.language(), lan);
    QCOMPARE(w.lanComboBox->currentIndex(), lan == QLatin1String("cn") ? 0 : 1);
    QCOMPARE(w.enWidget->isVisibleTo(&w), lan == QLatin1String("en"));
    QCOMPARE(w.Button_AddAction->text(), _translate(lan, "add_action"));
    QCOMPARE(w.tabWidget->tabText(0), _translate(lan, "normal"));
}

void TestWindowShell::workFolderIsCreatedOrLeftAlone()
{
    QTemporaryDir home;
    // No Desktop folder yet: it is made together with the working folder.
    const QString folder = vexlo::createWorkFolder(home.path());
    QCOMPARE(folder, home.filePath("Desktop/SundrelTemp"));
    QVERIFY(QFileInfo(folder).isDir());
    QVERIFY(files::write(folder + "/keep.txt", QByteArray()));
    QCOMPARE(vexlo::createWorkFolder(home.path()), folder);
    QVERIFY(QFileInfo::exists(folder + "/keep.txt"));
    // A home where the folder cannot be made: a plain file stands in the way.
    QTemporaryDir blocked;
    QVERIFY(files::write(blocked.filePath("Desktop"), QByteArray()));
    QVERIFY(vexlo::createWorkFolder(blocked.path()).isEmpty());
}

void TestWindowShell::switchingLanguageRelabels()
{
    WindowHarness h;
    MainWindow &w = *h.window;
    const QString addEn = w.Button_AddAction->text();
    QVERIFY(addEn != QStringLiteral("添加动作"));
    w.lanComboBox->setCurrentIndex(0);
    QCOMPARE(w.language(), QStringLiteral("cn"));
    QCOMPARE(w.Button_AddAction->text(), QStringLiteral("添加动作"));
    QCOMPARE(w.label_time_2->text(), QStringLiteral("总时长:   "));
    QCOMPARE(w.tabWidget->tabText(1), QStringLiteral("坐标控制模式"));
    QCOMPARE(w.tableWidget->horizontalHeaderItem(2)->text(), QStringLiteral("时长(ms)"));
    QCOMPARE(w.checkBox->text(), QStringLiteral("循环"));
    QCOMPARE(w.controlXYZ->findChild<QPushButton *>(QStringLiteral("0"))->text(), QStringLiteral("复位"));
    QVERIFY(!w.enWidget->isVisibleTo(&w));
    w.lanComboBox->setCurrentIndex(1);
    QCOMPARE(w.Button_AddAction->text(), addEn);
    QCOMPARE(w.controlXYZ->findChild<QPushButton *>(QStringLiteral("0"))->text(), QStringLiteral("Reset"));
    // Numbers shown in labels are never taken for texts.
    QCOMPARE(w.servo1ValueLabel->text(), QStringLiteral("226"));
}

void TestWindowShell::choosingTheCurrentLanguageDoesNothing()
{
    WindowHarness h;
    MainWindow &w = *h.window;
    w.Button_AddAction->setText(QStringLiteral("custom"));
    w.lanComboBox->setCurrentIndex(1);
    QCOMPARE(w.Button_AddAction->text(), QStringLiteral("custom"));
}

void TestWindowShell::closeAsksAndNoKeepsRunning()
{
    WindowHarness h;
    QCloseEvent event;
    QApplication::sendEvent(h.window.get(), &event);
    QVERIFY(!event.isAccepted());
    QCOMPARE(h.requests.size(), 1);
    QCOMPARE(h.requests[0].kind, dialogs::Kind::Question);
    QCOMPARE(h.requests[0].title, _translate("en", "ask"));
    QCOMPARE(h.requests[0].text, _translate("en", "quit_confirm"));
    QVERIFY(!h.window->tickStopped());
    // The worker still serves tasks: a read of angles against an open port goes out.
    h.window->showSerialPort();
    h.window->serialComboBox->setCurrentIndex(0);
    QTRY_VERIFY(!h.link->framesOf(1).isEmpty());
}

void TestWindowShell::confirmedCloseEndsTheTick()
{
    WindowHarness h;
    h.answers << QStringLiteral("yes");
    QCloseEvent event;
    QApplication::sendEvent(h.window.get(), &event);
    QVERIFY(event.isAccepted());
    QVERIFY(h.window->tickStopped());
}

// The worker is in the middle of a minute-long frame of an online run when the user
// confirms closing: the window goes away without waiting for the rest of it, and nothing
// the worker still touches is destroyed under it (run under AddressSanitizer in CI).
void TestWindowShell::closingDuringALongTaskDoesNotWaitForIt()
{
    auto h = std::make_unique<WindowHarness>();
    MainWindow &w = *h->window;
    h->connectWithServoType(1);
    w.lineEdit_time->setText(QStringLiteral("60000"));
    w.addAction();
    w.Button_Run->click();
    QTRY_COMPARE(h->link->framesOf(3).size(), 1);
    h->answers << QStringLiteral("yes");
    QElapsedTimer clock;
    clock.start();
    QCloseEvent event;
    QApplication::sendEvent(&w, &event);
    QVERIFY(event.isAccepted());
    h.reset();
    QVERIFY2(clock.elapsed() < 5000, "closing waited for the task under way");
}

QTEST_MAIN(TestWindowShell)
#include "tst_window_shell.moc"
