/*
 * Each prompt call appends a Shown record, then takes its answer from the front of the matching
 * queue. An empty queue gives false, or an empty FileChoice for a file dialog.
 */
#include "fakes/scriptedprompts.h"

namespace trovik::test {

void ScriptedPrompts::message(const QString &text, const QString &title, Icon icon)
{
    shown.append({Shown::Message, text, title, icon, {}, {}, false});
}

bool ScriptedPrompts::messageWithChoice(const QString &text, const QString &title, Icon icon,
                                        const QString &choice)
{
    shown.append({Shown::Message, text, title, icon, {}, choice, false});
    // The choices queue is separate from answers, so scripting one does not shift the other.
    return choices.isEmpty() ? false : choices.dequeue();
}

bool ScriptedPrompts::askYesNo(const QString &text, const QString &title, Icon icon)
{
    shown.append({Shown::Question, text, title, icon, {}, {}, false});
    // Both question kinds take from the same answers queue, in the order they are asked.
    return answers.isEmpty() ? false : answers.dequeue();
}

bool ScriptedPrompts::askYesNoDefaultNo(const QString &text, const QString &title, Icon icon)
{
    shown.append({Shown::Question, text, title, icon, {}, {}, true});
    return answers.isEmpty() ? false : answers.dequeue();
}

Prompts::FileChoice ScriptedPrompts::openFile(const FileRequest &request)
{
    // The request's title is stored as the text too, so texts() lists file dialogs alongside
    // messages.
    shown.append({Shown::OpenFile, request.title, request.title, Icon::None, request, {}, false});
    return files.isEmpty() ? FileChoice{} : files.dequeue();
}

Prompts::FileChoice ScriptedPrompts::saveFile(const FileRequest &request)
{
    shown.append({Shown::SaveFile, request.title, request.title, Icon::None, request, {}, false});
    return files.isEmpty() ? FileChoice{} : files.dequeue();
}

QStringList ScriptedPrompts::texts() const
{
    // The texts come out in the order they were shown, and file dialog titles are included.
    QStringList out;
    for (const Shown &s : shown)
        out << s.text;
    return out;
}

} // namespace trovik::test
