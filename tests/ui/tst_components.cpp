// The small widget classes of the window: the servo number box, the time entry, the port
// selector, the toast notice, the direction pad and its buttons, the table delegates, and
// the pictures they draw on.

#include "combobox.h"
#include "controlbutton.h"
#include "controlorientionview.h"
#include "delegates.h"
#include "numberedit.h"
#include "spinbox.h"
#include "stepspinbox.h"
#include "toasttip.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QBitmap>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtMath>

namespace {

// The mouse wheel turned by `delta` (120 a notch) over the middle of `widget`.
void turnWheel(QWidget *widget, QPoint delta)
{
    const QPoint at = widget->rect().center();
    QWheelEvent wheel(at, widget->mapToGlobal(at), QPoint(), delta, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &wheel);
}

// Exposes the arrow geometry so the test can press where a user would.
class ProbeSpinBox : public SpinBox
{
public:
    QPoint upArrow()
    {
        QStyleOptionSpinBox option;
        initStyleOption(&option);
        return style()
            ->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxUp, this)
            .center();
    }
};

// A parent that records the keys its children pass on.
class KeySink : public QWidget
{
public:
    QList<int> pressed;
    QList<int> released;

protected:
    void keyPressEvent(QKeyEvent *event) override { pressed << event->key(); }
    void keyReleaseEvent(QKeyEvent *event) override { released << event->key(); }
};

QImage iconAt25(const QString &path)
{
    return QPixmap(path)
        .scaled(25, 25, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .toImage()
        .convertToFormat(QImage::Format_ARGB32);
}

// A point on the middle of the ring sector of a direction (pad coordinates).
QPoint ringPoint(qreal degrees)
{
    const qreal a = qDegreesToRadians(degrees);
    return QPoint(qRound(130 + 90 * qCos(a)), qRound(130 - 90 * qSin(a)));
}

} // namespace

class TestComponents : public QObject
{
    Q_OBJECT

private slots:
    void pictures_data();
    void pictures();
    void windowIconHasEverySize();

    void spinBoxMouseStepReportsAtOnce();
    void spinBoxKeyboardAndWheelReportOnlyWhenEditingEnds_data();
    void spinBoxKeyboardAndWheelReportOnlyWhenEditingEnds();
    void spinBoxFocusLossReports();
    void spinBoxProgramChangeDoesNotReport();

    void stepSpinBoxTypedValueLandsOnAStep_data();
    void stepSpinBoxTypedValueLandsOnAStep();
    void stepSpinBoxStepsAtOnce_data();
    void stepSpinBoxStepsAtOnce();

    void numberEditStepping_data();
    void numberEditStepping();
    void numberEditOwnBounds();
    void numberEditKeys_data();
    void numberEditKeys();
    void numberEditPassesUnusedKeysOn();
    void numberEditWheel_data();
    void numberEditWheel();

    void comboBoxPressOnlyAnnounces();
    void comboBoxOpensOnlyOnRelease_data();
    void comboBoxOpensOnlyOnRelease();

    void toastWindowKind();
    void toastIconByKind_data();
    void toastIconByKind();
    void toastSecondNoticeRestartsTheTime();
    void toastFitsItsContent();
    void toastPaintsCardAndShadow();

    void controlButtonTakesShapeOfPicture_data();
    void controlButtonTakesShapeOfPicture();
    void controlButtonWithoutPicture();
    void padLayout_data();
    void padLayout();
    void padHitsFollowTheRing_data();
    void padHitsFollowTheRing();
    void padSignals_data();
    void padSignals();
    void padLanguage_data();
    void padLanguage();
    void padKeyHighlight_data();
    void padKeyHighlight();
    void padPassesKeysOn();

    void readOnlyDelegateEditsNothing();
    void rangeDelegateCommit_data();
    void rangeDelegateCommit();
    void rangeDelegateTyping_data();
    void rangeDelegateTyping();
};

// ---------------------------------------------------------------- pictures

void TestComponents::pictures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");

    const struct {
        const char *name;
        int w, h;
    } rows[] = {
        {"robot.png", 680, 668},       {"robot2.png", 680, 668},      {"axis.png", 500, 500},
        {"connect.png", 150, 150},     {"disconnect.png", 150, 150},  {"index.png", 23, 21},
        {"play-online.png", 120, 120}, {"pause-online.png", 120, 120}, {"success.png", 100, 100},
        {"error.png", 100, 100},       {"info.png", 100, 100},        {"center.png", 90, 90},
        {"up.png", 171, 90},           {"down.png", 171, 90},         {"left.png", 90, 171},
        {"right.png", 90, 171},        {"bg_center.png", 90, 90},     {"bg_up.png", 172, 90},
        {"bg_down.png", 172, 90},      {"bg_left.png", 90, 172},      {"bg_right.png", 90, 172},
        {"waiting.png", 150, 150},
    };
    for (const auto &r : rows)
        QTest::newRow(r.name) << QString::fromLatin1(r.name) << QSize(r.w, r.h);
}

