#pragma once

#include <QMetaObject>
#include <QString>

#include <functional>

class QObject;
class QWidget;

// The three kinds of text editor that widgets wrap (QLineEdit, QPlainTextEdit, QTextEdit) read,
// written and watched alike; any other widget has no text and never changes.
namespace text_editors {

QString text(const QWidget *editor);
// Replaces the whole text; the cursor ends after it with nothing selected.
void setText(QWidget *editor, const QString &text);
// Calls `changed` in the receiver's context whenever the editor's text changes.
QMetaObject::Connection onChanged(QWidget *editor, const QObject *receiver, std::function<void()> changed);

} // namespace text_editors
