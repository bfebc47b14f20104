#pragma once
#include <QObject>
#include <QString>

#include <memory>

class QWidget;

namespace trovik {

struct AppContext;
class Track;
class TrackView;

// Opens tracks in the one "Track View" window: from a byte dump the user
// picks ("View Track"), from a file named on the command line (--open FILE)
// and from a download just finished ("Show Track"). The window is made on
// first use and kept.
class TrackViewer : public QObject
{
    Q_OBJECT
public:
    explicit TrackViewer(AppContext &ctx, QObject *parent = nullptr);
    ~TrackViewer() override;

    // "View Track": asks for a byte dump and shows it.
    void But_ViewTrack_Click();
    // Loads a byte dump and shows it; a file that is no byte dump is said so.
    bool openFile(const QString &path);
    void show(Track track);

    TrackView *view() const { return m_view.get(); }
    // The window the track window stays above (the main window).
    void setOwner(QWidget *owner) { m_owner = owner; }
    void hide();

private:
    TrackView &window();

    AppContext &m_ctx;
    std::unique_ptr<TrackView> m_view;
    QWidget *m_owner = nullptr;
};

} // namespace trovik
