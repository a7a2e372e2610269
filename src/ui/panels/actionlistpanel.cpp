// The action list editor: the frame list, its table, the time entry and the edit buttons.
#include "actionlistpanel.h"

#include "controllerchannel.h"
#include "delegates.h"
#include "diag.h"
#include "plainnumber.h"
#include "textentry.h"
#include "usernotices.h"

#include <QAbstractItemDelegate>
#include <QAction>
#include <QHeaderView>
#include <QIcon>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QUndoStack>

#include <limits>

namespace {

constexpr int kMarkerColumn = 0;
constexpr int kNumberColumn = 1;
constexpr int kDurationColumn = 2;
constexpr int kFirstServoColumn = 3;

const Qt::ItemFlags kMarkerFlags = Qt::ItemIsEnabled;
const Qt::ItemFlags kNumberFlags = Qt::ItemIsEnabled;
const Qt::ItemFlags kCellFlags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;

// A cell of the action table. It keeps its number as a number and makes the text only
// when the cell is painted or read, and its alignment is fixed rather than stored per
// cell: a list of 100,000 frames fills 900,000 cells, and every allocation spared per
// cell counts. A text written into a number cell (the duration editor, setText) is taken
// only when it is a whole number, so the cell always shows a number that a frame can hold.
//
// The window's own writes (`setQuietly`, `setMarked`) tell the table nothing: the table
// finds a cell it is told about by searching all of its cells once rows have shifted, so
// a notice per cell would make renumbering a long list cost rows times rows. The window
// repaints instead, and an open duration editor keeps what the user has typed.
class TableCell final : public QTableWidgetItem
{
public:
    static TableCell *of(QTableWidgetItem *item)
    {
        return item && item->type() == UserType ? static_cast<TableCell *>(item) : nullptr;
    }

    static TableCell *number(qint64 value, Qt::ItemFlags flags)
    {
        auto *cell = new TableCell(Qt::AlignCenter);
        cell->m_hasNumber = true;
        cell->m_number = value;
        cell->setFlags(flags);
        return cell;
    }
    static TableCell *marker()
    {
        auto *cell = new TableCell(Qt::AlignRight | Qt::AlignVCenter);
        cell->setFlags(kMarkerFlags);
        return cell;
    }

    QTableWidgetItem *clone() const override { return new TableCell(*this); }

    QVariant data(int role) const override
    {
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return m_hasNumber ? QVariant(QString::number(m_number)) : QVariant();
        case Qt::TextAlignmentRole:
            return int(m_alignment);
        case Qt::DecorationRole:
            return m_marked ? QVariant(markerIcon()) : QVariant();
        default:
            return QTableWidgetItem::data(role);
        }
    }

    void setData(int role, const QVariant &value) override
    {
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole: {
            const std::optional<qint64> number = parseWholeNumber(value.toString());
            if (m_hasNumber && number)
                setNumber(*number);
            return;
        }
        case Qt::TextAlignmentRole: {
            const Qt::Alignment alignment(value.toInt());
            if (alignment != m_alignment) {
                m_alignment = alignment;
                notify();
            }
            return;
        }
        default:
            QTableWidgetItem::setData(role, value);
        }
    }

    void setNumber(qint64 value)
    {
        if (setQuietly(value))
            notify();
    }

    // True when the number changed.
    bool setQuietly(qint64 value)
    {
        if (m_hasNumber && value == m_number)
            return false;
        m_hasNumber = true;
        m_number = value;
        return true;
    }

    void setMarked(bool marked) { m_marked = marked; }

private:
    static const QIcon &markerIcon()
    {
        static const QIcon icon(QStringLiteral(":/images/index.png"));
        return icon;
    }

    explicit TableCell(Qt::Alignment alignment) : QTableWidgetItem(UserType), m_alignment(alignment) {}
    TableCell(const TableCell &) = default;

    // Tells the table that the cell changed, exactly as a stored text would.
    void notify() { setFlags(flags()); }

    bool m_hasNumber = false;
    bool m_marked = false;
    qint64 m_number = 0;
    Qt::Alignment m_alignment;
};

