/*
 * Reads the files this program writes back into a Track. sniff picks a kind from the first bytes
 * and the file ending. A byte dump goes straight to Track::fromRecords, while every text or map
 * format is parsed into Entry values, which encode turns back into logger records of the short or
 * long layout. The track is therefore built the same way as from a download. The Values flags
 * gathered while parsing choose the layout and whether the short layout's two spare bytes carry
 * speed and temperature.
 */
#include "track/trackfile.h"

#include "common/textnum.h"
#include "retrieval/bytedump.h"
#include "retrieval/recorddecoder.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringList>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace trovik {

namespace {

// NaN marks a value the file did not give; byteOf writes it as 0 and noteValues treats it as
// absent.
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

// One line of a text export, or one point of a map file, as values.
struct Entry {
    // Set for a device event; then only the time, code and value are encoded.
    bool event = false;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0; // month 0: no time
    double lat = 0, lon = 0, alt = 0;
    // Optional values stay kNone unless the file gives them.
    double satellites = kNone, hdop = kNone, pdop = kNone, temperature = kNone, speedKmh = kNone, ttf = kNone,
           snrAvg = kNone, snrMax = kNone;
    char code[2] = {0, 0};
    quint8 value = 0;
};

// What one parse yields: the entries in file order and which optional values appeared, from which
// parse chooses the layout.
struct Values {
    std::vector<Entry> entries;
    QString deviceName;
    bool hasSpeed = false, hasTemperature = false, hasLongValues = false;
    // The columns name the layout (a table); elsewhere only long values prove one.
    bool layoutNamed = false;
};

// Rounds half to even and clamps to one byte, so 255.6 gives 255, -3 gives 0 and NaN gives 0.
quint8 byteOf(double v)
{
    return std::isnan(v) ? 0 : quint8(std::clamp<qint64>(roundHalfEven(v), 0, 255));
}

// Degrees as the logger stores them: degrees, whole minutes, then two bytes
// of two decimal digits of the minutes each.
void putCoordinate(quint8 *b, double degrees)
{
    // Only the magnitude is stored; encode puts the sign into the hemisphere bits.
    const double a = std::fabs(degrees);
    int whole = int(a);
    qint64 tenThousandths = roundHalfEven((a - whole) * 60.0 * 10000.0);
    // Rounding can reach a full 60 minutes: 47.9999999 degrees gives 600000, which becomes 48
    // degrees and 0.
    if (tenThousandths >= 600000) {
        ++whole;
        tenThousandths -= 600000;
    }
    b[0] = quint8(qBound(0, whole, 255));
    // For 12.123456 degrees the fraction gives 0.123456 * 600000 = 74073.6, rounded to 74074, so
    // the bytes are 12, 7, 40 and 74.
    b[1] = quint8(tenThousandths / 10000);
    b[2] = quint8(tenThousandths % 10000 / 100);
    b[3] = quint8(tenThousandths % 100);
}

// Builds one record of the layout from an entry; the buffer starts zero-filled, so anything not
// set stays 0.
QByteArray encode(const Entry &e, RecordLayout layout, bool speedLogged, bool temperatureLogged)
{
    QByteArray out(recordSize(layout), '\0');
    auto *b = reinterpret_cast<quint8 *>(out.data());
    // The stamp is written only for months 1 to 12 and years 2015 to 2030, else its five bytes
    // stay zero. The year offset shares byte 0 with the month: March 2016 gives (1 << 4) | 3 = 19.
    if (e.month >= 1 && e.month <= 12 && e.year >= 2015 && e.year <= 2030) {
        b[0] = quint8(((e.year - 2015) << 4) | e.month);
        b[1] = quint8(e.day);
        b[2] = quint8(e.hour);
        b[3] = quint8(e.minute);
        b[4] = quint8(e.second);
    }
    // An event record holds fixed marker bytes, the two code letters and the value in place of a
    // position.
    if (e.event) {
        b[5] = 200;
        b[6] = 201;
        b[7] = 202;
        b[8] = quint8(e.code[0]);
        b[9] = quint8(e.code[1]);
        b[10] = e.value;
        return out;
    }
    putCoordinate(b + 5, e.lat);
    putCoordinate(b + 9, e.lon);
    // Altitude is stored in two-metre steps offset by 32768, high byte first: 100 m gives 50 +
    // 32768 = 32818, and the clamp keeps it within 16 bits.
    const qint64 alt = std::clamp<qint64>(roundHalfEven(e.alt / 2.0) + 32768, 0, 65535);
    b[13] = quint8(alt >> 8);
    b[14] = quint8(alt & 0xFF);
    // HDOP in tenths: 1.3 gives 13.
    b[15] = byteOf(std::isnan(e.hdop) ? kNone : e.hdop * 10);
    // Bit 1 marks a southern latitude and bit 0 a western longitude; the satellite count, clamped
    // to 0..63, fills the upper six bits.
    const int hemisphere = (e.lat < 0 ? 2 : 0) | (e.lon < 0 ? 1 : 0);
    b[16] = quint8((qBound(0, int(std::isnan(e.satellites) ? 0 : e.satellites), 63) << 2) | hemisphere);
    // Speed is stored in knots, PDOP in tenths and temperature offset by 128, so 20 °C gives 148
    // and -10 °C gives 118.
    const double knots = std::isnan(e.speedKmh) ? kNone : e.speedKmh / 1.852;
    const double pdop = std::isnan(e.pdop) ? kNone : e.pdop * 10;
    const double temperature = std::isnan(e.temperature) ? kNone : e.temperature + 128;
    if (layout == RecordLayout::Long) {
        b[17] = byteOf(pdop);
        b[18] = byteOf(temperature);
        b[19] = byteOf(knots);
        b[20] = byteOf(e.ttf);
        b[21] = byteOf(e.snrAvg);
        b[22] = byteOf(e.snrMax);
    } else {
        // The short layout has room for only two of these values: the first byte holds speed or
        // PDOP, and the second temperature or time to fix, as the flags say.
        b[17] = byteOf(speedLogged ? knots : pdop);
        b[18] = byteOf(temperatureLogged ? temperature : e.ttf);
    }
    return out;
}

// Empty or malformed text gives kNone, so a missing column reads as an absent value.
double number(const QString &text)
{
    QString t = text.trimmed();
    if (t.endsWith(QLatin1Char('.'))) // "48." is how a whole degree is written
        t.chop(1);
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok ? v : kNone;
}

// "2016-03-07" or "03/07/2016", and "10:15:00".
bool readDateTime(const QString &date, const QString &time, Entry &e)
{
    static const QRegularExpression ymd(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})$"));
    static const QRegularExpression mdy(QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{4})$"));
    static const QRegularExpression hms(QStringLiteral("^(\\d{1,2}):(\\d{1,2}):(\\d{1,2})$"));
    const QString d = date.trimmed();
    QRegularExpressionMatch m = ymd.match(d);
    if (m.hasMatch()) {
        e.year = m.captured(1).toInt();
        e.month = m.captured(2).toInt();
        e.day = m.captured(3).toInt();
    } else if ((m = mdy.match(d)).hasMatch()) {
        e.month = m.captured(1).toInt();
        e.day = m.captured(2).toInt();
        e.year = m.captured(3).toInt();
    } else {
        return false;
    }
    const QRegularExpressionMatch t = hms.match(time.trimmed());
    if (!t.hasMatch())
        return false;
    e.hour = t.captured(1).toInt();
    e.minute = t.captured(2).toInt();
    e.second = t.captured(3).toInt();
    return true;
}

