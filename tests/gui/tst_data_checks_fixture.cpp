// The fixture track that trips every data check once, through the four
// places its flags show: Track View (table, plan and summary), `trovikctl
// track`, the Movebank CSV and the GeoJSON. They must name the same fixes
// with the same rules and count the same.
#include "fakes/clirun.h"
#include "fakes/scriptedprompts.h"
#include "fakes/testenv.h"

#include "track/track.h"
#include "track/tracksummary.h"
#include "ui/trackplanview.h"
#include "ui/tracktablemodel.h"
#include "ui/trackview.h"

#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

using namespace trovik;

namespace {

const QString kFixture = QStringLiteral(TROVIK_TEST_DATA_DIR "/checks/flagged.dump");

// Flagged fixes by UTC time ("2016-03-07 10:02:00") and the rules named.
using Flags = QMap<QString, QString>;

// The fixes the fixture flags, one rule each (its README's table).
const Flags kExpected{{"2016-03-07 10:02:00", "satellites"}, {"2016-03-07 10:03:00", "hdop"},
                      {"2016-03-07 10:04:00", "speed"},      {"2016-03-07 10:05:00", "time"},
                      {"2016-03-07 10:06:00", "position"}};

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

int countColour(const QImage &image, const QColor &colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == colour)
                ++n;
    return n;
}

} // namespace