// Holds the table's painting while many cells are made, and repaints it once after.
class QuietRepaint
{
public:
    explicit QuietRepaint(QTableWidget *table) : m_table(table) { m_table->setUpdatesEnabled(false); }
    ~QuietRepaint()
    {
        m_table->setUpdatesEnabled(true);
        m_table->viewport()->update();
    }
    QuietRepaint(const QuietRepaint &) = delete;
    QuietRepaint &operator=(const QuietRepaint &) = delete;

private:
    QTableWidget *m_table;
};

// Writes a number into a cell, reusing the cell that is there, without a notice to the
// table; the caller repaints.
void setCellNumber(QTableWidget *table, int row, int column, qint64 value, Qt::ItemFlags flags)
{
    if (TableCell *cell = TableCell::of(table->item(row, column)))
        cell->setQuietly(value);
    else
        table->setItem(row, column, TableCell::number(value, flags));
}

// "{:.3f}s" of the total in seconds; exact for every total that fits 64 bits, and a
// close figure rather than a wrapped one beyond.
QString totalText(const ActionList &frames)
{
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    qint64 total = 0;
    for (const ActionInfo &frame : frames) {
        if (frame.duration < 0 || frame.duration > kMax - total) {
            long double wide = 0;
            for (const ActionInfo &f : frames)
                wide += f.duration;
            return QString::asprintf("%.3fs", double(wide / 1000));
        }
        total += frame.duration;
    }
    return QString::asprintf("%lld.%03llds", static_cast<long long>(total / 1000),
                             static_cast<long long>(total % 1000));
}

} // namespace

ActionListPanel::ActionListPanel(ControllerChannel &channel, Notices &notices, const Widgets &widgets,
                                 std::function<proto::Positions()> pose)
    : Panel(channel, notices)
    , tableWidget(widgets.table)
    , lineEdit_time(widgets.timeEntry)
    , label_TotalTime(widgets.totalTime)
    , sliderPositions(std::move(pose))
    , undoStack(std::make_unique<QUndoStack>())
{
    QHeaderView *header = tableWidget->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Stretch);
    header->setSectionResizeMode(kMarkerColumn, QHeaderView::Interactive);
    header->resizeSection(kMarkerColumn, 30);
    header->setSectionResizeMode(kDurationColumn, QHeaderView::Interactive);
    header->resizeSection(kDurationColumn, 100);
    tableWidget->setItemDelegate(new ReadOnlyDelegate(tableWidget));
    tableWidget->setItemDelegateForColumn(kDurationColumn, new RangeValidatorDelegate(1, 3000000, tableWidget));

    connect(widgets.add, &QPushButton::clicked, this, &ActionListPanel::addAction);
    connect(widgets.update, &QPushButton::clicked, this, &ActionListPanel::updateAction);
    connect(widgets.insert, &QPushButton::clicked, this, &ActionListPanel::insertAction);
    connect(widgets.moveUp, &QPushButton::clicked, this, &ActionListPanel::moveUpAction);
    connect(widgets.readAngle, &QPushButton::clicked, this, &ActionListPanel::readAngle);
    connect(widgets.remove, &QPushButton::clicked, this, &ActionListPanel::deleteAction);
    connect(widgets.removeAll, &QPushButton::clicked, this, &ActionListPanel::deleteAllAction);
    connect(widgets.moveDown, &QPushButton::clicked, this, &ActionListPanel::moveDownAction);
    connect(tableWidget, &QTableWidget::cellClicked, this, &ActionListPanel::tableCellChanged);
    connect(tableWidget, &QTableWidget::itemClicked, this, &ActionListPanel::actionSelect);
    connect(tableWidget, &QTableWidget::cellChanged, this, &ActionListPanel::tableChanged);
    // After the table's own handling, which may already have opened the next editor (Tab).
    connect(tableWidget->itemDelegateForColumn(kDurationColumn), &QAbstractItemDelegate::closeEditor,
            this, &ActionListPanel::durationEditEnded);

    // The keys live on the window alone: no button or menu shows them.
    auto *undo = new QAction(widgets.keysHost);
    undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    connect(undo, &QAction::triggered, this, &ActionListPanel::undoEdit);
    auto *redo = new QAction(widgets.keysHost);
    redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    connect(redo, &QAction::triggered, this, &ActionListPanel::redoEdit);
    widgets.keysHost->addActions({undo, redo});
}

ActionListPanel::~ActionListPanel() = default;

