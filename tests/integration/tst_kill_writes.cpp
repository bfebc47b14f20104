// Files survive a crash: a child process writes setup.cfg, a settings file or
// a download over and over, alternating two contents, and is killed (SIGKILL)
// at a random moment. Afterwards the file is whole: the old content or the
// new one, never a mixture or a cut-off piece.
#include "operations/controls/mainwindowcontrols.h"
#include "operations/controlmodel.h"
#include "device/devicequeries.h"
#include "fakes/devicefixture.h"
#include "operations/preferences.h"
#include "loggerconfig.h"
#include "operations/connection.h"
#include "operations/readdata.h"
#include "retrieval/downloadstore.h"
#include "operations/settingsfileform.h"
#include "operations/settingsmodel.h"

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
    QByteArray text() const { return SettingsFileForm::save(*settings); }
    bool save(const QString &path) const { return SettingsFileForm::save(*settings, path); }
};

// The page store of a logger, written into the folder two levels above its
// file (archive/<serial>/): a short and a long memory.
struct PageStore {
    StoredPages pages{23, 11};
    explicit PageStore(int which)
    {
        for (int r = 0; r < (which ? 900 : 300) * 11; ++r)
            pages.data += QByteArray(23, char(r % 250 + 1));
    }
    static DownloadStore storeAt(const QString &path)
    {
        return DownloadStore(QFileInfo(path).absoluteDir().absoluteFilePath(QStringLiteral("../..")), 4711,
                             QStringLiteral("5.0"));
    }
    QByteArray text() const { return storeAt(QString()).encode(pages); }
    bool save(const QString &path) const { return storeAt(path).save(pages); }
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

// Read Data to the same file again and again from the virtual logger, the
// date form switching each time. The first two results are kept beside it
// (".a", ".b") for the comparison.
int downloadForever(const QString &path)
{
    emu::LoggerConfig cfg;
    cfg.positions = 300;
    test::DeviceFixture f(cfg, 0.01);
    f.shell.onReadSettings = [] {};
    f.queries->setClock([] { return QDateTime(QDate(2016, 12, 7), QTime(10, 0), Qt::UTC); });
    But_Connect_Click(f.ctx);
    if (!f.ctx.logger.connected)
        return 1;
    f.prefs->model().setChecked(QStringLiteral("Check_usemem"), true);
    for (unsigned n = 0;; ++n) {
        f.prefs->model().select(QStringLiteral("Opt_Date"), int(n % 2));
        f.prompts.files.enqueue({path, 0});
        if (!But_ReadData_Click(f.ctx).ok)
            return 1;
        if (n < 2) {
            QFile::remove(path + (n ? ".b" : ".a"));
            if (!QFile::copy(path, path + (n ? ".b" : ".a")))
                return 1;
        }
        if (n == 1) {
            std::puts("ready");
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
        QTest::newRow("download") << "download";
        QTest::newRow("page store of a download") << "store";
    }
    void killedWriterLeavesAWholeFile()
    {
        QFETCH(QString, kind);
        const QString dir = QDir::tempPath() + QStringLiteral("/trovik-kill-") + kind + QLatin1Char('/');
        QDir(dir).removeRecursively();
        QVERIFY(QDir().mkpath(dir));
        const QString path = dir + (kind == QLatin1String("setup")      ? QStringLiteral("setup.cfg")
                                    : kind == QLatin1String("settings") ? QStringLiteral("sample.cfg")
                                    : kind == QLatin1String("store")    ? DownloadStore(dir, 4711, QStringLiteral("5.0")).path().mid(dir.size())
                                                                        : QStringLiteral("track.txt"));
        QByteArray contents[2];
        if (kind == QLatin1String("setup")) {
            contents[0] = SetupCfg(0).text();
            contents[1] = SetupCfg(1).text();
        } else if (kind == QLatin1String("settings")) {
            contents[0] = SettingsCfg(0).text();
            contents[1] = SettingsCfg(1).text();
        } else if (kind == QLatin1String("store")) {
            contents[0] = PageStore(0).text();
            contents[1] = PageStore(1).text();
        }

        int seen[2] = {0, 0};
        const int kills = 25;
        for (int i = 0; i < kills; ++i) {
            QProcess child;
            child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--write-forever"), kind, path});
            QVERIFY(child.waitForStarted(5000));
            QVERIFY2(child.waitForReadyRead(30000), qPrintable(child.readAllStandardError()));
            if (kind == QLatin1String("store") && !QFile::exists(path))
                QFAIL("the store was not written");
            if (kind == QLatin1String("download") && contents[0].isEmpty()) {
                for (int k = 0; k < 2; ++k) {
                    QFile kept(path + (k ? ".b" : ".a"));
                    QVERIFY(kept.open(QIODevice::ReadOnly));
                    contents[k] = kept.readAll();
                }
                QVERIFY(contents[0].size() > 1000);
            }
            QVERIFY(contents[0] != contents[1]);
            // A download takes longer than a settings file: kill anywhere in it.
            const int spread = kind == QLatin1String("download") ? 600 : 40;
            QTest::qSleep(int(QRandomGenerator::global()->bounded(1, spread)));
            child.kill(); // SIGKILL: no handler, no flush, no clean-up
            QVERIFY(child.waitForFinished(5000));
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray now = f.readAll();
            const int which = now == contents[0] ? 0 : now == contents[1] ? 1 : -1;
            QVERIFY2(which >= 0, qPrintable(QStringLiteral("kill %1: %2 bytes, not a whole file").arg(i).arg(now.size())));
            ++seen[which];
        }
        // A kill between QSaveFile's link and rename may leave its complete
        // temporary file beside the target; the target itself is always whole.
        QStringList left = QDir(dir).entryList(QDir::Files);
        left.removeAll(QFileInfo(path).fileName());
        left.removeAll(QFileInfo(path).fileName() + QStringLiteral(".a"));
        left.removeAll(QFileInfo(path).fileName() + QStringLiteral(".b"));
        qInfo("%d kills: old or new content each time (%d / %d); %d temporary files left beside it", kills,
              seen[0], seen[1], int(left.size()));
    }
};

int main(int argc, char **argv)
{
    if (argc == 4 && qstrcmp(argv[1], "--write-forever") == 0) {
        QCoreApplication app(argc, argv);
        const QString path = QString::fromLocal8Bit(argv[3]);
        if (qstrcmp(argv[2], "download") == 0)
            return downloadForever(path);
        if (qstrcmp(argv[2], "store") == 0)
            return writeForever<PageStore>(path);
        return qstrcmp(argv[2], "setup") == 0 ? writeForever<SetupCfg>(path) : writeForever<SettingsCfg>(path);
    }
    QCoreApplication app(argc, argv);
    TestKillWrites test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_kill_writes.moc"
