#include "mainwindow.h"

#include "delegates.h"
#include "devslider.h"
#include "diag.h"
#include "dialogs.h"
#include "handplaced.h"
#include "keydetect.h"
#include "languagetool.h"
#include "listpopup.h"
#include "picturepreload.h"
#include "portlist.h"
#include "qttranslation.h"
#include "seriallink.h"
#include "spinbox.h"
#include "toasttip.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QIcon>
#include <QLayout>
#include <QLocale>
#include <QPixmap>
#include <QPushButton>
#include <QSlider>
#include <QTableWidget>
#include <QUndoStack>

#include <chrono>

const QString MainWindow::RUN_ONLINE = QStringLiteral("CMD_2");
const QString MainWindow::READ_ANGLE = QStringLiteral("CMD_3");
const QString MainWindow::ERASE_ALL = QStringLiteral("CMD_6");
const QString MainWindow::READ_DEV = QStringLiteral("CMD_7");
const QString MainWindow::DOWNLOAD_DEV = QStringLiteral("CMD_8");
const QString MainWindow::DOWNLOAD_ACTION = QStringLiteral("CMD_9");
const QString MainWindow::READ_VERSION = QStringLiteral("CMD_11");

MainWindow::MainWindow(QWidget *parent)
    : MainWindow(nullptr, PortEntryLister(), parent)
{
}

MainWindow::MainWindow(std::unique_ptr<ControllerLink> link, PortLister lister, QWidget *parent)
    : MainWindow(std::move(link),
                 lister ? PortEntryLister([names = std::move(lister)] {
                     PortEntries entries;
                     for (const QString &name : names())
                         entries.append({name, QString()});
                     return entries;
                 })
                        : PortEntryLister(),
                 parent)
{
}

MainWindow::MainWindow(std::unique_ptr<ControllerLink> link, PortEntryLister lister,
                       QWidget *parent)
    : QWidget(parent)
    , comPort(link ? std::move(link) : std::make_unique<SerialLink>())
    , listPorts(lister ? std::move(lister) : PortEntryLister(availablePorts))
{
    construct();
}

MainWindow::~MainWindow()
{
    comPort->setLossHandler({});
    // A cell editor still open commits as it is destroyed with the widgets, after the
    // frame list is gone: the table must no longer reach the window by then.
    QObject::disconnect(tableWidget, nullptr, this, nullptr);
    // An editor closed by the widgets' teardown tells its delegate, which must not reach the
    // window either.
    for (int column = 0; column < tableWidget->columnCount(); ++column) {
        if (QAbstractItemDelegate *delegate = tableWidget->itemDelegateForColumn(column))
            QObject::disconnect(delegate, nullptr, this, nullptr);
    }
    // Likewise a number box that has the focus ends its edit as the window is taken down.
    for (SpinBox *box : qAsConst(textServos))
        QObject::disconnect(box, nullptr, this, nullptr);
    stopBackground();
    // Join both before anything they touch goes away. The worker is joined before its
    // handle is released: a task cut short still reaches the handle on its way out.
    if (handleTask)
        handleTask->stop();
    handleTask.reset();
    timer.reset();
    qDeleteAll(pressedKeys);
    delete toolTip;
}

void MainWindow::construct()
{
    // A loss the link sees is handed over to the window's thread; set before any port opens.
    comPort->setLossHandler([this](const QString &port) {
        QMetaObject::invokeMethod(this, [this, port] { linkLost(port); }, Qt::QueuedConnection);
    });
    setupUi(this);
    // Scaled on another thread while the rest of the window is built; shown with it.
    armPictureRatio = devicePixelRatioF();
    armPicture = picturepreload::scaled(QStringLiteral(":/images/robot.png"),
                                        label_29->size() * armPictureRatio);
    initVaries();
    initViews();
    initSignal();
    resetArm();
    timer = std::make_unique<Ticker>([this] { handleTimer(); });
    timer->start();
    handleTask = std::make_unique<TaskWorker>(taskQueue);
    handleTask->start([this](const QString &code) { handleTaskThread(code); });
}

void MainWindow::initVaries()
{
    // The state table's initial values are the members' initialisers; what is left is
    // the toast window, the undo history and the lists the views fill.
    toolTip = new ToastTip();
    undoStack = std::make_unique<QUndoStack>();
    controlBtns = {zPlusBtn, zMinusBtn};
}