void TestComponents::pictures()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);

    const QImage image(QStringLiteral(":/images/") + name);
    QVERIFY2(!image.isNull(), qPrintable(name));
    QCOMPARE(image.size(), size);
    // Every picture stands free on the window: a see-through surround, and a picture.
    QVERIFY(image.hasAlphaChannel());
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    int opaque = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            opaque += qAlpha(image.pixel(x, y)) == 255;
    QVERIFY(opaque > image.width() * image.height() / 100);
}

void TestComponents::windowIconHasEverySize()
{
    QImageReader reader(QStringLiteral(":/images/icon.ico"));
    QVERIFY(reader.canRead());
    QList<int> sizes;
    for (int i = 0; i < reader.imageCount(); ++i) {
        QVERIFY(reader.jumpToImage(i));
        const QImage image = reader.read();
        QVERIFY(!image.isNull());
        QCOMPARE(image.width(), image.height());
        sizes << image.width();
    }
    std::sort(sizes.begin(), sizes.end());
    QCOMPARE(sizes, (QList<int>{16, 64, 72, 96, 128, 256}));
}

// ---------------------------------------------------------------- servo number box

void TestComponents::spinBoxMouseStepReportsAtOnce()
{
    ProbeSpinBox box;
    box.setRange(0, 1000);
    box.setValue(500);
    box.resize(62, 22);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QSignalSpy reports(&box, &SpinBox::valueNeedChange);

    QTest::mousePress(&box, Qt::LeftButton, {}, box.upArrow());
    QCOMPARE(box.value(), 501.0);
    QCOMPARE(reports.count(), 1);
    QVERIFY(box.pressed);
    QTest::mouseRelease(&box, Qt::LeftButton, {}, box.upArrow());
    QVERIFY(!box.pressed);
    QCOMPARE(reports.count(), 1);
}

void TestComponents::spinBoxKeyboardAndWheelReportOnlyWhenEditingEnds_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<double>("expected");
    QTest::newRow("typed digits") << "type" << 742.0;
    QTest::newRow("arrow key") << "key" << 501.0;
    QTest::newRow("wheel") << "wheel" << 501.0;
}

void TestComponents::spinBoxKeyboardAndWheelReportOnlyWhenEditingEnds()
{
    QFETCH(QString, how);
    QFETCH(double, expected);

    SpinBox box;
    box.setRange(0, 1000);
    box.setValue(500);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    box.setFocus();
    QSignalSpy reports(&box, &SpinBox::valueNeedChange);

    if (how == QLatin1String("type")) {
        box.selectAll();
        QTest::keyClicks(&box, QStringLiteral("742"));
    } else if (how == QLatin1String("key")) {
        QTest::keyClick(&box, Qt::Key_Up);
    } else {
        turnWheel(&box, QPoint(0, 120));
    }
    QCOMPARE(box.value(), expected);
    QCOMPARE(reports.count(), 0);

    QTest::keyClick(&box, Qt::Key_Return);
    QCOMPARE(reports.count(), 1);
    QCOMPARE(box.value(), expected);
}

void TestComponents::spinBoxFocusLossReports()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *box = new SpinBox;
    auto *other = new QLineEdit;
    layout->addWidget(box);
    layout->addWidget(other);
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    box->setFocus();
    QTRY_VERIFY(box->hasFocus());

    QSignalSpy reports(box, &SpinBox::valueNeedChange);
    other->setFocus();
    QTRY_VERIFY(other->hasFocus());
    QCOMPARE(reports.count(), 1);
}

void TestComponents::spinBoxProgramChangeDoesNotReport()
{
    SpinBox box;
    box.setRange(0, 1000);
    QSignalSpy reports(&box, &SpinBox::valueNeedChange);
    box.setValue(300);
    box.setRange(400, 1000);
    QCOMPARE(box.value(), 400.0);
    QCOMPARE(reports.count(), 0);
    QCOMPARE(box.decimals(), 0);
}

// ---------------------------------------------------------------- speed box

namespace {

// A box of the speed box's kind beside another widget to take the focus, shown and active,
// with the focus in the box.
struct StepBoxWindow {
    QWidget window;
    StepSpinBox *box = new StepSpinBox;
    QLineEdit *other = new QLineEdit;

    StepBoxWindow()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(box);
        layout->addWidget(other);
        box->setRange(10, 400);
        box->setSingleStep(10);
        box->setValue(100);
        box->setPrefix(QStringLiteral("Speed "));
        box->setSuffix(QStringLiteral(" %"));
    }
    bool showWithFocusInTheBox()
    {
        window.show();
        QApplication::setActiveWindow(&window);
        if (!QTest::qWaitForWindowActive(&window))
            return false;
        box->setFocus();
        return QTest::qWaitFor([this] { return box->hasFocus(); });
    }
};

} // namespace

void TestComponents::stepSpinBoxTypedValueLandsOnAStep_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("end"); // how the typing is ended: "enter" or "focus"
    QTest::addColumn<int>("expected");
    const struct {
        const char *typed;
        int expected;
    } rows[] = {{"200", 200}, {"55", 60}, {"54", 50}, {"5", 10}, {"0", 10},
                {"999", 400}, {"395", 400}, {"0070", 70}, {"", 100}};
    for (const char *end : {"enter", "focus"}) {
        for (const auto &r : rows)
            QTest::addRow("\"%s\", %s", r.typed, end) << QString::fromLatin1(r.typed) << end << r.expected;
    }
}

