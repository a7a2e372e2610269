#pragma once

#include "armsim.h"

#include <QAbstractTableModel>
#include <QVector>

// The simulator's traffic as table rows, oldest first. Rows are described only when shown,
// and the oldest go once there are more than the model keeps.
class TrafficModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // The remark comes right after the command, so that a reason is read without scrolling;
    // the row's colour already tells a reply from a frame received.
    enum Column { Time, Command, Remark, Direction, Parameters, Bytes, ColumnCount };
    static constexpr int kMaxRows = 100000;

    // Times are shown in seconds from `originUs` (steady clock).
    explicit TrafficModel(qint64 originUs, QObject *parent = nullptr);

    void append(const QVector<ArmSim::Traffic> &items);
    void clear();
    const QVector<ArmSim::Traffic> &items() const { return m_items; }
    qint64 originUs() const { return m_originUs; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    qint64 m_originUs;
    QVector<ArmSim::Traffic> m_items;
};
