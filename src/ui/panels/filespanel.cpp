// Action files: saving the frame list as XML, opening one in its place, appending one.
#include "filespanel.h"

#include "actionfile.h"
#include "controllerchannel.h"
#include "diag.h"
#include "dialogs.h"
#include "usernotices.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>

// Carries action lists between disk and the rest of the panel's window without keeping a copy: a
// save pulls the frames through the callback given here, and a load hands them on through
// framesLoaded. The three buttons do nothing during an online run. Open and append share one path,
// which picks the XML or JSON reader from the file's path and passes the integrate flag unchanged
// to the signal. The bool that comes back up that path decides which toast is shown.
FilesPanel::FilesPanel(ControllerChannel &channel, Notices &notices, const Widgets &widgets,
                       std::function<ActionList()> frames)
    : Panel(channel, notices)
    , ui(widgets)
    , frames(std::move(frames))
{
    connect(ui.open, &QPushButton::clicked, this, &FilesPanel::openFileClick);
    connect(ui.save, &QPushButton::clicked, this, &FilesPanel::saveFileClick);
    connect(ui.integrate, &QPushButton::clicked, this, &FilesPanel::integFileClick);
}

void FilesPanel::saveFileClick()
{
    if (channel.isRunningOnline())
        return;
    // Fetched before the dialog opens, so an empty list is refused without asking for a path, and
    // the file gets the list as it stood at the click.
    const ActionList group = frames();
    if (group.isEmpty()) {
        notices.showInfo(QStringLiteral("save_file"), QStringLiteral("add_action_first"));
        return;
    }
    const QString path = dialogs::saveFileName(ui.dialogParent, tr_(QStringLiteral("choose_path_save")),
                                               QStringLiteral("xml Files (*.xml)"),
                                               QStringLiteral("xml"));
    if (path.isEmpty())
        return;
    QString error;
    // The servo type is whatever the channel holds now; ConnectionPanel::readVersion sets it to 0
    // until a controller answers, so 0 can be passed here.
    if (actionfile::saveXmlFile(path, group, channel.servoType(), &error)) {
        notices.toast(QStringLiteral("success"), QStringLiteral("save_file_success"));
    } else {
        // The reason goes to the diagnostic line alone; the toast only says that the save failed.
        diag::line(QStringLiteral("save failed: %1").arg(error));
        notices.toast(QStringLiteral("error"), QStringLiteral("do_fail"));
    }
}

void FilesPanel::openFileClick()
{
    openOrIntegrate(false);
}

void FilesPanel::integFileClick()
{
    openOrIntegrate(true);
}

void FilesPanel::openOrIntegrate(bool integrate)
{
    if (channel.isRunningOnline())
        return;
    const QString path = dialogs::openFileName(ui.dialogParent, QString(), QStringLiteral("xml Files(*.xml)"));
    if (path.isEmpty())
        return;
    ui.path->setText(path);
    notices.toastOutcome(loadActionFile(path, integrate),
                         integrate ? QStringLiteral("integrate_file") : QStringLiteral("open_file"),
                         QStringLiteral("file_load_fail"));
}

// A file that cannot be loaded as a whole is reported as a failure and changes nothing.
bool FilesPanel::loadActionFile(const QString &path, bool integrate)
{
    switch (actionfile::readerForPath(path)) {
    case actionfile::Reader::Xml:
        return openxmlActionFileUpdate(path, integrate);
    case actionfile::Reader::Json: {
        QFile file(path);
        QByteArray raw;
        if (file.open(QIODevice::ReadOnly))
            raw = file.readAll();
        // Two checks, because readAll returns whatever it got without signalling a failure: isOpen
        // catches a file that did not open, error one that broke off midway, so a partial text is
        // never parsed.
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
    // Reached only for Reader::None, since both other cases return.
    diag::line(QStringLiteral("cannot load %1: neither an .xml nor a .rob file").arg(path));
    return false;
}

bool FilesPanel::openxmlActionFileUpdate(const QString &path, bool integrate)
{
    const actionfile::LoadResult result = actionfile::readXmlFile(path);
    if (result.status == actionfile::LoadResult::Failed) {
        diag::line(QStringLiteral("cannot load %1: %2").arg(path, result.error));
        return false;
    }
    emit framesLoaded(result.frames, integrate);
    return true;
}

// The text must be UTF-8 by now; loadActionFile has already converted it from the system's
// encoding.
bool FilesPanel::openActionFileUpdate(const QByteArray &text, bool integrate)
{
    const actionfile::LoadResult result = actionfile::readJson(text);
    switch (result.status) {
    case actionfile::LoadResult::Failed:
        diag::line(QStringLiteral("cannot load the action list: %1").arg(result.error));
        return false;
    // Counts as success but emits nothing, so the current list stays even when opening with
    // integrate false.
    case actionfile::LoadResult::NothingToLoad:
        return true;
    case actionfile::LoadResult::Loaded:
        break;
    }
    emit framesLoaded(result.frames, integrate);
    return true;
}
