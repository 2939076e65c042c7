/*
 * Makes a plain text field that grows with its content and reports Enter as a submission. Each
 * text change runs fitHeight, which fixes the widget's height to what sizeHint computes from the
 * laid-out lines.
 */
#include "Chat/chat_input.h"

#include "Theme/style.h"

#include <QKeyEvent>
#include <QTextBlock>
#include <QTextDocument>

using namespace Qt::StringLiterals;

namespace {
// Longer text keeps the height of six lines and scrolls.
constexpr int kMaxLines = 6;
constexpr int kPadding = 10;
}

ChatInput::ChatInput(QWidget *parent)
    : QPlainTextEdit(parent)
{
    setObjectName(u"chatInput"_s);
    setPlaceholderText(u"Ask anything about this workspace…"_s);
    setAccessibleName(u"Message"_s);
    setFrameShape(QFrame::NoFrame);
    setTabChangesFocus(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    style::addClass(this, u"body-md text-primary"_s);
    setStyleSheet(u"QPlainTextEdit { background: transparent; }"_s);
    connect(this, &QPlainTextEdit::textChanged, this, [this] { fitHeight(); });
    // The empty field has sent no textChanged yet, so its first height is set here.
    fitHeight();
}

void ChatInput::setText(const QString &text)
{
    setPlainText(text);
    // setPlainText leaves the caret at the start.
    QTextCursor cursor = textCursor();
    cursor.movePosition(QTextCursor::End);
    setTextCursor(cursor);
}

int ChatInput::cursorPosition() const
{
    return textCursor().position();
}

QSize ChatInput::sizeHint() const
{
    const int line = fontMetrics().lineSpacing();
    int lines = 0;
    // Counts wrapped lines, not just paragraphs; a block not yet laid out reports none and counts
    // as one.
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        lines += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
    lines = std::clamp(lines, 1, kMaxLines);
    const int margins = int(document()->documentMargin() * 2) + contentsMargins().top() + contentsMargins().bottom();
    return QSize(200, lines * line + margins + 4);
}

void ChatInput::fitHeight()
{
    setFixedHeight(sizeHint().height());
}

void ChatInput::keyPressEvent(QKeyEvent *event)
{
    // Returning without the base class keeps the line break out of the text. Key_Enter is the
    // keypad's key.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !(event->modifiers() & Qt::ShiftModifier)) {
        emit submitted();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}
