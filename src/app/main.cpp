/*
 * Starts the desktop program. It sets the application's name, version and icon, then reads the
 * command line into MainOptions. A MainController gets those options, starts up, and the Qt event
 * loop runs until the controller emits quitRequested. Closing windows does not end the program.
 */
#include "common/appinfo.h"
#include "ui/logo.h"
#include "ui/maincontroller.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTextStream>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Trovik GPS Control Center"));
    QApplication::setApplicationVersion(QLatin1String(trovik::kAppVersion));
    // With this off, closing every window leaves the program running; only quitRequested,
    // connected below, ends it.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(trovik::trovikIcon());
    // Lets the desktop match the windows to the installed menu entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("example.trovik.ControlCenter"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Configures Trovik GPS loggers, downloads their tracks."));
    parser.addHelpOption();
    parser.addVersionOption();
    QCommandLineOption demo(QStringLiteral("demo"), QStringLiteral("List the built-in virtual logger as the first port."));
    QCommandLineOption noDemo(QStringLiteral("no-demo"), QStringLiteral("Do not list the virtual logger (default)."));
    QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Add a serial device to the port list."), QStringLiteral("PATH"));
    QCommandLineOption open(QStringLiteral("open"), QStringLiteral("Show a downloaded track (byte dump, *.bin) in the track window."), QStringLiteral("FILE"));
    parser.addOptions({demo, noDemo, port, open});
    // The desktop menu and file managers hand a byte dump over as a plain argument.
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The same as --open FILE."), QStringLiteral("[FILE]"));
    parser.process(app);
    const QStringList files = parser.positionalArguments();
    // Two positional files, or one file together with --open, are refused with exit status 2; for
    // example "a.bin --open b.bin" stops here.
    if (files.size() > 1 || (files.size() == 1 && parser.isSet(open))) {
        QTextStream(stderr) << QApplication::applicationName() << ": give one track file (see --help)" << Qt::endl;
        return 2;
    }

    trovik::MainOptions options;
    // When both --demo and --no-demo are given, --no-demo wins.
    options.demo = parser.isSet(demo) && !parser.isSet(noDemo);
    options.extraPorts = parser.values(port);
    // A positional file replaces --open. The check above means both can never be set at once.
    options.openFile = files.isEmpty() ? parser.value(open) : files.first();

    trovik::MainController controller(nullptr, options);
    // Queued, so quit is posted to the event loop and runs after the emitting code returns. This
    // also covers a request emitted inside startup(), before exec() runs.
    QObject::connect(&controller, &trovik::MainController::quitRequested, &app, &QApplication::quit,
                     Qt::QueuedConnection);
    controller.startup();
    return app.exec();
}
