// Action files: saving the frame list as XML, opening one in its place, appending one.
#include "mainwindow.h"

#include "actionfile.h"
#include "diag.h"
#include "dialogs.h"

#include <QFile>
#include <QPushButton>
#include <QUndoStack>

void MainWindow::initFileSignals()
{
    connect(Button_OpenActionGroup, &QPushButton::clicked, this, &MainWindow::openFileClick);
    connect(Button_SaveActionGroup, &QPushButton::clicked, this, &MainWindow::saveFileClick);
    connect(Button_TandemActionGroup, &QPushButton::clicked, this, &MainWindow::integFileClick);
}

void MainWindow::saveFileClick()
{
    if (channel->isRunningOnline())
        return;
    if (tableWidget->rowCount() == 0) {
        notices->showInfo(QStringLiteral("save_file"), QStringLiteral("add_action_first"));
        return;
    }
    const QString path = dialogs::saveFileName(this, notices->text(QStringLiteral("choose_path_save")),
                                               QStringLiteral("xml Files (*.xml)"),
                                               QStringLiteral("xml"));
    if (path.isEmpty())
        return;
    QString error;
    if (actionfile::saveXmlFile(path, actionsInfo, channel->servoType(), &error)) {
        notices->toast(QStringLiteral("success"), QStringLiteral("save_file_success"));
    } else {
        diag::line(QStringLiteral("save failed: %1").arg(error));
        notices->toast(QStringLiteral("error"), QStringLiteral("do_fail"));
    }
}

void MainWindow::openFileClick()
{
    openOrIntegrate(false);
}

void MainWindow::integFileClick()
{
    openOrIntegrate(true);
}

void MainWindow::openOrIntegrate(bool integrate)
{
    if (channel->isRunningOnline())
        return;
    const QString path = dialogs::openFileName(this, QString(), QStringLiteral("xml Files(*.xml)"));
    if (path.isEmpty())
        return;
    filePathLabel->setText(path);
    notices->toastOutcome(loadActionFile(path, integrate),
                 integrate ? QStringLiteral("integrate_file") : QStringLiteral("open_file"),
                 QStringLiteral("file_load_fail"));
}

// A file that cannot be loaded as a whole is reported as a failure and changes nothing.
bool MainWindow::loadActionFile(const QString &path, bool integrate)
{
    switch (actionfile::readerForPath(path)) {
    case actionfile::Reader::Xml:
        return openxmlActionFileUpdate(path, integrate);
    case actionfile::Reader::Json: {
        QFile file(path);
        QByteArray raw;
        if (file.open(QIODevice::ReadOnly))
            raw = file.readAll();
        if (!file.isOpen() || file.error() != QFileDevice::NoError) {
            diag::line(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
            return false;
        }
        // The JSON form is read in the system's default encoding.
        return openActionFileUpdate(QString::fromLocal8Bit(raw).toUtf8(), integrate);
    }
    case actionfile::Reader::None:
        break;
    }
    diag::line(QStringLiteral("cannot load %1: neither an .xml nor a .rob file").arg(path));
    return false;
}

bool MainWindow::openxmlActionFileUpdate(const QString &path, bool integrate)
{
    const actionfile::LoadResult result = actionfile::readXmlFile(path);
    if (result.status == actionfile::LoadResult::Failed) {
        diag::line(QStringLiteral("cannot load %1: %2").arg(path, result.error));
        return false;
    }
    applyLoadedFrames(result.frames, integrate);
    return true;
}

bool MainWindow::openActionFileUpdate(const QByteArray &text, bool integrate)
{
    const actionfile::LoadResult result = actionfile::readJson(text);
    switch (result.status) {
    case actionfile::LoadResult::Failed:
        diag::line(QStringLiteral("cannot load the action list: %1").arg(result.error));
        return false;
    case actionfile::LoadResult::NothingToLoad:
        return true;
    case actionfile::LoadResult::Loaded:
        break;
    }
    applyLoadedFrames(result.frames, integrate);
    return true;
}

// Called only once the whole file has been read. Opening replaces the list without asking;
// either way the loaded frames are one step to undo, and row 0 takes the marker.
void MainWindow::applyLoadedFrames(const ActionList &frames, bool integrate)
{
    if (frames.isEmpty() && (integrate || actionsInfo.isEmpty())) {
        setSelectCurrentRow(0);
        updateTotalDuration();
    } else if (integrate) {
        pushEdit([&] { return new frameundo::InsertFrames(*this, actionsInfo.size(), frames, {markerRow, 0}); });
    } else {
        pushEdit([&]() -> QUndoCommand * {
            if (frames == actionsInfo) {
                // The list as it was: the marker goes to row 0 as after any opening, and no
                // step is spent on it.
                setSelectCurrentRow(0);
                return nullptr;
            }
            return new frameundo::ReplaceList(*this, actionsInfo, frames, {markerRow, 0});
        });
    }
}
