#include "mainwindow.h"

#include "actionlistpanel.h"
#include "connectionpanel.h"
#include "deviationpanel.h"
#include "devslider.h"
#include "diag.h"
#include "filespanel.h"
#include "handplaced.h"
#include "jogpanel.h"
#include "languagetool.h"
#include "listpopup.h"
#include "onlinepanel.h"
#include "picturepreload.h"
#include "seriallink.h"
#include "servospanel.h"
#include "spinbox.h"
#include "storedpanel.h"
#include "toasttip.h"

#include <QCloseEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QLayout>
#include <QLocale>
#include <QPixmap>
#include <QPushButton>
#include <QSlider>
#include <QTableWidget>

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
    , channel(std::make_unique<ControllerChannel>(link ? std::move(link) : std::make_unique<SerialLink>()))
    , notices(std::make_unique<Notices>(this))
    , portLister(lister ? std::move(lister) : PortEntryLister(availablePorts))
{
    construct();
}

MainWindow::~MainWindow()
{
    stopBackground();
    // Joined before anything a task or the tick touches goes away.
    channel->finish();
}

void MainWindow::construct()
{
    setupUi(this);
    // Scaled on another thread while the rest of the window is built; shown with it.
    armPictureRatio = devicePixelRatioF();
    armPicture = picturepreload::scaled(QStringLiteral(":/images/robot.png"),
                                        label_29->size() * armPictureRatio);
    buildPanels();
    initViews();
    // Once more with every style in place: a style sheet changes what a text needs.
    textRoom->fit();
    wirePanels();
    servos->resetArm();
    registerTasks();
    channel->start();
}

// Each panel is handed the widgets it drives.
void MainWindow::buildPanels()
{
    ServosPanel::Widgets servoWidgets;
    DeviationPanel::Widgets deviationWidgets;
    for (int id = 1; id <= 6; ++id) {
        servoWidgets.sliders << findChild<QSlider *>(QStringLiteral("slider_servo%1").arg(id));
        servoWidgets.boxes << findChild<SpinBox *>(QStringLiteral("doubleSpinBox_servo%1").arg(id));
        deviationWidgets.sliders << findChild<DevSlider *>(QStringLiteral("slider_deviation%1").arg(id));
        deviationWidgets.values << findChild<QLabel *>(QStringLiteral("label_d%1").arg(id));
    }
    for (int i = 0; i < 6; ++i)
        diag::line(QStringLiteral("%1 %2 %3 %4")
                       .arg(servoWidgets.sliders[i]->objectName(), servoWidgets.boxes[i]->objectName(),
                            deviationWidgets.sliders[i]->objectName(), deviationWidgets.values[i]->objectName()));
    servoWidgets.coordinateSliders = {servo1Slider, servo2Slider};
    servoWidgets.coordinateValues = {servo1ValueLabel, servo2ValueLabel};
    servoWidgets.resetServos = Button_ReSetServos;
    servos = std::make_unique<ServosPanel>(*channel, *notices, servoWidgets);
    deviationWidgets.read = Button_ReadDeviation;
    deviationWidgets.store = Button_DownloadDeviation;
    deviations = std::make_unique<DeviationPanel>(*channel, *notices, deviationWidgets);

    editor = std::make_unique<ActionListPanel>(
        *channel, *notices,
        ActionListPanel::Widgets{tableWidget, lineEdit_time, label_TotalTime, Button_AddAction,
                                 Button_UpdateAction, Button_InsertAction, Button_MoveUpAction,
                                 Button_MoveDownAction, Button_ReadAngle, Button_DelectAction,
                                 Button_DelectAllAction, this},
        [this] { return servos->sliderPositions(); });
    const auto frames = [this] { return editor->actionsSnapshot(); };

    connection = std::make_unique<ConnectionPanel>(
        *channel, *notices, ConnectionPanel::Widgets{serialComboBox, connectImg}, std::move(portLister));
    stored = std::make_unique<StoredPanel>(
        *channel, *notices,
        StoredPanel::Widgets{Button_Download, Button_RunAction, Button_StopAction, Button_AllDelect,
                             comboBox_action},
        frames);
    files = std::make_unique<FilesPanel>(
        *channel, *notices,
        FilesPanel::Widgets{Button_OpenActionGroup, Button_SaveActionGroup, Button_TandemActionGroup,
                            filePathLabel, this},
        frames);
    online = std::make_unique<OnlinePanel>(*channel, *notices,
                                           OnlinePanel::Widgets{Button_Run, checkBox, spinBox_speed}, frames);
    jog = std::make_unique<JogPanel>(
        *channel, *notices,
        JogPanel::Widgets{controlXYZ, zPlusBtn, zMinusBtn,
                          {stepButton1, stepButton2, stepButton3, stepButton4, stepButton5},
                          tabWidget, label_16, label_17,
                          {Button_AddAction, Button_UpdateAction, Button_InsertAction, Button_ReSetServos}});
}

