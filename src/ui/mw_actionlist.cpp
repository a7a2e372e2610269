// The action list editor: the frame list, its table, the time entry and the edit buttons.
#include "mainwindow.h"

#include "diag.h"
#include "dialogs.h"
#include "protocol.h"

#include <QHeaderView>
#include <QIcon>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTableWidget>

namespace {

// The cell writers and click handlers share this column order. Servo i sits in column
// kFirstServoColumn + i, so the six servos take columns 3 to 8.
constexpr int kMarkerColumn = 0;
constexpr int kNumberColumn = 1;
constexpr int kDurationColumn = 2;
constexpr int kFirstServoColumn = 3;

const Qt::ItemFlags kMarkerFlags = Qt::ItemIsEnabled;
const Qt::ItemFlags kNumberFlags = Qt::ItemIsEnabled;
const Qt::ItemFlags kCellFlags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;

// One or more ASCII digits and nothing else, small enough for a frame's duration.
bool parseWholeNumber(const QString &text, qint64 *value)
{
    if (text.isEmpty())
        return false;
    // Each character is checked because toLongLong alone would also take a sign or surrounding
    // blanks, such as "-5" or " 5 ".
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    bool ok = false;
    *value = text.toLongLong(&ok);
    // A digit string too long for qint64 passes the loop but leaves ok false, so *value counts
    // only when true is returned.
    return ok;
}

} // namespace

void MainWindow::initActionListSignals()
{
    connect(Button_AddAction, &QPushButton::clicked, this, &MainWindow::addAction);
    connect(Button_UpdateAction, &QPushButton::clicked, this, &MainWindow::updateAction);
    connect(Button_InsertAction, &QPushButton::clicked, this, &MainWindow::insertAction);
    connect(Button_MoveUpAction, &QPushButton::clicked, this, &MainWindow::moveUpAction);
    connect(Button_ReadAngle, &QPushButton::clicked, this, &MainWindow::readAngle);
    connect(Button_DelectAction, &QPushButton::clicked, this, &MainWindow::deleteAction);
    connect(Button_DelectAllAction, &QPushButton::clicked, this, &MainWindow::deleteAllAction);
    connect(Button_MoveDownAction, &QPushButton::clicked, this, &MainWindow::moveDownAction);
    // A click on a cell that holds an item reaches both tableCellChanged and actionSelect. Both
    // end in setSelectCurrentRow, so marking the same row twice has to stay harmless.
    connect(tableWidget, &QTableWidget::cellClicked, this, &MainWindow::tableCellChanged);
    connect(tableWidget, &QTableWidget::itemClicked, this, &MainWindow::actionSelect);
    // cellChanged also fires for writes made by code, which is why the methods that write cells
    // block the table's signals first.
    connect(tableWidget, &QTableWidget::cellChanged, this, &MainWindow::tableChanged);
}

// ---- the frame list shared with the worker ----

void MainWindow::publishActions()
{
    // The lock covers actionsShared alone. actionsInfo is edited without it, so an edit stays
    // invisible to actionsSnapshot until this method has run.
    std::lock_guard<std::mutex> lock(actionsMutex);
    actionsShared = actionsInfo; // shares the data; the next edit here copies it
}

// The caller gets its own copy, as of the last publishActions, and can walk it without holding the
// lock while the list is edited further.
ActionList MainWindow::actionsSnapshot() const
{
    std::lock_guard<std::mutex> lock(actionsMutex);
    return actionsShared;
}

// ---- cells ----

bool MainWindow::timeEntryDuration(qint64 *duration) const
{
    return parseWholeNumber(lineEdit_time->text(), duration);
}

proto::Positions MainWindow::sliderPositions() const
{
    proto::Positions positions;
    for (int i = 0; i < 6; ++i)
        positions[size_t(i)] = sliderServos[i]->value();
    return positions;
}

// Alignment and flags are given only when the item is created; an existing item keeps its own and
// has its text replaced if it differs. Callers block the table's signals, since both setItem and
// setText can raise cellChanged.
void MainWindow::setCellText(int row, int column, const QString &text, Qt::ItemFlags flags)
{
    QTableWidgetItem *item = tableWidget->item(row, column);
    if (!item) {
        item = new QTableWidgetItem(text);
        item->setTextAlignment(Qt::AlignCenter);
        item->setFlags(flags);
        tableWidget->setItem(row, column, item);
    } else if (item->text() != text) {
        item->setText(text);
    }
}

