/*
 * Builds the track window: a top bar, a map chooser, a plan with altitude and speed charts, and
 * tabs holding a summary and a TrackTableModel table. The window owns the Track, and the plan and
 * the model hold pointers into it, so setTrack detaches both before replacing it. One cursor point
 * (m_cursor, an index into points) is shared through setCursorPoint, which keeps the plan, both
 * charts, the table selection and the cursor label in step. useMap turns a MapChoice into a map
 * layer on the plan and stores the choice in the preferences. Saving a picture and exporting ask
 * for a path through Prompts and report on the status line.
 */
#include "ui/trackview.h"

#include "operations/prompts.h"
#include "operations/preferences.h"
#include "maps/maplayer.h"
#include "maps/tilesource.h"
#include "retrieval/exportformats.h"
#include "track/trackexport.h"
#include "track/tracksummary.h"
#include "ui/namedwidget.h"
#include "ui/trackchart.h"
#include "ui/trackplanview.h"
#include "ui/trackpicture.h"
#include "ui/tracktablemodel.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <cmath>

namespace trovik {

namespace {
// Chart points per series: peaks stay, the charts stay quick.
constexpr int kChartBuckets = 1500;
} // namespace

QString TrackView::layoutText(const Track &track)
{
    // Gives the text for the title line's last part, which depends on whether the file states its
    // record layout.
    if (!track.layoutKnown)
        return QStringLiteral("record layout not in the file");
    return track.layout == RecordLayout::Long ? QStringLiteral("long records (logger software 6.0 and later)")
                                              : QStringLiteral("short records (logger software before 6.0)");
}

TrackView::TrackView(Prompts &prompts, OptionsSource options, QString defaultFolder, QWidget *parent)
    : QWidget(parent), m_prompts(prompts), m_options(std::move(options)), m_defaultFolder(std::move(defaultFolder))
{
    setObjectName(QStringLiteral("Form_Track"));
    setWindowTitle(QStringLiteral("Track View"));
    auto *top = new QVBoxLayout(this);
    top->setContentsMargins(6, 6, 6, 6);

    auto *bar = new QHBoxLayout;
    m_title = named<QLabel>(this, "Label_Track");
    m_title->setTextFormat(Qt::PlainText);
    bar->addWidget(m_title, 1);
    auto *whole = named<QPushButton>(this, "But_WholeTrack");
    whole->setText(QStringLiteral("Whole Track"));
    whole->setToolTip(QStringLiteral("Show the whole track on the plan"));
    bar->addWidget(whole);
    auto *open = named<QPushButton>(this, "But_Open");
    open->setText(QStringLiteral("Open..."));
    open->setToolTip(QStringLiteral("Open another track: any file a download or an export wrote"));
    connect(open, &QPushButton::clicked, this, &TrackView::openRequested);
    bar->addWidget(open);
    m_hideFlagged = named<QCheckBox>(this, "Check_HideFlagged");
    m_hideFlagged->setText(QStringLiteral("Hide flagged fixes"));
    m_hideFlagged->setToolTip(QStringLiteral("Leave the fixes the data checks flagged out of the plan and the "
                                             "table; the track and its exports keep them"));
    bar->addWidget(m_hideFlagged);
    m_export = named<QPushButton>(this, "But_Export");
    m_export->setText(QStringLiteral("Export..."));
    m_export->setToolTip(QStringLiteral("Save the track as CSV, text table, GPX, byte dump, KML or GeoJSON"));
    bar->addWidget(m_export);
    auto *picture = named<QPushButton>(this, "But_SavePicture");
    picture->setText(QStringLiteral("Save Picture..."));
    picture->setToolTip(QStringLiteral("Save the plan as it shows now, map included, as a PNG picture"));
    bar->addWidget(picture);
    top->addLayout(bar);

    auto *mapBar = new QHBoxLayout;
    auto *mapLabel = new QLabel(QStringLiteral("Map:"), this);
    mapBar->addWidget(mapLabel);
    m_mapList = named<QComboBox>(this, "Combo_Map");
    // The item order must follow MapChoice::Kind, because the current index is cast to a Kind and
    // a Kind back to an index.
    m_mapList->addItems({QStringLiteral("No map"), QStringLiteral("OpenStreetMap"),
                         QStringLiteral("Custom tile address\u2026"), QStringLiteral("Tile file (MBTiles)\u2026")});
    m_mapList->setToolTip(QStringLiteral("The map behind the track"));
    mapLabel->setBuddy(m_mapList);
    mapBar->addWidget(m_mapList);
    m_mapAddress = named<QLineEdit>(this, "Edit_MapAddress");
    m_mapAddress->setPlaceholderText(QStringLiteral("https://{s}.tiles.example.org/{z}/{x}/{y}.png, then Enter"));
    m_mapAddress->setToolTip(QStringLiteral("Tile address with {z}, {x} and {y} ({s} for the hosts a, b and c)"));
    // The address box stays hidden until the custom address kind is chosen.
    m_mapAddress->setVisible(false);
    mapBar->addWidget(m_mapAddress, 1);
    mapBar->addStretch();
    top->addLayout(mapBar);

    auto *split = new QSplitter(Qt::Horizontal, this);
    auto *left = new QSplitter(Qt::Vertical, split);
    m_plan = new TrackPlanView(left);
    auto *charts = new QWidget(left);
    auto *chartLayout = new QVBoxLayout(charts);
    chartLayout->setContentsMargins(0, 0, 0, 0);
    chartLayout->setSpacing(2);
    m_altitude = new TrackChart(QStringLiteral("Altitude [m]"), QColor(120, 80, 30), charts);
    m_altitude->setObjectName(QStringLiteral("Chart_Altitude"));
    m_speed = new TrackChart(QStringLiteral("Speed [km/h]"), QColor(40, 80, 220), charts);
    m_speed->setObjectName(QStringLiteral("Chart_Speed"));
    m_cursorLabel = named<QLabel>(charts, "Label_Cursor");
    m_cursorLabel->setTextFormat(Qt::PlainText);
    chartLayout->addWidget(m_altitude);
    chartLayout->addWidget(m_speed);
    chartLayout->addWidget(m_cursorLabel);
    left->setStretchFactor(0, 3);
    left->setStretchFactor(1, 2);

    auto *tabs = new QTabWidget(split);
    auto *summary = new QWidget(tabs);
    m_summary = new QFormLayout(summary);
    m_summary->setLabelAlignment(Qt::AlignLeft);
    tabs->addTab(summary, QStringLiteral("Summary"));
    m_model = new TrackTableModel(this);
    m_table = named<QTableView>(tabs, "Table_Records");
    m_table->setModel(m_model);
    m_table->setSortingEnabled(true);
    // Number ascending matches the order the model builds on its own.
    m_table->sortByColumn(TrackTableModel::Number, Qt::AscendingOrder);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->verticalHeader()->hide();
    // A fixed row height from the font means rows never have to be measured.
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 4);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_table->setWordWrap(false);
    tabs->addTab(m_table, QStringLiteral("Records"));
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 0);
    split->setSizes({800, 360});
    top->addWidget(split, 1);
    // The records need more room than the summary: up to the longitude, the
    // table gets it from the plan when its tab is chosen.
    connect(tabs, &QTabWidget::currentChanged, this, [this, split, tabs](int index) {
        if (tabs->widget(index) != m_table)
            return;
        // Worked example: a scroll bar 15 px wide and a frame of 1 give 15+2+8 = 25, plus the
        // widths of columns 0 to Longitude. Space is moved only if the plan side keeps more than
        // 400 px afterwards.
        int needed = m_table->verticalScrollBar()->sizeHint().width() + 2 * m_table->frameWidth() + 8;
        for (int c = 0; c <= TrackTableModel::Longitude; ++c)
            needed += m_table->columnWidth(c);
        QList<int> sizes = split->sizes();
        const int more = needed - m_table->width();
        if (sizes.size() == 2 && more > 0 && sizes[0] > more + 400) {
            sizes[0] -= more;
            sizes[1] += more;
            split->setSizes(sizes);
        }
    });

    m_status = named<QLabel>(this, "Label_Status");
    m_status->setTextFormat(Qt::PlainText);
    top->addWidget(m_status);

    connect(whole, &QPushButton::clicked, m_plan, &TrackPlanView::fitToTrack);
    connect(m_export, &QPushButton::clicked, this, &TrackView::Export_Click);
    connect(m_hideFlagged, &QCheckBox::toggled, this, &TrackView::setHideFlagged);
    connect(picture, &QPushButton::clicked, this, &TrackView::SavePicture_Click);
    connect(m_mapList, qOverload<int>(&QComboBox::activated), this, &TrackView::Combo_Map_Changed);
    connect(m_mapAddress, &QLineEdit::returnPressed, this, [this] {
        // Pressing Enter chooses the custom address and keeps the remembered tile file.
        MapChoice c = m_mapChoice;
        c.kind = MapChoice::Kind::Address;
        c.address = m_mapAddress->text().trimmed();
        useMap(c);
    });
    connect(m_plan, &TrackPlanView::pointClicked, this, &TrackView::setCursorPoint);
    for (TrackChart *chart : {m_altitude, m_speed}) {
        connect(chart, &TrackChart::hovered, this,
                [this](double x) {
                    // The chart x is mapped to its nearest fix. When that fix is already the
                    // cursor, setCursorPoint returns early, so the lines are moved here to follow
                    // the pointer anyway.
                    setCursorPoint(m_timeline.nearestPoint(m_track, x));
                    // The charts' line stays under the pointer; the plan, the
                    // table and the status line show the fix nearest to it.
                    if (m_cursor >= 0) {
                        m_altitude->setCursorX(x);
                        m_speed->setCursorX(x);
                    }
                });
        chart->setToolTipText([this](double x) { return pointText(m_timeline.nearestPoint(m_track, x)); });
    }
    connect(m_table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                // An event row moves the cursor to the point stored with its event. Its entry in
                // rows is -1 minus the event index, so -3 means event 2.
                const int record = m_model->recordAt(current.row());
                if (record < 0)
                    return;
                const qint32 ref = m_track.rows[size_t(record)];
                setCursorPoint(ref >= 0 ? ref : m_track.events[size_t(-1 - ref)].point);
            });
    resize(1180, 720);
}