// "2016-03-07T10:15:00Z" of the map formats.
void readStamp(const QString &stamp, Entry &e)
{
    // Splits at the first T and removes every Z; a stamp without T, or with fractional seconds
    // that the time pattern rejects, leaves the entry undated.
    const QString s = stamp.trimmed();
    const int t = int(s.indexOf(QLatin1Char('T')));
    if (t < 0 || !readDateTime(s.left(t), s.mid(t + 1).remove(QLatin1Char('Z')), e))
        e.month = 0;
}

// The name after "Name:" as it stands, up to the line end. This program
// writes it in UTF-8; a file written in a one-byte code page is no valid
// UTF-8 and is read as Latin-1.
QString nameText(const QByteArray &bytes)
{
    QByteArray name = bytes;
    // Carriage returns left by CRLF line ends are dropped before decoding.
    while (name.endsWith('\r'))
        name.chop(1);
    // The stateless decoder reports errors for this one buffer, so hasError tells whether the
    // whole name was valid UTF-8.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(name);
    return utf8.hasError() ? QString::fromLatin1(name) : text;
}

// CSV and the text table: values by their column names.
bool parseTable(const QByteArray &bytes, Values &v, QString &why)
{
    // Any Name: line before the first line starting with Date supplies the device name. Columns
    // are then found by their header text, so their order may vary.
    const QList<QByteArray> lines = bytes.split('\n');
    int header = -1;
    for (int i = 0; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        if (line.startsWith("Name:"))
            v.deviceName = nameText(lines[i].mid(5));
        if (line.startsWith("Date")) {
            header = i;
            break;
        }
    }
    if (header < 0) {
        why = QStringLiteral("no column line (\"Date, Time, Latitude, ...\")");
        return false;
    }
    const QString columnLine = QString::fromLatin1(lines[header]).trimmed();
    // A semicolon anywhere in the column line makes it the separator for every line; otherwise the
    // comma is used.
    const QChar separator = columnLine.contains(QLatin1Char(';')) ? QLatin1Char(';') : QLatin1Char(',');
    QStringList columns = columnLine.split(separator);
    for (QString &c : columns)
        c = c.trimmed();
    // Returns the first given name present among the columns, so "TTF [s]" wins over "TTFF"; -1
    // when none is present.
    auto column = [&columns](std::initializer_list<const char *> names) {
        for (const char *n : names) {
            const int at = int(columns.indexOf(QLatin1String(n)));
            if (at >= 0)
                return at;
        }
        return -1;
    };
    const int date = column({"Date"}), time = column({"Time"}), lat = column({"Latitude"}),
              lon = column({"Longitude"}), alt = column({"Altitude"}), sats = column({"Satellites"}),
              hdop = column({"HDOP"}), pdop = column({"PDOP"}), temp = column({"Temperature [C]"}),
              speed = column({"Speed [km/h]"}), ttf = column({"TTF [s]", "TTFF"}), snrAvg = column({"SNR AVG"}),
              snrMax = column({"SNR MAX"}), info = column({"Info"});
    if (date < 0 || time < 0 || lat < 0 || lon < 0) {
        why = QStringLiteral("the column line lacks Date, Time, Latitude or Longitude");
        return false;
    }
    // The presence of a column, not of values in it, sets these flags, and an SNR AVG column alone
    // selects the long layout.
    v.hasSpeed = speed >= 0;
    v.hasTemperature = temp >= 0;
    v.hasLongValues = snrAvg >= 0;
    v.layoutNamed = true;
    // A device event stands in the Info column, or after the last one.
    const int message = info >= 0 ? info : int(columns.size());
    for (int i = header + 1; i < lines.size(); ++i) {
        const QString line = QString::fromLatin1(lines[i]).trimmed();
        if (line.isEmpty())
            continue;
        const QStringList f = line.split(separator);
        // A missing or out-of-range column reads as empty text, which number turns into kNone.
        auto field = [&f](int at) { return at >= 0 && at < f.size() ? f[at].trimmed() : QString(); };
        Entry e;
        const bool dated = readDateTime(field(date), field(time), e);
        if (!dated)
            e.month = 0;
        if (field(lat).isEmpty()) {
            // A device event; one whose message this program does not know
            // (or an empty one) gives no record.
            if (!statusFromMessage(field(message), e.code, e.value))
                continue;
            e.event = true;
            v.entries.push_back(e);
            continue;
        }
        e.lat = number(field(lat));
        e.lon = number(field(lon));
        // A latitude or longitude that does not parse fails the whole file, with the 1-based line
        // number in the message.
        if (std::isnan(e.lat) || std::isnan(e.lon)) {
            why = QStringLiteral("line %1 holds no position").arg(i + 1);
            return false;
        }
        // A missing or unparsable altitude becomes 0, since every fix record needs one.
        e.alt = alt >= 0 && !std::isnan(number(field(alt))) ? number(field(alt)) : 0;
        e.satellites = number(field(sats));
        e.hdop = number(field(hdop));
        e.pdop = number(field(pdop));
        e.temperature = number(field(temp));
        e.speedKmh = number(field(speed));
        e.ttf = number(field(ttf));
        e.snrAvg = number(field(snrAvg));
        e.snrMax = number(field(snrMax));
        v.entries.push_back(e);
    }
    return true;
}

