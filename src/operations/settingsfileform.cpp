/*
 * Carries settings-file entries to and from the settings editor's models. valueText() reads each
 * entry's control according to its form, and save() lets SettingsFile decide which entries are
 * written and in what order. Each load path goes through apply(), which pushes every parsed value
 * through the ControlModel setters, so the models' change rules run. Code entries skip the
 * controls and use SettingsModel's U1, U2 and U3 directly.
 */
#include "operations/settingsfileform.h"

#include "operations/controlmodel.h"
#include "operations/settingsmodel.h"
#include "common/textnum.h"

#include <QFile>

namespace trovik {

using FileForm = SettingsFile::Form;
using FileWindow = SettingsFile::Window;

const ControlModel &SettingsFileForm::model(const SettingsModel &s, FileWindow w)
{
    // Config and Camera have their own models; any other window, Main or Codes, maps to main().
    return w == FileWindow::Config ? s.config() : w == FileWindow::Camera ? s.camera() : s.main();
}

ControlModel &SettingsFileForm::model(SettingsModel &s, FileWindow w)
{
    return w == FileWindow::Config ? s.config() : w == FileWindow::Camera ? s.camera() : s.main();
}

QString SettingsFileForm::valueText(const SettingsModel &s, const Entry &e)
{
    // Text and Cell return the control's text as stored. Check returns its numeric value. Option
    // returns "True" only for exactly 1. Code reads U1 or U2 by key, and any other key reads U3.
    switch (e.form) {
    case FileForm::Text:
    case FileForm::Cell:
        return model(s, e.window).text(e.key);
    case FileForm::Check:
        return QString::number(model(s, e.window).value(e.key));
    case FileForm::Option:
        return model(s, e.window).value(e.key) == 1 ? QStringLiteral("True") : QStringLiteral("False");
    case FileForm::Code:
        return signedNumber(e.key == QLatin1String("U1") ? s.U1 : e.key == QLatin1String("U2") ? s.U2 : s.U3);
    }
    return {};
}

QByteArray SettingsFileForm::save(const SettingsModel &s)
{
    // SettingsFile::text picks the entries and their order; this lambda only supplies each value.
    return SettingsFile::text([&s](const Entry &e) { return valueText(s, e); });
}

bool SettingsFileForm::save(const SettingsModel &s, const QString &path, QString *error)
{
    return SettingsFile::write(path, save(s), error);
}

void SettingsFileForm::applyValue(SettingsModel &s, const SettingsFile::DraftValue &v)
{
    const Entry &e = *v.entry;
    switch (e.form) {
    case FileForm::Text:
    case FileForm::Cell:
        model(s, e.window).setText(e.key, v.text);
        break;
    case FileForm::Check:
        model(s, e.window).setValue(e.key, v.state);
        break;
    case FileForm::Option: {
        ControlModel &m = model(s, e.window);
        // A selected option goes through select() so that the group's selection moves. An
        // unselected one only zeroes its own item, which leaves the group's other items alone.
        if (v.on)
            m.select(e.group, e.index);
        else
            m.setValue(e.key, 0);
        break;
    }
    case FileForm::Code:
        // U3 is an int, so a code with a fraction is cut when stored there; U1 and U2 take the
        // code as parsed.
        if (e.key == QLatin1String("U1"))
            s.U1 = v.code;
        else if (e.key == QLatin1String("U2"))
            s.U2 = v.code;
        else
            s.U3 = static_cast<int>(v.code);
        break;
    }
}

QString SettingsFileForm::applyLine(SettingsModel &s, const QByteArray &line, QString *key, QString *value)
{
    SettingsFile::DraftValue v;
    // A non-empty reason means the line was not applied and the model is untouched.
    const QString reason = SettingsFile::parseLine(line, &v, key, value);
    if (reason.isEmpty())
        applyValue(s, v);
    return reason;
}

SettingsFile::LoadResult SettingsFileForm::apply(SettingsModel &s, const SettingsFile::Draft &draft)
{
    // Values apply in draft order, so each field rule sees the fields applied before it.
    for (const SettingsFile::DraftValue &v : draft.values)
        applyValue(s, v);
    // The summary comes from the draft alone, so the retry text below is the file's own text.
    const LoadResult result = SettingsFile::summary(draft);
    // The retry delay stands before the intervals in the file, so its rule saw
    // the window's old intervals; once more against the loaded ones, so that a
    // saved delay above the old interval comes back as saved.
    const auto retry = result.values.constFind(QStringLiteral("Text_Retry"));
    if (retry != result.values.constEnd())
        s.main().setText(QStringLiteral("Text_Retry"), *retry);
    return result;
}

SettingsFile::LoadResult SettingsFileForm::load(SettingsModel &s, QIODevice &device)
{
    return apply(s, SettingsFile::parse(device));
}

SettingsFile::LoadResult SettingsFileForm::load(SettingsModel &s, const QByteArray &bytes)
{
    return apply(s, SettingsFile::parse(bytes));
}

bool SettingsFileForm::load(SettingsModel &s, const QString &path, LoadResult *result, QString *error)
{
    QFile f(path);
    // When the file cannot be opened nothing is applied and `*result` is left as it was.
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    const LoadResult r = load(s, f);
    if (result)
        *result = r;
    return true;
}

} // namespace trovik
