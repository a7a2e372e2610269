// The window as a user reads it, in both languages: every text whole at the designed size,
// every control on the window and clear of the others on a laptop's screen, the entry under
// the mouse of every drop-down list readable, the list of slots a short list that scrolls,
// the message boxes wide enough for their titles, and the toolkit's own texts in the
// window's language.
#include "dialogs.h"
#include "layoutcheck.h"
#include "windowharness.h"
#include "windowfit.h"

#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>

#include <tuple>

Q_DECLARE_METATYPE(QMargins)

namespace {

const QSize kDesigned(1400, 791);
// A 1366 x 768 laptop's screen less a taskbar.
const QSize kLaptop(1366, 728);

void setLanguage(MainWindow &w, const QString &lan)
{
    w.lanComboBox->setCurrentIndex(lan == QLatin1String("cn") ? 0 : 1);
    QCOMPARE(w.language(), lan);
}

// Shows the window at `size` and waits until it is laid out.
void showAt(MainWindow &w, const QSize &size)
{
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.resize(size);
    QApplication::processEvents();
    QCOMPARE(w.size(), size);
}

// The toolkit's style while it lives, chosen by name; the one before comes back after.
class StyleInUse
{
public:
    explicit StyleInUse(const QString &name) : m_before(QApplication::style()->objectName())
    {
        QApplication::setStyle(name);
    }
    ~StyleInUse() { QApplication::setStyle(m_before); }

private:
    QString m_before;
};

// Each style that the toolkit offers here, in each language: on Windows its own style too,
// which takes the measures of controls and the colours of a selection from the system's
// theme, besides the portable ones.
void forEachStyleAndLanguage(const std::function<void(const QString &style, const QString &lan)> &rows)
{
    for (const QString &style : QStyleFactory::keys()) {
        for (const QString &lan : {QStringLiteral("cn"), QStringLiteral("en")})
            rows(style, lan);
    }
}

void stylesAndLanguages()
{
    QTest::addColumn<QString>("style");
    QTest::addColumn<QString>("lan");
    forEachStyleAndLanguage([](const QString &style, const QString &lan) {
        QTest::addRow("%s, %s", qPrintable(style), qPrintable(lan)) << style << lan;
    });
}

// Each page's controls, read while it is shown.
QList<QList<layoutcheck::Placed>> controlsOfEachPage(MainWindow &w)
{
    QList<QList<layoutcheck::Placed>> pages;
    layoutcheck::forEachPage(*w.tabWidget, [&](int) { pages << layoutcheck::shownControls(w); });
    return pages;
}

QStringList clippedOnEachPage(MainWindow &w)
{
    QStringList clipped;
    layoutcheck::forEachPage(*w.tabWidget, [&](int) { clipped << layoutcheck::clippedTexts(w); });
    clipped.removeDuplicates();
    return clipped;
}

} // namespace

class TestLayout : public QObject
{
    Q_OBJECT
private slots:
    void init() { diag::silence(); }
    void textsFitAtTheDesignedSize_data() { stylesAndLanguages(); }
    void textsFitAtTheDesignedSize();
    void designedSizeKeepsEveryPlace();
    void laptopScreenKeepsEveryControl_data() { stylesAndLanguages(); }
    void laptopScreenKeepsEveryControl();
    void windowOpensWithinTheScreen_data();
    void windowOpensWithinTheScreen();
    void hoveredEntryIsReadable_data();
    void hoveredEntryIsReadable();
    void slotListIsShortAndTakesDigits();
    void messageBoxShowsItsWholeTitle_data();
    void messageBoxShowsItsWholeTitle();
    void toolkitTextsFollowTheLanguage();
};

void TestLayout::textsFitAtTheDesignedSize()
{
    QFETCH(QString, style);
    QFETCH(QString, lan);
    const StyleInUse styleInUse(style);
    WindowHarness h;
    MainWindow &w = *h.window;
    setLanguage(w, lan);
    showAt(w, kDesigned);
    const QStringList clipped = clippedOnEachPage(w);
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QLatin1Char('\n'))));
}