// One line of a CSV file whose fields may be quoted ("a, b" and "" for a quote).
QStringList csvFields(const QString &line)
{
    // A quote opens or closes quoting anywhere in a field and is not kept. Inside quotes a doubled
    // quote gives one quote and commas stay in the field. A trailing comma yields a final empty
    // field.
    QStringList out;
    QString field;
    bool quoted = false;
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            if (c == QLatin1Char('"') && i + 1 < line.size() && line[i + 1] == QLatin1Char('"'))
                field += line[++i];
            else if (c == QLatin1Char('"'))
                quoted = false;
            else
                field += c;
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            out << field;
            field.clear();
        } else {
            field += c;
        }
    }
    out << field;
    return out;
}

// Movebank CSV: one fix a line by Movebank's attribute names; the device
// events are not in it.
bool parseMovebank(const QByteArray &bytes, Values &v, QString &why)
{
    // Read as UTF-8, with the first line as the column line; the names must match exactly after
    // unquoting.
    const QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    const QStringList columns = csvFields(lines.value(0).trimmed());
    const auto column = [&columns](const char *name) { return int(columns.indexOf(QLatin1String(name))); };
    const int stamp = column("timestamp"), lat = column("location-lat"), lon = column("location-long"),
              alt = column("height-above-msl"), speed = column("ground-speed"), sats = column("gps:satellite-count"),
              hdop = column("gps:hdop"), temp = column("external-temperature"),
              name = column("individual-local-identifier");
    if (stamp < 0 || lat < 0 || lon < 0) {
        why = QStringLiteral("the column line lacks timestamp, location-lat or location-long");
        return false;
    }
    // Nothing here sets hasLongValues, so a Movebank file always becomes a short-layout track.
    v.hasSpeed = speed >= 0;
    v.hasTemperature = temp >= 0;
    for (int i = 1; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty())
            continue;
        const QStringList f = csvFields(line);
        auto field = [&f](int at) { return at >= 0 && at < f.size() ? f[at].trimmed() : QString(); };
        Entry e;
        // "2016-03-07 10:15:00.000"
        const QString when = field(stamp);
        // The date is the text before the first space, and the time is what follows it up to any
        // decimal point.
        if (!readDateTime(when.section(QLatin1Char(' '), 0, 0), when.section(QLatin1Char(' '), 1, 1).section(QLatin1Char('.'), 0, 0), e))
            e.month = 0;
        e.lat = number(field(lat));
        e.lon = number(field(lon));
        if (std::isnan(e.lat) || std::isnan(e.lon)) {
            why = QStringLiteral("line %1 holds no position").arg(i + 1);
            return false;
        }
        e.alt = std::isnan(number(field(alt))) ? 0 : number(field(alt));
        e.satellites = number(field(sats));
        e.hdop = number(field(hdop));
        e.temperature = number(field(temp));
        // NaN stays NaN through the multiply; 5 m/s gives 18 km/h.
        e.speedKmh = number(field(speed)) * 3.6; // metres per second
        if (v.deviceName.isEmpty())
            v.deviceName = field(name);
        v.entries.push_back(e);
    }
    return true;
}