// A typed number counts only once the user ends it, and then lands on the nearest step
// within the range; what is typed on the way changes nothing.
void TestComponents::stepSpinBoxTypedValueLandsOnAStep()
{
    QFETCH(QString, typed);
    QFETCH(QString, end);
    QFETCH(int, expected);
    StepBoxWindow w;
    QVERIFY(w.showWithFocusInTheBox());
    QSignalSpy changes(w.box, QOverload<int>::of(&QSpinBox::valueChanged));

    w.box->selectAll();
    QTest::keyClick(w.box, Qt::Key_Delete);
    for (const QChar digit : typed) {
        QTest::keyClicks(w.box, QString(digit));
        QCOMPARE(w.box->value(), 100);
    }
    QCOMPARE(changes.count(), 0);

    if (end == QLatin1String("enter")) {
        QTest::keyClick(w.box, Qt::Key_Return);
    } else {
        w.other->setFocus();
        QTRY_VERIFY(w.other->hasFocus());
    }
    QCOMPARE(w.box->value(), expected);
    QCOMPARE(changes.count(), expected == 100 ? 0 : 1);
    QCOMPARE(w.box->text(), QStringLiteral("Speed %1 %").arg(expected));
}

void TestComponents::stepSpinBoxStepsAtOnce_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("expected");
    QTest::newRow("up key") << "up" << 110;
    QTest::newRow("down key") << "down" << 90;
    QTest::newRow("wheel") << "wheel" << 110;
    QTest::newRow("up key on a typed number") << "typed up" << 80;
}

// The arrow keys and the wheel change the value at once, each by one step; a number typed
// but not yet ended is first brought to its step.
void TestComponents::stepSpinBoxStepsAtOnce()
{
    QFETCH(QString, how);
    QFETCH(int, expected);
    StepBoxWindow w;
    QVERIFY(w.showWithFocusInTheBox());
    QSignalSpy changes(w.box, QOverload<int>::of(&QSpinBox::valueChanged));

    if (how == QLatin1String("up")) {
        QTest::keyClick(w.box, Qt::Key_Up);
    } else if (how == QLatin1String("down")) {
        QTest::keyClick(w.box, Qt::Key_Down);
    } else if (how == QLatin1String("wheel")) {
        turnWheel(w.box, QPoint(0, 120));
    } else {
        w.box->selectAll();
        QTest::keyClicks(w.box, QStringLiteral("67"));
        QTest::keyClick(w.box, Qt::Key_Up);
    }
    QCOMPARE(w.box->value(), expected);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(changes.at(0).at(0).toInt(), expected);
}

// ---------------------------------------------------------------- time entry

void TestComponents::numberEditStepping_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("expected");

    const QString huge = QStringLiteral("1234567890123456789012345678901234567890");
    const QString nines = QString(39, QLatin1Char('9'));

    QTest::newRow("up below maximum") << "5" << int(Qt::Key_Up) << "6";
    QTest::newRow("up carries") << "999" << int(Qt::Key_Up) << "1000";
    QTest::newRow("up at maximum") << "30000" << int(Qt::Key_Up) << "30000";
    QTest::newRow("up beyond maximum") << "40000" << int(Qt::Key_Up) << "40000";
    QTest::newRow("up beyond maximum, zeros") << "0040000" << int(Qt::Key_Up) << "40000";
    QTest::newRow("up with leading zeros") << "007" << int(Qt::Key_Up) << "8";
    QTest::newRow("up on zero") << "0" << int(Qt::Key_Up) << "1";
    QTest::newRow("up on all zeros") << "000" << int(Qt::Key_Up) << "1";
    QTest::newRow("down above minimum") << "1000" << int(Qt::Key_Down) << "999";
    QTest::newRow("down borrows") << "100" << int(Qt::Key_Down) << "99";
    QTest::newRow("down beyond maximum") << "40000" << int(Qt::Key_Down) << "39999";
    QTest::newRow("down at minimum") << "30" << int(Qt::Key_Down) << "30";
    QTest::newRow("down below minimum") << "5" << int(Qt::Key_Down) << "5";
    QTest::newRow("down below minimum, zeros") << "005" << int(Qt::Key_Down) << "5";
    QTest::newRow("down on zero") << "0" << int(Qt::Key_Down) << "0";
    QTest::newRow("up on empty") << "" << int(Qt::Key_Up) << "";
    QTest::newRow("down on empty") << "" << int(Qt::Key_Down) << "";
    QTest::newRow("up on letters") << "12a" << int(Qt::Key_Up) << "12a";
    QTest::newRow("up on a sign") << "+12" << int(Qt::Key_Up) << "+12";
    QTest::newRow("down on a minus") << "-12" << int(Qt::Key_Down) << "-12";
    QTest::newRow("up on a blank") << " 12" << int(Qt::Key_Up) << " 12";
    QTest::newRow("up on a decimal") << "12.5" << int(Qt::Key_Up) << "12.5";
    QTest::newRow("up on other digits") << QStringLiteral("\u0661\u0662") << int(Qt::Key_Up)
                                        << QStringLiteral("\u0661\u0662");
    QTest::newRow("up on a huge number") << huge << int(Qt::Key_Up) << huge;
    QTest::newRow("up on a huge number, zeros")
        << QStringLiteral("000") + huge << int(Qt::Key_Up) << huge;
    QTest::newRow("down on a huge number")
        << QStringLiteral("1") + QString(39, QLatin1Char('0')) << int(Qt::Key_Down) << nines;
}

