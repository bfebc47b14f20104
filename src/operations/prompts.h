#pragma once
#include <QString>

namespace trovik {

// Every question and message the program puts to its user goes through this
// interface: the real one shows Qt dialogs, tests use a scripted one.
class Prompts
{
public:
    enum class Icon { None, Information, Warning, Error, Question };

    struct FileChoice {
        QString path;        // empty when the user cancelled
        int filterIndex = 0; // 0-based index of the filter the user picked
    };

    struct FileRequest {
        QString title;
        QString initialName;   // file name proposed (save) or preselected (open)
        QString initialFolder;
        QString filter;        // "Label|*.ext|Label|*.ext" pairs
        int filterIndex = 0;
        QString defaultExtension; // without the point
        bool overwritePrompt = true;
    };

    // The ending of filter entry `index` ("gpx" for "...|GPX Format|*.gpx",
    // "movebank.csv" for "...|Movebank CSV|*.movebank.csv"); empty when that
    // entry is not one single ending ("*.*", "*.csv;*.txt").
    static QString filterExtension(const QString &filter, int index);
    // A saved file's name as a platform's own save dialog hands it over: a name
    // that does not end in one of the offered types' endings gets the ending
    // of the type chosen in the dialog (the default extension where that type
    // has no single ending), so "trip.2024" becomes "trip.2024.gpx". Empty
    // (cancelled) stays empty; a name ending in an offered ending (any case)
    // or in a point is kept as it is.
    static QString withChosenExtension(const FileChoice &choice, const FileRequest &request);

    virtual ~Prompts() = default;

    // A message box with an OK button. An empty title means the application's title.
    virtual void message(const QString &text, const QString &title = {}, Icon icon = Icon::None) = 0;
    // A message box with OK and one more button labelled `choice`; true when
    // that button was pressed. Where there is no such box it is the plain message.
    virtual bool messageWithChoice(const QString &text, const QString &title, Icon icon, const QString &choice)
    {
        (void)choice;
        message(text, title, icon);
        return false;
    }
    // A Yes/No question; true for Yes.
    virtual bool askYesNo(const QString &text, const QString &title = {}, Icon icon = Icon::Question) = 0;
    // A Yes/No question whose default button is No: before a step that cannot
    // be undone and that the user most likely did not mean.
    virtual bool askYesNoDefaultNo(const QString &text, const QString &title, Icon icon = Icon::Warning)
    {
        return askYesNo(text, title, icon);
    }
    virtual FileChoice openFile(const FileRequest &request) = 0;
    virtual FileChoice saveFile(const FileRequest &request) = 0;
    // Default beep / error sound (the end of a batch run).
    virtual void beep(bool error = false) { (void)error; }
};

} // namespace trovik
