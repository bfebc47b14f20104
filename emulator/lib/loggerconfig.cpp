/*
 * Turns a command line into a LoggerConfig for the virtual logger and answers version questions
 * about it. softwareVersion holds the device's version byte, with its last decimal digit as the
 * minor number, and both softwareText and softwareAtLeast read it that way. usage lists the
 * options that fromArguments accepts, so an option added to one must also be added to the other.
 * fromArguments fills the caller's LoggerConfig in place and leaves every field it is not given at
 * its existing value.
 */
#include "loggerconfig.h"

namespace trovik::emu {

// The last digit becomes the minor number: 62 gives "6.2" and 120 gives "12.0". A single digit
// such as 5 gets ".0" appended.
QString LoggerConfig::softwareText() const
{
    const QString s = QString::number(softwareVersion);
    if (s.size() > 1)
        return s.left(s.size() - 1) + QLatin1Char('.') + s.right(1);
    return s + QStringLiteral(".0");
}

bool LoggerConfig::softwareAtLeast(const char *version) const
{
    const QStringList wanted = QString::fromLatin1(version).split(QLatin1Char('.'));
    // A missing part reads as 0, so "6" compares the same as "6.0".
    const int wantedMajor = wanted.value(0).toInt();
    const int wantedMinor = wanted.value(1).toInt();
    // A single-digit byte counts as a major version with minor 0, matching softwareText. 62
    // against "6.0" has equal majors and 2 >= 0, so the result is true. 35 fails because 3 < 6.
    const int major = softwareVersion < 10 ? softwareVersion : softwareVersion / 10;
    const int minor = softwareVersion < 10 ? 0 : softwareVersion % 10;
    return major != wantedMajor ? major > wantedMajor : minor >= wantedMinor;
}

QString LoggerConfig::usage()
{
    return QStringLiteral(
        "  --hw N              hardware major version (default 5)\n"
        "  --sw N              software version as the DID byte: 62 = 6.2, 35 = 3.5 (default 62)\n"
        "  --serial N          serial number 0..65535 (default 4711)\n"
        "  --name TEXT         device name, up to 20 characters (default \"Trovik Demo\")\n"
        "  --camera            camera model\n"
        "  --memory MB         memory size in MB, 0..31 (default 4)\n"
        "  --positions N       recorded positions (default 600)\n"
        "  --interval S        logging interval of the recorded track in seconds (default 60)\n"
        "  --battery VOLTS     battery voltage (default 3.92)\n"
        "  --clock-offset S    device clock minus UTC in seconds (default 0)\n"
        "  --seed N            randomness of track and faults (default 1)\n"
        "  --added N           N more records logged after the track, as a later session\n"
        "  --rewrite R         record R holds other bytes than the track's (repeatable)\n"
        "  --erase-ms MS       data erase duration (default 5000)\n"
        "  --drop RATE         fraction of reply bytes lost (0..1)\n"
        "  --corrupt RATE      fraction of reply bytes with a flipped bit\n"
        "  --duplicate RATE    fraction of reply bytes sent twice\n"
        "  --late CMD=MS       answer CMD MS milliseconds late (repeatable)\n"
        "  --never CMD         never answer CMD (repeatable)\n"
        "  --refuse-speed      answer NOK to BDHI/BDH2/BDH3\n"
        "  --no-bdok           ignore BDOK: no answer, the raised speed falls back after 5 s\n"
        "  --short-page P      the XB reply of page P lacks its last record (repeatable)\n"
        "  --bad-check R=K     record R (page x records per page + slot) is sent with a\n"
        "                      wrong check byte the first K times (repeatable)\n"
        "  --reject-boot RATE  fraction of bootloader bytes answered F\n"
        "  --wrong-checksum    bootloader reports a wrong final checksum\n"
        "  --firmware-bytes N  bytes the bootloader takes (default 16384)\n"
        "  --reject-boot-first N  answer each bootloader byte's first N pairs with F\n"
        "  --boot-stall-after N   bootloader answers the N-th byte P, then falls silent (0: no R after erase)\n"
        "  --boot-erase-preamble TEXT  sent before the E of the erase answer (E 100 ms later)\n"
        "  --bad-write ADDR    acknowledge TW at hex address ADDR but store the value with bit 0 flipped\n"
        "  --nok-write ADDR    store TW at hex address ADDR but answer WRITE NOK\n"
        "  --bare-check-byte   TR replies end with the check byte, no \">\" before CR LF\n"
        "  (--late and --never take * for every command)\n");
}

bool LoggerConfig::fromArguments(const QStringList &args, LoggerConfig &c, QString *error)
{
    // error is optional. When it is given, the message is written there, and the function returns
    // false either way.
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    for (int i = 0; i < args.size(); ++i) {
        const QString a = args[i];
        // Takes the next argument as the value and advances the shared loop index, so that
        // argument is not read again as an option.
        auto value = [&](QString &out) {
            if (i + 1 >= args.size())
                return false;
            out = args[++i];
            return true;
        };
        QString v;
        bool ok = true;
        // Switches without a value are matched before any value is taken.
        if (a == QLatin1String("--camera")) {
            c.camera = true;
        } else if (a == QLatin1String("--refuse-speed")) {
            c.refuseSpeedChange = true;
        } else if (a == QLatin1String("--wrong-checksum")) {
            c.wrongChecksum = true;
        } else if (a == QLatin1String("--bare-check-byte")) {
            c.bareCheckByte = true;
        } else if (a == QLatin1String("--no-bdok")) {
            c.ignoreSpeedConfirm = true;
        } else if (!value(v)) {
            return fail(QStringLiteral("unknown option or missing value: %1").arg(a));
        } else if (a == QLatin1String("--hw")) {
            // Each branch stores the parsed value before its range check. A failed option
            // therefore leaves c holding every option set up to and including that one.
            c.hardwareMajor = v.toInt(&ok);
            ok = ok && c.hardwareMajor >= 3 && c.hardwareMajor <= 34;
        } else if (a == QLatin1String("--sw")) {
            c.softwareVersion = v.toInt(&ok);
            ok = ok && c.softwareVersion >= 0 && c.softwareVersion <= 255;
        } else if (a == QLatin1String("--serial")) {
            const int s = v.toInt(&ok);
            ok = ok && s >= 0 && s <= 65535;
            c.serial = static_cast<quint16>(s);
        } else if (a == QLatin1String("--name")) {
            // Cut to 20 Latin-1 bytes without an error.
            c.name = v.toLatin1().left(20);
        } else if (a == QLatin1String("--memory")) {
            c.memoryMegabytes = v.toInt(&ok);
            ok = ok && c.memoryMegabytes >= 0 && c.memoryMegabytes <= 31;
        } else if (a == QLatin1String("--positions")) {
            c.positions = v.toInt(&ok);
            ok = ok && c.positions >= 0;
        } else if (a == QLatin1String("--interval")) {
            c.intervalSeconds = v.toInt(&ok);
            ok = ok && c.intervalSeconds > 0;
        } else if (a == QLatin1String("--battery")) {
            const double volts = v.toDouble(&ok);
            ok = ok && volts >= 0 && volts <= 5.0;
            // Stored as 51 steps per volt. 3.92 V gives 199.92, which rounds to 200, and 5 V gives
            // 255, the top of a byte.
            c.batteryRaw = qRound(volts * 51);
        } else if (a == QLatin1String("--clock-offset")) {
            c.clockOffsetSeconds = v.toLongLong(&ok);
        } else if (a == QLatin1String("--seed")) {
            c.seed = v.toUInt(&ok);
        } else if (a == QLatin1String("--added")) {
            c.addedRecords = v.toInt(&ok);
            ok = ok && c.addedRecords >= 0;
        } else if (a == QLatin1String("--rewrite")) {
            const int r = v.toInt(&ok);
            ok = ok && r >= 0;
            // Repeatable options append, so the same record can be listed twice.
            c.rewrittenRecords << r;
        } else if (a == QLatin1String("--erase-ms")) {
            c.eraseMs = v.toInt(&ok);
            ok = ok && c.eraseMs >= 0;
        } else if (a == QLatin1String("--drop") || a == QLatin1String("--corrupt")
                   || a == QLatin1String("--duplicate") || a == QLatin1String("--reject-boot")) {
            // One parse and range check serves all four rates, and the option name then picks the
            // field.
            const double rate = v.toDouble(&ok);
            ok = ok && rate >= 0 && rate <= 1;
            if (a == QLatin1String("--drop"))
                c.dropRate = rate;
            else if (a == QLatin1String("--corrupt"))
                c.corruptRate = rate;
            else if (a == QLatin1String("--duplicate"))
                c.duplicateRate = rate;
            else
                c.bootRejectRate = rate;
        } else if (a == QLatin1String("--late")) {
            // The value has the form CMD=MS: "XB=300" delays XB by 300 ms. A missing "=", an empty
            // command as in "=300", or a negative delay fails.
            const int eq = v.indexOf(QLatin1Char('='));
            const int ms = eq > 0 ? v.mid(eq + 1).toInt(&ok) : -1;
            ok = ok && eq > 0 && ms >= 0;
            c.lateCommands.insert(v.left(eq).toLatin1(), ms);
        } else if (a == QLatin1String("--never")) {
            // -1 in the same table as --late stands for no answer. usage documents * as meaning
            // every command.
            c.lateCommands.insert(v.toLatin1(), -1);
        } else if (a == QLatin1String("--short-page")) {
            const int page = v.toInt(&ok);
            ok = ok && page >= 0;
            c.shortPages.append(page);
        } else if (a == QLatin1String("--bad-check")) {
            // Takes R=K with a separate ok flag for each half, so both numbers must parse. "26=2"
            // sends record 26 with a wrong check byte the first two times.
            const int eq = v.indexOf(QLatin1Char('='));
            bool countOk = false;
            const int record = eq > 0 ? v.left(eq).toInt(&ok) : -1;
            const int times = eq > 0 ? v.mid(eq + 1).toInt(&countOk) : -1;
            ok = ok && countOk && record >= 0 && times >= 0;
            c.badCheckRecords.insert(record, times);
        } else if (a == QLatin1String("--bad-write") || a == QLatin1String("--nok-write")) {
            // Parsed as hex, so "1A" means 26. Both options share the range check, and the
            // conditional expression picks which field receives the address.
            const int address = v.toInt(&ok, 16);
            ok = ok && address >= 0 && address <= 0xFFFF;
            (a == QLatin1String("--bad-write") ? c.badWriteAddress : c.nokWriteAddress) = address;
        } else if (a == QLatin1String("--firmware-bytes")) {
            c.firmwareBytes = v.toInt(&ok);
            ok = ok && c.firmwareBytes > 0;
        } else if (a == QLatin1String("--reject-boot-first")) {
            c.bootRejectFirst = v.toInt(&ok);
            ok = ok && c.bootRejectFirst >= 0;
        } else if (a == QLatin1String("--boot-stall-after")) {
            c.bootStallAfter = v.toInt(&ok);
            ok = ok && c.bootStallAfter >= 0;
        } else if (a == QLatin1String("--boot-erase-preamble")) {
            c.bootErasePreamble = v.toLatin1();
        } else {
            return fail(QStringLiteral("unknown option: %1").arg(a));
        }
        // Each branch folds its range check into ok, and this single test covers all of them.
        if (!ok)
            return fail(QStringLiteral("bad value for %1: %2").arg(a, v));
    }
    return true;
}

} // namespace trovik::emu
