// Coordinate jog: the direction pad, the Z buttons, the step buttons, the keyboard, and
// the tab change that resets the arm.
#include "mainwindow.h"

#include "controlorientionview.h"
#include "jogkeys.h"
#include "keydetect.h"
#include "protocol.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QDateTime>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>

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

} // namespace

// Keys typed into a text entry are the entry's own, not the window's.
bool MainWindow::textEntryHasFocus()
{
    QWidget *focus = QApplication::focusWidget();
    return qobject_cast<QLineEdit *>(focus) || qobject_cast<QAbstractSpinBox *>(focus);
}

void MainWindow::initJogSignals()
{
    connect(controlXYZ, &ControlOrientionView::controlPressedSignal, this,
            &MainWindow::handleControlPressed);
    connect(controlXYZ, &ControlOrientionView::controlReleasedSignal, this,
            &MainWindow::handleControlReleased);
    connect(controlXYZ, &ControlOrientionView::controlClickSignal, this, &MainWindow::handleControl);
    connect(zPlusBtn, &QPushButton::pressed, this, &MainWindow::zPlusPressed);
    connect(zMinusBtn, &QPushButton::pressed, this, &MainWindow::zMinusPressed);
    connect(zPlusBtn, &QPushButton::released, this, &MainWindow::zPlusReleased);
    connect(zMinusBtn, &QPushButton::released, this, &MainWindow::zMinusReleased);
    connect(tabWidget, &QTabWidget::currentChanged, this, &MainWindow::modeChanged);
    connect(this, &MainWindow::KeyPressSignal, this, &MainWindow::handleKeyPress);
    connect(this, &MainWindow::keyReleaseSignal, this, &MainWindow::handleKeyRelease);
    coordinateTabCurrent = tabWidget->currentIndex() == 1;
}

void MainWindow::setJog(int x, int y, int z)
{
    jogValues.store(x, y, z);
}

void MainWindow::stepChoose()
{
    auto *clicked = qobject_cast<QPushButton *>(sender());
    const int position = stepBtns.indexOf(clicked);
    if (position < 0)
        return;
    for (QPushButton *button : qAsConst(stepBtns))
        button->setEnabled(true);
    clicked->setEnabled(false);
    stepValue = 2 * position + 2;
}

void MainWindow::handleControlPressed(int index)
{
    xyzPressIndex = index;
    int x = 0;
    int y = 0;
    switch (index) {
    case 1: y = stepValue; break;
    case 2: y = -stepValue; break;
    case 3: x = -stepValue; break;
    case 4: x = stepValue; break;
    default: break;
    }
    setJog(x, y, 0);
    sendXYZCmd();
}

void MainWindow::handleControlReleased(int)
{
    xyzPressIndex = 0;
    setJog(0, 0, 0);
}

// The click comes after the release, when nothing is held any more: it must not mark a
// pad button as held, or letting go of a jog key afterwards would keep that axis jogging.
void MainWindow::handleControl(int index)
{
    if (index == 0)
        resetArm();
}

void MainWindow::zPlusPressed()
{
    zPlusPress = true;
    setJog(jogX(), jogY(), stepValue);
    sendXYZCmd();
}

void MainWindow::zMinusPressed()
{
    zMinusPress = true;
    setJog(jogX(), jogY(), -stepValue);
    sendXYZCmd();
}

void MainWindow::zPlusReleased()
{
    zPlusPress = false;
    setJog(jogX(), jogY(), 0);
}

void MainWindow::zMinusReleased()
{
    zMinusPress = false;
    setJog(jogX(), jogY(), 0);
}

// Called on the GUI thread by the pad and the keys.
void MainWindow::sendXYZCmd()
{
    sendJogStep(jogValues.load());
}

// The tick sends the step it found held, never a second reading of the values.
void MainWindow::sendJogStep(const jogkeys::JogStep &jog)
{
    if (!coordinateTabCurrent.load())
        return;
    channel->write(proto::CMD_XYZ_CONTROL, proto::jogStep(jog.x, jog.y, jog.z));
}

