#pragma once

#include <QAbstractSpinBox>
#include <QApplication>
#include <QLineEdit>

// Whether a text entry has the focus: keys typed there are the entry's own (a jog key, the
// keys of undo and redo), not the window's.
inline bool textEntryHasFocus()
{
    QWidget *focus = QApplication::focusWidget();
    return qobject_cast<QLineEdit *>(focus) || qobject_cast<QAbstractSpinBox *>(focus);
}
