#include "controlbutton.h"

#include <QBitmap>
#include <QImageReader>

namespace {
const QString textStyle = QStringLiteral(
    "font-family: \"Microsoft YaHei\"; font-size: 16px; font-weight: bold;"
    " color: rgb(255, 255, 255);");
}

ControlButton::ControlButton(const QString &text, const QString &imageName, QWidget *parent)
    : QPushButton(parent),
      img(QStringLiteral(":/images/") + imageName),
      bgImg(QStringLiteral(":/images/bg_") + imageName)
{
    setCursor(Qt::PointingHandCursor);
    // Only the picture's header is read here: the pad sits on a tab that may never be
    // opened, so the picture itself is decoded when the button is first shown.
    const QSize size = QImageReader(img).size();
    if (size.isValid())
        setFixedSize(size);
    setText(text);
    setNormalStyle();
}

void ControlButton::showEvent(QShowEvent *event)
{
    takeShape();
    QPushButton::showEvent(event);
}

void ControlButton::takeShape()
{
    if (shaped)
        return;
    shaped = true;
    pixmap = QPixmap(img);
    const QBitmap opaque = pixmap.isNull() ? QBitmap() : pixmap.mask();
    if (!opaque.isNull())
        setMask(opaque);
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