// At its designed size the window is laid out as designed: the arm's panel and the
// coordinate tab keep their places and sizes.
void TestLayout::designedSizeKeepsEveryPlace()
{
    WindowHarness h;
    MainWindow &w = *h.window;
    showAt(w, kDesigned);
    QCOMPARE(w.widget->size(), QSize(654, 676));
    const QList<QPair<QWidget *, QRect>> places{
        {w.label_29, QRect(-5, 75, 641, 581)},    {w.widget_id6, QRect(385, 560, 120, 110)},
        {w.widget_id5, QRect(360, 375, 120, 110)}, {w.widget_id1, QRect(85, 95, 120, 110)},
        {w.widget_id2, QRect(210, 125, 120, 110)}, {w.widget_id3, QRect(390, 125, 120, 110)},
        {w.widget_id4, QRect(530, 230, 120, 110)}, {w.enWidget, QRect(50, 380, 96, 236)},
        {w.label_16, QRect(70, 20, 200, 200)},     {w.label_17, QRect(330, 25, 201, 186)},
        {w.controlXYZ, QRect(65, 235, 260, 260)},  {w.zPlusBtn, QRect(405, 250, 121, 46)},
        {w.zMinusBtn, QRect(405, 405, 121, 46)},   {w.stepButton1, QRect(96, 530, 75, 30)},
        {w.stepButton5, QRect(420, 530, 75, 30)},  {w.servo1Slider, QRect(36, 687, 150, 26)},
        {w.servo2Slider, QRect(360, 681, 150, 26)},
    };
    layoutcheck::forEachPage(*w.tabWidget, [&](int) {
        for (const auto &place : places) {
            QWidget *placed = place.first;
            if (!placed->isVisibleTo(&w))
                continue;
            // A panel of texts (the legend) widens only where a wider font needs it to.
            QRect expected = place.second;
            if (placed->layout())
                expected.setWidth(qMax(expected.width(), placed->minimumSizeHint().width()));
            QCOMPARE(placed->geometry(), expected);
        }
    });
}

// Shrunk to a laptop's screen, every control stays whole on the window and clear of the
// others, and every text still fits.
void TestLayout::laptopScreenKeepsEveryControl()
{
    QFETCH(QString, style);
    QFETCH(QString, lan);
    const StyleInUse styleInUse(style);
    WindowHarness h;
    MainWindow &w = *h.window;
    setLanguage(w, lan);
    showAt(w, kDesigned);
    const QList<QList<layoutcheck::Placed>> designed = controlsOfEachPage(w);
    showAt(w, kLaptop);
    const QList<QList<layoutcheck::Placed>> small = controlsOfEachPage(w);
    QCOMPARE(small.size(), designed.size());
    QStringList found;
    for (int page = 0; page < small.size(); ++page)
        found << layoutcheck::crowdedControls(small[page], designed[page]);
    found << clippedOnEachPage(w);
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
}

// Where the screen's free area is smaller than the designed size, the window opens filling
// it, frame and all; on a larger screen it keeps its size and the window system's placing.
void TestLayout::windowOpensWithinTheScreen_data()
{
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QMargins>("frame");
    QTest::addColumn<QRect>("opened"); // null: as designed, placed by the window system

    const QMargins frame(8, 31, 8, 8);
    QTest::newRow("large screen") << QRect(0, 0, 1920, 1040) << frame << QRect();
    QTest::newRow("just large enough") << QRect(0, 0, 1416, 830) << frame << QRect();
    QTest::newRow("laptop with a taskbar") << QRect(0, 0, 1366, 728) << frame
                                           << QRect(8, 31, 1350, 689);
    QTest::newRow("laptop, frame not known yet") << QRect(0, 0, 1366, 728) << QMargins()
                                                 << QRect(0, 0, 1366, 728);
    QTest::newRow("narrow only, panel on the left") << QRect(60, 0, 1220, 1024) << frame
                                                    << QRect(68, 31, 1204, 791);
    QTest::newRow("low only") << QRect(0, 24, 1600, 776) << frame << QRect(8, 55, 1400, 737);
}

void TestLayout::windowOpensWithinTheScreen()
{
    QFETCH(QRect, available);
    QFETCH(QMargins, frame);
    QFETCH(QRect, opened);
    QCOMPARE(windowfit::openingGeometry(kDesigned, available, frame), opened);
}

// The entry under the mouse of every drop-down list has the highlight colour and a text
// that stands out from it, in both languages.
void TestLayout::hoveredEntryIsReadable_data()
{
    QTest::addColumn<QString>("style");
    QTest::addColumn<QString>("lan");
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("row");
    forEachStyleAndLanguage([](const QString &style, const QString &lan) {
        const QByteArray name = QStringLiteral("%1, %2").arg(style, lan).toLatin1();
        const int otherLanguage = lan == QLatin1String("en") ? 0 : 1;
        QTest::addRow("%s, language", name.constData()) << style << lan << QStringLiteral("lanComboBox") << otherLanguage;
        QTest::addRow("%s, ports", name.constData()) << style << lan << QStringLiteral("serialComboBox") << 1;
        QTest::addRow("%s, slots", name.constData()) << style << lan << QStringLiteral("comboBox_action") << 3;
    });
}