// The panels meet only here. A worker's report goes out as the window's signal on the
// worker's thread (relay), and the window's signal reaches the panel on the GUI thread.
void MainWindow::wirePanels()
{
    // The worker's read-backs cross to this thread queued; unregistered, the list would
    // never arrive.
    qRegisterMetaType<QList<int>>("QList<int>");
    relay(deviations.get(), &DeviationPanel::read_change_signal, &MainWindow::read_change_signal);
    relay(editor.get(), &ActionListPanel::read_change_signal, &MainWindow::read_change_signal);
    connect(this, &MainWindow::read_change_signal, this, &MainWindow::read_change_ui);

    // Detection, loss, and the reset that follows a controller found.
    relay(connection.get(), &ConnectionPanel::versionReadSignal, &MainWindow::versionReadSignal);
    relay(connection.get(), &ConnectionPanel::disconnectSignal, &MainWindow::disconnectSignal);
    connect(this, &MainWindow::versionReadSignal, connection.get(), &ConnectionPanel::handReadVersion);
    connect(this, &MainWindow::disconnectSignal, connection.get(), &ConnectionPanel::handleDisconnect);
    connect(connection.get(), &ConnectionPanel::controllerFound, servos.get(), &ServosPanel::resetArm);
    connect(connection.get(), &ConnectionPanel::runMustEnd, online.get(), [this] { online->stopOnlineRun(); });
    connection->setPassStillPlaying([this] { return online->passesQueued(); });

    // The reset stops the jog; the pad's centre and a change of tab reset the arm.
    connect(servos.get(), &ServosPanel::armReset, jog.get(), &JogPanel::stopJog);
    connect(jog.get(), &JogPanel::resetWanted, servos.get(), &ServosPanel::resetArm);
    relay(jog.get(), &JogPanel::KeyPressSignal, &MainWindow::KeyPressSignal);
    relay(jog.get(), &JogPanel::keyReleaseSignal, &MainWindow::keyReleaseSignal);
    connect(this, &MainWindow::KeyPressSignal, jog.get(), &JogPanel::handleKeyPress);
    connect(this, &MainWindow::keyReleaseSignal, jog.get(), &JogPanel::handleKeyRelease);

    // The game pads' buttons: A as the add button on the first tab and, on the coordinate
    // tab (whose sliders do not show the arm's pose), as the read button; B as Escape;
    // Start as the run button. A closed port, and any choice of port, ends their jog.
    connect(jog.get(), &JogPanel::padAddFrameWanted, editor.get(), &ActionListPanel::addAction);
    connect(jog.get(), &JogPanel::padReadFrameWanted, editor.get(), &ActionListPanel::readAngle);
    connect(jog.get(), &JogPanel::padStopWanted, online.get(), &OnlinePanel::stopPlaying);
    connect(jog.get(), &JogPanel::padRunToggleWanted, online.get(), &OnlinePanel::runOnlineClick);
    connect(connection.get(), &ConnectionPanel::runMustEnd, jog.get(), &JogPanel::stopPadJog);

    // A frame chosen in the table shows on the sliders; a file read whole goes to the list.
    connect(editor.get(), &ActionListPanel::poseChosen, servos.get(), &ServosPanel::showPose);
    connect(files.get(), &FilesPanel::framesLoaded, editor.get(), &ActionListPanel::applyLoadedFrames);

    relay(online.get(), &OnlinePanel::runonlineSetIndexSignal, &MainWindow::runonlineSetIndexSignal);
    relay(online.get(), &OnlinePanel::runonlineOverSignal, &MainWindow::runonlineOverSignal);
    connect(this, &MainWindow::runonlineSetIndexSignal, online.get(), &OnlinePanel::runonlineSetIndex);
    connect(this, &MainWindow::runonlineOverSignal, online.get(), &OnlinePanel::handleRunonlineOver);
    connect(online.get(), &OnlinePanel::rowPlayed, editor.get(), &ActionListPanel::setSelectCurrentRow);

    relay(stored.get(), &StoredPanel::downloadStatusSignal, &MainWindow::downloadStatusSignal);
    relay(stored.get(), &StoredPanel::tooltipShowSignal, &MainWindow::tooltipShowSignal);
    connect(this, &MainWindow::downloadStatusSignal, stored.get(), &StoredPanel::downloadStatusShow);
    connect(this, &MainWindow::tooltipShowSignal, notices->toastTip(), &ToastTip::showText);

    relay(deviations.get(), &DeviationPanel::read_offset_signal, &MainWindow::read_offset_signal);
    relay(deviations.get(), &DeviationPanel::download_offset_signal, &MainWindow::download_offset_signal);
    connect(this, &MainWindow::read_offset_signal, deviations.get(), &DeviationPanel::read_offset_state_Show);
    connect(this, &MainWindow::download_offset_signal, deviations.get(),
            &DeviationPanel::download_offset_state_Show);
}

