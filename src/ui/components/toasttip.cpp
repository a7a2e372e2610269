#include "toasttip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <cmath>

namespace {
// The white card starts this far in from each edge; the shadow rings live outside it.
constexpr int panelInset = 9;
}

ToastTip::ToastTip() : QDialog(nullptr)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // A notice must not take the keyboard from what the user is doing in the window.
    setAttribute(Qt::WA_ShowWithoutActivating);
    // A notice still up when the main window closes must not keep the program running.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setModal(false);

    statusImg = new QLabel(this);
    statusImg->setFixedSize(25, 25);
    statusImg->setScaledContents(true);
    tipLabel = new QLabel(this);
    tipLabel->setStyleSheet(
        QStringLiteral("font-family: \"Microsoft YaHei\"; font-size: 15px;"));

    auto *row = new QHBoxLayout;
    row->addWidget(statusImg);
    row->addWidget(tipLabel);
    // Keep the toolkit's margins, but never let them put the content on the shadow.
    QMargins margins = row->contentsMargins();
    margins.setLeft(qMax(margins.left(), panelInset + 1));
    margins.setTop(qMax(margins.top(), panelInset + 1));
    margins.setRight(qMax(margins.right(), panelInset + 1));
    margins.setBottom(qMax(margins.bottom(), panelInset + 1));
    row->setContentsMargins(margins);
    setLayout(row);

    timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, &ToastTip::timeOutSignal);
}

void ToastTip::showText(const QString &kind, const QString &text)
{
    if (silenced)
        return;
    if (isShow) {
        close();
        timer->stop();
        isShow = false;
    }

    QString icon = QStringLiteral(":/images/info.png");
    if (kind == QLatin1String("success"))
        icon = QStringLiteral(":/images/success.png");
    else if (kind == QLatin1String("error"))
        icon = QStringLiteral(":/images/error.png");
    statusImg->setPixmap(
        QPixmap(icon).scaled(25, 25, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    tipLabel->setText(text);

    isShow = true;
    adjustSize();
    show();
    timer->start(showTimeMs);
}

void ToastTip::silence()
{
    silenced = true;
}

void ToastTip::timeOutSignal()
{
    timer->stop();
    close();
    isShow = false;
}

void ToastTip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int w = width();
    const int h = height();

    painter.setBrush(Qt::NoBrush);
    for (int i = 0; i < 10; ++i) {
        const int inset = 10 - i;
        QColor color(120, 120, 120);
        color.setAlpha(int(150 - 50 * std::sqrt(double(i))));
        painter.setPen(QPen(color, 1));
        painter.drawRoundedRect(QRect(inset, inset, w - 2 * inset, h - 2 * inset),
                                border_width, border_width);
    }

    painter.setPen(Qt::transparent);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRect(panelInset, panelInset, w - 2 * panelInset, h - 2 * panelInset),
                            4, 4);
}
