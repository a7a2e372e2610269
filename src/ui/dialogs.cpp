#include "dialogs.h"

#include <QFileDialog>
#include <QMessageBox>

namespace dialogs {
namespace {

Responder &responder()
{
    static Responder r;
    return r;
}

} // namespace

void setResponder(Responder r)
{
    responder() = std::move(r);
}

void information(QWidget *parent, const QString &title, const QString &text)
{
    if (responder()) {
        responder()({Kind::Information, title, text});
        return;
    }
    QMessageBox::information(parent, title, text, QMessageBox::Yes, QMessageBox::Yes);
}

bool question(QWidget *parent, const QString &title, const QString &text)
{
    if (responder())
        return responder()({Kind::Question, title, text}) == QLatin1String("yes");
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No)
           == QMessageBox::Yes;
}

QString saveFileName(QWidget *parent, const QString &caption, const QString &filter)
{
    if (responder())
        return responder()({Kind::SaveFile, caption, filter});
    return QFileDialog::getSaveFileName(parent, caption, QString(), filter);
}

QString openFileName(QWidget *parent, const QString &caption, const QString &filter)
{
    if (responder())
        return responder()({Kind::OpenFile, caption, filter});
    return QFileDialog::getOpenFileName(parent, caption, QString(), filter);
}

} // namespace dialogs
