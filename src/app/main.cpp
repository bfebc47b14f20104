#include "common/appinfo.h"
#include "ui/maincontroller.h"

#include <QApplication>
#include <QCommandLineParser>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Trovik GPS Control Center"));
    QApplication::setApplicationVersion(QLatin1String(trovik::kAppVersion));
    QApplication::setQuitOnLastWindowClosed(false);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Configures Trovik GPS loggers, downloads their tracks."));
    parser.addHelpOption();
    parser.addVersionOption();
    QCommandLineOption demo(QStringLiteral("demo"), QStringLiteral("List the built-in virtual logger as the first port."));
    QCommandLineOption noDemo(QStringLiteral("no-demo"), QStringLiteral("Do not list the virtual logger (default)."));
    QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Add a serial device to the port list."), QStringLiteral("PATH"));
    QCommandLineOption open(QStringLiteral("open"), QStringLiteral("Show a downloaded track (byte dump, *.bin) in the track window."), QStringLiteral("FILE"));
    parser.addOptions({demo, noDemo, port, open});
    parser.process(app);

    trovik::MainOptions options;
    options.demo = parser.isSet(demo) && !parser.isSet(noDemo);
    options.extraPorts = parser.values(port);
    options.openFile = parser.value(open);

    trovik::MainController controller(nullptr, options);
    QObject::connect(&controller, &trovik::MainController::quitRequested, &app, &QApplication::quit,
                     Qt::QueuedConnection);
    controller.startup();
    return app.exec();
}
