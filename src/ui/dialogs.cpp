#include "dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

namespace dialogs {
namespace {

Responder &responder()
{
    static Responder r;
    return r;
}

// What a title bar holds beside its title: the window's icon, its buttons and margins, as
// wide as on the widest of the usual desktops.
constexpr int kTitleBarControls = 150;

} // namespace

void setResponder(Responder r)
{
    responder() = std::move(r);
}

int titleBarWidth(const QWidget &box, const QString &title)
{
    // The window system draws the title in a font of its own; the wider of the toolkit's
    // guess at it and the box's own font, in bold, stands in for it.
    int widest = 0;
    for (QFont font : {QApplication::font("QMdiSubWindowTitleBar"), box.font()}) {
        font.setBold(true);
        widest = qMax(widest, QFontMetrics(font).horizontalAdvance(title));
    }
    return widest + widest / 5 + kTitleBarControls;
}

std::unique_ptr<QMessageBox> messageBox(QWidget *parent, bool question, const QString &title,
                                        const QString &text)
{
    auto box = question ? std::make_unique<QMessageBox>(QMessageBox::Question, title, text,
                                                        QMessageBox::Yes | QMessageBox::No, parent)
                        : std::make_unique<QMessageBox>(QMessageBox::Information, title, text,
                                                        QMessageBox::Yes, parent);
    box->setDefaultButton(question ? QMessageBox::No : QMessageBox::Yes);
    // A box sizes itself to its text and only roughly to its title: a short text under a
    // long title (in Chinese above all) would have the title bar cut the title short.
    if (auto *grid = qobject_cast<QGridLayout *>(box->layout()))
        grid->addItem(new QSpacerItem(titleBarWidth(*box, title), 0, QSizePolicy::Fixed,
                                      QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    return box;
}

void information(QWidget *parent, const QString &title, const QString &text)
{
    if (responder()) {
        responder()({Kind::Information, title, text});
        return;
    }
    messageBox(parent, false, title, text)->exec();
}

bool question(QWidget *parent, const QString &title, const QString &text)
{
    if (responder())
        return responder()({Kind::Question, title, text}) == QLatin1String("yes");
    return messageBox(parent, true, title, text)->exec() == QMessageBox::Yes;
}

QString withDefaultSuffix(const QString &path, const QString &suffix)
{
    if (path.isEmpty() || suffix.isEmpty() || QFileInfo(path).fileName().contains(QLatin1Char('.')))
        return path;
    return path + QLatin1Char('.') + suffix;
}

QString saveFileName(QWidget *parent, const QString &caption, const QString &filter,
                     const QString &defaultSuffix)
{
    if (responder())
        return withDefaultSuffix(responder()({Kind::SaveFile, caption, filter}), defaultSuffix);
    // The dialog adds the suffix itself before it asks about replacing a file, to the name
    // typed in its own field; a path that comes back without it (typed whole, through a
    // folder with a dot in its name) gets it here, and the question about replacing too.
    QFileDialog dialog(parent, caption, QString(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(defaultSuffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    const QString chosen = dialog.selectedFiles().constFirst();
    const QString path = withDefaultSuffix(chosen, defaultSuffix);
    if (path != chosen && QFileInfo::exists(path)
        && !question(parent, caption,
                     QFileDialog::tr("%1 already exists.\nDo you want to replace it?")
                         .arg(QFileInfo(path).fileName())))
        return QString();
    return path;
}

QString openFileName(QWidget *parent, const QString &caption, const QString &filter)
{
    if (responder())
        return responder()({Kind::OpenFile, caption, filter});
    return QFileDialog::getOpenFileName(parent, caption, QString(), filter);
}

} // namespace dialogs
