#include "UI/Inputs/text_limit.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QValidator>

#include <algorithm>

TextLimit::TextLimit(QPlainTextEdit *editor, int limit)
    : QObject(editor), _plain(editor), _limit(limit), _before(editor->toPlainText())
{
    connect(editor, &QPlainTextEdit::textChanged, this, &TextLimit::holdPlain);
    setLimit(limit);
}

namespace {

// A line edit checks the user's edits, not the program's, with its validator: that is where an
// edit can still be changed before anyone hears of it.
class TextLimitValidator final : public QValidator {
public:
    TextLimitValidator(QLineEdit *editor, const int *limit, const QString *before)
        : QValidator(editor), _editor(editor), _limit(limit), _before(before)
    {
    }
    State validate(QString &input, int &caret) const override
    {
        // The program's setText leaves the editor unmodified.
        if (!_editor->isModified())
            return Acceptable;
        if (const auto held = TextLimit::cut(*_before, input, caret, *_limit)) {
            input = held->text;
            caret = held->caret;
        }
        return Acceptable;
    }

private:
    QLineEdit *_editor;
    const int *_limit;
    const QString *_before;
};

} // namespace

TextLimit::TextLimit(QLineEdit *editor, int limit) : QObject(editor), _line(editor), _limit(limit), _before(editor->text())
{
    editor->setValidator(new TextLimitValidator(editor, &_limit, &_before));
    connect(editor, &QLineEdit::textChanged, this, [this](const QString &text) { _before = text; });
}

void TextLimit::setLimit(int limit)
{
    _limit = limit;
    if (_plain) {
        if (_plain->document()->characterCount() - 1 <= limit)
            return;
        const int caret = std::min(_plain->textCursor().position(), limit);
        _cutting = true;
        QTextCursor cursor(_plain->document());
        cursor.setPosition(limit);
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        placePlainCaret(caret);
        _cutting = false;
        _before = _plain->toPlainText();
        return;
    }
    const QString text = _line->text();
    if (text.size() <= limit)
        return;
    const int caret = std::min(_line->cursorPosition(), limit);
    _line->setText(text.left(limit));
    _line->setCursorPosition(caret);
}

void TextLimit::placePlainCaret(int position)
{
    QTextCursor caret = _plain->textCursor();
    caret.setPosition(position);
    _plain->setTextCursor(caret);
}

std::optional<TextLimit::Cut> TextLimit::cut(const QString &before, const QString &after, int caret, int limit)
{
    if (after.size() <= limit || after.size() <= before.size())
        return std::nullopt;  // within the limit, or an edit that shortened the text
    caret = std::clamp(caret, 0, int(after.size()));
    // What follows the caret was there before; what precedes the insertion is the common start.
    qsizetype suffix = after.size() - caret;
    if (suffix > before.size() || QStringView(after).right(suffix) != QStringView(before).right(suffix))
        suffix = 0;
    qsizetype prefix = 0;
    const qsizetype prefixRoom = std::min<qsizetype>(after.size() - suffix, before.size() - suffix);
    while (prefix < prefixRoom && after.at(prefix) == before.at(prefix))
        ++prefix;
    const qsizetype inserted = after.size() - suffix - prefix;
    // Over the limit before the edit, the text stays as it was and nothing is inserted.
    const qsizetype kept = std::clamp<qsizetype>(limit - prefix - suffix, 0, inserted);
    return Cut{after.left(prefix + kept) + after.right(suffix), int(prefix + kept)};
}

void TextLimit::holdPlain()
{
    if (_cutting)
        return;
    const QString after = _plain->toPlainText();
    const auto held = cut(_before, after, _plain->textCursor().position(), _limit);
    if (held) {
        // Only the characters past the limit go, through a cursor, so undo keeps working.
        _cutting = true;
        // Through a cursor, so the rest of the undo history stays.
        QTextCursor cursor(_plain->document());
        cursor.setPosition(held->caret);
        cursor.setPosition(held->caret + int(after.size() - held->text.size()), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        placePlainCaret(held->caret);
        _cutting = false;
    }
    _before = _plain->toPlainText();
}
