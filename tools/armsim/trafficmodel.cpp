/*
 * Holds a bounded list of traffic records and turns each into cell text, colour and font when a
 * view asks for it. Appending first drops old rows if the limit would be passed, then adds the new
 * ones, with each change announced to attached views. Nothing here locks, so changes and reads
 * belong on one thread.
 */
#include "trafficmodel.h"

#include "armtraffic.h"

#include <QBrush>
#include <QColor>
#include <QFontDatabase>

#include <algorithm>

TrafficModel::TrafficModel(qint64 originUs, QObject *parent) : QAbstractTableModel(parent), m_originUs(originUs) {}

void TrafficModel::append(const QVector<ArmSim::Traffic> &items)
{
    if (items.isEmpty())
        return;
    // Rows go in tenths, so a full list does not shift on every new frame.
    const int excess = m_items.size() + items.size() - kMaxRows;
    if (excess > 0 && !m_items.isEmpty()) {
        // With 100000 rows held and 1 arriving, excess is 1 but 10000 go, leaving 90001 after the
        // insert. The cap at the current size covers a batch larger than the list.
        const int drop = std::min(m_items.size(), std::max(excess, kMaxRows / 10));
        beginRemoveRows({}, 0, drop - 1);
        m_items.remove(0, drop);
        endRemoveRows();
    }
    // A batch above the limit keeps only its newest kMaxRows entries.
    const QVector<ArmSim::Traffic> kept = items.mid(std::max(0, items.size() - kMaxRows));
    // The last row is inclusive, hence the -1; the early return for an empty batch keeps this
    // range valid.
    beginInsertRows({}, m_items.size(), m_items.size() + kept.size() - 1);
    m_items += kept;
    endInsertRows();
}

void TrafficModel::clear()
{
    beginResetModel();
    m_items.clear();
    endResetModel();
}

int TrafficModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: cells have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : m_items.size();
}

int TrafficModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TrafficModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_items.size())
        return {};
    const ArmSim::Traffic &t = m_items.at(index.row());
    // The first match wins: a problem outranks a note, and a note outranks the reply colour.
    if (role == Qt::BackgroundRole) {
        if (t.kind == ArmSim::Traffic::Stray || t.kind == ArmSim::Traffic::Flood || !t.problem.isEmpty())
            return QBrush(QColor(255, 205, 205));
        if (!t.note.isEmpty())
            return QBrush(QColor(255, 236, 190));
        if (t.kind == ArmSim::Traffic::Replied)
            return QBrush(QColor(232, 242, 255));
        return {};
    }
    if (role == Qt::FontRole && index.column() == Bytes)
        return QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    switch (index.column()) {
    case Time:
        // An origin of 2000000 and a usec of 3234567 give "1.235".
        return QString::number(double(t.usec - m_originUs) / 1e6, 'f', 3);
    case Bytes:
        return hexBytes(t.bytes);
    default:
        break;
    }
    // Time and Bytes have returned by now, so they skip building this text.
    const TrafficText text = describeTraffic(t);
    switch (index.column()) {
    case Direction: return text.direction;
    case Command: return text.command;
    case Parameters: return text.parameters;
    case Remark: return text.remark;
    default: return {};
    }
}

QVariant TrafficModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case Time: return tr("Time (s)");
    case Direction: return tr("Direction");
    case Command: return tr("Command");
    case Parameters: return tr("Parameters");
    case Remark: return tr("Remark");
    case Bytes: return tr("Bytes");
    default: return {};
    }
}