void MainWindow::initViews()
{
    setWindowTitle(QStringLiteral("Vexlo V") + QLatin1String(kVersion));
    QIcon icon;
    for (const QImage &size : picturepreload::images(QStringLiteral(":/images/icon.ico")))
        icon.addPixmap(QPixmap::fromImage(size));
    setWindowIcon(icon);
    fitSmallerScreens();

    // Items first, handler second: adding the first item must not switch the language.
    lanComboBox->addItems({QStringLiteral("中文"), QStringLiteral("English")});
    connect(lanComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &MainWindow::lanComboBoxChange);
    lanComboBox->setCurrentIndex(1);

    QHeaderView *header = tableWidget->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Stretch);
    header->setSectionResizeMode(0, QHeaderView::Interactive);
    header->resizeSection(0, 30);
    header->setSectionResizeMode(2, QHeaderView::Interactive);
    header->resizeSection(2, 100);
    tableWidget->setItemDelegate(new ReadOnlyDelegate(tableWidget));
    tableWidget->setItemDelegateForColumn(2, new RangeValidatorDelegate(1, 3000000, tableWidget));

    if (QLocale().language() == QLocale::Chinese) {
        setLanguage(QStringLiteral("cn"));
        enWidget->hide();
        lanComboBox->setCurrentIndex(0);
    } else {
        setLanguage(QStringLiteral("en"));
        lanComboBox->setCurrentIndex(1);
        enWidget->show();
    }

    for (int id = 1; id <= 6; ++id) {
        sliderServos << findChild<QSlider *>(QStringLiteral("slider_servo%1").arg(id));
        textServos << findChild<SpinBox *>(QStringLiteral("doubleSpinBox_servo%1").arg(id));
        sliderDev << findChild<DevSlider *>(QStringLiteral("slider_deviation%1").arg(id));
        textDev << findChild<QLabel *>(QStringLiteral("label_d%1").arg(id));
    }
    for (int i = 0; i < 6; ++i)
        diag::line(QStringLiteral("%1 %2 %3 %4")
                       .arg(sliderServos[i]->objectName(), textServos[i]->objectName(),
                            sliderDev[i]->objectName(), textDev[i]->objectName()));
    xyzSliderServos = {servo1Slider, servo2Slider};
    xyzTextServos = {servo1ValueLabel, servo2ValueLabel};

    QStringList slotNames;
    slotNames.reserve(255);
    for (int slot = 0; slot <= 254; ++slot)
        slotNames << QString::number(slot);
    comboBox_action->addItems(slotNames);
    // The entry under the mouse in every list has the highlight colour and its own text
    // colour: a list view draws it as its selection, where the menu-like list of some styles
    // draws it in the white of the box, text and all. The slot list is a short list that
    // scrolls, opened on the chosen slot, rather than a screen-tall column.
    const QString listStyle = QStringLiteral(
        "QComboBox{background-color: rgb(255, 255, 255);}"
        "QComboBox QAbstractItemView{background-color: rgb(255, 255, 255); color: black; "
        "selection-background-color: palette(highlight); selection-color: palette(highlighted-text);}");
    lanComboBox->setStyleSheet(listStyle);
    serialComboBox->setStyleSheet(listStyle);
    comboBox_action->setStyleSheet(listStyle + QStringLiteral("QComboBox{combobox-popup: 0;}"));
    comboBox_action->setMaxVisibleItems(15);
    for (QComboBox *list : {lanComboBox, comboBox_action})
        useReadableList(*list);
    comboBox_action->view()->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    controlXYZ->setFocus();

    setShortCutBtnStyle(0, false);
    stepBtns = {stepButton1, stepButton2, stepButton3, stepButton4, stepButton5};
    for (QPushButton *button : qAsConst(stepBtns)) {
        button->setStyleSheet(QStringLiteral(
            "QPushButton{background-color: rgb(255, 255, 255); border-style: solid; "
            "border-radius: 8px; color: grey; font-family: \"Microsoft YaHei\"; font-size: 14px; "
            "font-weight: bold;}"
            "QPushButton:hover{background-color: rgb(200, 200, 200);}"
            "QPushButton:disabled{background-color: rgb(190, 190, 190);}"));
        connect(button, &QPushButton::clicked, this, &MainWindow::stepChoose);
    }
    stepButton4->setEnabled(false);

    const QString coordinateSlider = QStringLiteral(
        "QSlider::groove:horizontal{border: none;}"
        "QSlider::sub-page:horizontal{background: rgb(244, 160, 25); border-radius: 4px; "
        "margin-top: 8px; margin-bottom: 8px;}"
        "QSlider::add-page:horizontal{background: rgb(155, 155, 155); border-radius: 4px; "
        "margin-top: 8px; margin-bottom: 8px;}"
        "QSlider::handle:horizontal{background: rgb(255, 255, 255); border: 1px solid "
        "rgb(155, 155, 155); width: 18px; border-radius: 9px; margin-top: 2px; margin-bottom: 2px;}"
        "QSlider::handle:horizontal:hover{background: rgb(252, 181, 52);}"
        "QSlider::sub-page:horizontal:disabled{background: #bbb;}"
        "QSlider::add-page:horizontal:disabled{background: #eee;}"
        "QSlider::handle:horizontal:disabled{background: #eee; border: 1px solid #aaa;}");
    for (QSlider *slider : qAsConst(xyzSliderServos))
        slider->setStyleSheet(coordinateSlider);
    // Once more with every style in place: a style sheet changes what a text needs.
    textRoom->fit();
}