void TestComponents::numberEditStepping()
{
    QFETCH(QString, text);
    QFETCH(int, key);
    QFETCH(QString, expected);

    NumberEdit edit(text);
    QCOMPARE(edit.maximum(), 30000);
    QCOMPARE(edit.minimum(), 30);
    edit.setMaxLength(30000);
    QTest::keyClick(&edit, Qt::Key(key));
    QCOMPARE(edit.text(), expected);
}

void TestComponents::numberEditOwnBounds()
{
    NumberEdit edit(QStringLiteral("10"), nullptr, 10, 5);
    QVERIFY(!edit.testAttribute(Qt::WA_InputMethodEnabled));
    QCOMPARE(edit.alignment(), Qt::AlignCenter);
    edit.addValue();
    QCOMPARE(edit.text(), QStringLiteral("10"));
    for (int i = 0; i < 8; ++i)
        edit.minusValue();
    QCOMPARE(edit.text(), QStringLiteral("5"));

    NumberEdit empty;
    QCOMPARE(empty.text(), QString());
    QCOMPARE(empty.maximum(), 30000);
    QCOMPARE(empty.minimum(), 30);
}

void TestComponents::numberEditKeys_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("expectedCursor");

    QTest::newRow("digit at cursor") << "100" << 1 << QList<int>{Qt::Key_5} << "1500" << 2;
    QTest::newRow("every digit")
        << "" << 0
        << QList<int>{Qt::Key_0, Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_4, Qt::Key_5,
                      Qt::Key_6, Qt::Key_7, Qt::Key_8, Qt::Key_9}
        << "0123456789" << 10;
    QTest::newRow("backspace") << "1500" << 2 << QList<int>{Qt::Key_Backspace} << "100" << 1;
    QTest::newRow("backspace at start") << "15" << 0 << QList<int>{Qt::Key_Backspace} << "15"
                                        << 0;
    QTest::newRow("left then digit") << "10" << 2 << QList<int>{Qt::Key_Left, Qt::Key_7}
                                     << "170" << 2;
    QTest::newRow("right then digit") << "10" << 0 << QList<int>{Qt::Key_Right, Qt::Key_7}
                                      << "170" << 2;
    QTest::newRow("letters ignored") << "10" << 2 << QList<int>{Qt::Key_A, Qt::Key_Z} << "10"
                                     << 2;
    QTest::newRow("signs and points ignored")
        << "10" << 2 << QList<int>{Qt::Key_Minus, Qt::Key_Plus, Qt::Key_Period, Qt::Key_Comma}
        << "10" << 2;
    QTest::newRow("space ignored") << "10" << 1 << QList<int>{Qt::Key_Space} << "10" << 1;
    QTest::newRow("delete ignored") << "10" << 0 << QList<int>{Qt::Key_Delete} << "10" << 0;
    QTest::newRow("home and end ignored") << "10" << 1 << QList<int>{Qt::Key_Home, Qt::Key_End}
                                          << "10" << 1;
}

void TestComponents::numberEditKeys()
{
    QFETCH(QString, text);
    QFETCH(int, cursor);
    QFETCH(QList<int>, keys);
    QFETCH(QString, expected);
    QFETCH(int, expectedCursor);

    NumberEdit edit(text);
    edit.setCursorPosition(cursor);
    for (int key : keys)
        QTest::keyClick(&edit, Qt::Key(key));
    QCOMPARE(edit.text(), expected);
    QCOMPARE(edit.cursorPosition(), expectedCursor);
}

void TestComponents::numberEditPassesUnusedKeysOn()
{
    KeySink parent;
    auto *edit = new NumberEdit(QStringLiteral("100"), &parent);
    QTest::keyClick(edit, Qt::Key_W);
    QTest::keyClick(edit, Qt::Key_5);
    QCOMPARE(parent.pressed, QList<int>{Qt::Key_W});
    QCOMPARE(edit->text(), QStringLiteral("1005"));
}

void TestComponents::numberEditWheel_data()
{
    QTest::addColumn<QPoint>("delta");
    QTest::addColumn<QString>("expected");
    QTest::newRow("up") << QPoint(0, 120) << "101";
    QTest::newRow("down") << QPoint(0, -120) << "99";
    QTest::newRow("sideways") << QPoint(120, 0) << "99";
    QTest::newRow("up and sideways") << QPoint(-120, 15) << "101";
    QTest::newRow("no movement") << QPoint(0, 0) << "100";
}

void TestComponents::numberEditWheel()
{
    QFETCH(QPoint, delta);
    QFETCH(QString, expected);

    NumberEdit edit(QStringLiteral("100"));
    turnWheel(&edit, delta);
    QCOMPARE(edit.text(), expected);
}