// The system's own writes: they always show the frame's values, so they bypass
// `tableChanged`, which is for the user's edits alone.
void MainWindow::fillRow(int row, const ActionInfo &frame)
{
    // Only the table widget's own signals are muted; its model still tells the view to repaint.
    // The blocker restores the earlier state when it ends, so it may nest inside the one in
    // updateTableByActions.
    const QSignalBlocker quiet(tableWidget);
    if (!tableWidget->item(row, kMarkerColumn)) {
        auto *marker = new QTableWidgetItem();
        marker->setFlags(kMarkerFlags);
        marker->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        tableWidget->setItem(row, kMarkerColumn, marker);
    }
    setCellText(row, kNumberColumn, QString::number(row + 1), kNumberFlags);
    setCellText(row, kDurationColumn, QString::number(frame.duration), kCellFlags);
    for (int i = 0; i < 6; ++i)
        setCellText(row, kFirstServoColumn + i, QString::number(frame.servoPos[size_t(i)]), kCellFlags);
}

void MainWindow::updateActionArgs(int index)
{
    if (index < 0 || index >= actionsInfo.size())
        return;
    fillRow(index, actionsInfo.at(index));
}

// Row numbers are plain cell text and do not follow when rows shift, so they are rewritten after
// an insertion or a deletion.
void MainWindow::updateIndexs()
{
    const QSignalBlocker quiet(tableWidget);
    for (int row = 0; row < tableWidget->rowCount(); ++row)
        setCellText(row, kNumberColumn, QString::number(row + 1), kNumberFlags);
}

void MainWindow::updateTotalDuration()
{
    // Durations are summed as milliseconds: frames of 1500 and 250 give 1750, shown as "1.750s".
    qint64 total = 0;
    for (const ActionInfo &frame : qAsConst(actionsInfo))
        total += frame.duration;
    label_TotalTime->setText(QString::asprintf("%.3fs", double(total) / 1000.0));
}

void MainWindow::clearMarker()
{
    // markerRow is -1 when no row is marked, and it may point past the end once the table has
    // shrunk, so both bounds are checked.
    if (markerRow >= 0 && markerRow < tableWidget->rowCount()) {
        if (QTableWidgetItem *item = tableWidget->item(markerRow, kMarkerColumn))
            item->setIcon(QIcon());
    }
    markerRow = -1;
}

void MainWindow::setSelectCurrentRow(int row)
{
    const QSignalBlocker quiet(tableWidget);
    // The old marker goes first, so at most one row bears the icon. With a row out of range, as
    // when row 0 is asked of an empty table, no row is marked or selected afterwards.
    clearMarker();
    if (row < 0 || row >= tableWidget->rowCount()) {
        tableWidget->clearSelection();
        return;
    }
    QTableWidgetItem *item = tableWidget->item(row, kMarkerColumn);
    if (!item) {
        item = new QTableWidgetItem();
        item->setFlags(kMarkerFlags);
        tableWidget->setItem(row, kMarkerColumn, item);
    }
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    static const QIcon marker(QStringLiteral(":/images/index.png"));
    item->setIcon(marker);
    markerRow = row;
    // Selecting the row also makes it the current one, and the edit methods take their target from
    // currentRow().
    tableWidget->selectRow(row);
}

// Rebuilds the table from actionsInfo, which must already hold the new frames. Publishing the list
// and refreshing the total are left to the caller. Painting is held back until the rows are
// filled.
void MainWindow::updateTableByActions()
{
    const int rows = actionsInfo.size();
    tableWidget->setUpdatesEnabled(false);
    {
        const QSignalBlocker quiet(tableWidget);
        clearMarker();
        tableWidget->setRowCount(rows);
        for (int row = 0; row < rows; ++row)
            fillRow(row, actionsInfo.at(row));
    }
    tableWidget->setUpdatesEnabled(true);
    setSelectCurrentRow(0);
}

// ---- edits ----

