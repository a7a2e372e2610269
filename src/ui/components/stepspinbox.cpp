#include "stepspinbox.h"

#include <algorithm>

namespace {

// More digits than any range of the box needs: a longer entry is refused as it is typed.
constexpr int kMaxDigits = 6;

} // namespace

StepSpinBox::StepSpinBox(QWidget *parent) : QSpinBox(parent)
{
    setKeyboardTracking(false);
}

int StepSpinBox::nearestStep(qint64 typed) const
{
    const qint64 step = std::max(1, singleStep());
    const qint64 low = minimum();
    const qint64 high = maximum();
    const qint64 bounded = std::clamp<qint64>(typed, low, high);
    // Steps are counted from the minimum, so the minimum itself is always one.
    qint64 onStep = low + (bounded - low + step / 2) / step * step;
    if (onStep > high)
        onStep -= step;
    return int(onStep);
}

std::optional<QString> StepSpinBox::typedDigits(const QString &text) const
{
    QString digits = text;
    if (!prefix().isEmpty() && digits.startsWith(prefix()))
        digits.remove(0, prefix().size());
    if (!suffix().isEmpty() && digits.endsWith(suffix()))
        digits.chop(suffix().size());
    digits = digits.trimmed();
    for (const QChar c : qAsConst(digits)) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    return digits;
}

// Any number of digits is worth ending with Enter: where it lies is settled then.
QValidator::State StepSpinBox::validate(QString &input, int &) const
{
    const std::optional<QString> digits = typedDigits(input);
    if (!digits || digits->size() > kMaxDigits)
        return QValidator::Invalid;
    return digits->isEmpty() ? QValidator::Intermediate : QValidator::Acceptable;
}

int StepSpinBox::valueFromText(const QString &text) const
{
    bool ok = false;
    const qint64 typed = typedDigits(text).value_or(QString()).toLongLong(&ok);
    return ok ? nearestStep(typed) : value();
}
