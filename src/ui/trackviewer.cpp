#include "ui/trackviewer.h"

#include "files/preferences.h"
#include "operations/appcontext.h"
#include "track/track.h"
#include "ui/trackview.h"

#include <QApplication>

namespace trovik {

TrackViewer::TrackViewer(AppContext &ctx, QObject *parent) : QObject(parent), m_ctx(ctx) {}

TrackViewer::~TrackViewer() = default;

TrackView &TrackViewer::window()
{
    if (!m_view) {
        Preferences *prefs = m_ctx.prefs;
        m_view = std::make_unique<TrackView>(
            *m_ctx.prompts,
            [prefs] { return prefs ? ExportOptions::fromPreferences(*prefs) : ExportOptions(); },
            m_ctx.appFolder);
    }
    return *m_view;
}

void TrackViewer::But_ViewTrack_Click()
{
    Prompts::FileRequest request;
    request.title = QStringLiteral("Open a Downloaded Track");
    request.initialFolder = m_ctx.appFolder;
    request.filter = QStringLiteral("Compressed Binary Format (*.bin)|*.bin|All files (*)|*");
    request.defaultExtension = QStringLiteral("bin");
    request.overwritePrompt = false;
    const Prompts::FileChoice choice = m_ctx.prompts->openFile(request);
    if (!choice.path.isEmpty())
        openFile(choice.path);
}

bool TrackViewer::openFile(const QString &path)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Track track;
    QString error;
    // A byte dump does not say what a short record's bytes 18 and 19 hold; the
    // logger's default (PDOP and time to fix) is taken.
    const bool ok = Track::load(path, false, false, track, error);
    QApplication::restoreOverrideCursor();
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
