#pragma once

#include "actioninfo.h"
#include "panel.h"

#include <functional>

class QLabel;
class QPushButton;
class QWidget;

// Action files: saving the frame list as XML, opening one in its place, appending one.
// A file is read whole before anything changes; the editor takes the frames it holds.
//
// Threads: the GUI thread's alone.
class FilesPanel : public Panel
{
    Q_OBJECT
public:
    struct Widgets {
        QPushButton *open;      // Button_OpenActionGroup
        QPushButton *save;      // Button_SaveActionGroup
        QPushButton *integrate; // Button_TandemActionGroup
        QLabel *path;           // filePathLabel
        QWidget *dialogParent;  // the window, over which the file dialogs open
    };
    FilesPanel(ControllerChannel &channel, Notices &notices, const Widgets &widgets,
               std::function<ActionList()> frames);

public slots:
    void saveFileClick();
    void openFileClick();
    void integFileClick();
    bool openxmlActionFileUpdate(const QString &path, bool integrate);
    bool openActionFileUpdate(const QByteArray &text, bool integrate);

signals:
    // A whole file was read: its frames replace the list, or follow it when `integrate`.
    void framesLoaded(const ActionList &frames, bool integrate);

private:
    void openOrIntegrate(bool integrate);
    bool loadActionFile(const QString &path, bool integrate);

    Widgets ui;
    std::function<ActionList()> frames;
};