// Used by the map formats, whose values are not declared by columns. A value on any one point
// turns its flag on for the whole file, and a speed or an SNR average alone selects the long
// layout.
void noteValues(Values &v, const Entry &e)
{
    v.hasSpeed = v.hasSpeed || !std::isnan(e.speedKmh);
    v.hasTemperature = v.hasTemperature || !std::isnan(e.temperature);
    v.hasLongValues = v.hasLongValues || !std::isnan(e.snrAvg) || !std::isnan(e.speedKmh);
}

bool parseGpx(const QByteArray &bytes, Values &v, QString &why)
{
    // A point starts at trkpt, wpt or rtept, and its child elements fill the entry until the
    // matching end tag. Nothing here sets the speed, temperature or long-value flags, so these
    // tracks are short-layout with computed speeds.
    QXmlStreamReader xml(bytes);
    Entry e;
    bool inPoint = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const auto name = xml.name();
            if (name == QLatin1String("trkpt") || name == QLatin1String("wpt") || name == QLatin1String("rtept")) {
                // Each point starts from a fresh entry; missing lat or lon attributes parse as
                // kNone and are rejected at the end tag.
                e = Entry();
                e.lat = number(xml.attributes().value(QLatin1String("lat")).toString());
                e.lon = number(xml.attributes().value(QLatin1String("lon")).toString());
                inPoint = true;
            } else if (inPoint && name == QLatin1String("ele")) {
                e.alt = number(xml.readElementText());
            } else if (inPoint && name == QLatin1String("time")) {
                // readElementText consumes the child's end tag, so only the point's own end tag
                // reaches the end-element branch.
                readStamp(xml.readElementText(), e);
            } else if (inPoint && name == QLatin1String("sat")) {
                e.satellites = number(xml.readElementText());
            } else if (inPoint && name == QLatin1String("hdop")) {
                e.hdop = number(xml.readElementText());
            } else if (inPoint && name == QLatin1String("pdop")) {
                e.pdop = number(xml.readElementText());
            }
        } else if (xml.isEndElement() && inPoint
                   && (xml.name() == QLatin1String("trkpt") || xml.name() == QLatin1String("wpt")
                       || xml.name() == QLatin1String("rtept"))) {
            inPoint = false;
            if (std::isnan(e.lat) || std::isnan(e.lon)) {
                why = QStringLiteral("a point without lat and lon (line %1)").arg(xml.lineNumber());
                return false;
            }
            // A non-numeric ele gives NaN, which is replaced by 0.
            if (std::isnan(e.alt))
                e.alt = 0;
            v.entries.push_back(e);
        }
    }
    if (xml.hasError()) {
        why = QStringLiteral("%1 (line %2)").arg(xml.errorString()).arg(xml.lineNumber());
        return false;
    }
    return true;
}

