#include "controlbutton.h"

#include <QBitmap>

namespace {
const QString textStyle = QStringLiteral(
    "font-family: \"Microsoft YaHei\"; font-size: 16px; font-weight: bold;"
    " color: rgb(255, 255, 255);");
}

ControlButton::ControlButton(const QString &text, const QString &imageName, QWidget *parent)
    : QPushButton(parent),
      img(QStringLiteral(":/images/") + imageName),
      bgImg(QStringLiteral(":/images/bg_") + imageName),
      pixmap(img)
{
    setCursor(Qt::PointingHandCursor);
    if (!pixmap.isNull()) {
        setFixedSize(pixmap.size());
        const QBitmap opaque = pixmap.mask();
        if (!opaque.isNull())
            setMask(opaque);
    }
    setText(text);
    setNormalStyle();
}

void ControlButton::setNormalStyle()
{
    setStyleSheet(QStringLiteral("QPushButton{border-image: url(%1); %3}"
                                 "QPushButton:hover{border-image: url(%2); %3}")
                      .arg(img, bgImg, textStyle));
}

void ControlButton::setPressedStyle()
{
    setStyleSheet(QStringLiteral("QPushButton{border-image: url(%1); %2}"
                                 "QPushButton:hover{border-image: url(%1); %2}")
                      .arg(bgImg, textStyle));
}
