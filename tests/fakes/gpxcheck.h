/*
 * Reads the file three ways and fails on the first disagreement. First, Qt's XML reader checks
 * that it is well-formed and collects each track point's coordinates. Next, xmllint validates it
 * against the GPX 1.1 schema. Last, gpsbabel reads the tracks back, and its points must match the
 * collected ones in count and position. A tool or the schema that is not found does not stop the
 * other checks; it is reported only after they have all passed. The macro at the end turns the
 * result into a QVERIFY2.
 */
#pragma once
// Checks a GPX file the way its readers will: the GPX 1.1 schema (xmllint) and
// gpsbabel reading the track back with the same points. Both tools come with
// scripts/setup and the schema with the tests; a missing one fails the check.
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QXmlStreamReader>
#include <QtTest>

#include <cmath>

namespace trovik::test {

// A default-constructed GpxCheck is Ok with an empty message, and checkGpx returns that when every
// check passes.
struct GpxCheck {
    enum Result { Ok, Fail } result = Ok;
    QString message;
};

inline QString gpxSchemaPath()
{
    // TROVIK_TEST_DATA_DIR is pasted onto the literal at compile time, so the build must define it
    // as a string literal.
    return QStringLiteral(TROVIK_TEST_DATA_DIR "/schema/gpx-1.1.xsd");
}

// The track points' coordinates as written (and well-formedness, seen by Qt's reader).
inline bool gpxPoints(const QString &path, QList<QPair<double, double>> &points, QString &error)
{
    // Points are appended to the caller's list without clearing it, so an empty list must be
    // passed in for the count comparison to hold.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        error = f.errorString();
        return false;
    }
    QXmlStreamReader xml(&f);
    while (!xml.atEnd()) {
        // Only start elements named trkpt are collected, so waypoints and route points are left
        // out. A missing lat or lon attribute reads as 0.
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("trkpt"))
            points.append({xml.attributes().value(QLatin1String("lat")).toDouble(),
                           xml.attributes().value(QLatin1String("lon")).toDouble()});
    }
    // The reader stops at the first error and then reports atEnd(), so well-formedness is checked
    // after the loop.
    if (xml.hasError()) {
        error = QStringLiteral("not well-formed: %1 (line %2)").arg(xml.errorString()).arg(xml.lineNumber());
        return false;
    }
    return true;
}

inline GpxCheck checkGpx(const QString &path)
{
    QList<QPair<double, double>> points;
    QString error;
    // A file Qt cannot open or parse fails here, before either external tool is started.
    if (!gpxPoints(path, points, error))
        return {GpxCheck::Fail, path + QStringLiteral(": ") + error};

    QStringList missing;
    const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    if (xmllint.isEmpty())
        missing << QStringLiteral("xmllint (Debian package libxml2-utils)");
    if (!QFileInfo::exists(gpxSchemaPath()))
        missing << QStringLiteral("the schema ") + gpxSchemaPath();
    // The schema check runs only when both xmllint and the schema file were found; otherwise their
    // absence goes into the list reported at the end.
    if (missing.isEmpty()) {
        QProcess p;
        p.start(xmllint, {"--noout", "--nonet", "--schema", gpxSchemaPath(), path});
        // A nonzero exit or a crash fails the check with xmllint's standard error as the message.
        p.waitForFinished(30000);
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return {GpxCheck::Fail, QStringLiteral("schema: ") + QString::fromLocal8Bit(p.readAllStandardError())};
    }

    const QString babel = QStandardPaths::findExecutable(QStringLiteral("gpsbabel"));
    if (babel.isEmpty()) {
        missing << QStringLiteral("gpsbabel (Debian package gpsbabel)");
    } else {
        // -t: unicsv writes waypoints only unless tracks are asked for.
        QProcess p;
        // "-F -" sends the CSV to standard output, which is read below.
        p.start(babel, {"-t", "-i", "gpx", "-f", path, "-o", "unicsv", "-F", "-"});
        p.waitForFinished(30000);
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return {GpxCheck::Fail, QStringLiteral("gpsbabel: ") + QString::fromLocal8Bit(p.readAllStandardError())};
        QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'));
        for (QString &l : lines)
            l = l.trimmed();
        // Blank lines, such as the one after a trailing newline, are dropped so that only the
        // header and one line per point remain.
        lines.removeAll(QString());
        if (lines.isEmpty())
            return {GpxCheck::Fail, QStringLiteral("gpsbabel wrote nothing")};
        // Column positions are looked up by header name, so the order gpsbabel prints them in does
        // not matter.
        const QStringList head = lines.takeFirst().split(QLatin1Char(','));
        const int latCol = head.indexOf(QStringLiteral("Latitude"));
        const int lonCol = head.indexOf(QStringLiteral("Longitude"));
        // A missing Latitude or Longitude column also lands here, with the counts in the message
        // even when they agree.
        if (lines.size() != points.size() || latCol < 0 || lonCol < 0)
            return {GpxCheck::Fail, QStringLiteral("gpsbabel read %1 points, the file has %2")
                                        .arg(lines.size()).arg(points.size())};
        // Rounding to six decimals moves a value by up to 5e-7 (47.1234565 prints as 47.123457),
        // so the tolerance is that plus a small margin for floating point.
        for (int i = 0; i < lines.size(); ++i) {
            const QStringList cols = lines.at(i).split(QLatin1Char(','));
            const double lat = cols.value(latCol).toDouble();
            const double lon = cols.value(lonCol).toDouble();
            // gpsbabel prints six decimals.
            if (std::fabs(lat - points[i].first) > 5.01e-7 || std::fabs(lon - points[i].second) > 5.01e-7)
                return {GpxCheck::Fail, QStringLiteral("point %1: gpsbabel %2 %3, file %4 %5")
                                            .arg(i + 1).arg(lat).arg(lon)
                                            .arg(points[i].first).arg(points[i].second)};
        }
    }
    // Missing tools are reported last, so a file that a present tool rejects fails with that
    // tool's own message.
    if (!missing.isEmpty())
        return {GpxCheck::Fail, QStringLiteral("GPX cannot be checked, missing: ") + missing.join(QStringLiteral(", "))
                                    + QStringLiteral(" (scripts/setup installs the tools)")};
    return {};
}

} // namespace trovik::test

// Fails the test on a bad file, and when a checker is missing.
#define TROVIK_VERIFY_GPX(path)                                                            \
    do {                                                                                   \
        const trovik::test::GpxCheck check_ = trovik::test::checkGpx(path);                \
        QVERIFY2(check_.result != trovik::test::GpxCheck::Fail, qPrintable(check_.message)); \
    } while (0)