// ---------------------------------------------------------------- port selector

void TestComponents::comboBoxPressOnlyAnnounces()
{
    ComboBox box;
    box.addItems({QStringLiteral("/dev/ttyUSB0"), QStringLiteral("/dev/ttyUSB1")});
    box.setCurrentIndex(-1);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QSignalSpy clicked(&box, &ComboBox::clicked);
    QSignalSpy changed(&box, QOverload<int>::of(&QComboBox::currentIndexChanged));

    QTest::mousePress(&box, Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);
    QVERIFY(!box.view()->isVisible());

    QTest::mouseRelease(&box, Qt::LeftButton);
    QTRY_VERIFY(box.view()->isVisible());
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(box.currentIndex(), -1);
    box.hidePopup();
}

void TestComponents::comboBoxOpensOnlyOnRelease_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("F4") << int(Qt::Key_F4) << int(Qt::NoModifier);
    QTest::newRow("Alt+Down") << int(Qt::Key_Down) << int(Qt::AltModifier);
    QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier);
    QTest::newRow("direct request") << 0 << 0;
}

void TestComponents::comboBoxOpensOnlyOnRelease()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);

    ComboBox box;
    box.addItems({QStringLiteral("a"), QStringLiteral("b")});
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    if (key)
        QTest::keyClick(&box, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    else
        box.showPopup();
    QCoreApplication::processEvents();
    QVERIFY(!box.view()->isVisible());
}

// ---------------------------------------------------------------- toast notice

void TestComponents::toastWindowKind()
{
    ToastTip toast;
    QVERIFY(!toast.parent());
    const Qt::WindowFlags flags = toast.windowFlags();
    QVERIFY(flags.testFlag(Qt::Dialog));
    QVERIFY(flags.testFlag(Qt::FramelessWindowHint));
    QVERIFY(flags.testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(toast.testAttribute(Qt::WA_TranslucentBackground));
    QVERIFY(!toast.testAttribute(Qt::WA_DeleteOnClose));
    QVERIFY(!toast.isVisible());
    QVERIFY(!toast.isShow);

    toast.showText(QStringLiteral("success"), QStringLiteral("done"));
    QVERIFY(toast.isVisible());
    QVERIFY(!toast.isModal());
    QVERIFY(toast.isShow);
    QCOMPARE(toast.tipLabel->text(), QStringLiteral("done"));
    QCOMPARE(toast.statusImg->size(), QSize(25, 25));
    QVERIFY(toast.timer->isActive());
    QVERIFY(toast.timer->isSingleShot());
    QCOMPARE(toast.timer->interval(), 2000);

    toast.timeOutSignal();
    QVERIFY(!toast.isVisible());
    QVERIFY(!toast.isShow);
    QVERIFY(!toast.timer->isActive());

    // Closed, not destroyed: it can show the next notice.
    toast.showText(QStringLiteral("info"), QStringLiteral("again"));
    QVERIFY(toast.isVisible());
    toast.timeOutSignal();
}

void TestComponents::toastIconByKind_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("icon");
    QTest::newRow("success") << "success" << ":/images/success.png";
    QTest::newRow("error") << "error" << ":/images/error.png";
    QTest::newRow("info") << "info" << ":/images/info.png";
    QTest::newRow("empty kind") << "" << ":/images/info.png";
    QTest::newRow("other kind") << "warning" << ":/images/info.png";
    QTest::newRow("kind in capitals") << "Success" << ":/images/info.png";
}

void TestComponents::toastIconByKind()
{
    QFETCH(QString, kind);
    QFETCH(QString, icon);

    ToastTip toast;
    // Start from another icon so that a kind which changes nothing is caught too.
    toast.showText(kind == QLatin1String("error") ? QStringLiteral("success")
                                                  : QStringLiteral("error"),
                   QStringLiteral("before"));
    toast.showText(kind, QStringLiteral("text"));
    QVERIFY(!toast.statusImg->pixmap(Qt::ReturnByValue).isNull());
    const QImage shown = toast.statusImg->pixmap(Qt::ReturnByValue).toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(shown, iconAt25(icon));
    toast.timeOutSignal();
}

void TestComponents::toastSecondNoticeRestartsTheTime()
{
    ToastTip toast;
    toast.showText(QStringLiteral("success"), QStringLiteral("first"));
    QTRY_VERIFY(toast.timer->remainingTime() < 1650);
    const int leftOfFirst = toast.timer->remainingTime();

    toast.showText(QStringLiteral("error"), QStringLiteral("second"));
    QVERIFY(toast.isVisible());
    QVERIFY(toast.isShow);
    QCOMPARE(toast.tipLabel->text(), QStringLiteral("second"));
    QCOMPARE(toast.statusImg->pixmap(Qt::ReturnByValue).toImage().convertToFormat(QImage::Format_ARGB32),
             iconAt25(QStringLiteral(":/images/error.png")));
    // The count starts again from the second notice, with one timer for both.
    QVERIFY(toast.timer->remainingTime() > leftOfFirst + 150);
    QCOMPARE(toast.findChildren<QTimer *>().size(), 1);

    QTRY_VERIFY_WITH_TIMEOUT(!toast.isVisible(), 5000);
    QVERIFY(!toast.isShow);
    QVERIFY(!toast.timer->isActive());
}

