#pragma once

#include <QPixmap>
#include <QPushButton>

// A button of the direction pad, shaped like its picture: it takes its size from the image
// and receives the mouse only on the image's opaque area, so the ring sectors of the pad
// can overlap in their bounding boxes without stealing each other's clicks. The shape is
// taken when the button is first shown.
class ControlButton : public QPushButton
{
    Q_OBJECT
public:
    // `imageName` is a file under ":/images"; its darker twin "bg_" + name is the hovered
    // and pressed face.
    ControlButton(const QString &text, const QString &imageName, QWidget *parent = nullptr);

    void setNormalStyle();
    // Held look, used to show a key that drives this direction.
    void setPressedStyle();

    QString img;
    QString bgImg;
    QPixmap pixmap; // null until first shown

protected:
    void showEvent(QShowEvent *event) override;

private:
    void takeShape();

    bool shaped = false;
};
