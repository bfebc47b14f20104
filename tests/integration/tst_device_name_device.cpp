// A device name beyond ASCII, on every path: typed in the window, written to
// the logger and read back; into every export of a download; opened in the
// track view and exported again, Movebank CSV last. The logger keeps one byte
// per character (Latin-1); the export files are UTF-8.
#include "fakes/devicefixture.h"
#include "fakes/testenv.h"
#include "loggerconfig.h"
#include "operations/connection.h"
#include "operations/readdata.h"
#include "operations/readsettings.h"
#include "operations/writesettings.h"
#include "settings/devicename.h"
#include "track/track.h"
#include "track/trackexport.h"
#include "track/trackfile.h"
#include "virtuallogger.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QXmlStreamReader>
#include <QtTest>

using namespace trovik;

namespace {

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The fields of one CSV line, quotes as Movebank files use them.
QStringList csvFields(const QString &line)
{
    QStringList out{QString()};
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted && c == QLatin1Char('"') && i + 1 < line.size() && line[i + 1] == QLatin1Char('"'))
            out.last() += line[++i];
        else if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (c == QLatin1Char(',') && !quoted)
            out << QString();
        else
            out.last() += c;
    }
    return out;
}

// Movebank's animal: the individual-local-identifier of the first fix.
QString movebankIndividual(const QString &path)
{
    const QStringList lines = QString::fromUtf8(readFile(path)).split(QStringLiteral("\r\n"));
    if (lines.size() < 2)
        return QStringLiteral("(no fix)");
    const qsizetype column = csvFields(lines[0]).indexOf(QStringLiteral("individual-local-identifier"));
    return column < 0 ? QStringLiteral("(no column)") : csvFields(lines[1]).value(column);
}

QString geoJsonDevice(const QString &path)
{
    const QJsonArray features = QJsonDocument::fromJson(readFile(path)).object().value("features").toArray();
    return features.last().toObject().value("properties").toObject().value("device").toString();
}

QString kmlDescription(const QString &path)
{
    QXmlStreamReader xml(readFile(path));
    while (xml.readNextStartElement() || !xml.atEnd()) {
        if (xml.isStartElement() && xml.name() == QLatin1String("description"))
            return xml.readElementText();
        if (xml.hasError())
            return xml.errorString();
    }
    return {};
}

// The names of the table: words beyond ASCII, one the logger cannot store,
// and the logger's whole byte range (28..255) in names of 20 bytes.
void nameRows()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("ödön") << QStringLiteral("Elk-07 ödön");
    QTest::newRow("Ærø") << QStringLiteral("Ærø");
    QTest::newRow("日本") << QStringLiteral("日本");
    for (int from = 28; from <= 255; from += 20) {
        QByteArray bytes;
        for (int b = from; b < from + 20 && b <= 255; ++b)
            bytes.append(char(b));
        QTest::newRow(qPrintable(QStringLiteral("bytes %1..%2").arg(from).arg(from + bytes.size() - 1)))
            << QString::fromLatin1(bytes);
    }
}

bool exportAndLoad(const Track &from, const QString &path, Track &to)
{
    QString error;
    if (!exportTrack(from, path, ExportOptions{}, error) || !TrackFile::load(path, to, error)) {
        qWarning() << error;
        return false;
    }
    return true;
}

} // namespace

class TestDeviceNameDevice : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { test::freshAppFolder(); }

    // Window -> logger -> window, then the logger's name in every export and
    // through the track view into Movebank CSV. A name the logger cannot
    // store is refused before anything is sent.
    void throughTheLogger_data() { nameRows(); }
    void throughTheLogger()
    {
        QFETCH(QString, name);
        emu::LoggerConfig cfg;
        cfg.positions = 30;
        cfg.memoryMegabytes = 1;
        test::DeviceFixture f(cfg);
        f.shell.onReadSettings = [&f] { But_ReadSet_Click(f.ctx); };
        But_Connect_Click(f.ctx);
        QVERIFY(f.ctx.logger.connected);
        f.prompts.clear();
        f.written.clear();
        const QByteArray before = f.logger->memory(0x1014, 20);

        f.main.setText("Text_DevName", name);
        But_WriteSet_Click(f.ctx);
        const bool storable = unstorableNameCharacters(name).isEmpty();
        if (!storable) {
            QCOMPARE(f.prompts.texts(), QStringList{deviceNameRefusedText(name, name)});
            QVERIFY(f.written.isEmpty());
            QCOMPARE(f.logger->memory(0x1014, 20), before);
        } else {
            QCOMPARE(f.prompts.texts(), QStringList{"Device successfully configured."});
            QCOMPARE(f.logger->memory(0x1014, 20), name.toLatin1().leftJustified(20, '\0'));
            f.main.setText("Text_DevName", "changed");
            But_ReadSet_Click(f.ctx);
            QCOMPARE(f.main.text("Text_DevName"), name);
        }

        const QString folder = test::freshAppFolder("name-files");
        ReadDataOptions options;
        options.usedMemoryOnly = true;
        options.store = false;
        for (const char *ending : {"csv", "geojson", "kml", "movebank.csv"}) {
            const ReadDataResult read = readDataToFile(f.ctx, options, folder + "download." + ending);
            QVERIFY2(read.ok, ending);
        }
        if (storable) {
            QVERIFY(readFile(folder + "download.csv").startsWith("Name:" + name.toUtf8() + "\r\n"));
            QCOMPARE(geoJsonDevice(folder + "download.geojson"), name);
            QCOMPARE(movebankIndividual(folder + "download.movebank.csv"), name);
            // XML 1.0 has no place for the control codes 28..31.
            if (!name.contains(QChar(0x1C)))
                QCOMPARE(kmlDescription(folder + "download.kml"), "Trovik logger " + name);
        }

        // Track View opens each file the name is in and exports it again. A
        // name the logger cannot hold comes with the file (as "trovikctl
        // convert --name" gives it).
        for (const char *ending : {"csv", "geojson"}) {
            Track track, again;
            QString error;
            QVERIFY2(TrackFile::load(folder + "download." + ending, track, error), qPrintable(error));
            if (storable)
                QCOMPARE(track.deviceName, name);
            else
                track.deviceName = name;
            QVERIFY(exportAndLoad(track, folder + "again.csv", again));
            QCOMPARE(again.deviceName, name);
            QVERIFY(exportAndLoad(again, folder + "again.geojson", track));
            QCOMPARE(track.deviceName, name);
            QVERIFY2(exportTrack(track, folder + "again.movebank.csv", ExportOptions{}, error), qPrintable(error));
            QCOMPARE(movebankIndividual(folder + "again.movebank.csv"), name);
        }
    }
};

QTEST_GUILESS_MAIN(TestDeviceNameDevice)
#include "tst_device_name_device.moc"
