#pragma once

#include <QSpinBox>

#include <optional>

// A number box whose value lies on the steps of its single step, within its range. A
// typed number takes effect only when the user ends it (Enter, or the box losing the
// focus), so the digits on the way ("2", "20" of "200") never apply; it is then brought to
// the nearest step, halves up, and into the range ("55" gives 60, "999" the maximum). The
// arrows, the arrow keys and the wheel step at once.
class StepSpinBox : public QSpinBox
{
    Q_OBJECT
public:
    explicit StepSpinBox(QWidget *parent = nullptr);

    // `typed` brought to the nearest step within the range.
    int nearestStep(qint64 typed) const;

protected:
    QValidator::State validate(QString &input, int &pos) const override;
    int valueFromText(const QString &text) const override;

private:
    // The digits of `text` without the prefix and suffix (maybe none), or nothing when it
    // holds anything else.
    std::optional<QString> typedDigits(const QString &text) const;
};
