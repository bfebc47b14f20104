#pragma once
#include <QAbstractTableModel>

#include <vector>

namespace trovik {

class Track;

// The records of a track as a table: fixes and device events in the order
// they were recorded, sortable by every column. Texts are made when a row is
// shown, so a million records cost one index per row.
class TrackTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // Flag: why the data checks flagged a fix; empty for every other record.
    enum Column { Number, Date, Time, Latitude, Longitude, Altitude, Speed, Satellites, Hdop, Event, Flag,
                  ColumnCount };

    explicit TrackTableModel(QObject *parent = nullptr);

    // The track must outlive the model (or be replaced first).
    void setTrack(const Track *track);
    // "Hide flagged fixes": their rows leave the table (the track keeps them).
    void setHideFlagged(bool hide);
    bool hidesFlagged() const { return m_hideFlagged; }

    // The record shown in a row; -1 when out of range.
    int recordAt(int row) const;
    // The row that shows a record; -1 when none.
    int rowOf(int record) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void sort(int column, Qt::SortOrder order) override;

private:
    // The records shown, in record order: all, or all but the flagged fixes.
    void fillOrder();
    bool shown(qint32 record) const;

    const Track *m_track = nullptr;
    bool m_hideFlagged = false;
    int m_sortColumn = Number;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    std::vector<qint32> m_order;          // row -> record
    mutable std::vector<qint32> m_rowOf;  // record -> row (-1 hidden), made when first asked
};

} // namespace trovik
