#pragma once

#include <QStyledItemDelegate>

// Makes every cell it covers read-only: no editor, nothing written back.
class ReadOnlyDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;
};

// Edits a cell as a whole number within [minimum, maximum]. Only plain digits are taken,
// and the cell is written in plain decimal form, so whoever reads the cell back gets the
// very number that was accepted.
class RangeValidatorDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    RangeValidatorDelegate(int minimum, int maximum, QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;

private:
    int m_minimum;
    int m_maximum;
};