void ActionListPanel::retranslate()
{
    if (QTableWidgetItem *item = tableWidget->horizontalHeaderItem(kNumberColumn))
        item->setText(tr_(QStringLiteral("number")));
    if (QTableWidgetItem *item = tableWidget->horizontalHeaderItem(kDurationColumn))
        item->setText(tr_(QStringLiteral("duration")));
}

// Every edit of the frame list goes on the undo stack here (see the header).
template <typename Make>
void ActionListPanel::pushEdit(Make make, EditBy by)
{
    if (by == EditBy::User)
        finishDurationEdit();
    if (QUndoCommand *command = make())
        undoStack->push(command);
}
// ---- the frame list shared with the worker ----

// The GUI thread is the only writer of the frame list and changes it only here, through
// the undo commands, under `actionsMutex`, so its own reads need no lock. A task takes its
// copy in `actionsSnapshot`; the copy shares the data until the next edit, so editing a
// long list costs no copy per edit.
void ActionListPanel::editFrames(const std::function<void(ActionList &)> &edit)
{
    std::lock_guard<std::mutex> lock(actionsMutex);
    edit(actionsInfo);
}

ActionList ActionListPanel::actionsSnapshot() const
{
    std::lock_guard<std::mutex> lock(actionsMutex);
    return actionsInfo;
}

// ---- cells ----

bool ActionListPanel::timeEntryDuration(qint64 *duration) const
{
    const std::optional<qint64> number = parseWholeNumber(lineEdit_time->text());
    if (number)
        *duration = *number;
    return number.has_value();
}

// The system's own writes to the table go unheard, so that `tableChanged` hears the user's
// edits alone. They leave an open duration editor as it is: only the user ends an edit.
QSignalBlocker ActionListPanel::quietTable()
{
    return QSignalBlocker(tableWidget);
}

// The editors open in the table (a duration editor, at most one). A closed editor is
// hidden until it is deleted; the view ignores widgets that are not its editors.
QList<QWidget *> ActionListPanel::openEditors() const
{
    QList<QWidget *> editors;
    const QObjectList children = tableWidget->viewport()->children();
    for (QObject *child : children) {
        auto *editor = qobject_cast<QWidget *>(child);
        if (editor && !editor->isHidden())
            editors << editor;
    }
    return editors;
}

// Commits and closes the duration editor as leaving its cell would, before an edit that the
// user makes changes the list under it. Not while an edit is being applied: that is the
// open editor's own commit, which Qt finishes itself.
void ActionListPanel::finishDurationEdit()
{
    if (applyingEdit)
        return;
    QAbstractItemDelegate *delegate = tableWidget->itemDelegateForColumn(kDurationColumn);
    for (QWidget *editor : openEditors()) {
        emit delegate->commitData(editor);
        emit delegate->closeEditor(editor);
    }
}

// The system's own writes: they always show the frame's values. The duration is shown in
// plain form, so the cell reads back as the very number the frame holds.
void ActionListPanel::fillRowCells(int row, const ActionInfo &frame)
{
    if (!tableWidget->item(row, kMarkerColumn))
        tableWidget->setItem(row, kMarkerColumn, TableCell::marker());
    setCellNumber(tableWidget, row, kNumberColumn, row + 1, kNumberFlags);
    setCellNumber(tableWidget, row, kDurationColumn, frame.duration, kCellFlags);
    for (int i = 0; i < 6; ++i)
        setCellNumber(tableWidget, row, kFirstServoColumn + i, frame.servoPos[size_t(i)], kCellFlags);
}

void ActionListPanel::updateActionArgs(int index)
{
    if (index < 0 || index >= actionsInfo.size())
        return;
    const QSignalBlocker quiet = quietTable();
    fillRowCells(index, actionsInfo.at(index));
    tableWidget->viewport()->update();
}

void ActionListPanel::updateIndexs()
{
    renumberFrom(0);
}

// One pass over the number cells from `first` down, each reached by its place: no cell is
// searched for, so renumbering costs the rows it passes.
void ActionListPanel::renumberFrom(int first)
{
    const QSignalBlocker quiet = quietTable();
    for (int row = qMax(0, first); row < tableWidget->rowCount(); ++row)
        setCellNumber(tableWidget, row, kNumberColumn, row + 1, kNumberFlags);
    tableWidget->viewport()->update();
}

