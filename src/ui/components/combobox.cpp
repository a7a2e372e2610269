#include "combobox.h"

#include <QListView>
#include <QMouseEvent>

ComboBox::ComboBox(QWidget *parent) : QComboBox(parent)
{
    setView(new QListView(this));
}

void ComboBox::showPopup() {}

void ComboBox::showItems()
{
    QComboBox::showPopup();
}

void ComboBox::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    emit clicked();
}

void ComboBox::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    showItems();
}
