/*
 * Splits a mouse click in two: the press emits clicked() and the release opens the list.
 */
#include "combobox.h"
#include "listpopup.h"

#include <QMouseEvent>

ComboBox::ComboBox(QWidget *parent) : QComboBox(parent)
{
    useReadableList(*this);
}

void ComboBox::showPopup() {}

void ComboBox::showItems()
{
    // Named explicitly because this class's own showPopup() does nothing.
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
