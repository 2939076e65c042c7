#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

// The text of a prompt editor (a QLineEdit, QPlainTextEdit or QTextEdit) as the prompt-side
// buttons read and replace it. The buttons never own the editor; once it is gone every call is
// harmless and text() is empty.
class PromptField {
public:
    PromptField() = default;
    explicit PromptField(QWidget *editor) : _editor(editor) {}

    QWidget *editor() const { return _editor; }
    bool isValid() const { return !_editor.isNull(); }
    QString text() const;
    // Replaces the whole value and collapses the caret at its end.
    void replaceAll(const QString &text) const;
    void focus() const;

private:
    QPointer<QWidget> _editor;
};