// The window keeps every control usable on a screen smaller than it was designed for (a
// 1366 x 768 laptop with a taskbar leaves 1366 x 728), and can be made as small as the
// user likes. What gives way first: the room above the arm's picture on the first tab,
// the two pictures at the top of the coordinate tab, the gaps of the edit rows and the
// action table; at the designed size everything stands where the form puts it.
void MainWindow::fitSmallerScreens()
{
    layout()->setSizeConstraint(QLayout::SetNoConstraint);
    constexpr int kPanelHeight = 676;
    const int roomAbovePicture = label_29->y();
    widget->setMinimumHeight(kPanelHeight - roomAbovePicture);
    widget->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    new handplaced::HeightGiver(widget, kPanelHeight, roomAbovePicture);
    constexpr int kBottomMargin = 12;
    constexpr int kSmallestPicture = 50;
    new handplaced::HeightGiver(tab, tab->childrenRect().bottom() + 1 + kBottomMargin,
                                label_16->height() - kSmallestPicture, {label_16, label_17});
    textRoom = std::make_unique<handplaced::TextRoom>(this);
}

void MainWindow::showArmPicture()
{
    if (!armPicture.valid())
        return;
    QPixmap picture = QPixmap::fromImage(armPicture.get());
    picture.setDevicePixelRatio(armPictureRatio);
    label_29->setPixmap(picture);
}

void MainWindow::showEvent(QShowEvent *event)
{
    showArmPicture();
    QWidget::showEvent(event);
}

void MainWindow::initSignal()
{
    initConnectionSignals();
    initServoSignals();
    initDeviationSignals();
    initJogSignals();
    initActionListSignals();
    initFileSignals();
    initStoredSignals();
    initOnlineSignals();
    connect(this, &MainWindow::tooltipShowSignal, toolTip, &ToastTip::showText);
}

// ---- language ----

void MainWindow::setLanguage(const QString &code)
{
    lan = code;
    workerLan = code == QLatin1String("cn") ? 0 : 1;
    qttranslation::follow(code);
}

QString MainWindow::workerLanguage() const
{
    return workerLan.load() == 0 ? QStringLiteral("cn") : QStringLiteral("en");
}

QString MainWindow::tr_(const QString &key) const
{
    return _translate(lan, key);
}

void MainWindow::lanComboBoxChange(int index)
{
    if (index == 0) {
        setLanguage(QStringLiteral("cn"));
        enWidget->hide();
    } else {
        setLanguage(QStringLiteral("en"));
        enWidget->show();
    }
    changeLanguage();
}

void MainWindow::changeLanguage()
{
    const auto relabel = [this](auto *widget) {
        const QString key = _getLanKey(lan, widget->text());
        if (!key.isNull())
            widget->setText(_translate(lan, key));
    };
    for (QPushButton *button : findChildren<QPushButton *>())
        relabel(button);
    checkBox->setText(tr_(QStringLiteral("loop")));
    spinBox_speed->setPrefix(tr_(QStringLiteral("speed")) + QLatin1Char(' '));
    for (QLabel *label : findChildren<QLabel *>())
        relabel(label);
    tabWidget->setTabText(0, tr_(QStringLiteral("normal")));
    tabWidget->setTabText(1, tr_(QStringLiteral("coordinate")));
    if (QTableWidgetItem *item = tableWidget->horizontalHeaderItem(1))
        item->setText(tr_(QStringLiteral("number")));
    if (QTableWidgetItem *item = tableWidget->horizontalHeaderItem(2))
        item->setText(tr_(QStringLiteral("duration")));
    controlXYZ->setLan(lan);
    if (portWatch.watching())
        showWaitingForPort();
    textRoom->fit();
}

