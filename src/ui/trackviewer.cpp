/*
 * Opens tracks in one TrackView window that window() creates on first use and keeps for this
 * object's lifetime. But_ViewTrack_Click asks for a file, openFile loads it through
 * TrackFile::load, and show() hands the track to the window and brings it to the front. The window
 * gets its export options and data checks from lambdas that read the preferences each time they
 * are called, and its "Open..." signal comes back to the same file prompt.
 */
#include "ui/trackviewer.h"
#include "operations/controls/preferenceoptions.h"

#include "operations/preferences.h"
#include "operations/appcontext.h"
#include "track/track.h"
#include "track/trackfile.h"
#include "ui/ownedwindow.h"
#include "ui/windowplaces.h"
#include "ui/trackview.h"

#include <QApplication>

namespace trovik {

TrackViewer::TrackViewer(AppContext &ctx, QObject *parent) : QObject(parent), m_ctx(ctx) {}

TrackViewer::~TrackViewer() = default;

TrackView &TrackViewer::window()
{
    // Only the first call builds and wires the window; later calls return the same one, so nothing
    // in this block runs twice.
    if (!m_view) {
        Preferences *prefs = m_ctx.prefs;
        // `prefs` is captured as a pointer, so a context without preferences gives default
        // ExportOptions and, below, DataCheckSettings::none(), meaning no fix is flagged.
        m_view = std::make_unique<TrackView>(
            *m_ctx.prompts,
            [prefs] { return prefs ? exportOptionsFrom(*prefs) : ExportOptions(); },
            m_ctx.appFolder);
        m_view->setChecksSource([prefs] { return prefs ? prefs->dataChecks() : DataCheckSettings::none(); });
        m_view->setMapPreferences(prefs, m_ctx.appFolder);
        connect(m_view.get(), &TrackView::openRequested, this, &TrackViewer::But_ViewTrack_Click);
        // The owner is whatever setOwner gave before this first use of the window.
        ownWindow(m_view.get(), m_owner);
        WindowPlaces::remember(m_view.get(), QStringLiteral("TrackView"));
    }
    return *m_view;
}

void TrackViewer::But_ViewTrack_Click()
{
    Prompts::FileRequest request;
    request.title = QStringLiteral("Open a Downloaded Track");
    // Every file a download or an export writes.
    request.filter = QStringLiteral("Tracks (*.csv *.txt *.gpx *.bin *.kml *.geojson)|*.csv;*.txt;*.gpx;*.bin;*.kml;"
                                    "*.geojson|All files (*)|*");
    // Starts in the preferences' data folder, falling back to the application folder, or in the
    // application folder when there are no preferences.
    request.initialFolder = m_ctx.prefs ? m_ctx.prefs->folderOr(Preferences::kDataFolder, m_ctx.appFolder)
                                        : m_ctx.appFolder;
    request.defaultExtension = QString();
    request.overwritePrompt = false;
    const Prompts::FileChoice choice = m_ctx.prompts->openFile(request);
    // An empty path is a cancelled dialog: nothing is loaded and the window is left as it was.
    if (!choice.path.isEmpty())
        openFile(choice.path);
}

bool TrackViewer::openFile(const QString &path)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Track track;
    QString error;
    const bool ok = TrackFile::load(path, track, error);
    // The cursor is restored before the error message is shown, so the message never appears under
    // a wait cursor, and the override is undone on both outcomes.
    QApplication::restoreOverrideCursor();
    // A failed load shows the loader's own error text and leaves any track already in the window
    // untouched.
    if (!ok) {
        m_ctx.prompts->message(error, QStringLiteral("Track View"), Prompts::Icon::Error);
        return false;
    }
    show(std::move(track));
    return true;
}

void TrackViewer::show(Track track)
{
    TrackView &w = window();
    w.setTrack(std::move(track));
    w.show();
    w.raise();
    w.activateWindow();
}

void TrackViewer::hide()
{
    if (m_view)
        m_view->hide();
}

} // namespace trovik