TrackView::~TrackView()
{
    // The plan drops the map layer first, because m_mapLayer, a member, is destroyed only after
    // this body runs.
    m_plan->setMapLayer(nullptr);
    // The views point into the track.
    m_plan->setTrack(nullptr);
    m_model->setTrack(nullptr);
}

int TrackView::zoneHours() const
{
    // The offset is 0 when there is no options source or the time zone is switched off.
    const ExportOptions o = m_options ? m_options() : ExportOptions();
    return o.timezoneOn ? o.timezoneHours : 0;
}

void TrackView::setTrack(Track track)
{
    // Both views let go of m_track before it is overwritten, so neither keeps a pointer into a
    // track that is being replaced.
    m_plan->setTrack(nullptr);
    m_model->setTrack(nullptr);
    m_track = std::move(track);
    // The checks are applied before anything is shown, so the flags, the plan and the table agree.
    // The hide box is enabled only when something was flagged.
    m_track.applyChecks(m_checks ? m_checks() : DataCheckSettings::none());
    m_hideFlagged->setEnabled(!m_track.flagged.empty());
    m_timeline = TrackTimeline(m_track);
    // The old cursor index may not exist in the new track.
    m_cursor = -1;
    m_zone = zoneHours();
    const QString name = m_track.source.isEmpty() ? QStringLiteral("Downloaded track")
                                                  : QFileInfo(m_track.source).fileName();
    m_title->setText(QStringLiteral("%1: %2 positions, %3 device events, %4")
                         .arg(name)
                         .arg(m_track.points.size())
                         .arg(m_track.events.size())
                         .arg(layoutText(m_track)));
    m_plan->setTrack(&m_track);
    m_model->setTrack(&m_track);
    // Widths from sample texts (a reset of the model forgets them): sizing
    // to the contents would visit every row.
    const QFontMetrics fm = m_table->fontMetrics();
    // There is one sample per column, in Column order, so there must be exactly ColumnCount of
    // them.
    const char *const samples[] = {"1000000", "2024-05-04", "07:00:00", "-47.3769123", "-151.3769123",
                                   "-20000", "Speed [km/h]", "Satellites", "HDOP",
                                   "Low battery shutdown ( 3.45V)", "12.3 m/s from the last unflagged fix"};
    // A cell's text plus the style's margins on both sides and some air; the
    // header as the style draws it, sort arrow included.
    const int margins = 2 * (m_table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_table) + 1) + 12;
    // Each width is the larger of the sample text plus margins and the header's own hint plus 16.
    for (int c = 0; c < TrackTableModel::ColumnCount; ++c)
        m_table->setColumnWidth(c, std::max(fm.horizontalAdvance(QLatin1String(samples[c])) + margins,
                                            m_table->horizontalHeader()->sectionSizeHint(c) + 16));
    fillCharts();
    fillSummary();
    m_status->clear();
    showCursorText();
}

