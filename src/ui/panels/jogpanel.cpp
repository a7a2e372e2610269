// Coordinate jog: the direction pad, the Z buttons, the step buttons, the keyboard, the
// game pads, and the tab change that resets the arm.
#include "jogpanel.h"

#include "controllerchannel.h"
#include "controlorientionview.h"
#include "gamepad.h"
#include "keydetect.h"
#include "textentry.h"
#include "usernotices.h"

#include <QDateTime>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>

namespace {

const QString kZNormalStyle = QStringLiteral(
    "QPushButton{background-color: rgb(249, 144, 0); border-style: solid; border-radius: 10px; "
    "color: rgb(255, 255, 255); font-family: \"Microsoft YaHei\"; font-size: 16px; "
    "font-weight: bold;}"
    "QPushButton:hover{background-color: rgb(231, 97, 32);}");
const QString kZPressedStyle = QStringLiteral(
    "QPushButton{background-color: rgb(231, 97, 32); border-style: solid; border-radius: 10px; "
    "color: rgb(255, 255, 255); font-family: \"Microsoft YaHei\"; font-size: 16px; "
    "font-weight: bold;}");
const QString kStepStyle = QStringLiteral(
    "QPushButton{background-color: rgb(255, 255, 255); border-style: solid; "
    "border-radius: 8px; color: grey; font-family: \"Microsoft YaHei\"; font-size: 14px; "
    "font-weight: bold;}"
    "QPushButton:hover{background-color: rgb(200, 200, 200);}"
    "QPushButton:disabled{background-color: rgb(190, 190, 190);}");

} // namespace

JogPanel::JogPanel(ControllerChannel &channel, Notices &notices, const Widgets &widgets)
    : Panel(channel, notices)
    , ui(widgets)
    , controlBtns{widgets.zPlus, widgets.zMinus}
{
    setShortCutBtnStyle(0, false);
    for (QPushButton *button : qAsConst(ui.steps)) {
        button->setStyleSheet(kStepStyle);
        connect(button, &QPushButton::clicked, this, &JogPanel::stepChoose);
    }
    // The fourth step, 8 mm, is the one chosen at start.
    ui.steps[3]->setEnabled(false);

    connect(ui.pad, &ControlOrientionView::controlPressedSignal, this, &JogPanel::handleControlPressed);
    connect(ui.pad, &ControlOrientionView::controlReleasedSignal, this, &JogPanel::handleControlReleased);
    connect(ui.pad, &ControlOrientionView::controlClickSignal, this, &JogPanel::handleControl);
    connect(ui.zPlus, &QPushButton::pressed, this, &JogPanel::zPlusPressed);
    connect(ui.zMinus, &QPushButton::pressed, this, &JogPanel::zMinusPressed);
    connect(ui.zPlus, &QPushButton::released, this, &JogPanel::zPlusReleased);
    connect(ui.zMinus, &QPushButton::released, this, &JogPanel::zMinusReleased);
    connect(ui.tabs, &QTabWidget::currentChanged, this, &JogPanel::modeChanged);
    coordinateTabCurrent = ui.tabs->currentIndex() == 1;
    startPads();
}

JogPanel::~JogPanel()
{
    qDeleteAll(pressedKeys);
}

void JogPanel::retranslate(const QString &lan)
{
    ui.pad->setLan(lan);
}

void JogPanel::setJog(int x, int y, int z)
{
    handJog = {x, y, z};
    publishJog();
}

// The tick sends one step: a game pad's while it holds one, the keys' and the mouse's
// otherwise. A stick pushed takes the whole jog rather than adding to the keys on some
// axes, so the arm never goes a way neither hand asked for; once the stick is back at
// rest, whatever keys or buttons are still held jog again.
void JogPanel::publishJog()
{
    const jogkeys::JogStep &jog = padJog == jogkeys::JogStep() ? handJog : padJog;
    jogValues.store(jog.x, jog.y, jog.z);
}

void JogPanel::stopJog()
{
    setJog(0, 0, 0);
    padControl.stop();
}

void JogPanel::stepChoose()
{
    auto *clicked = qobject_cast<QPushButton *>(sender());
    const int position = ui.steps.indexOf(clicked);
    if (position < 0)
        return;
    for (QPushButton *button : qAsConst(ui.steps))
        button->setEnabled(true);
    clicked->setEnabled(false);
    stepValue = 2 * position + 2;
    padControl.setChosenStep(stepValue);
}

void JogPanel::handleControlPressed(int index)
{
    xyzPressIndex = index;
    const jogkeys::JogStep jog = mouseJog();
    setJog(jog.x, jog.y, 0);
    sendXYZCmd();
}

void JogPanel::handleControlReleased(int)
{
    xyzPressIndex = 0;
    setJog(0, 0, 0);
}

// The click comes after the release, when nothing is held any more: it must not mark a
// pad button as held, or letting go of a jog key afterwards would keep that axis jogging.
void JogPanel::handleControl(int index)
{
    if (index == 0)
        emit resetWanted();
}

