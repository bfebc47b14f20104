#include "cli/clitrace.h"

#include "cli/clilink.h"
#include "cli/command.h"
#include "common/appinfo.h"
#include "files/appfolder.h"
#include "operations/preferences.h"
#include "link/transport.h"
#include "operations/serialtracing.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <iterator>
#include <memory>

namespace trovikctl {

namespace {

// Files larger than this are not copied into the trace's header.
constexpr qint64 kMaxInputBytes = 1024 * 1024;

struct CliTrace {
    std::unique_ptr<trovik::SerialTracing> tracing;
    QStringList command;
    QDateTime started;
    QHash<int, QByteArray> before; // argument index -> digest of the file before the run
    QHash<int, QString> outputs;   // argument index -> the file it asks the command to write
    QSet<QString> written;         // absolute paths of the files the command wrote
};

CliTrace &state()
{
    static CliTrace trace;
    return trace;
}

QByteArray digestOf(const QString &path, qint64 *size = nullptr)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&f);
    if (size)
        *size = f.size();
    return hash.result().toHex();
}

bool namesFile(const QString &arg)
{
    return !arg.startsWith(QLatin1Char('-')) && QFileInfo(arg).isFile();
}

QString absolute(const QString &path)
{
    return QFileInfo(path).absoluteFilePath();
}

// The arguments that name a file for the command to write, with its name:
// "--out FILE" (FILE's index), "--out=FILE", or what the command says it
// writes. "-" is standard output, no file.
QHash<int, QString> outputArguments(const Command &c, const QStringList &args)
{
    QHash<int, QString> at;
    const QString out = QStringLiteral("--out");
    if (!c.outputs) {
        for (int i = 1; i < args.size(); ++i) {
            if (args[i] == out && i + 1 < args.size()) {
                ++i;
                at.insert(i, args[i]);
            } else if (args[i].startsWith(out + QLatin1Char('=')))
                at.insert(i, args[i].mid(out.size() + 1));
        }
    } else {
        // The last argument that spells the name is the one the command took
        // (an input and an output of the same name: the input comes first).
        for (const QString &file : c.outputs(args))
            for (int i = int(args.size()) - 1; i >= 1; --i)
                if (args[i] == file && !at.contains(i)) {
                    at.insert(i, file);
                    break;
                }
    }
    for (auto it = at.begin(); it != at.end();)
        it = it.value().isEmpty() || it.value() == QLatin1String("-") ? at.erase(it) : std::next(it);
    return at;
}

} // namespace

trovik::SerialTracing *cliTracing()
{
    return state().tracing.get();
}

std::unique_ptr<trovik::Transport> traced(std::unique_ptr<trovik::Transport> transport)
{
    trovik::SerialTracing *t = cliTracing();
    return t ? t->wrap(std::move(transport)) : std::move(transport);
}

bool startCliTrace(const QString &path, const Command &c, const QStringList &command, QString *error)
{
    CliTrace &s = state();
    s.command = command;
    s.started = QDateTime::currentDateTimeUtc();
    s.outputs = outputArguments(c, command);
    // The files the command reads ride along, so that it can be run again; a
    // file it only writes does not, whatever it held before.
    QList<QPair<QString, QString>> extra;
    for (int i = 1; i < command.size(); ++i) {
        if (s.outputs.contains(i)) {
            s.before.insert(i, digestOf(s.outputs[i]));
            continue;
        }
        if (!namesFile(command[i]))
            continue;
        s.before.insert(i, digestOf(command[i]));
        QFile f(command[i]);
        if (f.size() <= kMaxInputBytes && f.open(QIODevice::ReadOnly))
            extra.append({QStringLiteral("input"), QString::number(i) + QLatin1Char(' ') +
                                                       QString::fromLatin1(f.readAll().toBase64())});
    }
    // The preferences change what is sent (speed, pacing): a replay needs them.
    QFile setup(trovik::Preferences::setupPath(trovik::appFolderPath()));
    if (setup.open(QIODevice::ReadOnly))
        extra.append({QStringLiteral("setup"), QString::fromLatin1(setup.readAll().toBase64())});
    s.tracing = std::make_unique<trovik::SerialTracing>(QStringLiteral("Trovik GPS Control Center ") +
                                                        QLatin1String(trovik::kAppVersion) +
                                                        QStringLiteral(" (trovikctl)"));
    const QString json = QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(command)).toJson(QJsonDocument::Compact));
    QString ignored; // a command without a port simply records nothing
    if (!s.tracing->recordToFile(path, portEntry(&ignored), json, error, extra)) {
        s.tracing.reset();
        return false;
    }
    return true;
}

void noteOutputWritten(const QString &path)
{
    if (cliTracing())
        state().written.insert(absolute(path));
}

void noteCliFailure(const QString &message)
{
    if (trovik::SerialTracing *t = cliTracing())
        t->note(trovik::SerialTrace::Kind::Outcome, QStringLiteral("message ") + message);
}

void finishCliTrace(int exitStatus)
{
    CliTrace &s = state();
    if (!s.tracing)
        return;
    // Files the command wrote: the outputs it was asked for whenever it wrote
    // them, and any other file named that is new or changed.
    for (int i = 1; i < s.command.size(); ++i) {
        const bool output = s.outputs.contains(i);
        const QString file = output ? s.outputs[i] : s.command[i];
        if ((!output && file.startsWith(QLatin1Char('-'))) || !QFileInfo(file).isFile())
            continue;
        qint64 size = 0;
        const QByteArray digest = digestOf(file, &size);
        const bool written = output && s.written.contains(absolute(file));
        if (!written && s.before.value(i) == digest)
            continue;
        s.tracing->note(trovik::SerialTrace::Kind::Outcome,
                        QStringLiteral("file %1 %2 %3").arg(i).arg(size).arg(QString::fromLatin1(digest)));
    }
    s.tracing->note(trovik::SerialTrace::Kind::Outcome, QStringLiteral("exit %1").arg(exitStatus));
    s.tracing->stop();
    s.tracing.reset();
}

} // namespace trovikctl