// This runs both from the box's toggled signal and from direct calls. A direct call whose value
// differs from the box sets the box, and this function then runs again through toggled with
// matching values.
void TrackView::setHideFlagged(bool hide)
{
    if (m_hideFlagged->isChecked() != hide) {
        m_hideFlagged->setChecked(hide); // comes back here through toggled()
        return;
    }
    m_plan->setHideFlagged(hide);
    m_model->setHideFlagged(hide);
    // The model reset has cleared the selection, so the cursor fix's row is selected again. rowOf
    // gives -1, and nothing is selected, when that fix is now hidden.
    if (m_cursor >= 0) {
        const int row = m_model->rowOf(m_track.points[size_t(m_cursor)].record);
        if (row >= 0)
            m_table->selectRow(row);
    }
}

void TrackView::fillCharts()
{
    // The x axis is in hours when the timeline goes by time, and by position number otherwise.
    // Both charts share firstX and lastX so their cursors line up.
    const QString xTitle = m_timeline.byTime() ? QStringLiteral("Hours since the first position")
                                               : QStringLiteral("Position number");
    m_altitude->setData(m_timeline.series(m_track, TrackTimeline::Value::Altitude, kChartBuckets),
                        m_timeline.firstX(), m_timeline.lastX(), xTitle);
    m_speed->setData(m_timeline.series(m_track, TrackTimeline::Value::Speed, kChartBuckets), m_timeline.firstX(),
                     m_timeline.lastX(), xTitle);
    m_speed->chart()->setTitle(m_track.hasLoggedSpeed() ? QStringLiteral("Speed [km/h]")
                                                        : QStringLiteral("Speed [km/h], from the positions"));
}