void ActionListPanel::updateTotalDuration()
{
    label_TotalTime->setText(totalText(actionsInfo));
}

void ActionListPanel::clearMarker()
{
    if (markerRow >= 0 && markerRow < tableWidget->rowCount()) {
        if (TableCell *cell = TableCell::of(tableWidget->item(markerRow, kMarkerColumn)))
            cell->setMarked(false);
        tableWidget->viewport()->update();
    }
    markerRow = -1;
}

// Only the old and the new marker cell are touched, however long the list. While the user
// types a duration the marker and the selection move, but the table's current cell stays
// with the editor: moving it would close the editor and commit a half-typed number.
void ActionListPanel::setSelectCurrentRow(int row)
{
    const QSignalBlocker quiet = quietTable();
    clearMarker();
    if (row < 0 || row >= tableWidget->rowCount()) {
        tableWidget->clearSelection();
        return;
    }
    TableCell *cell = TableCell::of(tableWidget->item(row, kMarkerColumn));
    if (!cell) {
        cell = TableCell::marker();
        tableWidget->setItem(row, kMarkerColumn, cell);
    }
    cell->setMarked(true);
    markerRow = row;
    tableWidget->viewport()->update();
    // The row alone, whatever keys are held: the table's own row selection would toggle
    // with Ctrl held and stretch a range with Shift, as the keys of undo and redo are.
    const QModelIndex index = tableWidget->model()->index(row, kMarkerColumn);
    const auto rowAlone = QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
    if (openEditors().isEmpty()) {
        tableWidget->selectionModel()->setCurrentIndex(index, rowAlone);
        markedDuringEdit = false;
    } else {
        tableWidget->selectionModel()->select(index, rowAlone);
        markedDuringEdit = true;
    }
}