void TestComponents::toastFitsItsContent()
{
    ToastTip toast;
    toast.showText(QStringLiteral("info"),
                   QStringLiteral("The action group was downloaded into the controller"));
    const int wide = toast.width();
    const QRect panel = toast.rect().adjusted(9, 9, -9, -9);
    QVERIFY(panel.contains(toast.statusImg->geometry()));
    QVERIFY(panel.contains(toast.tipLabel->geometry()));

    toast.showText(QStringLiteral("info"), QString());
    QVERIFY(toast.width() < wide);
    QVERIFY(toast.rect().adjusted(9, 9, -9, -9).contains(toast.statusImg->geometry()));
    toast.timeOutSignal();
}

void TestComponents::toastPaintsCardAndShadow()
{
    ToastTip toast;
    toast.showText(QStringLiteral("success"), QStringLiteral("saved"));
    const QImage image = toast.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const int w = image.width();
    const int h = image.height();

    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(image.pixel(w - 1, h - 1)), 0);
    // Inside the card, away from the icon and the text: opaque white.
    QCOMPARE(image.pixel(w - 11, h / 2), qRgb(255, 255, 255));
    QCOMPARE(image.pixel(w / 2, 10), qRgb(255, 255, 255));
    // The grey rings fade outwards: translucent grey above the card.
    for (int y : {3, 6}) {
        const QRgb px = image.pixel(w / 2, y);
        QVERIFY2(qAlpha(px) > 0 && qAlpha(px) < 255, qPrintable(QString::number(y)));
        // Unpremultiplying a faint pixel costs some precision.
        QVERIFY(qAbs(qRed(px) - 120) <= 8 && qRed(px) == qGreen(px) && qGreen(px) == qBlue(px));
    }
    QVERIFY(qAlpha(image.pixel(w / 2, 6)) > qAlpha(image.pixel(w / 2, 3)));
    toast.timeOutSignal();
}

// ---------------------------------------------------------------- direction pad

void TestComponents::controlButtonTakesShapeOfPicture_data()
{
    QTest::addColumn<QString>("image");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("inside");
    QTest::newRow("centre") << "center.png" << QSize(90, 90) << QPoint(45, 45);
    QTest::newRow("up") << "up.png" << QSize(171, 90) << ringPoint(90) - QPoint(44, 0);
    QTest::newRow("down") << "down.png" << QSize(171, 90) << ringPoint(270) - QPoint(44, 170);
    QTest::newRow("left") << "left.png" << QSize(90, 171) << ringPoint(180) - QPoint(0, 44);
    QTest::newRow("right") << "right.png" << QSize(90, 171) << ringPoint(0) - QPoint(170, 44);
}

void TestComponents::controlButtonTakesShapeOfPicture()
{
    QFETCH(QString, image);
    QFETCH(QSize, size);
    QFETCH(QPoint, inside);

    ControlButton button(QStringLiteral("Y+"), image);
    // The size comes from the picture's header at once, the shape once it is shown.
    QVERIFY(button.mask().isEmpty());
    button.show();
    QCOMPARE(button.img, QStringLiteral(":/images/") + image);
    QCOMPARE(button.bgImg, QStringLiteral(":/images/bg_") + image);
    QVERIFY(QFile::exists(button.bgImg));
    QCOMPARE(button.size(), size);
    QCOMPARE(button.minimumSize(), size);
    QCOMPARE(button.maximumSize(), size);
    QCOMPARE(button.cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(button.text(), QStringLiteral("Y+"));

    const QRegion mask = button.mask();
    QVERIFY(!mask.isEmpty());
    QVERIFY(mask.contains(inside));
    QVERIFY(!mask.contains(QPoint(0, 0)));
    QVERIFY(!mask.contains(QPoint(size.width() - 1, size.height() - 1)));
}

void TestComponents::controlButtonWithoutPicture()
{
    ControlButton button(QStringLiteral("?"), QStringLiteral("no-such-picture.png"));
    button.show();
    QVERIFY(button.mask().isEmpty());
    QCOMPARE(button.text(), QStringLiteral("?"));
}

void TestComponents::padLayout_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    QTest::newRow("centre") << 0 << QRect(85, 85, 90, 90) << QStringLiteral("复位");
    QTest::newRow("Y+") << 1 << QRect(44, 0, 171, 90) << "Y+";
    QTest::newRow("Y-") << 2 << QRect(44, 170, 171, 90) << "Y-";
    QTest::newRow("X-") << 3 << QRect(0, 44, 90, 171) << "X-";
    QTest::newRow("X+") << 4 << QRect(170, 44, 90, 171) << "X+";
}