void TrackView::fillSummary()
{
    // The form is emptied before filling, so calling this again, for instance after a zone change,
    // replaces the rows instead of adding to them.
    while (m_summary->rowCount() > 0)
        m_summary->removeRow(0);
    const auto lines = TrackSummary::of(m_track).lines(m_zone);
    for (const auto &l : lines) {
        QString text = l.second;
        // The box reads best as one line per axis.
        text.replace(QStringLiteral(", longitude"), QStringLiteral("\nlongitude"));
        auto *value = new QLabel(text);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_summary->addRow(l.first + QLatin1Char(':'), value);
    }
}

QString TrackView::summaryText() const
{
    // Gives the same lines as the Summary tab as "label: value" text, without that tab's line
    // break before the longitude.
    QStringList out;
    for (const auto &l : TrackSummary::of(m_track).lines(m_zone))
        out << l.first + QStringLiteral(": ") + l.second;
    return out.join(QLatin1Char('\n'));
}

void TrackView::showEvent(QShowEvent *event)
{
    // The data checks may have changed in Setup since the track was loaded:
    // it is flagged anew (the same track, set again).
    if (m_checks && m_track.recordCount() > 0 && !(m_checks() == m_track.checks))
        setTrack(std::move(m_track));
    // The time zone may have changed in Setup since the track was loaded.
    const int zone = zoneHours();
    if (zone != m_zone) {
        m_zone = zone;
        fillSummary();
        showCursorText();
    }
    QWidget::showEvent(event);
}

void TrackView::setCursorPoint(int point)
{
    // Any out-of-range index means no cursor. Returning on the same point stops the loop between
    // table selection and cursor.
    if (point < 0 || size_t(point) >= m_track.points.size())
        point = -1;
    if (point == m_cursor)
        return;
    m_cursor = point;
    m_plan->setCursorPoint(point);
    // The charts get NaN as x when no point is chosen.
    const double x = point >= 0 ? m_timeline.xOf(m_track, point) : std::nan("");
    m_altitude->setCursorX(x);
    m_speed->setCursorX(x);
    if (point >= 0) {
        const int row = m_model->rowOf(m_track.points[size_t(point)].record);
        const int current = m_table->currentIndex().row();
        const int currentRecord = m_model->recordAt(current);
        // A selected event row already stands for this fix.
        const bool eventOfThisFix = currentRecord >= 0 && m_track.rows[size_t(currentRecord)] < 0
            && m_track.events[size_t(-1 - m_track.rows[size_t(currentRecord)])].point == point;
        if (row >= 0 && row != current && !eventOfThisFix) {
            // The selection model's signals are blocked, so selecting the row does not call back
            // into this function through currentRowChanged.
            QSignalBlocker block(m_table->selectionModel());
            m_table->selectRow(row);
            m_table->scrollTo(m_model->index(row, 0));
        }
    }
    showCursorText();
}

