#include "listpopup.h"

#include <QComboBox>
#include <QItemDelegate>
#include <QListView>

namespace {

// Fills a selected entry with the palette's highlight, across the whole row, and writes its
// text in the highlighted-text colour itself, where the default delegate leaves both to the
// style.
class ReadableEntry : public QItemDelegate
{
public:
    using QItemDelegate::QItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem wholeRow = option;
        wholeRow.showDecorationSelected = true;
        QItemDelegate::paint(painter, wholeRow, index);
    }
};

} // namespace

void useReadableList(QComboBox &box)
{
    auto *list = new QListView(&box);
    box.setView(list);
    box.setItemDelegate(new ReadableEntry(list));
}