void MainWindow::registerTasks()
{
    channel->addTask(RUN_ONLINE, [this] { online->downloadRunonline(); });
    channel->addTask(READ_ANGLE, [this] { editor->handleReadAngle(); });
    channel->addTask(ERASE_ALL, [this] { stored->deleteAllActionFile(); });
    channel->addTask(READ_DEV, [this] { deviations->handleReadDev(); });
    channel->addTask(DOWNLOAD_DEV, [this] { deviations->download_offset(); });
    channel->addTask(DOWNLOAD_ACTION, [this] { stored->downloadAction(); });
    channel->addTask(READ_VERSION, [this] { connection->readVersion(); });
    channel->setTickHandler([this] {
        connection->tick();
        jog->tick();
    });
}

void MainWindow::read_change_ui(const QString &code, const QList<int> &values)
{
    if (values.size() < 6)
        return;
    if (code == READ_DEV) {
        deviations->applyReadDeviations(values);
    } else if (code == READ_ANGLE) {
        servos->showReadAngles(values);
        editor->handleReadAngleOver(values);
    }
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

    if (QLocale().language() == QLocale::Chinese) {
        setLanguage(QStringLiteral("cn"));
        enWidget->hide();
        lanComboBox->setCurrentIndex(0);
    } else {
        setLanguage(QStringLiteral("en"));
        lanComboBox->setCurrentIndex(1);
        enWidget->show();
    }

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

// ---- language ----

void MainWindow::setLanguage(const QString &code)
{
    notices->setLanguage(code);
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
    const QString lan = notices->language();
    const auto relabel = [&lan](auto *widget) {
        const QString key = _getLanKey(lan, widget->text());
        if (!key.isNull())
            widget->setText(_translate(lan, key));
    };
    for (QPushButton *button : findChildren<QPushButton *>())
        relabel(button);
    for (QLabel *label : findChildren<QLabel *>())
        relabel(label);
    tabWidget->setTabText(0, notices->text(QStringLiteral("normal")));
    tabWidget->setTabText(1, notices->text(QStringLiteral("coordinate")));
    online->retranslate();
    editor->retranslate();
    jog->retranslate(lan);
    connection->retranslate();
    textRoom->fit();
}

// ---- keys, activation and closing ----

// The stop key and the jog keys. An open editor or list takes its Escape before the window
// sees it.
void MainWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        jog->stopPadJog();
        if (!event->isAutoRepeat())
            online->stopPlaying();
        return;
    }
    if (!jog->takeKeyPress(event))
        QWidget::keyPressEvent(event);
}