// ---- worker and tick ----

void MainWindow::handleTaskThread(const QString &code)
{
    using Task = void (MainWindow::*)();
    static const QHash<QString, Task> tasks{
        {RUN_ONLINE, &MainWindow::downloadRunonline},
        {READ_ANGLE, &MainWindow::handleReadAngle},
        {ERASE_ALL, &MainWindow::deleteAllActionFile},
        {READ_DEV, &MainWindow::handleReadDev},
        {DOWNLOAD_DEV, &MainWindow::download_offset},
        {DOWNLOAD_ACTION, &MainWindow::downloadAction},
        {READ_VERSION, &MainWindow::readVersion},
    };
    const auto task = tasks.constFind(code);
    if (task != tasks.constEnd())
        (this->*task.value())();
}

bool MainWindow::workerSleep(int ms)
{
    return handleTask->sleepFor(std::chrono::milliseconds(ms));
}

// Worker: a read of the controller's state. Once everything queued before is out, bytes
// left from earlier are dropped, the question goes out, and after 50 ms the answer is read
// until the line is quiet. Nothing when the worker is stopped during the wait.
std::optional<QByteArray> MainWindow::askController(int command)
{
    comPort->waitForWritten();
    comPort->discardInput();
    writeComData(command, {});
    if (!workerSleep(50))
        return std::nullopt;
    return readReply();
}

// Worker: what the controller answered, read until the line is quiet; nothing when the
// worker was stopped meanwhile, so that a task cut short by closing reports nothing.
std::optional<QByteArray> MainWindow::readReply()
{
    QByteArray reply = comPort->readUntilQuiet();
    if (!handleTask->isRunning())
        return std::nullopt;
    return reply;
}

void MainWindow::handleTimer()
{
    if (++checkComCnt >= 5) {
        checkComCnt = 0;
        presenceCheck();
    }
    if (const std::optional<jogkeys::JogStep> jog = jogValues.held())
        sendJogStep(*jog);
}

bool MainWindow::tickStopped() const
{
    return !timer || timer->isStopped();
}

void MainWindow::stopBackground()
{
    closing = true;
    toolTip->silence();
    if (timer)
        timer->stop();
    // Cuts the worker's sleeps short, then its waits on the line (a backlog of frames
    // still to go out, a reply that floods in); its thread is joined on destruction, so
    // closing never waits for the rest of a task under way.
    if (handleTask)
        handleTask->requestStop();
    comPort->shutDown();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (!dialogs::question(this, tr_(QStringLiteral("ask")), tr_(QStringLiteral("quit_confirm")))) {
        event->ignore();
        return;
    }
    stopBackground();
    event->accept();
}

// ---- shared helpers ----

void MainWindow::writeComData(int command, const proto::Params &params)
{
    comPort->writeComData(command, params);
}

bool MainWindow::portIsOpen() const
{
    return comPort->isOpen();
}

// Whether a port is open; when none is, the user is told to connect first.
bool MainWindow::connectedOrSay()
{
    if (portIsOpen())
        return true;
    toast(QStringLiteral("info"), QStringLiteral("connect_first"));
    return false;
}

void MainWindow::showInfo(const QString &titleKey, const QString &textKey)
{
    tell(tr_(titleKey), tr_(textKey));
}

// A message box the user must acknowledge; none once the window is closing, where it
// would stand alone on the desktop and keep the program from ending.
void MainWindow::tell(const QString &title, const QString &text)
{
    if (closing)
        return;
    dialogs::information(this, title, text);
}

void MainWindow::toast(const QString &kind, const QString &key)
{
    toolTip->showText(kind, tr_(key));
}

void MainWindow::toastOutcome(bool ok, const QString &okKey, const QString &failKey)
{
    if (ok)
        toast(QStringLiteral("success"), okKey);
    else
        toast(QStringLiteral("error"), failKey);
}
