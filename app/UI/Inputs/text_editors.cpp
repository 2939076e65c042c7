/*
 * Gives three unrelated Qt editor classes one interface by trying a cast to each in turn. A null
 * pointer fails the casts as well and is treated like an unsupported widget.
 */
#include "UI/Inputs/text_editors.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace text_editors {

QString text(const QWidget *editor)
{
    if (const auto *line = qobject_cast<const QLineEdit *>(editor))
        return line->text();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(editor))
        return plain->toPlainText();
    if (const auto *rich = qobject_cast<const QTextEdit *>(editor))
        return rich->toPlainText();
    return {};
}

void setText(QWidget *editor, const QString &text)
{
    if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        line->setText(text);   // leaves the cursor at the end, nothing selected
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(editor)) {
        plain->setPlainText(text);
        // setPlainText() leaves the cursor at the start, so it has to be moved.
        plain->moveCursor(QTextCursor::End);
    } else if (auto *rich = qobject_cast<QTextEdit *>(editor)) {
        rich->setPlainText(text);
        rich->moveCursor(QTextCursor::End);
    }
}

// The program's own setText() also emits textChanged, so `changed` runs for it too. The connection
// ends when the editor or the receiver is destroyed.
QMetaObject::Connection onChanged(QWidget *editor, const QObject *receiver, std::function<void()> changed)
{
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        return QObject::connect(line, &QLineEdit::textChanged, receiver, changed);
    if (auto *plain = qobject_cast<QPlainTextEdit *>(editor))
        return QObject::connect(plain, &QPlainTextEdit::textChanged, receiver, changed);
    if (auto *rich = qobject_cast<QTextEdit *>(editor))
        return QObject::connect(rich, &QTextEdit::textChanged, receiver, changed);
    // An empty connection tests as false, which tells the caller that nothing is watched.
    return {};
}

} // namespace text_editors