void TestComponents::padLayout()
{
    QFETCH(int, index);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);

    ControlOrientionView pad;
    QCOMPARE(pad.size(), QSize(260, 260));
    QCOMPARE(pad.minimumSize(), QSize(260, 260));
    QCOMPARE(pad.maximumSize(), QSize(260, 260));
    QCOMPARE(pad.focusPolicy(), Qt::StrongFocus);

    const ControlButton *buttons[] = {pad.centerBtn, pad.upBtn, pad.downBtn, pad.leftBtn,
                                      pad.rightBtn};
    const ControlButton *button = buttons[index];
    QCOMPARE(button->parentWidget(), &pad);
    QCOMPARE(button->geometry(), geometry);
    QCOMPARE(button->text(), text);
    if (index == 0)
        QCOMPARE(button->objectName(), QStringLiteral("0"));
}

void TestComponents::padHitsFollowTheRing_data()
{
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<int>("expected"); // button index, -1 for none

    QTest::newRow("centre") << QPoint(130, 130) << 0;
    QTest::newRow("up") << ringPoint(90) << 1;
    QTest::newRow("down") << ringPoint(270) << 2;
    QTest::newRow("left") << ringPoint(180) << 3;
    QTest::newRow("right") << ringPoint(0) << 4;
    // Where the boxes of two buttons overlap, the ring decides.
    QTest::newRow("up, in left's box") << ringPoint(125) << 1;
    QTest::newRow("left, in up's box") << ringPoint(145) << 3;
    QTest::newRow("right, in down's box") << ringPoint(325) << 4;
    QTest::newRow("down, in right's box") << ringPoint(305) << 2;
    QTest::newRow("gap on the diagonal") << ringPoint(135) << -1;
    QTest::newRow("pad corner") << QPoint(5, 5) << -1;
    QTest::newRow("between disc and ring") << QPoint(130, 78) << -1;
}

void TestComponents::padHitsFollowTheRing()
{
    QFETCH(QPoint, point);
    QFETCH(int, expected);

    ControlOrientionView pad;
    pad.show(); // the buttons take their shapes when first shown
    QWidget *buttons[] = {pad.centerBtn, pad.upBtn, pad.downBtn, pad.leftBtn, pad.rightBtn};
    QWidget *hit = pad.childAt(point);
    QCOMPARE(hit, expected < 0 ? nullptr : buttons[expected]);
}

void TestComponents::padSignals_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("centre") << 0 << QStringList{"click 0"};
    QTest::newRow("Y+") << 1 << QStringList{"press 1", "release 1", "click 1"};
    QTest::newRow("Y-") << 2 << QStringList{"press 2", "release 2", "click 2"};
    QTest::newRow("X-") << 3 << QStringList{"press 3", "release 3", "click 3"};
    QTest::newRow("X+") << 4 << QStringList{"press 4", "release 4", "click 4"};
}

void TestComponents::padSignals()
{
    QFETCH(int, index);
    QFETCH(QStringList, expected);

    ControlOrientionView pad;
    pad.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pad));
    QStringList seen;
    connect(&pad, &ControlOrientionView::controlPressedSignal, this,
            [&](int i) { seen << QStringLiteral("press %1").arg(i); });
    connect(&pad, &ControlOrientionView::controlReleasedSignal, this,
            [&](int i) { seen << QStringLiteral("release %1").arg(i); });
    connect(&pad, &ControlOrientionView::controlClickSignal, this,
            [&](int i) { seen << QStringLiteral("click %1").arg(i); });

    QWidget *buttons[] = {pad.centerBtn, pad.upBtn, pad.downBtn, pad.leftBtn, pad.rightBtn};
    const qreal angles[] = {0, 90, 270, 180, 0};
    QWidget *button = buttons[index];
    const QPoint at = index == 0 ? QPoint(45, 45) : button->mapFrom(&pad, ringPoint(angles[index]));

    QTest::mousePress(button, Qt::LeftButton, {}, at);
    QTest::mouseRelease(button, Qt::LeftButton, {}, at);
    QCOMPARE(seen, expected);
}

void TestComponents::padLanguage_data()
{
    QTest::addColumn<QString>("lan");
    QTest::addColumn<QString>("text");
    QTest::newRow("cn") << "cn" << QStringLiteral("复位");
    QTest::newRow("en") << "en" << "Reset";
    QTest::newRow("empty") << "" << "Reset";
    QTest::newRow("capitals") << "CN" << "Reset";
}

void TestComponents::padLanguage()
{
    QFETCH(QString, lan);
    QFETCH(QString, text);

    ControlOrientionView pad;
    // From the other language first, so a code that changes nothing is caught.
    pad.setLan(text == QLatin1String("Reset") ? QStringLiteral("cn") : QStringLiteral("en"));
    pad.setLan(lan);
    QCOMPARE(pad.centerBtn->text(), text);
    QCOMPARE(pad.upBtn->text(), QStringLiteral("Y+"));
}

void TestComponents::padKeyHighlight_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("index"); // button that changes, -1 for none
    QTest::newRow("W") << "W" << 1;
    QTest::newRow("S") << "S" << 2;
    QTest::newRow("A") << "A" << 3;
    QTest::newRow("D") << "D" << 4;
    QTest::newRow("Q") << "Q" << -1;
    QTest::newRow("empty") << "" << -1;
}