void JogPanel::zPlusPressed()
{
    zPlusPress = true;
    setJog(handJog.x, handJog.y, stepValue);
    sendXYZCmd();
}

void JogPanel::zMinusPressed()
{
    zMinusPress = true;
    setJog(handJog.x, handJog.y, -stepValue);
    sendXYZCmd();
}

void JogPanel::zPlusReleased()
{
    zPlusPress = false;
    setJog(handJog.x, handJog.y, 0);
}

void JogPanel::zMinusReleased()
{
    zMinusPress = false;
    setJog(handJog.x, handJog.y, 0);
}

// Called on the GUI thread by the pad and the keys for the first frame of their jog. While
// a game pad jogs, its step goes out at the tick's pace alone: a key adds no frame between.
void JogPanel::sendXYZCmd()
{
    if (!(padJog == jogkeys::JogStep()))
        return;
    jogValues.sendCurrent([this](const jogkeys::JogStep &jog) { sendJogStep(jog); });
}

void JogPanel::tick()
{
    jogValues.sendHeld([this](const jogkeys::JogStep &jog) { sendJogStep(jog); });
}

// The tick sends the step it found held, never a second reading of the values.
void JogPanel::sendJogStep(const jogkeys::JogStep &jog)
{
    if (!coordinateTabCurrent.load())
        return;
    channel.write(proto::CMD_XYZ_CONTROL, proto::jogStep(jog.x, jog.y, jog.z));
}

// The coordinate tab's two pictures are large and hidden at start; they are decoded when
// the tab is first shown rather than on every start of the program.
void JogPanel::loadCoordinatePictures()
{
    if (!ui.armPicture->pixmap(Qt::ReturnByValue).isNull())
        return;
    ui.armPicture->setPixmap(QPixmap(QStringLiteral(":/images/robot2.png")));
    ui.axisPicture->setPixmap(QPixmap(QStringLiteral(":/images/axis.png")));
}

void JogPanel::modeChanged(int index)
{
    coordinateTabCurrent = index == 1;
    allowPadJog();
    if (index == 1)
        loadCoordinatePictures();
    clearPressedKeys();
    emit resetWanted();
    const bool firstTab = index == 0;
    for (QPushButton *button : qAsConst(ui.firstTabOnly))
        button->setEnabled(firstTab);
    // A number box of the first tab may have held the focus; on the coordinate tab the
    // keys belong to the pad again.
    if (coordinateTabCurrent.load())
        ui.pad->setFocus(Qt::OtherFocusReason);
}

void JogPanel::setShortCutBtnStyle(int index, bool isPress)
{
    for (QPushButton *button : qAsConst(controlBtns))
        button->setStyleSheet(kZNormalStyle);
    if (isPress && index >= 0 && index < controlBtns.size())
        controlBtns[index]->setStyleSheet(kZPressedStyle);
}

// ---- keyboard jog ----
//
// Keys jog only on the coordinate tab and never while a text entry has the focus. The
// pressed-key table holds the keys now held: a release removes its record, auto-repeat
// events are ignored so a held key neither restarts nor stretches its jog, and leaving the
// window (or the tab) forgets every key so no jog outlives the keys that started it.

KeyDetect *JogPanel::findKey(const QString &key) const
{
    for (KeyDetect *record : pressedKeys)
        if (record->keyText == key)
            return record;
    return nullptr;
}

bool JogPanel::takeKeyPress(QKeyEvent *event)
{
    const QString key = event->text().toUpper();
    if (!coordinateTabCurrent.load() || textEntryHasFocus() || !jogkeys::isJogKey(key))
        return false;
    event->accept();
    // A press of a key already held is a repeat, flagged or not: the jog goes on at the
    // tick's pace, with no frame of its own.
    if (event->isAutoRepeat() || findKey(key) || findKey(jogkeys::oppositeKey(key)))
        return true;
    auto *record = new KeyDetect(key);
    record->keyPressedTime = QDateTime::currentMSecsSinceEpoch();
    pressedKeys.append(record);
    emit KeyPressSignal();
    return true;
}

bool JogPanel::takeKeyRelease(QKeyEvent *event)
{
    const QString key = event->text().toUpper();
    if (!jogkeys::isJogKey(key))
        return false;
    event->accept();
    if (event->isAutoRepeat())
        return true;
    KeyDetect *record = findKey(key);
    // A release of a key that is still down is the first half of a repeat the toolkit did
    // not flag: the key stays held, and the other keys held never jog without it.
    if (!record || keyStillDown(*event))
        return true;
    pressedKeys.removeOne(record);
    delete record;
    emit keyReleaseSignal(key);
    // The keys still held make the new jog (or stop it when none is left).
    handleKeyPress();
    return true;
}

bool JogPanel::keyStillDown(const QKeyEvent &event) const
{
    return keyDown && keyDown(event).value_or(false);
}

void JogPanel::setKeyDownProbe(KeyDownProbe probe)
{
    keyDown = std::move(probe);
}