// Once the user has ended an edit during which the program marked another row, the current
// row is the marked one again: the edit buttons act on the row the user sees selected.
void ActionListPanel::durationEditEnded()
{
    if (!openEditors().isEmpty() || !markedDuringEdit)
        return;
    markedDuringEdit = false;
    if (markerRow < 0 || markerRow >= tableWidget->rowCount() || tableWidget->currentRow() == markerRow)
        return;
    const QSignalBlocker quiet = quietTable();
    tableWidget->selectionModel()->setCurrentIndex(
        tableWidget->model()->index(markerRow, kMarkerColumn),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// Fills rows made empty or rewritten in a batch. While the new cells are made, the model
// stays quiet: one repaint at the end (`QuietRepaint`) replaces a change notice per cell.
void ActionListPanel::fillRows(int first, int count)
{
    const QSignalBlocker quiet = quietTable();
    const QSignalBlocker quietModel(tableWidget->model());
    for (int row = first; row < first + count; ++row)
        fillRowCells(row, actionsInfo.at(row));
}

// Rows already there are rewritten in place.
void ActionListPanel::updateTableByActions()
{
    {
        const QuietRepaint quietPaint(tableWidget);
        {
            const QSignalBlocker quiet = quietTable();
            clearMarker();
            tableWidget->setRowCount(actionsInfo.size());
        }
        fillRows(0, actionsInfo.size());
    }
    setSelectCurrentRow(0);
}

// The table follows a change of the frame list row for row, so an edit of a long list
// touches only the rows it changed, plus one pass over the numbers below an inserted or
// removed row.
void ActionListPanel::framesChanged(const FrameChange &change, int mark)
{
    switch (change.kind) {
    case FrameChange::Rewritten:
        for (int row = change.first; row < change.first + change.count; ++row)
            updateActionArgs(row);
        break;
    case FrameChange::Inserted: {
        {
            const QuietRepaint quietPaint(tableWidget);
            {
                const QSignalBlocker quiet = quietTable();
                tableWidget->model()->insertRows(change.first, change.count);
            }
            fillRows(change.first, change.count);
        }
        if (markerRow >= change.first)
            markerRow += change.count;
        renumberFrom(change.first + change.count);
        break;
    }
    case FrameChange::Removed: {
        if (markerRow >= change.first + change.count)
            markerRow -= change.count;
        else if (markerRow >= change.first)
            markerRow = -1;
        {
            const QSignalBlocker quiet = quietTable();
            tableWidget->model()->removeRows(change.first, change.count);
        }
        renumberFrom(change.first);
        break;
    }
    case FrameChange::Replaced:
        updateTableByActions();
        break;
    }
    if (mark != kKeepMark)
        setSelectCurrentRow(mark);
    updateTotalDuration();
}

// ---- edits ----
// Each edit is one undo command, which changes the list and lets the table follow.

void ActionListPanel::appendFrameRow(const ActionInfo &frame, EditBy by)
{
    pushEdit([&]() -> QUndoCommand * {
        const int row = actionsInfo.size();
        return new frameundo::InsertFrames(*this, row, {frame}, {markerRow, row});
    }, by);
}

void ActionListPanel::addAction()
{
    ActionInfo frame;
    if (!timeEntryDuration(&frame.duration))
        return;
    frame.servoPos = sliderPositions();
    appendFrameRow(frame, EditBy::User);
}

// Every step records the marker's row, which an undo puts the marker back on: the table's
// current row may have moved away from it with the arrow keys.

// The marker stays where it is.
void ActionListPanel::updateAction()
{
    const int row = tableWidget->currentRow();
    ActionInfo frame;
    if (channel.isRunningOnline() || row < 0 || row >= actionsInfo.size()
        || !timeEntryDuration(&frame.duration))
        return;
    frame.servoPos = sliderPositions();
    pushEdit([&]() -> QUndoCommand * {
        if (actionsInfo.at(row) == frame)
            return nullptr;
        return new frameundo::ReplaceFrame(*this, row, actionsInfo.at(row), frame, {markerRow, kKeepMark});
    });
}

// The new frame goes before the current one, and the marker goes with it.
void ActionListPanel::insertAction()
{
    ActionInfo frame;
    if (channel.isRunningOnline() || !timeEntryDuration(&frame.duration))
        return;
    frame.servoPos = sliderPositions();
    int place = tableWidget->currentRow();
    if (place < 0 || place > actionsInfo.size())
        place = 0;
    pushEdit([&] { return new frameundo::InsertFrames(*this, place, {frame}, {markerRow, place}); });
}

// The frame that followed takes the marker, or the one before when the last went.
void ActionListPanel::deleteAction()
{
    if (channel.isRunningOnline())
        return;
    const int row = tableWidget->currentRow();
    if (row < 0 || row >= actionsInfo.size()) {
        updateIndexs();
        updateTotalDuration();
        return;
    }
    const int next = row < actionsInfo.size() - 1 ? row : row - 1;
    pushEdit([&] { return new frameundo::RemoveFrame(*this, row, actionsInfo.at(row), {markerRow, next}); });
}

void ActionListPanel::deleteAllAction()
{
    deleteAllActionConfirm(true);
}

bool ActionListPanel::deleteAllActionConfirm(bool ask)
{
    if (ask
        && !notices.ask(QStringLiteral("delete_tip"), QStringLiteral("delete_confirm")))
        return false;
    if (actionsInfo.isEmpty())
        updateTotalDuration();
    else
        pushEdit([&] { return new frameundo::ReplaceList(*this, actionsInfo, {}, {markerRow, -1}); });
    return true;
}

void ActionListPanel::moveUpAction()
{
    const int row = tableWidget->currentRow();
    if (channel.isRunningOnline() || row <= 0 || row >= actionsInfo.size())
        return;
    swapWithNext(row - 1, row - 1);
}

void ActionListPanel::moveDownAction()
{
    const int row = tableWidget->currentRow();
    if (channel.isRunningOnline() || row < 0 || row >= actionsInfo.size() - 1)
        return;
    swapWithNext(row, row + 1);
}

// Frames `first` and `first + 1` trade places and the moved frame takes the marker; two
// equal frames change nothing but the marker, and leave no step.
void ActionListPanel::swapWithNext(int first, int mark)
{
    pushEdit([&]() -> QUndoCommand * {
        if (actionsInfo.at(first) == actionsInfo.at(first + 1)) {
            setSelectCurrentRow(mark);
            return nullptr;
        }
        return new frameundo::SwapFrames(*this, first, {markerRow, mark});
    });
}

// ---- undo and redo ----

// Refused as the edits of the same kind are during an online run, and left to a text
// entry that has the focus, whose own keys they then are. A duration editor open without
// the focus is finished first, as a step of its own, so that no edit lands in the middle
// of an undo.
bool ActionListPanel::undoRefused()
{
    if (channel.isRunningOnline() || textEntryHasFocus())
        return true;
    finishDurationEdit();
    return false;
}

void ActionListPanel::undoEdit()
{
    if (!undoRefused())
        undoStack->undo();
}

void ActionListPanel::redoEdit()
{
    if (!undoRefused())
        undoStack->redo();
}

// ---- table events ----

void ActionListPanel::tableCellChanged(int row, int)
{
    setSelectCurrentRow(row);
}

void ActionListPanel::actionSelect(QTableWidgetItem *)
{
    const int row = tableWidget->currentRow();
    if (tableWidget->currentColumn() == kMarkerColumn)
        updateSlidersByValue(row);
    setSelectCurrentRow(row);
}

void ActionListPanel::updateSlidersByValue(int index)
{
    if (index < 0 || index >= actionsInfo.size())
        return;
    const ActionInfo frame = actionsInfo.at(index);
    emit poseChosen(frame.servoPos);
    sendActionItemCmd(frame);
}

// A user's edit of a duration cell. The editor only commits whole numbers from 1 to
// 3,000,000; an edit committed by clicking into another row still reaches its own frame,
// so the table and the frame list never disagree.
void ActionListPanel::tableChanged(int row, int column)
{
    if (column != kDurationColumn || row < 0 || row >= actionsInfo.size())
        return;
    const QScopedValueRollback<bool> applying(applyingEdit, true);
    const QTableWidgetItem *item = tableWidget->item(row, column);
    const std::optional<qint64> duration = item ? parseWholeNumber(item->text()) : std::nullopt;
    const qint64 before = actionsInfo.at(row).duration;
    if (duration && *duration != before) {
        undoStack->push(new frameundo::EditDuration(*this, row, before, *duration, {markerRow, kKeepMark}));
        return;
    }
    updateActionArgs(row);
    updateTotalDuration();
}

void ActionListPanel::sendActionItemCmd(const ActionInfo &frame)
{
    channel.write(proto::CMD_MULT_SERVO_MOVE, proto::frameMove(frame.duration, frame.servoPos));
}

// ---- reading the arm's angles ----

void ActionListPanel::readAngle()
{
    if (!connectedOrSay())
        return;
    channel.put(ControllerChannel::READ_ANGLE);
}

// Worker, task "CMD_3".
void ActionListPanel::handleReadAngle()
{
    const std::optional<QByteArray> reply = channel.ask(proto::CMD_READ_ANGLE);
    if (!reply)
        return;
    diag::line(QString::fromLatin1(reply->toHex(' ')));
    const std::optional<proto::Positions> positions = proto::readAngleReply(*reply);
    if (positions)
        emit read_change_signal(ControllerChannel::READ_ANGLE, QList<int>(positions->begin(), positions->end()));
}

void ActionListPanel::handleReadAngleOver(const QList<int> &values)
{
    ActionInfo frame;
    if (values.size() < 6 || !timeEntryDuration(&frame.duration))
        return;
    for (int i = 0; i < 6; ++i)
        frame.servoPos[size_t(i)] = values[i];
    // The program's own edit: a duration the user is typing meanwhile stays theirs.
    appendFrameRow(frame, EditBy::Program);
}

// Opening replaces the list without asking.
void ActionListPanel::applyLoadedFrames(const ActionList &frames, bool integrate)
{
    if (frames.isEmpty() && (integrate || actionsInfo.isEmpty())) {
        setSelectCurrentRow(0);
        updateTotalDuration();
    } else if (integrate) {
        pushEdit([&] { return new frameundo::InsertFrames(*this, actionsInfo.size(), frames, {markerRow, 0}); });
    } else {
        pushEdit([&]() -> QUndoCommand * {
            if (frames == actionsInfo) {
                // The list as it was: the marker goes to row 0 as after any opening, and no
                // step is spent on it.
                setSelectCurrentRow(0);
                return nullptr;
            }
            return new frameundo::ReplaceList(*this, actionsInfo, frames, {markerRow, 0});
        });
    }
}
