#pragma once

#include <QObject>
#include <QString>

#include <optional>

class QLineEdit;
class QPlainTextEdit;

// Holds an editor's text within a number of characters. An edit that goes past the limit keeps
// as much of what it inserted as fits, where it was inserted, and the caret stays at the end of
// what was kept, so the next key lands where the user is typing. Deleting is never held back.
// A line edit holds only the user's edits (through its validator, which this takes): a longer
// text the program sets stays whole.
class TextLimit final : public QObject {
    Q_OBJECT
public:
    TextLimit(QPlainTextEdit *editor, int limit);
    TextLimit(QLineEdit *editor, int limit);

    int limit() const { return _limit; }
    // A lower limit cuts a longer text at its end.
    void setLimit(int limit);

    struct Cut {
        QString text;
        int caret = 0;
    };
    // The edit from `before` to `after`, its insertion ending at `caret` in `after`, held within
    // `limit`; nothing when it needs no cut.
    static std::optional<Cut> cut(const QString &before, const QString &after, int caret, int limit);

private:
    void holdPlain();
    void placePlainCaret(int position);

    QPlainTextEdit *_plain = nullptr;  // the editor is the parent
    QLineEdit *_line = nullptr;
    int _limit = 0;
    QString _before;
    bool _cutting = false;
};