void MainWindow::appendFrameRow(const ActionInfo &frame)
{
    // The row count before growth is the new frame's index: with three frames the new one gets row
    // 3 and shows number 4. Table and list must grow together, because row n stands for frame n
    // throughout.
    const int row = tableWidget->rowCount();
    tableWidget->setRowCount(row + 1);
    actionsInfo.append(frame);
    fillRow(row, frame);
    publishActions();
    setSelectCurrentRow(row);
    updateTotalDuration();
}

void MainWindow::addAction()
{
    ActionInfo frame;
    // An empty or non-numeric time entry ends the edit before the table or the list has been
    // touched.
    if (!timeEntryDuration(&frame.duration))
        return;
    frame.servoPos = sliderPositions();
    appendFrameRow(frame);
}

void MainWindow::updateAction()
{
    const int row = tableWidget->currentRow();
    ActionInfo frame;
    // currentRow() is -1 when there is no current cell. While runningOnline is set, the frame is
    // left as it is.
    if (runningOnline.load() || row < 0 || row >= actionsInfo.size()
        || !timeEntryDuration(&frame.duration))
        return;
    frame.servoPos = sliderPositions();
    actionsInfo[row] = frame;
    publishActions();
    updateActionArgs(row);
    updateTotalDuration();
}

void MainWindow::insertAction()
{
    ActionInfo frame;
    if (runningOnline.load() || !timeEntryDuration(&frame.duration))
        return;
    frame.servoPos = sliderPositions();
    int place = tableWidget->currentRow();
    // Without a current row the frame goes in at the top. Otherwise it takes the current row's
    // place: with row 2 current, the new frame becomes row 2 and the old one row 3.
    if (place < 0 || place > actionsInfo.size())
        place = 0;
    {
        const QSignalBlocker quiet(tableWidget);
        tableWidget->insertRow(place);
    }
    // The icon moved down with its row, so the index has to follow. Otherwise clearMarker would
    // look at the wrong row and leave the old icon showing.
    if (markerRow >= place)
        ++markerRow;
    actionsInfo.insert(place, frame);
    publishActions();
    fillRow(place, frame);
    setSelectCurrentRow(place);
    updateIndexs();
    updateTotalDuration();
}

void MainWindow::deleteAction()
{
    if (runningOnline.load())
        return;
    const int row = tableWidget->currentRow();
    if (row >= 0 && row < actionsInfo.size()) {
        // The marked row's icon disappears with the row, so only the index is reset; a marker
        // further down moves up by one.
        if (markerRow == row)
            markerRow = -1;
        else if (markerRow > row)
            --markerRow;
        {
            const QSignalBlocker quiet(tableWidget);
            tableWidget->removeRow(row);
        }
        actionsInfo.removeAt(row);
        publishActions();
        // The frame that moved into the gap is selected, or the new last one: of five frames,
        // deleting row 1 selects row 1 again, and deleting row 4 selects row 3.
        if (!actionsInfo.isEmpty())
            setSelectCurrentRow(row < actionsInfo.size() ? row : row - 1);
    }
    updateIndexs();
    updateTotalDuration();
}

void MainWindow::deleteAllAction()
{
    deleteAllActionConfirm(true);
}

// With ask false the list is cleared without a question. False is returned only when the user
// declines, and then nothing has changed.
bool MainWindow::deleteAllActionConfirm(bool ask)
{
    if (ask
        && !dialogs::question(this, tr_(QStringLiteral("delete_tip")),
                              tr_(QStringLiteral("delete_confirm"))))
        return false;
    {
        const QSignalBlocker quiet(tableWidget);
        tableWidget->setRowCount(0);
    }
    markerRow = -1;
    actionsInfo.clear();
    publishActions();
    updateTotalDuration();
    return true;
}

void MainWindow::moveUpAction()
{
    const int row = tableWidget->currentRow();
    if (runningOnline.load() || row <= 0 || row >= actionsInfo.size())
        return;
    // Only the frames trade places. The table rows stay and are refilled, so the numbers remain in
    // order, and the total needs no refresh.
    std::swap(actionsInfo[row], actionsInfo[row - 1]);
    publishActions();
    updateActionArgs(row);
    updateActionArgs(row - 1);
    setSelectCurrentRow(row - 1);
}