void TestLayout::hoveredEntryIsReadable()
{
    QFETCH(QString, style);
    QFETCH(QString, lan);
    QFETCH(QString, list);
    QFETCH(int, row);
    const StyleInUse styleInUse(style);
    WindowHarness h;
    h.ports = QStringList{QStringLiteral("/dev/fake0"), QStringLiteral("/dev/fake1"), QStringLiteral("/dev/fake2")};
    MainWindow &w = *h.window;
    setLanguage(w, lan);
    showAt(w, kDesigned);
    auto *box = w.findChild<QComboBox *>(list);
    QVERIFY(box);
    // The port selector opens only through its own press, which lists the ports first.
    const std::function<void()> open = box == w.serialComboBox
                                           ? std::function<void()>([&w] {
                                                 w.showSerialPort();
                                                 w.serialComboBox->showItems();
                                             })
                                           : std::function<void()>();
    const QString problem = layoutcheck::hoveredEntryProblem(*box, row, open);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

// The slot list opens on the chosen slot with about fifteen entries and a scroll bar, and
// typed digits choose a slot, with the list open or closed.
void TestLayout::slotListIsShortAndTakesDigits()
{
    WindowHarness h;
    MainWindow &w = *h.window;
    showAt(w, kDesigned);
    // Typing speed is the user's: the digits of one number may come as slowly as they like.
    QApplication::setKeyboardInputInterval(3600 * 1000);
    QComboBox &slotList = *w.comboBox_action;
    slotList.setCurrentIndex(200);
    slotList.showPopup();
    QAbstractItemView *view = slotList.view();
    QVERIFY(QTest::qWaitForWindowExposed(view->window()));
    const int rowHeight = view->visualRect(slotList.model()->index(200, 0)).height();
    QVERIFY(rowHeight > 0);
    const int rowsShown = view->viewport()->height() / rowHeight;
    QVERIFY2(rowsShown >= 12 && rowsShown <= 18, qPrintable(QString::number(rowsShown)));
    QVERIFY(view->verticalScrollBar()->isVisible());
    QVERIFY(view->viewport()->rect().contains(view->visualRect(slotList.model()->index(200, 0))));

    QTest::keyClicks(view, QStringLiteral("42"));
    QTest::keyClick(view, Qt::Key_Return);
    QTRY_VERIFY(!view->window()->isVisible());
    QCOMPARE(slotList.currentText(), QStringLiteral("42"));

    // A pause, as between two numbers: the next digits start a number of their own.
    view->keyboardSearch(QString());
    slotList.setFocus();
    QTest::keyClicks(&slotList, QStringLiteral("127"));
    QCOMPARE(slotList.currentText(), QStringLiteral("127"));
    QApplication::setKeyboardInputInterval(400);
}

// Every box the window shows is wide enough for its title beside the title bar's icon and
// buttons, and offers Yes and No in the window's language.
void TestLayout::messageBoxShowsItsWholeTitle_data()
{
    QTest::addColumn<QString>("lan");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("question");
    const QList<std::tuple<const char *, const char *, bool>> boxes{
        {"ask", "quit_confirm", true},          {"delete_tip", "delete_confirm", true},
        {"serial_erro", "serial_erro_tip", false}, {"tip", "app_mode_tip", false},
        {"save_file", "add_action_first", false}, {"download", "download_add_first", false},
        {"runonline", "add_action_first", false}, {"runonline_stop", "disconnect_to_stop", false},
        {"runonline_over", "runonline_over", false},
    };
    for (const QString &lan : {QStringLiteral("cn"), QStringLiteral("en")}) {
        for (const auto &box : boxes)
            QTest::addRow("%s, %s", qPrintable(lan), std::get<0>(box))
                << lan << QString::fromLatin1(std::get<0>(box)) << QString::fromLatin1(std::get<1>(box))
                << std::get<2>(box);
    }
}

void TestLayout::messageBoxShowsItsWholeTitle()
{
    QFETCH(QString, lan);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(bool, question);
    loadWindowResources();
    const QString shownTitle = _translate(lan, title);
    QVERIFY(!shownTitle.isEmpty());
    const std::unique_ptr<QMessageBox> box =
        dialogs::messageBox(nullptr, question, shownTitle, _translate(lan, text));
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));
    QFont bold = box->font();
    bold.setBold(true);
    // A title bar holds at least a close button and the window's icon beside the title.
    const int needed = QFontMetrics(bold).horizontalAdvance(shownTitle) + 120;
    QVERIFY2(box->width() >= needed, qPrintable(QStringLiteral("%1 < %2").arg(box->width()).arg(needed)));
}

// The toolkit's own texts (here the buttons of a message box) are Chinese while the window
// is, and English again after a switch back.
void TestLayout::toolkitTextsFollowTheLanguage()
{
    WindowHarness h;
    MainWindow &w = *h.window;
    const auto yesText = [] {
        const std::unique_ptr<QMessageBox> box = dialogs::messageBox(nullptr, true, QStringLiteral("t"), QStringLiteral("t"));
        return box->button(QMessageBox::Yes)->text();
    };
    QCOMPARE(yesText(), QStringLiteral("&Yes"));
    setLanguage(w, QStringLiteral("cn"));
    const QString chinese = yesText();
    QVERIFY2(chinese.contains(QChar(0x662f)), qPrintable(chinese)); // 是
    setLanguage(w, QStringLiteral("en"));
    QCOMPARE(yesText(), QStringLiteral("&Yes"));
}

QTEST_MAIN(TestLayout)
#include "tst_layout.moc"
