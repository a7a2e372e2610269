#pragma once

// Helpers shared by the window tests of the action list editor and the action files.
#include "actionfile.h"
#include "notices.h"
#include "windowharness.h"

#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSet>
#include <QSlider>
#include <QTableWidget>

#include <array>

namespace editor {

using shown::en;
using shown::toastKind;
using shown::toastText;

inline ActionInfo frame(qint64 duration, std::array<int, 6> positions)
{
    ActionInfo f;
    f.duration = duration;
    f.servoPos = positions;
    return f;
}

// Frame i of a list built by a test: duration 100 * (i + 1), positions d+1 .. d+6.
inline ActionInfo listFrame(qint64 duration)
{
    const int d = int(duration);
    return frame(duration, {d + 1, d + 2, d + 3, d + 4, d + 5, d + 6});
}

inline ActionList listOf(int count)
{
    ActionList frames;
    for (int i = 0; i < count; ++i)
        frames << listFrame(100 * (i + 1));
    return frames;
}

inline void setSliders(MainWindow &w, const std::array<int, 6> &pose)
{
    const QList<QSlider *> sliders{w.slider_servo1, w.slider_servo2, w.slider_servo3,
                                   w.slider_servo4, w.slider_servo5, w.slider_servo6};
    for (int i = 0; i < 6; ++i)
        sliders[i]->setValue(pose[size_t(i)]);
}

// The button of an edit that takes no answer: "add", "insert", "update", "delete", "up"
// or "down"; null for any other name.
inline QPushButton *editButton(const MainWindow &w, const QString &op)
{
    const QList<QPair<const char *, QPushButton *>> buttons{
        {"add", w.Button_AddAction},     {"insert", w.Button_InsertAction},
        {"update", w.Button_UpdateAction}, {"delete", w.Button_DelectAction},
        {"up", w.Button_MoveUpAction},   {"down", w.Button_MoveDownAction}};
    for (const auto &named : buttons) {
        if (op == QLatin1String(named.first))
            return named.second;
    }
    return nullptr;
}

inline void clickCell(MainWindow &w, int row, int column)
{
    const QRect cell = w.tableWidget->visualRect(w.tableWidget->model()->index(row, column));
    QTest::mouseClick(w.tableWidget->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
}

// Appends a frame holding exactly these values, through the read-back path, which keeps
// positions as given rather than as the sliders would clamp them.
inline void appendFrame(MainWindow &w, const ActionInfo &f)
{
    const QString entry = w.lineEdit_time->text();
    w.lineEdit_time->setText(QString::number(f.duration));
    w.handleReadAngleOver(QList<int>(f.servoPos.begin(), f.servoPos.end()));
    w.lineEdit_time->setText(entry);
}

inline void appendFrames(MainWindow &w, const ActionList &frames)
{
    for (const ActionInfo &f : frames)
        appendFrame(w, f);
}

// Brings `frames` into the window as a file does: saved to `path`, then opened over the
// list.
inline bool openAsFile(MainWindow &w, const QString &path, const ActionList &frames)
{
    return actionfile::saveXmlFile(path, frames, 1, nullptr) && w.openxmlActionFileUpdate(path, false);
}

// The rows that show the current-frame marker.
inline QList<int> markerRows(const MainWindow &w)
{
    QList<int> rows;
    for (int row = 0; row < w.tableWidget->rowCount(); ++row) {
        const QTableWidgetItem *item = w.tableWidget->item(row, 0);
        if (item && !item->icon().isNull())
            rows << row;
    }
    return rows;
}

inline int markerRow(const MainWindow &w)
{
    const QList<int> rows = markerRows(w);
    return rows.size() == 1 ? rows.first() : rows.isEmpty() ? -1 : -2;
}

// "{:.3f}s" of the total, worked out here from the frames rather than by the window.
inline QString expectedTotal(const ActionList &frames)
{
    qint64 total = 0;
    for (const ActionInfo &f : frames)
        total += f.duration;
    return QStringLiteral("%1.%2s").arg(total / 1000).arg(total % 1000, 3, 10, QLatin1Char('0'));
}

// Everything the table shows, as text, row by row: marker, number, duration, positions.
inline QStringList tableText(const MainWindow &w)
{
    QStringList rows;
    for (int row = 0; row < w.tableWidget->rowCount(); ++row) {
        QStringList cells;
        const QTableWidgetItem *marker = w.tableWidget->item(row, 0);
        cells << (marker && !marker->icon().isNull() ? QStringLiteral(">") : QString());
        for (int column = 1; column < 9; ++column) {
            const QTableWidgetItem *item = w.tableWidget->item(row, column);
            cells << (item ? item->text() : QStringLiteral("<none>"));
        }
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

// Empty when the table shows the frame list exactly (one row per frame, numbered from 1,
// centred cells, an enabled but unselectable cell in the marker column of every row, at
// most one marker, on the current and only selected row) and the total matches the list;
// otherwise what is wrong. The keyboard moves the current row without the marker, so
// after it the marker may be checked apart from the current row.
inline QString tableFault(const MainWindow &w, bool markerOnCurrentRow = true)
{
    const QTableWidget *t = w.tableWidget;
    const ActionList &frames = w.actions();
    if (t->rowCount() != frames.size())
        return QStringLiteral("%1 rows for %2 frames").arg(t->rowCount()).arg(frames.size());
    for (int row = 0; row < frames.size(); ++row) {
        const ActionInfo &f = frames.at(row);
        QStringList expected{QString::number(row + 1), QString::number(f.duration)};
        for (int p : f.servoPos)
            expected << QString::number(p);
        for (int column = 1; column < 9; ++column) {
            const QTableWidgetItem *item = t->item(row, column);
            if (!item || item->text() != expected.at(column - 1))
                return QStringLiteral("row %1 column %2 shows \"%3\", not \"%4\"")
                    .arg(row)
                    .arg(column)
                    .arg(item ? item->text() : QStringLiteral("<none>"), expected.at(column - 1));
            if (item->textAlignment() != int(Qt::AlignCenter))
                return QStringLiteral("row %1 column %2 is not centred").arg(row).arg(column);
        }
        if (t->item(row, 1)->flags() & (Qt::ItemIsSelectable | Qt::ItemIsEditable))
            return QStringLiteral("the number cell of row %1 can be selected or edited").arg(row);
        const QTableWidgetItem *marker = t->item(row, 0);
        if (!marker || marker->flags() != Qt::ItemIsEnabled)
            return QStringLiteral("row %1 has no enabled, unselectable marker cell").arg(row);
        if (marker->textAlignment() != int(Qt::AlignRight | Qt::AlignVCenter))
            return QStringLiteral("the marker cell of row %1 is not aligned right").arg(row);
    }
    const QList<int> marked = markerRows(w);
    if (marked.size() > 1)
        return QStringLiteral("%1 rows show the marker").arg(marked.size());
    if (!marked.isEmpty() && markerOnCurrentRow) {
        const int row = marked.first();
        if (t->currentRow() >= 0 && t->currentRow() != row)
            return QStringLiteral("marker on row %1, current row %2").arg(row).arg(t->currentRow());
        QSet<int> selectedRows;
        for (const QModelIndex &index : t->selectionModel()->selectedIndexes())
            selectedRows << index.row();
        bool wholeRow = true;
        for (int column = 2; column < 9; ++column)
            wholeRow = wholeRow && t->item(row, column)->isSelected();
        if (t->currentRow() == row && (selectedRows != QSet<int>{row} || !wholeRow))
            return QStringLiteral("marker on row %1 but the selection is not that whole row alone")
                .arg(row);
    }
    if (w.label_TotalTime->text() != expectedTotal(frames))
        return QStringLiteral("total \"%1\", expected \"%2\"")
            .arg(w.label_TotalTime->text(), expectedTotal(frames));
    return QString();
}

} // namespace editor

#define VERIFY_TABLE_SHOWING(w, markerOnCurrentRow)                                                \
    do {                                                                                           \
        const QString fault_ = editor::tableFault(w, markerOnCurrentRow);                          \
        QVERIFY2(fault_.isEmpty(), qPrintable(fault_));                                            \
    } while (false)
#define VERIFY_TABLE(w) VERIFY_TABLE_SHOWING(w, true)