class TestDataChecksFixture : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY2(QFile::exists(test::trovikctlPath()), "trovikctl is not built");
    }

    void everyPlaceAgrees()
    {
        // Track View, flagged with Setup's defaults.
        test::ScriptedPrompts prompts;
        TrackView view(prompts, {}, {});
        view.setChecksSource([] { return DataCheckSettings(); });
        Track track;
        QString error;
        QVERIFY2(Track::load(kFixture, false, false, track, error), qPrintable(error));
        const int records = track.recordCount();
        view.setTrack(std::move(track));
        view.resize(1180, 720);
        const TrackTableModel *model = view.tableModel();
        Flags inView;
        QMap<QString, int> viewCounts;
        for (int row = 0; row < model->rowCount(); ++row) {
            const QString reason = model->data(model->index(row, TrackTableModel::Flag), Qt::DisplayRole).toString();
            if (reason.isEmpty())
                continue;
            const QString when = model->data(model->index(row, TrackTableModel::Date), Qt::DisplayRole).toString()
                                 + ' ' + model->data(model->index(row, TrackTableModel::Time), Qt::DisplayRole).toString();
            const int point = view.track().rows[size_t(model->recordAt(row))];
            QVERIFY(point >= 0);
            const QString names = QString::fromLatin1(view.track().flagsOf(point)->names());
            inView.insert(when, names);
            QCOMPARE(reason, view.track().flagsOf(point)->reason());
            for (const QString &n : names.split(','))
                ++viewCounts[n];
        }
        QCOMPARE(inView, kExpected);
        // The reason carries the measured value: the jump's speed from the last unflagged fix.
        QVERIFY(model->data(model->index(5, TrackTableModel::Flag), Qt::DisplayRole)
                    .toString()
                    .contains(QRegularExpression("^1\\d\\d\\.\\d m/s from the last unflagged fix$")));
        // The summary counts per rule, as the window shows them.
        const QString summary = view.summaryText();
        QVERIFY2(summary.contains("Flagged fixes: 5 of 11 (kept, not removed)"), qPrintable(summary));
        for (const CheckRuleInfo &r : checkRules())
            QVERIFY2(summary.contains(r.label(r.defaultLimit) + ": 1"), qPrintable(summary));

        // trovikctl track: the same counts.
        const test::CliRun t = test::runTrovikctl({"track", "--json", kFixture});
        QCOMPARE(t.code, 0);
        const QJsonObject json = QJsonDocument::fromJson(t.out.toUtf8()).object();
        QCOMPARE(json.value("flagged_fixes").toInt(), inView.size());
        QMap<QString, int> cliCounts;
        const QJsonObject checks = json.value("checks").toObject();
        for (const QString &rule : checks.keys())
            cliCounts[rule] = checks.value(rule).toObject().value("flagged").toInt();
        QCOMPARE(cliCounts, viewCounts);

        // Movebank CSV: TRUE on the same fixes.
        const QString csvPath = test::testOutputDir() + "/fixture.movebank.csv";
        QCOMPARE(test::runTrovikctl({"convert", kFixture, csvPath}).code, 0);
        QStringList marked;
        const QList<QByteArray> lines = readFile(csvPath).split('\n');
        QVERIFY(lines.value(0).trimmed().endsWith(",import-marked-outlier"));
        for (const QByteArray &line : lines.mid(1))
            if (line.trimmed().endsWith(",TRUE"))
                marked << QString::fromLatin1(line.split(',').value(2).left(19));
        QCOMPARE(marked, QStringList(kExpected.keys()));

        // GeoJSON: the rule on the same points.
        const QString geoPath = test::testOutputDir() + "/fixture.geojson";
        QCOMPARE(test::runTrovikctl({"convert", kFixture, geoPath}).code, 0);
        Flags inGeoJson;
        const QJsonArray features =
            QJsonDocument::fromJson(readFile(geoPath)).object().value("features").toArray();
        for (const QJsonValue &f : features) {
            const QJsonObject p = f.toObject().value("properties").toObject();
            if (p.contains("flag"))
                inGeoJson.insert(p.value("time").toString().replace('T', ' ').remove('Z'), p.value("flag").toString());
        }
        QCOMPARE(inGeoJson, kExpected);

        // The plan draws them in their colour; "Hide flagged fixes" leaves
        // them out of the plan and the table, and only there.
        view.show();
        const QImage shown = view.plan()->grab().toImage();
        QVERIFY(countColour(shown, TrackPlanView::flaggedColor()) > 20);
        QVERIFY(view.grab().save(test::testOutputDir() + "/track-view-flagged.png"));
        auto *tabs = view.findChild<QTabWidget *>();
        tabs->setCurrentWidget(view.table());
        QVERIFY(view.grab().save(test::testOutputDir() + "/track-view-flagged-records.png"));
        tabs->setCurrentIndex(0);
        QVERIFY(view.hideFlaggedBox()->isEnabled());
        view.hideFlaggedBox()->click();
        QVERIFY(view.plan()->hidesFlagged());
        QCOMPARE(model->rowCount(), records - kExpected.size());
        for (int row = 0; row < model->rowCount(); ++row)
            QVERIFY(model->data(model->index(row, TrackTableModel::Flag), Qt::DisplayRole).toString().isEmpty());
        QCOMPARE(countColour(view.plan()->grab().toImage(), TrackPlanView::flaggedColor()), 0);
        QCOMPARE(view.track().points.size(), size_t(11));
        QCOMPARE(view.summaryText(), summary);
        QVERIFY(view.grab().save(test::testOutputDir() + "/track-view-flagged-hidden.png"));
        view.hideFlaggedBox()->click();
        QCOMPARE(model->rowCount(), records);

        // The window's export carries the same flags as the command line's.
        const QString exported = test::testOutputDir() + "/exported.movebank.csv";
        QVERIFY(view.exportTo(exported));
        QCOMPARE(readFile(exported), readFile(csvPath));
    }

    // Without a source of checks (or with them off) nothing is flagged.
    void offFlagsNothing()
    {
        test::ScriptedPrompts prompts;
        TrackView view(prompts, {}, {});
        Track track;
        QString error;
        QVERIFY(Track::load(kFixture, false, false, track, error));
        view.setTrack(std::move(track));
        QVERIFY(view.track().flagged.empty());
        QVERIFY(!view.hideFlaggedBox()->isEnabled());
        QVERIFY(!view.summaryText().contains("Flagged"));
    }
};

QTEST_MAIN(TestDataChecksFixture)
#include "tst_data_checks_fixture.moc"