void JogPanel::clearPressedKeys()
{
    if (pressedKeys.isEmpty())
        return;
    const QList<KeyDetect *> records = pressedKeys;
    pressedKeys.clear();
    for (KeyDetect *record : records) {
        handleKeyRelease(record->keyText);
        delete record;
    }
    handleKeyPress();
}

// What the pad and the Z buttons hold with the mouse, whatever the keys did since.
jogkeys::JogStep JogPanel::mouseJog() const
{
    jogkeys::JogStep jog;
    switch (xyzPressIndex) {
    case 1: jog.y = stepValue; break;
    case 2: jog.y = -stepValue; break;
    case 3: jog.x = -stepValue; break;
    case 4: jog.x = stepValue; break;
    default: break;
    }
    jog.z = zPlusPress ? stepValue : zMinusPress ? -stepValue : 0;
    return jog;
}

// The jog of the keys held now, and their pressed looks; its first frame goes out at once
// rather than at the next tick.
void JogPanel::handleKeyPress()
{
    if (pressedKeys.isEmpty()) {
        setShortCutBtnStyle(0, false);
        const jogkeys::JogStep jog = mouseJog();
        setJog(jog.x, jog.y, jog.z);
        return;
    }
    QStringList held;
    for (KeyDetect *record : qAsConst(pressedKeys))
        held << record->keyText;
    const jogkeys::JogStep jog = jogkeys::mapKeys(held, stepValue, mouseJog());
    setJog(jog.x, jog.y, jog.z);
    sendXYZCmd();

    setShortCutBtnStyle(0, false);
    for (const QString &key : qAsConst(held)) {
        if (key == QLatin1String("Q"))
            setShortCutBtnStyle(0, true);
        else if (key == QLatin1String("E"))
            setShortCutBtnStyle(1, true);
        else
            ui.pad->setBtnStatusByKey(key, true);
    }
}

void JogPanel::handleKeyRelease(const QString &key)
{
    if (key == QLatin1String("A") || key == QLatin1String("D") || key == QLatin1String("W")
        || key == QLatin1String("S"))
        ui.pad->setBtnStatusByKey(key, false);
    else if (key == QLatin1String("Q"))
        ui.zPlus->setStyleSheet(kZNormalStyle);
    else
        ui.zMinus->setStyleSheet(kZNormalStyle);
}

// ---- game pads ----
//
// The pads belong to the jog. They jog only while the window is active and the coordinate
// tab is shown; losing either, Escape, B and a closed port end their jog at once, and a
// stick still held then moves nothing until it has been back at rest. Their buttons act
// only while the window is active, but for B, which stops from anywhere.

void JogPanel::startPads()
{
    connect(&padControl, &PadControl::jogChanged, this, &JogPanel::padJogChanged);
    connect(&padControl, &PadControl::padConnected, this, &JogPanel::padArrived);
    connect(&padControl, &PadControl::padDisconnected, this, &JogPanel::padLeft);
    connect(&padControl, &PadControl::addFrameRequested, this, &JogPanel::padAddFrame);
    connect(&padControl, &PadControl::stopRequested, this, &JogPanel::padStopWanted);
    connect(&padControl, &PadControl::stepShiftRequested, this, &JogPanel::shiftStep);
    connect(&padControl, &PadControl::runToggleRequested, this, &JogPanel::padRunToggle);
    padControl.setChosenStep(stepValue);
    pads = std::make_unique<Gamepad>();
    // Without SDL the window works as before; the pad unit's diagnostic line says why.
    if (!pads->isAvailable()) {
        pads.reset();
        return;
    }
    padControl.attach(*pads);
}

void JogPanel::windowActivationChanged(bool active)
{
    windowActive = active;
    if (!active)
        clearPressedKeys();
    allowPadJog();
}

void JogPanel::allowPadJog()
{
    padControl.setJogAllowed(windowActive && coordinateTabCurrent.load());
}

void JogPanel::stopPadJog()
{
    padControl.stop();
}

void JogPanel::padJogChanged(const jogkeys::JogStep &step)
{
    padJog = step;
    publishJog();
}

void JogPanel::padAddFrame()
{
    if (!windowActive)
        return;
    if (coordinateTabCurrent.load())
        emit padReadFrameWanted();
    else
        emit padAddFrameWanted();
}

void JogPanel::padRunToggle()
{
    if (windowActive)
        emit padRunToggleWanted();
}

// The shoulder buttons choose the neighbouring step button as a click on it would, so the
// row shows the step in use; at either end of the row nothing changes.
void JogPanel::shiftStep(int direction)
{
    if (!windowActive)
        return;
    const int position = PadJog::shiftStep(stepValue, direction) / 2 - 1;
    if (position >= 0 && position < ui.steps.size())
        ui.steps[position]->click();
}

void JogPanel::padArrived(const QString &name)
{
    padNotice(QStringLiteral("pad_connected"), name);
}

void JogPanel::padLeft(const QString &name)
{
    padNotice(QStringLiteral("pad_disconnected"), name);
}

void JogPanel::padNotice(const QString &key, const QString &name)
{
    notices.toastText(QStringLiteral("info"), tr_(key).replace(QStringLiteral("{}"), name));
}
