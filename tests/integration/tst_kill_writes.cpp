// Files survive a crash: a child process writes setup.cfg and a settings
// file over and over, alternating two contents, and is killed (SIGKILL) at a
// random moment. Afterwards the file is whole: the old content or the new
// one, never a mixture or a cut-off piece.
#include "app/mainwindowcontrols.h"
#include "common/controlmodel.h"
#include "files/preferences.h"
#include "settings/settingsfile.h"
#include "settings/settingsmodel.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>

#include <cstdio>
#include <memory>

using namespace trovik;

namespace {

// The two contents a writer alternates between (0 and 1).
struct SetupCfg {
    Preferences prefs;
    explicit SetupCfg(int which)
    {
        prefs.model().setText(QStringLiteral("TX_latency"), which ? QStringLiteral("7") : QStringLiteral("1"));
        prefs.model().setText(QStringLiteral("Temp_corr"), which ? QStringLiteral("-2.5") : QStringLiteral("0"));
        prefs.model().setValue(QStringLiteral("Check_Addname"), which);
    }
    QByteArray text() const { return prefs.setupText(); }
    bool save(const QString &path) const { return prefs.save_setup(QFileInfo(path).absolutePath() + QLatin1Char('/')); }
};

struct SettingsCfg {
    ControlModel main{QStringLiteral("hauptform")};
    std::unique_ptr<SettingsModel> settings;
    explicit SettingsCfg(int which)
    {
        defineMainWindowControls(main);
        settings = std::make_unique<SettingsModel>(main);
        settings->load_defaults(false, QDate(2024, 5, 4));
        main.setText(QStringLiteral("Text_T_A"), which ? QStringLiteral("120") : QStringLiteral("60"));
        main.setValue(QStringLiteral("Check_LED"), which);
        for (int i = 0; i < 168; i += which ? 2 : 3)
            main.setText(QStringLiteral("Command1(%1)").arg(i), which ? QStringLiteral("A") : QStringLiteral("B"));
    }
    QByteArray text() const { return SettingsFile::save(*settings); }
    bool save(const QString &path) const { return SettingsFile::save(*settings, path); }
};

template <class W>
int writeForever(const QString &path)
{
    const W a(0), b(1);
    for (unsigned n = 0;; ++n) {
        if (!(n % 2 ? b.save(path) : a.save(path)))
            return 1;
        if (n == 1) {
            std::puts("ready"); // both contents have been on disk once
            std::fflush(stdout);
        }
    }
}

} // namespace

class TestKillWrites : public QObject
{
    Q_OBJECT
private slots:
    void killedWriterLeavesAWholeFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("setup.cfg") << "setup";
        QTest::newRow("settings file") << "settings";
    }
    void killedWriterLeavesAWholeFile()
    {
        QFETCH(QString, kind);
        const QString dir = QDir::tempPath() + QStringLiteral("/trovik-kill-") + kind + QLatin1Char('/');
        QDir(dir).removeRecursively();
        QVERIFY(QDir().mkpath(dir));
        const QString path = dir + (kind == QLatin1String("setup") ? QStringLiteral("setup.cfg") : QStringLiteral("sample.cfg"));
        QByteArray contents[2];
        if (kind == QLatin1String("setup")) {
            contents[0] = SetupCfg(0).text();
            contents[1] = SetupCfg(1).text();
        } else {
            contents[0] = SettingsCfg(0).text();
            contents[1] = SettingsCfg(1).text();
        }
        QVERIFY(contents[0] != contents[1]);

        int seen[2] = {0, 0};
        const int kills = 25;
        for (int i = 0; i < kills; ++i) {
            QProcess child;
            child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--write-forever"), kind, path});
            QVERIFY(child.waitForStarted(5000));
            QVERIFY2(child.waitForReadyRead(10000), qPrintable(child.readAllStandardError()));
            QTest::qSleep(int(QRandomGenerator::global()->bounded(1, 40)));
            child.kill(); // SIGKILL: no handler, no flush, no clean-up
            QVERIFY(child.waitForFinished(5000));
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray now = f.readAll();
            const int which = now == contents[0] ? 0 : now == contents[1] ? 1 : -1;
            QVERIFY2(which >= 0, qPrintable(QStringLiteral("kill %1: %2 bytes, not a whole file").arg(i).arg(now.size())));
            ++seen[which];
        }
        qInfo("%d kills: old or new content each time (%d / %d)", kills, seen[0], seen[1]);
        // No half-written companions left beside the file either.
        const QStringList left = QDir(dir).entryList(QDir::Files);
        QVERIFY2(left.size() == 1, qPrintable(left.join(QLatin1Char(' '))));
    }
};

int main(int argc, char **argv)
{
    if (argc == 4 && qstrcmp(argv[1], "--write-forever") == 0) {
        QCoreApplication app(argc, argv);
        const QString path = QString::fromLocal8Bit(argv[3]);
        return qstrcmp(argv[2], "setup") == 0 ? writeForever<SetupCfg>(path) : writeForever<SettingsCfg>(path);
    }
    QCoreApplication app(argc, argv);
    TestKillWrites test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_kill_writes.moc"
