/*
 * Two item delegates control what a table cell accepts: one refuses editing, the other checks a
 * number twice. While typing, the validator filters the text; on commit, setModelData() parses it
 * again and writes only a value within the bounds. A refused value leaves the cell as it was.
 */
#include "delegates.h"
#include "plainnumber.h"

#include <QIntValidator>
#include <QLineEdit>

namespace {

// The integer validator, less what some locales let through besides digits (signs,
// digit-group separators): such text would read back as a different number, or none.
class PlainIntValidator : public QIntValidator
{
public:
    using QIntValidator::QIntValidator;

    State validate(QString &input, int &pos) const override
    {
        // Empty text must stay possible while typing, or the last digit could not be deleted;
        // being Intermediate, it is not accepted on commit.
        if (input.isEmpty())
            return Intermediate;
        // A minus sign is refused here too, so a negative minimum would not make negative numbers
        // typable.
        if (!isPlainDigits(input))
            return Invalid;
        return QIntValidator::validate(input, pos);
    }
};

} // namespace

QWidget *ReadOnlyDelegate::createEditor(QWidget *, const QStyleOptionViewItem &,
                                        const QModelIndex &) const
{
    return nullptr;
}

void ReadOnlyDelegate::setEditorData(QWidget *, const QModelIndex &) const {}

void ReadOnlyDelegate::setModelData(QWidget *, QAbstractItemModel *, const QModelIndex &) const
{
}

RangeValidatorDelegate::RangeValidatorDelegate(int minimum, int maximum, QObject *parent)
    : QStyledItemDelegate(parent), m_minimum(minimum), m_maximum(maximum)
{
}

QWidget *RangeValidatorDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                              const QModelIndex &) const
{
    auto *editor = new QLineEdit(parent);
    // The editor is the validator's parent, so both are deleted together.
    editor->setValidator(new PlainIntValidator(m_minimum, m_maximum, editor));
    return editor;
}

void RangeValidatorDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                          const QModelIndex &index) const
{
    auto *line = qobject_cast<QLineEdit *>(editor);
    if (!line || !line->hasAcceptableInput())
        return;
    const std::optional<qint64> value = parseWholeNumber(line->text(), m_maximum);
    if (!value || *value < m_minimum)
        return;
    model->setData(index, QString::number(*value), Qt::EditRole);
}
