/*
 * Shows a Track's records as an eleven-column Qt table. The model keeps only a list of record
 * indexes, one per row (m_order), plus a reverse map from record to row (m_rowOf) that is built on
 * first use. setTrack and setHideFlagged rebuild the row list through fillOrder inside a model
 * reset. sort rebuilds the list, orders it by one numeric key per record and moves persistent
 * indexes with their records. data() decodes a cell's text from the raw record only when it is
 * asked for.
 */
#include "ui/tracktablemodel.h"

#include "retrieval/recorddecoder.h"
#include "track/track.h"

#include <QColor>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace trovik {

TrackTableModel::TrackTableModel(QObject *parent) : QAbstractTableModel(parent) {}

void TrackTableModel::setTrack(const Track *track)
{
    // The reset wraps the pointer change, so attached views drop their cached rows before m_track
    // changes. A null track gives an empty table.
    beginResetModel();
    m_track = track;
    fillOrder();
    endResetModel();
}

bool TrackTableModel::shown(qint32 record) const
{
    // A negative entry in rows marks a record that is not a fix. Such records stay shown while
    // hiding, and a fix is hidden only when its flags are non-zero. This is reached only with
    // m_track set, because fillOrder returns first on null.
    if (!m_hideFlagged)
        return true;
    const qint32 ref = m_track->rows[size_t(record)];
    return ref < 0 || m_track->points[size_t(ref)].flags == 0;
}

void TrackTableModel::fillOrder()
{
    // Records are pushed in ascending record order, which is also the Number-ascending sort.
    // m_rowOf is cleared so rowOf rebuilds it against the new list.
    m_order.clear();
    m_rowOf.clear();
    if (!m_track)
        return;
    m_order.reserve(size_t(m_track->recordCount()));
    for (qint32 r = 0; r < m_track->recordCount(); ++r)
        if (shown(r))
            m_order.push_back(r);
}

void TrackTableModel::setHideFlagged(bool hide)
{
    if (hide == m_hideFlagged)
        return;
    beginResetModel();
    m_hideFlagged = hide;
    fillOrder();
    endResetModel();
    // The reset drops any earlier ordering. Every sort other than Number ascending, which
    // fillOrder already gives, is therefore applied again to the new rows.
    if (m_sortColumn != Number || m_sortOrder != Qt::AscendingOrder)
        sort(m_sortColumn, m_sortOrder);
}

int TrackTableModel::recordAt(int row) const
{
    return row >= 0 && size_t(row) < m_order.size() ? m_order[size_t(row)] : -1;
}

int TrackTableModel::rowOf(int record) const
{
    if (!m_track || record < 0 || record >= m_track->recordCount())
        return -1;
    // The cache is rebuilt when its size differs from recordCount, which is the first call after
    // fillOrder or sort cleared it. Records missing from m_order keep -1. For example, m_order
    // {0,2,5} with 6 records gives m_rowOf {0,-1,1,-1,-1,2}.
    if (m_rowOf.size() != size_t(m_track->recordCount())) {
        m_rowOf.assign(size_t(m_track->recordCount()), -1);
        for (size_t r = 0; r < m_order.size(); ++r)
            m_rowOf[size_t(m_order[r])] = qint32(r);
    }
    return m_rowOf[size_t(record)];
}

int TrackTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_order.size());
}

int TrackTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TrackTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    // The titles are indexed by the Column values, so their order must follow the enum.
    static const char *const titles[ColumnCount] = {"#", "Date (UTC)", "Time (UTC)", "Latitude", "Longitude",
                                                    "Altitude [m]", "Speed [km/h]", "Satellites", "HDOP", "Event",
                                                    "Flagged"};
    if (role == Qt::DisplayRole && section >= 0 && section < ColumnCount)
        return QString::fromLatin1(titles[section]);
    if (role == Qt::ToolTipRole && section == Speed && m_track && !m_track->hasLoggedSpeed())
        return QStringLiteral("Not logged by this device: worked out from the distance and time to the previous position");
    if (role == Qt::ToolTipRole && section == Flag)
        return QStringLiteral("Why the data checks flagged the fix; the fix is kept in every file");
    return {};
}

