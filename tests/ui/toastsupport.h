#pragma once

// The window's notice and texts as a test reads them.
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

} // namespace shown