void TestComponents::padKeyHighlight()
{
    QFETCH(QString, key);
    QFETCH(int, index);

    ControlOrientionView pad;
    pad.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pad));
    QWidget *buttons[] = {pad.centerBtn, pad.upBtn, pad.downBtn, pad.leftBtn, pad.rightBtn};
    QList<QImage> normal;
    for (QWidget *b : buttons)
        normal << b->grab().toImage();

    pad.setBtnStatusByKey(key, true);
    for (int i = 0; i < 5; ++i) {
        const bool same = buttons[i]->grab().toImage() == normal[i];
        QVERIFY2(same == (i != index), qPrintable(QString::number(i)));
    }

    pad.setBtnStatusByKey(key, false);
    for (int i = 0; i < 5; ++i)
        QVERIFY2(buttons[i]->grab().toImage() == normal[i], qPrintable(QString::number(i)));
}

void TestComponents::padPassesKeysOn()
{
    KeySink window;
    auto *pad = new ControlOrientionView(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::keyClick(pad, Qt::Key_W);
    QTest::keyClick(pad, Qt::Key_Q);
    QCOMPARE(window.pressed, (QList<int>{Qt::Key_W, Qt::Key_Q}));
    QCOMPARE(window.released, (QList<int>{Qt::Key_W, Qt::Key_Q}));

    // A click on a direction leaves the keyboard with the pad, not the button.
    QTest::mouseClick(pad->upBtn, Qt::LeftButton, {}, pad->upBtn->mapFrom(pad, ringPoint(90)));
    QVERIFY(pad->upBtn->focusPolicy() == Qt::NoFocus);
}

// ---------------------------------------------------------------- table delegates

void TestComponents::readOnlyDelegateEditsNothing()
{
    QStandardItemModel model(1, 1);
    model.setData(model.index(0, 0), QStringLiteral("1000"));
    ReadOnlyDelegate delegate;
    QWidget parent;
    QCOMPARE(delegate.createEditor(&parent, QStyleOptionViewItem(), model.index(0, 0)),
             nullptr);

    QLineEdit editor(QStringLiteral("5"));
    delegate.setEditorData(&editor, model.index(0, 0));
    QCOMPARE(editor.text(), QStringLiteral("5"));
    delegate.setModelData(&editor, &model, model.index(0, 0));
    QCOMPARE(model.data(model.index(0, 0)).toString(), QStringLiteral("1000"));
}

void TestComponents::rangeDelegateCommit_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stored");
    QTest::newRow("in range") << "2500" << "2500";
    QTest::newRow("minimum") << "1" << "1";
    QTest::newRow("maximum") << "3000000" << "3000000";
    QTest::newRow("zero") << "0" << "1000";
    QTest::newRow("above maximum") << "3000001" << "1000";
    QTest::newRow("far above") << "99999999999999999999" << "1000";
    QTest::newRow("empty") << "" << "1000";
    QTest::newRow("letters") << "abc" << "1000";
    QTest::newRow("plus sign") << "+2500" << "1000";
    QTest::newRow("minus sign") << "-2500" << "1000";
    QTest::newRow("group separator") << "2,500" << "1000";
    QTest::newRow("blank") << " 2500" << "1000";
}

void TestComponents::rangeDelegateCommit()
{
    QFETCH(QString, text);
    QFETCH(QString, stored);

    QStandardItemModel model(1, 1);
    const QModelIndex cell = model.index(0, 0);
    model.setData(cell, QStringLiteral("1000"));
    RangeValidatorDelegate delegate(1, 3000000);
    QWidget parent;
    QWidget *editor = delegate.createEditor(&parent, QStyleOptionViewItem(), cell);
    auto *line = qobject_cast<QLineEdit *>(editor);
    QVERIFY(line);
    QVERIFY(line->validator());
    delegate.setEditorData(line, cell);
    QCOMPARE(line->text(), QStringLiteral("1000"));

    // Text can reach the editor without the validator's say (paste, drop).
    line->setText(text);
    delegate.setModelData(line, &model, cell);
    QCOMPARE(model.data(cell).toString(), stored);
}

void TestComponents::rangeDelegateTyping_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("acceptable");
    QTest::newRow("digits") << "2500" << "2500" << true;
    QTest::newRow("letters dropped") << "2a5b00" << "2500" << true;
    QTest::newRow("signs dropped") << "+25-00" << "2500" << true;
    QTest::newRow("separators dropped") << "2,500" << "2500" << true;
    QTest::newRow("zero not acceptable") << "0" << "0" << false;
    QTest::newRow("too large refused") << "30000019" << "3000001" << false;
}

void TestComponents::rangeDelegateTyping()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(bool, acceptable);

    QStandardItemModel model(1, 1);
    RangeValidatorDelegate delegate(1, 3000000);
    QWidget parent;
    auto *line = qobject_cast<QLineEdit *>(
        delegate.createEditor(&parent, QStyleOptionViewItem(), model.index(0, 0)));
    QVERIFY(line);
    QTest::keyClicks(line, typed);
    QCOMPARE(line->text(), shown);
    QCOMPARE(line->hasAcceptableInput(), acceptable);
}

QTEST_MAIN(TestComponents)
#include "tst_components.moc"
