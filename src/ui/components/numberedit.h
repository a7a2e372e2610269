#pragma once

#include <QLineEdit>

// The frame time entry. It takes digits only from the keyboard and steps its number with
// Up/Down and the wheel between two bounds. Typed digits are not bounded, and text can
// still arrive by paste or drop, so stepping checks the text first.
class NumberEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit NumberEdit(QWidget *parent = nullptr);
    explicit NumberEdit(const QString &value, QWidget *parent = nullptr, int maximum = 30000,
                        int minimum = 30);

    int maximum() const { return m_maximum; }
    int minimum() const { return m_minimum; }

    // True for one or more ASCII digits and nothing else.
    static bool isWholeNumber(const QString &text);

public slots:
    void addValue();
    void minusValue();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    int m_maximum;
    int m_minimum;
};
