#pragma once
#include "operations/prompts.h"

#include <QList>
#include <QQueue>
#include <QStringList>

namespace trovik::test {

// Records every message and question, answers from a script. Unscripted
// questions answer No; unscripted file dialogs are cancelled.
class ScriptedPrompts : public Prompts
{
public:
    struct Shown {
        enum Type { Message, Question, OpenFile, SaveFile } type;
        QString text;
        QString title;
        Icon icon;
        FileRequest request;
        QString choice; // a message's extra button, if it had one
        bool defaultNo = false; // a question whose default button is No
    };

    void message(const QString &text, const QString &title, Icon icon) override;
    bool askYesNo(const QString &text, const QString &title, Icon icon) override;
    // Recorded as a question with `defaultNo`; answered from `answers` like the others.
    bool askYesNoDefaultNo(const QString &text, const QString &title, Icon icon) override;
    // Recorded as a message; answered from `choices` (unscripted: OK).
    bool messageWithChoice(const QString &text, const QString &title, Icon icon, const QString &choice) override;
    FileChoice openFile(const FileRequest &request) override;
    FileChoice saveFile(const FileRequest &request) override;
    void beep(bool error) override { beeps.append(error); }

    QQueue<bool> answers;
    QQueue<bool> choices;
    QQueue<FileChoice> files;
    QList<Shown> shown;
    QList<bool> beeps;

    QStringList texts() const;
    void clear() { shown.clear(); beeps.clear(); }
};

} // namespace trovik::test