void setNamed(Entry &e, const QString &name, double value)
{
    // Maps the property names this program writes to entry fields and ignores any other name; a
    // non-numeric value for a known name sets kNone.
    if (name == QLatin1String("satellites")) e.satellites = value;
    else if (name == QLatin1String("hdop")) e.hdop = value;
    else if (name == QLatin1String("pdop")) e.pdop = value;
    else if (name == QLatin1String("temperature_c")) e.temperature = value;
    else if (name == QLatin1String("speed_kmh")) e.speedKmh = value;
    else if (name == QLatin1String("ttf_s")) e.ttf = value;
    else if (name == QLatin1String("snr_avg")) e.snrAvg = value;
    else if (name == QLatin1String("snr_max")) e.snrMax = value;
}

// "lon,lat[,alt]".
bool readCoordinates(const QString &text, Entry &e)
{
    // Longitude comes first; fewer than two parts, or an unparsable latitude or longitude, returns
    // false, and a missing altitude becomes 0.
    const QStringList parts = text.trimmed().split(QLatin1Char(','));
    if (parts.size() < 2)
        return false;
    e.lon = number(parts[0]);
    e.lat = number(parts[1]);
    e.alt = parts.size() > 2 && !std::isnan(number(parts[2])) ? number(parts[2]) : 0;
    return !std::isnan(e.lat) && !std::isnan(e.lon);
}