QVariant TrackTableModel::data(const QModelIndex &index, int role) const
{
    if (!m_track || !index.isValid())
        return {};
    const int record = recordAt(index.row());
    if (record < 0)
        return {};
    const qint32 ref = m_track->rows[size_t(record)];
    if (role == Qt::TextAlignmentRole)
        return index.column() == Event || index.column() == Flag ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                                                                 : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    // Event rows get their own text colour and return before the flagged tint below, so that tint
    // reaches only fixes.
    if (role == Qt::ForegroundRole && ref < 0)
        return QColor(120, 60, 150);
    // Flagged fixes in the plan's colour for them, on a tint of it.
    if (ref >= 0 && m_track->points[size_t(ref)].flags) {
        if (role == Qt::ForegroundRole)
            return QColor(190, 0, 160);
        if (role == Qt::BackgroundRole)
            return QColor(255, 232, 250);
    }
    if (index.column() == Flag && role == Qt::DisplayRole) {
        const FixFlags *f = ref >= 0 ? m_track->flagsOf(ref) : nullptr;
        return f ? f->reason() : QString();
    }
    if (role != Qt::DisplayRole)
        return {};
    // The number is the record's one-based place, not the row, so it stays with its record after
    // sorting or hiding.
    if (index.column() == Number)
        return record + 1;
    // The exports' own texts, so the table reads like the files.
    ExportOptions options;
    options.dateYmd = true;
    LogRecord r;
    decode_record(m_track->layout, m_track->record(record), m_track->temperatureLogged, m_track->speedLogged,
                  options, r);
    switch (index.column()) {
    case Date: return r.utcDate.toString();
    case Time: return r.utcTime.toString();
    case Event: return r.message.toString();
    default: break;
    }
    // Event records end here, leaving their position columns empty.
    if (ref < 0)
        return {};
    switch (index.column()) {
    case Latitude: return r.latitude.toString();
    case Longitude: return r.longitude.toString();
    case Altitude: return r.altitude.toString();
    case Satellites: return r.satellites.toString();
    case Hdop: return r.hdop.toString();
    case Speed: {
        // Speed is read from the track point rather than from the decoded record. NaN shows as an
        // empty cell, and any other value with one decimal.
        const float v = m_track->points[size_t(ref)].speed;
        return std::isnan(v) ? QString() : QString::number(double(v), 'f', 1);
    }
    default: return {};
    }
}

void TrackTableModel::sort(int column, Qt::SortOrder order)
{
    if (!m_track)
        return;
    // The column and order are stored before sorting so that setHideFlagged can apply them again
    // after its reset.
    m_sortColumn = column;
    m_sortOrder = order;
    const Track &t = *m_track;
    // A numeric key per record; events have no position values and sort first.
    const double none = -std::numeric_limits<double>::infinity();
    auto key = [&](qint32 record) -> double {
        const qint32 ref = t.rows[size_t(record)];
        const quint8 *b = t.record(record);
        switch (column) {
        case Date:
        case Time: {
            const qint64 time = recordTime(b);
            return time == kNoTime ? none : double(time);
        }
        // Event records key on bytes 8 and 9 taken as high and low byte. Fixes have no value in
        // this column.
        case Event: return ref < 0 ? double(b[8] * 256 + b[9]) : none;
        default: break;
        }
        if (ref < 0)
            return none;
        const TrackPoint &p = t.points[size_t(ref)];
        switch (column) {
        case Latitude: return p.lat;
        case Longitude: return p.lon;
        case Altitude: return p.altitude;
        case Speed: return std::isnan(p.speed) ? none : double(p.speed);
        case Satellites: return b[16] >> 2;
        case Hdop: return b[15];
        case Flag: return p.flags ? double(p.flags) : none;
        // Number, and any other column, keys on the record index, which gives record order.
        default: return double(record);
        }
    };
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Persistent indexes are saved as the records they show, before the order changes. They are
    // then moved to the rows now holding those records, so the selection and current row follow
    // their records.
    const QModelIndexList before = persistentIndexList();
    std::vector<qint32> records;
    for (const QModelIndex &i : before)
        records.push_back(recordAt(i.row()));
    // Keys are computed once per sort rather than once per comparison. They cover every record,
    // hidden ones too, and are indexed by record number.
    std::vector<double> keys(size_t(t.recordCount()));
    for (size_t r = 0; r < keys.size(); ++r)
        keys[r] = key(qint32(r));
    // Sorting stably from fillOrder's record order keeps equal keys in record order. For example,
    // event 0, record 1 at 50 m and record 2 at 20 m sort by Altitude to 0,2,1 ascending and 1,2,0
    // descending.
    fillOrder();
    if (order == Qt::AscendingOrder)
        std::stable_sort(m_order.begin(), m_order.end(), [&](qint32 a, qint32 b) { return keys[size_t(a)] < keys[size_t(b)]; });
    else
        std::stable_sort(m_order.begin(), m_order.end(), [&](qint32 a, qint32 b) { return keys[size_t(a)] > keys[size_t(b)]; });
    // Clearing the cache makes the rowOf calls below build it for the new order.
    m_rowOf.clear();
    QModelIndexList after;
    for (int i = 0; i < before.size(); ++i)
        after << index(rowOf(records[size_t(i)]), before[i].column());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

} // namespace trovik
