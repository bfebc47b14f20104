#include "ui/qtprompts.h"

#include "common/appinfo.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace trovik {

namespace {
QMessageBox::Icon qtIcon(Prompts::Icon icon)
{
    switch (icon) {
    case Prompts::Icon::Information: return QMessageBox::Information;
    case Prompts::Icon::Warning: return QMessageBox::Warning;
    case Prompts::Icon::Error: return QMessageBox::Critical;
    case Prompts::Icon::Question: return QMessageBox::Question;
    case Prompts::Icon::None: break;
    }
    return QMessageBox::NoIcon;
}

QString titleOr(const QString &title)
{
    return title.isEmpty() ? QString::fromLatin1(kAppTitle) : title;
}
} // namespace

QWidget *QtPrompts::owner() const
{
    // The window the user works in (the batch dialog, Track View, the Read
    // Data window): a box over the main window would raise the main window
    // above the dialog it belongs to.
    QWidget *active = QApplication::activeWindow();
    if (active && active->isVisible() && !qobject_cast<QMessageBox *>(active) && !qobject_cast<QFileDialog *>(active))
        return active;
    return m_parent;
}

void QtPrompts::message(const QString &text, const QString &title, Icon icon)
{
    QMessageBox box(qtIcon(icon), titleOr(title), text, QMessageBox::Ok, owner());
    box.exec();
}

bool QtPrompts::messageWithChoice(const QString &text, const QString &title, Icon icon, const QString &choice)
{
    QMessageBox box(qtIcon(icon), titleOr(title), text, QMessageBox::Ok, owner());
    QPushButton *extra = box.addButton(choice, QMessageBox::ActionRole);
    box.setDefaultButton(QMessageBox::Ok);
    box.exec();
    return box.clickedButton() == extra;
}

bool QtPrompts::askYesNo(const QString &text, const QString &title, Icon icon)
{
    QMessageBox box(qtIcon(icon), titleOr(title), text, QMessageBox::Yes | QMessageBox::No, owner());
    return box.exec() == QMessageBox::Yes;
}

bool QtPrompts::askYesNoDefaultNo(const QString &text, const QString &title, Icon icon)
{
    // Enter and Escape both keep what is there.
    QMessageBox box(qtIcon(icon), titleOr(title), text, QMessageBox::Yes | QMessageBox::No, owner());
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

QStringList QtPrompts::qtFilters(const QString &filter)
{
    QStringList out;
    const QStringList parts = filter.split(QLatin1Char('|'));
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString patterns = QLatin1Char('(') + QString(parts.at(i + 1)).replace(QLatin1Char(';'), QLatin1Char(' '))
                                 + QLatin1Char(')');
        // "GPX Format (*.gpx)" names its pattern already.
        out << (parts.at(i).endsWith(patterns) ? parts.at(i) : parts.at(i) + QLatin1Char(' ') + patterns);
    }
    return out;
}

namespace {
// As the platforms' own save dialogs do, a name without an ending gets the
// ending of the file type chosen when the user accepts, not always the default
// one; the overwrite question then asks about the file really meant.
class FileDialog : public QFileDialog
{
public:
    FileDialog(QWidget *parent, const Prompts::FileRequest &r) : QFileDialog(parent, r.title, r.initialFolder), m_r(r) {}

    void accept() override
    {
        if (acceptMode() == AcceptSave) {
            const QString ext = Prompts::filterExtension(m_r.filter, int(nameFilters().indexOf(selectedNameFilter())));
            setDefaultSuffix(ext.isEmpty() ? m_r.defaultExtension : ext);
        }
        QFileDialog::accept();
    }

private:
    Prompts::FileRequest m_r;
};
} // namespace

static Prompts::FileChoice runDialog(QWidget *parent, const Prompts::FileRequest &r, bool save)
{
    FileDialog dialog(parent, r);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    const QStringList filters = QtPrompts::qtFilters(r.filter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        dialog.selectNameFilter(filters.value(r.filterIndex, filters.first()));
    }
    if (!r.defaultExtension.isEmpty())
        dialog.setDefaultSuffix(r.defaultExtension);
    if (!r.overwritePrompt)
        dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (!r.initialName.isEmpty())
        dialog.selectFile(r.initialName);
    Prompts::FileChoice choice;
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return choice;
    choice.path = dialog.selectedFiles().first();
    choice.filterIndex = qMax(0, static_cast<int>(filters.indexOf(dialog.selectedNameFilter())));
    if (save) // a platform dialog may hand the name over as typed
        choice.path = Prompts::withChosenExtension(choice, r);
    return choice;
}

Prompts::FileChoice QtPrompts::openFile(const FileRequest &request)
{
    return runDialog(owner(), request, false);
}

Prompts::FileChoice QtPrompts::saveFile(const FileRequest &request)
{
    return runDialog(owner(), request, true);
}

void QtPrompts::beep(bool)
{
    QApplication::beep();
}

} // namespace trovik