void TrackView::showCursorText()
{
    if (m_cursor < 0) {
        // The hint appears only when the track has positions to pick; otherwise the label is left
        // empty.
        m_cursorLabel->setText(m_track.points.empty() ? QString()
                                                      : QStringLiteral("Point at the charts or click the plan to pick a position."));
        return;
    }
    m_cursorLabel->setText(pointText(m_cursor));
}

QString TrackView::pointText(int point) const
{
    if (point < 0 || size_t(point) >= m_track.points.size())
        return {};
    const TrackPoint &p = m_track.points[size_t(point)];
    // UTC is always shown. Local time is added only for a non-zero zone and a known time.
    QString when = trackTimeText(p.time, 0) + QStringLiteral(" UTC");
    if (m_zone != 0 && p.time != kNoTime)
        when += QStringLiteral(" (%1 %2)").arg(trackTimeText(p.time, m_zone), zoneName(m_zone));
    // Numbered as the table's "#" column: the record's place in the download.
    QString text = QStringLiteral("#%1: %2, %3 m")
                       .arg(p.record + 1)
                       .arg(when)
                       .arg(double(p.altitude), 0, 'f', 0);
    if (!std::isnan(p.speed))
        text += QStringLiteral(", %1 km/h").arg(double(p.speed), 0, 'f', 1);
    text += QStringLiteral(", %1, %2").arg(p.lat, 0, 'f', 6).arg(p.lon, 0, 'f', 6);
    return text;
}

void TrackView::setMapPreferences(Preferences *prefs, QString appFolder)
{
    // m_prefs is null while useMap runs, so loading the stored choice does not write it straight
    // back. A null prefs leaves a default MapChoice.
    m_prefs = nullptr;
    m_appFolder = std::move(appFolder);
    MapChoice c;
    if (prefs) {
        c.kind = MapChoice::kindOf(prefs->model().text(QLatin1String(Preferences::kMapSource)));
        c.address = prefs->model().text(QLatin1String(Preferences::kMapAddress));
        c.file = prefs->model().text(QLatin1String(Preferences::kMapFile));
    }
    useMap(c);
    m_prefs = prefs;
}

bool TrackView::useMap(const MapChoice &choice)
{
    // The plan lets go of the old layer before the layer is destroyed. A source that fails to open
    // falls back to no map, and its error goes to the status line.
    m_plan->setMapLayer(nullptr);
    m_mapLayer.reset();
    QString error;
    std::unique_ptr<TileSource> source = openTileSource(choice, m_appFolder, error);
    MapChoice now = choice;
    if (!source)
        now.kind = MapChoice::Kind::None;
    // The address and the file stay remembered when another map is chosen.
    if (choice.address.isEmpty())
        now.address = m_mapChoice.address;
    if (choice.file.isEmpty())
        now.file = m_mapChoice.file;
    m_mapChoice = now;
    if (source) {
        m_mapLayer = std::make_unique<MapLayer>(std::move(source));
        connect(m_mapLayer.get(), &MapLayer::problem, m_status, &QLabel::setText);
        m_plan->setMapLayer(m_mapLayer.get());
    }
    m_status->setText(error);
    {
        // The box shows the kind actually in use, which may differ from the one asked for, and its
        // signals are blocked while it is set.
        const QSignalBlocker block(m_mapList);
        m_mapList->setCurrentIndex(int(m_mapChoice.kind));
    }
    m_mapAddress->setText(m_mapChoice.address);
    // Visibility follows the requested kind, so an address that failed stays in view for editing.
    m_mapAddress->setVisible(choice.kind == MapChoice::Kind::Address);
    if (m_prefs) {
        m_prefs->remember(Preferences::kMapSource, MapChoice::kindWord(m_mapChoice.kind));
        // Only a non-empty address or file is stored, so an empty value never replaces a
        // remembered one.
        if (!m_mapChoice.address.isEmpty())
            m_prefs->remember(Preferences::kMapAddress, m_mapChoice.address);
        if (!m_mapChoice.file.isEmpty())
            m_prefs->remember(Preferences::kMapFile, m_mapChoice.file);
    }
    // Returns true only when opening the source left no error text.
    return error.isEmpty();
}

