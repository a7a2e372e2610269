#pragma once

// The window's notices as a test reads them: the toast, its texts, and the boxes shown.
#include "dialogs.h"
#include "languagetool.h"
#include "mainwindow.h"
#include "toasttip.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>

namespace shown {

inline QString en(const char *key)
{
    return _translate(QStringLiteral("en"), QLatin1String(key));
}

inline QString en(const QString &key)
{
    return _translate(QStringLiteral("en"), key);
}

inline QString toastText(const MainWindow &w)
{
    return w.toast()->tipLabel->text();
}

// The notice kind whose icon this is: "success", "error", "info", or "?" for none of them.
inline QString toastIconKind(const QImage &icon)
{
    for (const QString &kind : {QStringLiteral("success"), QStringLiteral("error"),
                               QStringLiteral("info")}) {
        const QImage known = QPixmap(QStringLiteral(":/images/%1.png").arg(kind))
                                 .scaled(25, 25, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                 .toImage();
        if (known == icon)
            return kind;
    }
    return QStringLiteral("?");
}

// The kind of the notice on show, told by its icon: "success", "error", "info", or empty
// when no notice is up.
inline QString toastKind(const MainWindow &w)
{
    const ToastTip *tip = w.toast();
    const QPixmap icon = tip->statusImg->pixmap(Qt::ReturnByValue);
    if (!tip->isShow || icon.isNull())
        return QString();
    return toastIconKind(icon.toImage());
}

// How many information boxes with this title and text were shown.
inline int informationCount(const QList<dialogs::Request> &requests, const QString &title,
                            const QString &text)
{
    int n = 0;
    for (const dialogs::Request &r : requests)
        n += r.kind == dialogs::Kind::Information && r.title == title && r.text == text;
    return n;
}

} // namespace shown
