#include "numberedit.h"
#include "plainnumber.h"

#include <QKeyEvent>
#include <QWheelEvent>

namespace {

// The entry may hold any number of digits, so the arithmetic works on the digit string
// itself rather than on a machine integer that a long paste would overflow.

QString plainForm(const QString &digits)
{
    int first = 0;
    while (first < digits.size() - 1 && digits.at(first) == QLatin1Char('0'))
        ++first;
    return digits.mid(first);
}

// Compares two numbers in plain form.
int compare(const QString &a, const QString &b)
{
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

// The text holds no sign, so a bound below zero acts as zero.
QString plainBound(int bound)
{
    return QString::number(qMax(bound, 0));
}

QString increment(QString digits)
{
    int i = digits.size() - 1;
    while (i >= 0 && digits.at(i) == QLatin1Char('9')) {
        digits[i] = QLatin1Char('0');
        --i;
    }
    if (i < 0)
        return QLatin1Char('1') + digits;
    digits[i] = QChar(digits.at(i).unicode() + 1);
    return digits;
}

// `digits` is in plain form and not "0".
QString decrement(QString digits)
{
    int i = digits.size() - 1;
    while (digits.at(i) == QLatin1Char('0')) {
        digits[i] = QLatin1Char('9');
        --i;
    }
    digits[i] = QChar(digits.at(i).unicode() - 1);
    return plainForm(digits);
}

} // namespace

NumberEdit::NumberEdit(QWidget *parent) : NumberEdit(QString(), parent) {}

NumberEdit::NumberEdit(const QString &value, QWidget *parent, int maximum, int minimum)
    : QLineEdit(value, parent), m_maximum(maximum), m_minimum(minimum)
{
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setAlignment(Qt::AlignCenter);
}

bool NumberEdit::isWholeNumber(const QString &text)
{
    return isPlainDigits(text);
}

void NumberEdit::addValue()
{
    if (!isWholeNumber(text()))
        return;
    const QString value = plainForm(text());
    setText(compare(value, plainBound(m_maximum)) < 0 ? increment(value) : value);
}

void NumberEdit::minusValue()
{
    if (!isWholeNumber(text()))
        return;
    const QString value = plainForm(text());
    setText(compare(value, plainBound(m_minimum)) > 0 ? decrement(value) : value);
}

void NumberEdit::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        insert(QString(QChar('0' + (key - Qt::Key_0))));
    } else if (key == Qt::Key_Backspace) {
        backspace();
    } else if (key == Qt::Key_Left) {
        cursorBackward(false);
    } else if (key == Qt::Key_Right) {
        cursorForward(false);
    } else if (key == Qt::Key_Up) {
        addValue();
    } else if (key == Qt::Key_Down) {
        minusValue();
    } else {
        event->ignore();
        return;
    }
    event->accept();
}

void NumberEdit::wheelEvent(QWheelEvent *event)
{
    const QPoint delta =
        event->angleDelta().isNull() ? event->pixelDelta() : event->angleDelta();
    // Touchpads send begin/end notices without any movement; those are not steps.
    if (delta.isNull()) {
        event->ignore();
        return;
    }
    if (delta.y() > 0)
        addValue();
    else
        minusValue();
    event->accept();
}
