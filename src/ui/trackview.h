#pragma once
#include "operations/prompts.h"
#include "maps/mapchoice.h"
#include "retrieval/exportoptions.h"
#include "track/track.h"
#include "track/tracktimeline.h"

#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace trovik {

class MapLayer;
class Preferences;
class Prompts;
class TrackChart;
class TrackPlanView;
class TrackTableModel;

// "Track View": a downloaded track on a plan, its altitude and speed over
// time (one cursor across all three), its summary and its records, and
// "Export..." to every format of the format table.
class TrackView : public QWidget
{
    Q_OBJECT
public:
    // The options a download would use now (date form, separator, time zone, ...).
    using OptionsSource = std::function<ExportOptions()>;

    // The data checks a track is flagged with when it is set (Setup's "Data checks").
    using ChecksSource = std::function<DataCheckSettings()>;

    TrackView(Prompts &prompts, OptionsSource options, QString defaultFolder, QWidget *parent = nullptr);
    ~TrackView() override;

    // Without a source no fix is flagged.
    void setChecksSource(ChecksSource checks) { m_checks = std::move(checks); }
    // "Hide flagged fixes": the plan and the table leave them out; the
    // track, the summary and the exports keep them.
    void setHideFlagged(bool hide);

    void setTrack(Track track);
    const Track &track() const { return m_track; }

    // The fix the cursor is on, shown on the plan, the charts and the table; -1 none.
    void setCursorPoint(int point);
    int cursorPoint() const { return m_cursor; }

    // What the title says of the records' layout, in words.
    static QString layoutText(const Track &track);

    // "Export...": asks for the file; the format follows the name's ending.
    void Export_Click();
    // Writes the track to `path`; a failure is shown, true when written.
    bool exportTo(const QString &path);

    // The map behind the plan, kept in `prefs` (setup.cfg) when given.
    void setMapPreferences(Preferences *prefs, QString appFolder);
    // Shows the map of `choice`; a source that cannot be used is said in the
    // status line and leaves "No map". True when the choice is in use.
    bool useMap(const MapChoice &choice);
    MapChoice mapChoice() const { return m_mapChoice; }
    MapLayer *mapLayer() const { return m_mapLayer.get(); }
    // The map list: "No map", "OpenStreetMap", "Custom tile address…" (the
    // address is typed in the box beside it), "Tile file (MBTiles)…" (asks for
    // the file).
    void Combo_Map_Changed(int index);

signals:
    // "Open...": the user wants another track in this window.
    void openRequested();

public:

    // "Save Picture...": the plan as it shows now, as a PNG.
    void SavePicture_Click();
    bool savePictureTo(const QString &path);

    TrackPlanView *plan() const { return m_plan; }
    QComboBox *mapList() const { return m_mapList; }
    QLineEdit *mapAddress() const { return m_mapAddress; }
    QLabel *statusLabel() const { return m_status; }
    TrackChart *altitudeChart() const { return m_altitude; }
    TrackChart *speedChart() const { return m_speed; }
    QTableView *table() const { return m_table; }
    TrackTableModel *tableModel() const { return m_model; }
    QCheckBox *hideFlaggedBox() const { return m_hideFlagged; }
    QLabel *cursorLabel() const { return m_cursorLabel; }
    QString summaryText() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    int zoneHours() const;
    // A save dialog named after the track, beside it.
    Prompts::FileRequest saveRequest(const QString &title) const;
    void fillSummary();
    void fillCharts();
    void showCursorText();
    // "#173: 2024-05-04 09:00:00 UTC, 542 m, ..." for a position; numbered as
    // the table's "#" column. Empty for no position.
    QString pointText(int point) const;

    Prompts &m_prompts;
    OptionsSource m_options;
    ChecksSource m_checks;
    QString m_defaultFolder;
    Track m_track;
    TrackTimeline m_timeline;
    int m_cursor = -1;
    int m_zone = 0;

    QLabel *m_title;
    TrackPlanView *m_plan;
    TrackChart *m_altitude;
    TrackChart *m_speed;
    QLabel *m_cursorLabel;
    QFormLayout *m_summary;
    QTableView *m_table;
    TrackTableModel *m_model;
    QPushButton *m_export;
    QCheckBox *m_hideFlagged;
    QComboBox *m_mapList;
    QLineEdit *m_mapAddress;
    Preferences *m_prefs = nullptr;
    QString m_appFolder;
    MapChoice m_mapChoice;
    std::unique_ptr<MapLayer> m_mapLayer;
    QLabel *m_status;
};

} // namespace trovik