void MainWindow::moveDownAction()
{
    const int row = tableWidget->currentRow();
    // The last row has nothing below it to swap with. size() is signed, so an empty list gives -1
    // here and does not wrap round.
    if (runningOnline.load() || row < 0 || row >= actionsInfo.size() - 1)
        return;
    std::swap(actionsInfo[row], actionsInfo[row + 1]);
    publishActions();
    updateActionArgs(row);
    updateActionArgs(row + 1);
    setSelectCurrentRow(row + 1);
}

// ---- table events ----

void MainWindow::tableCellChanged(int row, int)
{
    setSelectCurrentRow(row);
}

void MainWindow::actionSelect(QTableWidgetItem *)
{
    const int row = tableWidget->currentRow();
    // A click in the marker column also loads the frame into the sliders and sends it to the arm;
    // a click on another column just marks the row.
    if (tableWidget->currentColumn() == kMarkerColumn)
        updateSlidersByValue(row);
    setSelectCurrentRow(row);
}

void MainWindow::updateSlidersByValue(int index)
{
    if (index < 0 || index >= actionsInfo.size())
        return;
    const ActionInfo frame = actionsInfo.at(index);
    // The flag stays up while the six sliders are set and the frame is sent, and must be lowered
    // again before returning. The move is built from the stored frame, not from the sliders, which
    // clamp values to their range.
    noSendSliderCmd = true;
    for (int i = 0; i < 6; ++i)
        sliderServos[i]->setValue(frame.servoPos[size_t(i)]);
    sendActionItemCmd(frame);
    noSendSliderCmd = false;
}

// A user's edit of a duration cell. The editor only commits whole numbers from 1 to
// 3,000,000; an edit committed by clicking into another row still reaches its own frame,
// so the table and the frame list never disagree.
void MainWindow::tableChanged(int row, int column)
{
    if (column != kDurationColumn || row < 0 || row >= actionsInfo.size())
        return;
    qint64 duration = 0;
    QTableWidgetItem *item = tableWidget->item(row, column);
    if (item && parseWholeNumber(item->text(), &duration)) {
        actionsInfo[row].duration = duration;
        publishActions();
    }
    // Redrawing from the frame undoes a text that did not parse: "12a" typed over 500 turns back
    // into 500. It also tidies one that did, so "0700" becomes 700.
    updateActionArgs(row);
    updateTotalDuration();
}

void MainWindow::sendActionItemCmd(const ActionInfo &frame)
{
    writeComData(proto::CMD_MULT_SERVO_MOVE, proto::frameMove(frame.duration, frame.servoPos));
}

// ---- reading the arm's angles ----

void MainWindow::readAngle()
{
    if (!portIsOpen()) {
        toast(QStringLiteral("info"), QStringLiteral("connect_first"));
        return;
    }
    // The exchange with the arm runs on the worker, so this returns at once and the new frame is
    // appended later, in handleReadAngleOver.
    taskQueue.put(READ_ANGLE);
}

// Worker, task "CMD_3".
void MainWindow::handleReadAngle()
{
    // Earlier commands are let out and waiting input is dropped before asking, so that old bytes
    // are not taken for the answer.
    comPort->waitForWritten();
    comPort->discardInput();
    writeComData(proto::CMD_READ_ANGLE, {});
    if (!workerSleep(50))
        return;
    const QByteArray reply = comPort->readUntilQuiet();
    diag::line(QString::fromLatin1(reply.toHex(' ')));
    const std::optional<proto::Positions> positions = proto::readAngleReply(reply);
    // The worker hands the values over by signal and touches neither the table nor actionsInfo. A
    // reply that cannot be read emits nothing, so no frame is added.
    if (positions)
        emit read_change_signal(READ_ANGLE, QList<int>(positions->begin(), positions->end()));
}

void MainWindow::handleReadAngleOver(const QList<int> &values)
{
    ActionInfo frame;
    // The duration is read when the angles arrive, not when the button was pressed. If the time
    // entry is invalid by then, the reading is dropped.
    if (values.size() < 6 || !timeEntryDuration(&frame.duration))
        return;
    for (int i = 0; i < 6; ++i)
        frame.servoPos[size_t(i)] = values[i];
    appendFrameRow(frame);
}
