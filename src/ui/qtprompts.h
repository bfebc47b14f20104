#pragma once
#include "operations/prompts.h"

class QWidget;

namespace trovik {

// The real prompts: Qt message boxes and file dialogs.
class QtPrompts : public Prompts
{
public:
    explicit QtPrompts(QWidget *parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget *parent) { m_parent = parent; }

    void message(const QString &text, const QString &title, Icon icon) override;
    bool askYesNo(const QString &text, const QString &title, Icon icon) override;
    bool askYesNoDefaultNo(const QString &text, const QString &title, Icon icon) override;
    bool messageWithChoice(const QString &text, const QString &title, Icon icon, const QString &choice) override;
    FileChoice openFile(const FileRequest &request) override;
    FileChoice saveFile(const FileRequest &request) override;
    void beep(bool error) override;

    // "Label|*.csv|Label|*.txt" to Qt's "Label (*.csv);;Label (*.txt)".
    static QStringList qtFilters(const QString &filter);

private:
    // The window a box or file dialog belongs to: the active one of this
    // program, else the main window.
    QWidget *owner() const;
    QWidget *m_parent;
};

} // namespace trovik