// The coordinate tab's two pictures are large and hidden at start; they are decoded when
// the tab is first shown rather than on every start of the program.
void MainWindow::loadCoordinatePictures()
{
    if (!label_16->pixmap(Qt::ReturnByValue).isNull())
        return;
    label_16->setPixmap(QPixmap(QStringLiteral(":/images/robot2.png")));
    label_17->setPixmap(QPixmap(QStringLiteral(":/images/axis.png")));
}

void MainWindow::modeChanged(int index)
{
    coordinateTabCurrent = index == 1;
    if (index == 1)
        loadCoordinatePictures();
    clearPressedKeys();
    resetArm();
    const bool firstTab = index == 0;
    Button_AddAction->setEnabled(firstTab);
    Button_UpdateAction->setEnabled(firstTab);
    Button_InsertAction->setEnabled(firstTab);
    Button_ReSetServos->setEnabled(firstTab);
    // A number box of the first tab may have held the focus; on the coordinate tab the
    // keys belong to the pad again.
    if (coordinateTabCurrent.load())
        controlXYZ->setFocus(Qt::OtherFocusReason);
}

void MainWindow::setShortCutBtnStyle(int index, bool isPress)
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

KeyDetect *MainWindow::findKey(const QString &key) const
{
    for (KeyDetect *record : pressedKeys)
        if (record->keyText == key)
            return record;
    return nullptr;
}

void MainWindow::keyPressEvent(QKeyEvent *event)
{
    // The stop key. An open editor or list takes its Escape before the window sees it.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        if (!event->isAutoRepeat())
            stopPlaying();
        return;
    }
    const QString key = event->text().toUpper();
    if (!coordinateTabCurrent.load() || textEntryHasFocus() || !jogkeys::isJogKey(key)) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    // A press of a key already held is a repeat, flagged or not: the jog goes on at the
    // tick's pace, with no frame of its own.
    if (event->isAutoRepeat() || findKey(key) || findKey(jogkeys::oppositeKey(key)))
        return;
    auto *record = new KeyDetect(key);
    record->keyPressedTime = QDateTime::currentMSecsSinceEpoch();
    pressedKeys.append(record);
    emit KeyPressSignal();
}

void MainWindow::keyReleaseEvent(QKeyEvent *event)
{
    const QString key = event->text().toUpper();
    if (!jogkeys::isJogKey(key)) {
        QWidget::keyReleaseEvent(event);
        return;
    }
    event->accept();
    if (event->isAutoRepeat())
        return;
    KeyDetect *record = findKey(key);
    // A release of a key that is still down is the first half of a repeat the toolkit did
    // not flag: the key stays held, and the other keys held never jog without it.
    if (!record || keyStillDown(*event))
        return;
    pressedKeys.removeOne(record);
    delete record;
    emit keyReleaseSignal(key);
    // The keys still held make the new jog (or stop it when none is left).
    handleKeyPress();
}

bool MainWindow::keyStillDown(const QKeyEvent &event) const
{
    return keyDown && keyDown(event).value_or(false);
}

void MainWindow::setKeyDownProbe(KeyDownProbe probe)
{
    keyDown = std::move(probe);
}

void MainWindow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        clearPressedKeys();
    QWidget::changeEvent(event);
}

void MainWindow::clearPressedKeys()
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
jogkeys::JogStep MainWindow::mouseJog() const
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
void MainWindow::handleKeyPress()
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
            controlXYZ->setBtnStatusByKey(key, true);
    }
}

void MainWindow::handleKeyRelease(const QString &key)
{
    if (key == QLatin1String("A") || key == QLatin1String("D") || key == QLatin1String("W")
        || key == QLatin1String("S"))
        controlXYZ->setBtnStatusByKey(key, false);
    else if (key == QLatin1String("Q"))
        zPlusBtn->setStyleSheet(kZNormalStyle);
    else
        zMinusBtn->setStyleSheet(kZNormalStyle);
}
