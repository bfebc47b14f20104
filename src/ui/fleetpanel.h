#pragma once
#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QListWidget;
class QTableWidget;

namespace trovik {

struct AppContext;
class FleetRun;
class FleetWatch;

// The batch dialog's ports: a tick box per port (and "All ports"), "Run on
// each logger plugged in", and while a run over several ports goes on a table
// with one row per logger (port, serial, name, step, progress, result). With
// one port ticked or none the dialog's own run on the main window's port is
// left as it is.
class FleetPanel : public QWidget
{
    Q_OBJECT
public:
    FleetPanel(AppContext &ctx, bool demo, QWidget *parent = nullptr);
    ~FleetPanel() override;

    // The port list again (real ports, or the demo hub's loggers).
    void refreshPorts();
    QStringList tickedPorts() const;
    // Start should serve several ports (two or more ticked, or watching).
    bool wantsSeveral() const;
    bool running() const;

    // Starts the dialog's steps on the ticked ports; false with a message shown
    // when it cannot start.
    bool start();
    void stop();

    // The ports the list offers; tests set their own.
    std::function<QStringList()> ports;

signals:
    void finished(bool failed);

private:
    void showRow(int row);
    void ended();

    AppContext &m_ctx;
    bool m_demo;
    QCheckBox *m_all;
    QListWidget *m_list;
    QCheckBox *m_watchBox;
    QCheckBox *m_again;
    QTableWidget *m_table;
    std::unique_ptr<FleetRun> m_run;
    std::unique_ptr<FleetWatch> m_watch;
};

} // namespace trovik
