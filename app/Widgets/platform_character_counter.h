#pragma once

#include "UI/icons.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;

// A platform a post is written for, with its label and its limit in characters.
class PlatformPreset final {
public:
    enum Value { twitter, instagram, tiktok, youtubeTitle, youtubeDescription, linkedin };

    constexpr PlatformPreset(Value value = twitter) : _value(value) {}
    constexpr Value value() const { return _value; }
    QString label() const;
    int limit() const;
    AppIcon icon() const;
    // "PlatformPreset." and the value's name.
    QString toString() const;

    friend constexpr bool operator==(PlatformPreset a, PlatformPreset b) { return a._value == b._value; }

private:
    Value _value;
};

// Where a length stands against its limit, and what the counter shows for it.
struct CharacterCount {
    enum class State { normal, near, over };
    int length = 0;
    int limit = 280;
    double share = 0;     // length / limit within 0..1
    State state = State::normal;
    int tokens = 0;       // the estimate of model tokens
    int excess = 0;       // characters past the limit

    static CharacterCount of(int length, int limit);
};

// Digits with "," between groups of three: 1234567 gives "1,234,567".
QString _formatNumber(int value);

// A row under a text field: the preset's chip, the token estimate, and the length against the
// limit, amber near it and red past it with the excess.
class PlatformCharacterCounter final : public QWidget {
    Q_OBJECT
public:
    // The editor is a QLineEdit, QTextEdit or QPlainTextEdit that the caller owns.
    PlatformCharacterCounter(QWidget *editor, std::optional<int> maxLength = std::nullopt,
                             std::optional<PlatformPreset> preset = std::nullopt,
                             std::optional<QString> label = std::nullopt, QWidget *parent = nullptr);

    static PlatformCharacterCounter *twitter(QWidget *editor, QWidget *parent = nullptr);
    static PlatformCharacterCounter *instagram(QWidget *editor, QWidget *parent = nullptr);
    static PlatformCharacterCounter *tiktok(QWidget *editor, QWidget *parent = nullptr);
    static PlatformCharacterCounter *linkedin(QWidget *editor, QWidget *parent = nullptr);
    static PlatformCharacterCounter *youtubeTitle(QWidget *editor, QWidget *parent = nullptr);
    static PlatformCharacterCounter *youtubeDesc(QWidget *editor, QWidget *parent = nullptr);

    int limit() const;
    std::optional<QString> label() const;
    CharacterCount count() const;
    QString countText() const;
    QColor countColor() const;
    bool showsChip() const;
    QString tokensText() const;   // empty when hidden
    QString excessText() const;   // empty when hidden

private:
    QString editorText() const;
    void refresh();

    QPointer<QWidget> _editor;
    std::optional<int> _maxLength;
    std::optional<PlatformPreset> _preset;
    std::optional<QString> _label;
    QWidget *_chip = nullptr;
    QLabel *_tokens = nullptr;
    QLabel *_excess = nullptr;
    QLabel *_count = nullptr;
    class _CounterRing *_ring = nullptr;
    QColor _countColor;
};