void TrackView::Combo_Map_Changed(int index)
{
    MapChoice c = m_mapChoice;
    c.kind = MapChoice::Kind(index);
    // Nothing is fetched and m_mapChoice stays as it was. The map is cleared and the address box
    // waits for Enter.
    if (c.kind == MapChoice::Kind::Address && c.address.isEmpty()) {
        // Nothing to fetch yet: the box asks for the address.
        m_plan->setMapLayer(nullptr);
        m_mapLayer.reset();
        m_mapAddress->setVisible(true);
        m_mapAddress->setFocus();
        return;
    }
    if (c.kind == MapChoice::Kind::File) {
        Prompts::FileRequest request;
        request.title = QStringLiteral("Open a Tile File");
        request.filter = QStringLiteral("Tile files (*.mbtiles)|*.mbtiles|All files (*)|*");
        request.initialFolder = c.file.isEmpty() ? m_defaultFolder : QFileInfo(c.file).absolutePath();
        request.overwritePrompt = false;
        const Prompts::FileChoice file = m_prompts.openFile(request);
        // When the dialog is cancelled, the box goes back to the kind in use and that map stays.
        if (file.path.isEmpty()) {
            const QSignalBlocker block(m_mapList);
            m_mapList->setCurrentIndex(int(m_mapChoice.kind));
            return;
        }
        c.file = file.path;
    }
    useMap(c);
}

Prompts::FileRequest TrackView::saveRequest(const QString &title) const
{
    Prompts::FileRequest request;
    request.title = title;
    const QFileInfo source(m_track.source);
    // The dialog starts next to the loaded file and under its base name. A downloaded track with
    // no source file starts in the default folder as "track".
    request.initialName = m_track.source.isEmpty() ? QStringLiteral("track") : source.completeBaseName();
    request.initialFolder = m_track.source.isEmpty() ? m_defaultFolder : source.absolutePath();
    request.overwritePrompt = true;
    return request;
}

void TrackView::SavePicture_Click()
{
    Prompts::FileRequest request = saveRequest(QStringLiteral("Save Picture"));
    request.filter = QStringLiteral("PNG pictures (*.png)|*.png");
    request.defaultExtension = QStringLiteral("png");
    const Prompts::FileChoice choice = m_prompts.saveFile(request);
    if (!choice.path.isEmpty())
        savePictureTo(choice.path);
}

bool TrackView::savePictureTo(const QString &path)
{
    QString error;
    // On failure the error is shown both on the status line and in a message box.
    if (!savePng(planPicture(*m_plan), path, error)) {
        m_status->setText(error);
        m_prompts.message(error, QStringLiteral("Save Picture"), Prompts::Icon::Error);
        return false;
    }
    m_status->setText(QStringLiteral("Saved the picture to %1").arg(path));
    return true;
}

void TrackView::Export_Click()
{
    Prompts::FileRequest request = saveRequest(QStringLiteral("Export Track"));
    request.filter = exportDialogFilter();
    request.filterIndex = 0;
    request.defaultExtension = QStringLiteral("csv");
    request.overwritePrompt = true;
    const Prompts::FileChoice choice = m_prompts.saveFile(request);
    if (choice.path.isEmpty())
        return;
    exportTo(choice.path);
    // In front again after the dialog, with the status line saying where the file went.
    raise();
    activateWindow();
}

bool TrackView::exportTo(const QString &path)
{
    // The wait cursor is restored before any message box appears.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    // The flags the window shows are the ones the file gets.
    const bool ok = exportTrack(m_track, path, m_options ? m_options() : ExportOptions(), error, m_track.checks);
    QApplication::restoreOverrideCursor();
    if (!ok) {
        m_status->setText(error);
        m_prompts.message(error + QStringLiteral("\r\n\r\nChoose another folder or name and try again."),
                          QStringLiteral("Export Track"), Prompts::Icon::Error);
        return false;
    }
    // The format name in the status text comes from the chosen file name and is upper-cased.
    m_status->setText(QStringLiteral("Saved %1 records as %2 to %3")
                          .arg(m_track.recordCount())
                          .arg(QString::fromLatin1(exportFormatForFileName(path).name).toUpper(), path));
    return true;
}

} // namespace trovik
