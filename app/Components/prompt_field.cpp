/*
 * Reads and replaces the text of three unrelated Qt editor classes through one interface, probing
 * the type with qobject_cast, which gives null for a deleted or unsupported editor.
 */
#include "Components/prompt_field.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextEdit>

QString PromptField::text() const
{
    if (auto *line = qobject_cast<QLineEdit *>(_editor))
        return line->text();
    if (auto *plain = qobject_cast<QPlainTextEdit *>(_editor))
        return plain->toPlainText();
    if (auto *rich = qobject_cast<QTextEdit *>(_editor))
        return rich->toPlainText();
    return {};
}

// Setting the text this way also clears the editor's own undo history, so a caller that offers
// undo must keep text() beforehand.
void PromptField::replaceAll(const QString &text) const
{
    if (auto *line = qobject_cast<QLineEdit *>(_editor)) {
        line->setText(text);
        line->setCursorPosition(int(text.size()));
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(_editor)) {
        plain->setPlainText(text);
        plain->moveCursor(QTextCursor::End);
    } else if (auto *rich = qobject_cast<QTextEdit *>(_editor)) {
        rich->setPlainText(text);
        rich->moveCursor(QTextCursor::End);
    }
}

void PromptField::focus() const
{
    if (_editor)
        _editor->setFocus(Qt::OtherFocusReason);
}
