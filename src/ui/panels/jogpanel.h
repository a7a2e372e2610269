#pragma once

#include "jogkeys.h"
#include "jogstate.h"
#include "keyboardstate.h"
#include "padcontrol.h"
#include "panel.h"

#include <QList>

#include <atomic>
#include <memory>

class ControlOrientionView;
class Gamepad;
class KeyDetect;
class QKeyEvent;
class QLabel;
class QPushButton;
class QTabWidget;

// The coordinate tab's jog: the direction pad, the Z buttons, the step buttons, the
// keyboard and the game pads; and the change of tab, which resets the arm.
//
// Threads: everything runs on the GUI thread but tick(), which the channel's tick runs.
// The two share jogValues (the step held on each axis, stored and read whole) and
// coordinateTabCurrent (an atomic); the tick reads nothing else and writes only the jog
// frame, through the channel. The game pads are read on the GUI thread too.
class JogPanel : public Panel
{
    Q_OBJECT
public:
    struct Widgets {
        ControlOrientionView *pad;         // controlXYZ
        QPushButton *zPlus;                // zPlusBtn
        QPushButton *zMinus;               // zMinusBtn
        QList<QPushButton *> steps;        // stepButton1 .. 5
        QTabWidget *tabs;                  // tabWidget
        QLabel *armPicture;                // label_16
        QLabel *axisPicture;               // label_17
        QList<QPushButton *> firstTabOnly; // the buttons that act on the first tab's sliders
    };
    JogPanel(ControllerChannel &channel, Notices &notices, const Widgets &widgets);
    ~JogPanel() override;

    // The window's key events: true when the key was a jog key the panel took.
    bool takeKeyPress(QKeyEvent *event);
    bool takeKeyRelease(QKeyEvent *event);
    // The window is no longer the active one: no key stays held.
    void clearPressedKeys();
    // The window became active or stopped being so: the keys are forgotten on leaving,
    // and the pads jog only while it is active.
    void windowActivationChanged(bool active);
    // Escape, a closed port: the pads' jog ends, and a stick still held moves nothing
    // until it has been back at rest.
    void stopPadJog();
    // Tick: the step held goes out again.
    void tick();
    void retranslate(const QString &lan);

    jogkeys::JogStep jog() const { return jogValues.load(); }
    int keyRecordCount() const { return pressedKeys.size(); }
    void setKeyDownProbe(KeyDownProbe probe);

public slots:
    void stepChoose();
    void handleControlPressed(int index);
    void handleControlReleased(int index);
    void handleControl(int index);
    void zPlusPressed();
    void zMinusPressed();
    void zPlusReleased();
    void zMinusReleased();
    void modeChanged(int index);
    void sendXYZCmd();
    void handleKeyPress();
    void handleKeyRelease(const QString &key);
    void setShortCutBtnStyle(int index, bool isPress);
    // Nothing is held any more (the arm was reset).
    void stopJog();

signals:
    void KeyPressSignal();
    void keyReleaseSignal(const QString &key);
    // The arm is to go to its rest pose (the pad's centre, a change of tab).
    void resetWanted();
    // A game pad's buttons, while the window is active (B at any time): A asks for a frame
    // from the sliders' pose on the first tab, and from the arm's own angles on the
    // coordinate tab, whose sliders do not show the arm's pose; B stops, as Escape does;
    // Start starts or stops the online run.
    void padAddFrameWanted();
    void padReadFrameWanted();
    void padStopWanted();
    void padRunToggleWanted();

private:
    void setJog(int x, int y, int z);
    void publishJog();
    void startPads();
    void padJogChanged(const jogkeys::JogStep &step);
    void padAddFrame();
    void padRunToggle();
    void shiftStep(int direction);
    void padArrived(const QString &name);
    void padLeft(const QString &name);
    // An info notice with the text of `key`, the pad's name in its place.
    void padNotice(const QString &key, const QString &name);
    void allowPadJog();
    void sendJogStep(const jogkeys::JogStep &jog);
    jogkeys::JogStep mouseJog() const;
    void loadCoordinatePictures();
    KeyDetect *findKey(const QString &key) const;
    bool keyStillDown(const QKeyEvent &event) const;

    Widgets ui;
    QList<QPushButton *> controlBtns;
    QList<KeyDetect *> pressedKeys;
    // Asked at a jog key's release, to know a repeat the toolkit did not flag.
    KeyDownProbe keyDown = windowSystemKeyDown();
    // What the keys and the mouse hold, and what the game pads hold (GUI thread).
    jogkeys::JogStep handJog;
    jogkeys::JogStep padJog;
    // xValue, yValue and zValue: the jog step on each axis, read whole by the tick; the
    // two above combined (see publishJog).
    JogState jogValues;
    PadControl padControl;
    // Null where SDL does not start: the window then works without pads.
    std::unique_ptr<Gamepad> pads;
    bool windowActive = false;
    bool zPlusPress = false;
    bool zMinusPress = false;
    int xyzPressIndex = 0;
    int stepValue = 8;
    // The tick learns whether the coordinate tab is current from here, never from a widget.
    std::atomic<bool> coordinateTabCurrent{false};
};