void MainWindow::keyReleaseEvent(QKeyEvent *event)
{
    if (!jog->takeKeyRelease(event))
        QWidget::keyReleaseEvent(event);
}

// Leaving the window forgets every jog key, so no jog outlives the keys that started it,
// and ends the game pads' jog; they jog only while the window is active.
void MainWindow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ActivationChange)
        jog->windowActivationChanged(isActiveWindow());
    QWidget::changeEvent(event);
}

void MainWindow::stopBackground()
{
    notices->silence();
    // Cuts the worker's sleeps short, then its waits on the line (a backlog of frames
    // still to go out, a reply that floods in); its thread is joined on destruction, so
    // closing never waits for the rest of a task under way.
    channel->stop();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (!notices->ask(QStringLiteral("ask"), QStringLiteral("quit_confirm"))) {
        event->ignore();
        return;
    }
    stopBackground();
    event->accept();
}

// ---- forwards for tests, benchmarks and tools ----

const ActionList &MainWindow::actions() const { return editor->actions(); }
int MainWindow::jogX() const { return jog->jog().x; }
int MainWindow::jogY() const { return jog->jog().y; }
int MainWindow::jogZ() const { return jog->jog().z; }
int MainWindow::keyRecordCount() const { return jog->keyRecordCount(); }
void MainWindow::setKeyDownProbe(KeyDownProbe probe) { jog->setKeyDownProbe(std::move(probe)); }
bool MainWindow::watchingLostPort() const { return connection->watchingLostPort(); }
void MainWindow::setLostPortPatience(std::chrono::milliseconds patience) { connection->setLostPortPatience(patience); }
void MainWindow::showSerialPort() { connection->showSerialPort(); }
void MainWindow::resetArm() { servos->resetArm(); }
void MainWindow::readDeviation() { deviations->readDeviation(); }
void MainWindow::downloadDeviation() { deviations->downloadDeviation(); }
void MainWindow::handleControlPressed(int index) { jog->handleControlPressed(index); }
void MainWindow::handleControlReleased(int index) { jog->handleControlReleased(index); }
void MainWindow::zMinusPressed() { jog->zMinusPressed(); }
void MainWindow::zMinusReleased() { jog->zMinusReleased(); }
void MainWindow::addAction() { editor->addAction(); }
void MainWindow::insertAction() { editor->insertAction(); }
void MainWindow::deleteAction() { editor->deleteAction(); }
void MainWindow::deleteAllAction() { editor->deleteAllAction(); }
bool MainWindow::deleteAllActionConfirm(bool ask) { return editor->deleteAllActionConfirm(ask); }
void MainWindow::moveDownAction() { editor->moveDownAction(); }
void MainWindow::readAngle() { editor->readAngle(); }
void MainWindow::setSelectCurrentRow(int row) { editor->setSelectCurrentRow(row); }
void MainWindow::handleReadAngleOver(const QList<int> &values) { editor->handleReadAngleOver(values); }
void MainWindow::undoEdit() { editor->undoEdit(); }
void MainWindow::redoEdit() { editor->redoEdit(); }
bool MainWindow::openxmlActionFileUpdate(const QString &path, bool integrate) { return files->openxmlActionFileUpdate(path, integrate); }
void MainWindow::downloadClick() { stored->downloadClick(); }
void MainWindow::eraseAll() { stored->eraseAll(); }
void MainWindow::runOnlineClick() { online->runOnlineClick(); }