bool parseKml(const QByteArray &bytes, Values &v, QString &why)
{
    // Each Placemark starts a fresh entry filled from when, from Data/value pairs and from its
    // Point's coordinates. dataName carries the last Data name to the value element that follows
    // it.
    QXmlStreamReader xml(bytes);
    Entry e;
    bool inPlacemark = false, hasPoint = false, inPoint = false;
    QString dataName;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const auto name = xml.name();
            if (name == QLatin1String("Placemark")) {
                e = Entry();
                inPlacemark = true;
                hasPoint = false;
            } else if (inPlacemark && name == QLatin1String("when")) {
                readStamp(xml.readElementText(), e);
            } else if (inPlacemark && name == QLatin1String("Data")) {
                dataName = xml.attributes().value(QLatin1String("name")).toString();
            } else if (inPlacemark && name == QLatin1String("value")) {
                setNamed(e, dataName, number(xml.readElementText()));
            } else if (inPlacemark && name == QLatin1String("Point")) {
                inPoint = true;
            } else if (inPoint && name == QLatin1String("coordinates")) {
                // coordinates count only inside a Point, so a LineString's coordinate list never
                // becomes an entry; one unparsable Point drops its placemark.
                hasPoint = readCoordinates(xml.readElementText(), e);
            }
        } else if (xml.isEndElement()) {
            if (xml.name() == QLatin1String("Point")) {
                inPoint = false;
            } else if (xml.name() == QLatin1String("Placemark")) {
                inPlacemark = false;
                if (hasPoint) { // the track's line is drawn from the points themselves
                    noteValues(v, e);
                    v.entries.push_back(e);
                }
            }
        }
    }
    if (xml.hasError()) {
        why = QStringLiteral("%1 (line %2)").arg(xml.errorString()).arg(xml.lineNumber());
        return false;
    }
    return true;
}

double jsonNumber(const QJsonValue &value)
{
    // Accepts JSON numbers and numeric strings; anything else, including an undefined value, gives
    // kNone.
    return value.isDouble() ? value.toDouble() : value.isString() ? number(value.toString()) : kNone;
}

bool parseGeoJson(const QByteArray &bytes, Values &v, QString &why)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (doc.isNull()) {
        why = error.errorString() + QStringLiteral(" at byte %1").arg(error.offset);
        return false;
    }
    const QJsonObject root = doc.object();
    const QJsonArray features = root.value(QLatin1String("features")).toArray();
    for (const QJsonValue &f : features) {
        const QJsonObject feature = f.toObject();
        const QJsonObject geometry = feature.value(QLatin1String("geometry")).toObject();
        const QJsonObject properties = feature.value(QLatin1String("properties")).toObject();
        if (geometry.value(QLatin1String("type")).toString() != QLatin1String("Point")) {
            if (v.deviceName.isEmpty())
                v.deviceName = properties.value(QLatin1String("device")).toString();
            continue; // the track's line: drawn from the points themselves
        }
        const QJsonArray c = geometry.value(QLatin1String("coordinates")).toArray();
        Entry e;
        // Short or missing coordinate arrays give undefined values, which jsonNumber turns into
        // kNone and the check below rejects.
        e.lon = jsonNumber(c.at(0));
        e.lat = jsonNumber(c.at(1));
        e.alt = c.size() > 2 && !std::isnan(jsonNumber(c.at(2))) ? jsonNumber(c.at(2)) : 0;
        if (std::isnan(e.lat) || std::isnan(e.lon)) {
            why = QStringLiteral("a point without coordinates");
            return false;
        }
        readStamp(properties.value(QLatin1String("time")).toString(), e);
        // Every property goes through setNamed, which ignores time and unknown keys.
        for (auto it = properties.begin(); it != properties.end(); ++it)
            setNamed(e, it.key(), jsonNumber(it.value()));
        noteValues(v, e);
        v.entries.push_back(e);
    }
    return true;
}

QByteArray withoutBom(const QByteArray &bytes)
{
    return bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
}

} // namespace

const char *TrackFile::kindName(Kind kind)
{
    // None falls through to the empty string.
    switch (kind) {
    case Kind::ByteDump: return "byte dump";
    case Kind::Csv: return "CSV";
    case Kind::Txt: return "text table";
    case Kind::Gpx: return "GPX";
    case Kind::Kml: return "KML";
    case Kind::GeoJson: return "GeoJSON";
    case Kind::Movebank: return "Movebank CSV";
    case Kind::None: break;
    }
    return "";
}

TrackFile::Kind TrackFile::sniff(const QByteArray &head, const QString &fileName)
{
    const QByteArray text = withoutBom(head).trimmed();
    const QString ending = QFileInfo(fileName).suffix().toLower();
    if (text.startsWith('<')) {
        if (text.contains("<gpx"))
            return Kind::Gpx;
        if (text.contains("<kml"))
            return Kind::Kml;
        return Kind::None;
    }
    if (text.startsWith('{'))
        return Kind::GeoJson;
    if (text.startsWith("Name:"))
        return Kind::Csv;
    if (text.startsWith("event-id,"))
        return Kind::Movebank;
    const qsizetype end = text.indexOf('\n');
    const QByteArray first = (end < 0 ? text : text.left(end)).trimmed();
    if (first.startsWith("Date")) // the text table; a CSV's column line comes after its name block
        return ending == QLatin1String("csv") ? Kind::Csv : Kind::Txt;
    // One to three digit numbers separated by single spaces on the first line mark a byte dump;
    // ByteDump::parse checks everything else.
    static const QRegularExpression numbers(QStringLiteral("^\\d{1,3}( \\d{1,3})+$"));
    if (numbers.match(QString::fromLatin1(first)).hasMatch())
        return Kind::ByteDump;
    return Kind::None;
}

bool TrackFile::parse(const QByteArray &bytes, const QString &fileName, Track &out, QString &error)
{
    const QString name = QFileInfo(fileName).fileName();
    // Only the first 4096 bytes are sniffed, so a GPX or KML root element must appear within them.
    const Kind kind = sniff(bytes.left(4096), fileName);
    if (kind == Kind::None) {
        error = QStringLiteral("%1 is none of the files this program writes (CSV, text table, GPX, KML, GeoJSON or "
                               "byte dump).")
                    .arg(name);
        return false;
    }
    if (kind == Kind::ByteDump) {
        ByteDump dump;
        int line = 0;
        QString why;
        if (!ByteDump::parse(bytes, 0, dump, line, why)) {
            error = QStringLiteral("%1 is not a byte dump (line %2: %3).").arg(name).arg(line).arg(why);
            return false;
        }
        // As in Track::load, the record size alone chooses the layout.
        const RecordLayout layout = dump.recordSize == kLongRecordBytes ? RecordLayout::Long : RecordLayout::Short;
        // A byte dump does not say what a short record's bytes 18 and 19 hold;
        // the logger's default (PDOP and time to fix) is taken.
        out = Track::fromRecords(layout, false, false, std::move(dump.bytes));
        out.source = fileName;
        return true;
    }
    Values v;
    QString why;
    const QByteArray text = withoutBom(bytes);
    const bool ok = kind == Kind::Gpx       ? parseGpx(text, v, why)
                    : kind == Kind::Kml     ? parseKml(text, v, why)
                    : kind == Kind::GeoJson ? parseGeoJson(text, v, why)
                    : kind == Kind::Movebank ? parseMovebank(text, v, why)
                                            : parseTable(text, v, why);
    if (!ok) {
        error = QStringLiteral("%1 looks like a %2 file but cannot be read: %3.")
                    .arg(name, QLatin1String(kindName(kind)), why);
        return false;
    }
    if (v.entries.empty()) {
        error = QStringLiteral("%1 holds no positions.").arg(name);
        return false;
    }
    // The logger's own layouts: long where the file has the long values
    // (speeds among them), else short with speed and temperature as far as given.
    const RecordLayout layout = v.hasLongValues ? RecordLayout::Long : RecordLayout::Short;
    const bool speedLogged = layout == RecordLayout::Short && v.hasSpeed;
    const bool temperatureLogged = layout == RecordLayout::Short && v.hasTemperature;
    QByteArray records;
    records.reserve(qsizetype(v.entries.size()) * recordSize(layout));
    // Each entry is copied, so the event code can be changed without altering v.
    for (Entry e : v.entries) {
        // The short layout's name for the vibration counter.
        if (layout == RecordLayout::Short && e.event && e.code[0] == 'V' && e.code[1] == 'A')
            e.code[1] = 'I';
        records += encode(e, layout, speedLogged, temperatureLogged);
    }
    out = Track::fromRecords(layout, speedLogged, temperatureLogged, std::move(records));
    // Only a table's column line or long values count as knowing the layout; GPX, Movebank and map
    // files without long values leave it false.
    out.layoutKnown = v.layoutNamed || v.hasLongValues;
    out.deviceName = v.deviceName;
    out.source = fileName;
    return true;
}

bool TrackFile::load(const QString &path, Track &out, QString &error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("Cannot read %1: %2").arg(QFileInfo(path).fileName(), f.errorString());
        return false;
    }
    // Reads the whole file and passes its full path to parse, which names the file in any error.
    return parse(f.readAll(), path, out, error);
}

} // namespace trovik
