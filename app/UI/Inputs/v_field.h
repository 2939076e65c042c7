#pragma once

#include "UI/icons.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;
class QPlainTextEdit;
class TextLimit;
class QHBoxLayout;
class QVBoxLayout;
class ClearFieldButton;
class VField;

// The prompt-side tools a field can offer next to its text.
enum class PromptTool { history, improver, dictation };

// What a VField is built with; the text lives in the field (field->text(), setText()).
struct VFieldOptions {
    QString label;                      // the placeholder
    QString hint;                       // appended as " · hint" when not empty
    std::optional<AppIcon> icon;        // leading icon, when no prefix is given
    int maxLines = 1;
    std::optional<int> minLines;
    std::optional<int> maxLength;       // hard limit, no counter
    int animationDelayMs = 0;           // 0: no entrance animation
    bool readOnly = false;
    bool enableDictation = false;
    bool enablePromptImprover = false;
    bool enablePromptHistory = false;
    QString taskType = QStringLiteral("general");
    QString draftKey;                   // auto-saves the text as a draft under this key
    bool obscureText = false;
    QWidget *suffix = nullptr;          // replaces the whole trailing area (the field owns it)
    QWidget *prefix = nullptr;          // replaces the leading icon (the field owns it)
    QString initialText;
    std::function<void(const QString &)> onChanged;
    std::function<void(const QString &)> onSubmitted;
    std::function<void()> onTap;
    std::function<void()> onSubmitShortcut;   // Ctrl+Enter or Meta+Enter
    // Chainable setters: VFieldOptions{}.withLabel(...).withIcon(...).
    VFieldOptions withLabel(decltype(label) value) const { auto copy = *this; copy.label = std::move(value); return copy; }
    VFieldOptions withHint(decltype(hint) value) const { auto copy = *this; copy.hint = std::move(value); return copy; }
    VFieldOptions withIcon(decltype(icon) value) const { auto copy = *this; copy.icon = std::move(value); return copy; }
    VFieldOptions withMaxLines(decltype(maxLines) value) const { auto copy = *this; copy.maxLines = std::move(value); return copy; }
    VFieldOptions withMinLines(decltype(minLines) value) const { auto copy = *this; copy.minLines = std::move(value); return copy; }
    VFieldOptions withMaxLength(decltype(maxLength) value) const { auto copy = *this; copy.maxLength = std::move(value); return copy; }
    VFieldOptions withAnimationDelayMs(decltype(animationDelayMs) value) const { auto copy = *this; copy.animationDelayMs = std::move(value); return copy; }
    VFieldOptions withReadOnly(decltype(readOnly) value) const { auto copy = *this; copy.readOnly = std::move(value); return copy; }
    VFieldOptions withEnableDictation(decltype(enableDictation) value) const { auto copy = *this; copy.enableDictation = std::move(value); return copy; }
    VFieldOptions withEnablePromptImprover(decltype(enablePromptImprover) value) const { auto copy = *this; copy.enablePromptImprover = std::move(value); return copy; }
    VFieldOptions withEnablePromptHistory(decltype(enablePromptHistory) value) const { auto copy = *this; copy.enablePromptHistory = std::move(value); return copy; }
    VFieldOptions withTaskType(decltype(taskType) value) const { auto copy = *this; copy.taskType = std::move(value); return copy; }
    VFieldOptions withDraftKey(decltype(draftKey) value) const { auto copy = *this; copy.draftKey = std::move(value); return copy; }
    VFieldOptions withObscureText(decltype(obscureText) value) const { auto copy = *this; copy.obscureText = std::move(value); return copy; }
    VFieldOptions withSuffix(decltype(suffix) value) const { auto copy = *this; copy.suffix = std::move(value); return copy; }
    VFieldOptions withPrefix(decltype(prefix) value) const { auto copy = *this; copy.prefix = std::move(value); return copy; }
    VFieldOptions withInitialText(decltype(initialText) value) const { auto copy = *this; copy.initialText = std::move(value); return copy; }
    VFieldOptions withOnChanged(decltype(onChanged) value) const { auto copy = *this; copy.onChanged = std::move(value); return copy; }
    VFieldOptions withOnSubmitted(decltype(onSubmitted) value) const { auto copy = *this; copy.onSubmitted = std::move(value); return copy; }
    VFieldOptions withOnTap(decltype(onTap) value) const { auto copy = *this; copy.onTap = std::move(value); return copy; }
    VFieldOptions withOnSubmitShortcut(decltype(onSubmitShortcut) value) const { auto copy = *this; copy.onSubmitShortcut = std::move(value); return copy; }
};

// The studio's text field: a filled, rounded surface with optional leading icon, clear button,
// prompt tools, submit shortcut, entrance animation and draft auto-save.
class VField final : public QWidget {
    Q_OBJECT
public:
    enum class InputAction { newline, done, send };

    // Builds the dictation, prompt-improvement and prompt-history buttons; the prompt inputs
    // register it. Without one those buttons are left out.
    using PromptToolFactory = std::function<QWidget *(VField *field, PromptTool tool, const QString &taskType, int iconSize)>;
    static void setPromptToolFactory(PromptToolFactory factory);
    // Attaches draft auto-save to a field with a draft key (may place a banner with setBanner).
    using DraftAutoSaveHook = std::function<void(VField *field, const QString &draftKey)>;
    static void setDraftAutoSaveHook(DraftAutoSaveHook hook);

    explicit VField(VFieldOptions options, QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);
    void clear();
    bool hasText() const { return _hasText; }
    QString placeholder() const;
    bool isMultiLine() const;
    InputAction inputAction() const;
    bool clearButtonVisible() const;
    const VFieldOptions &options() const { return _options; }
    // A limit that changes after the field is built (a longer text is cut at its end).
    void setMaxLength(int limit);

    // The editor inside: a QLineEdit for one line, else a QPlainTextEdit.
    QWidget *editor() const;
    QLineEdit *lineEdit() const { return _line; }
    QPlainTextEdit *textEdit() const { return _multi; }
    // A view shown above the field (the draft recovery banner).
    void setBanner(QWidget *banner);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void textChanged(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildEditor();
    void buildTrailing();
    void onTextChanged();
    void updateClearButton();
    void updateHeight();
    QRect surfaceRect() const;
    int lineHeight() const;

    VFieldOptions _options;
    QVBoxLayout *_outer = nullptr;
    QWidget *_surface = nullptr;
    QHBoxLayout *_row = nullptr;
    QLineEdit *_line = nullptr;
    QPlainTextEdit *_multi = nullptr;
    TextLimit *_limit = nullptr;  // owned by the editor
    QPointer<ClearFieldButton> _clear;
    QPointer<QWidget> _banner;
    bool _hasText = false;
    bool _focused = false;
    bool _clearInToolsRow = false;
    bool _settingText = false;
    bool _building = false;
};

// The close mark of a field: fades and scales in when it appears.
class ClearFieldButton final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qreal progress READ progress WRITE setProgress)
public:
    explicit ClearFieldButton(QWidget *parent = nullptr);
    qreal progress() const { return _progress; }
    void setProgress(qreal p);
    void appear();
    QSize sizeHint() const override { return QSize(34, 34); }

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    qreal _progress = 1.0;
};

namespace v_field {

// Makes a bare text field fit inside a card: no border in any state, the hint in the tertiary
// text colour, the given padding. While the field has the focus, the card it sits on carries
// the "focused" class, which draws the ring.
struct CardDecoration {
    QMargins contentPadding = QMargins(16, 14, 16, 14);
    bool isDense = false;
    std::optional<AppIcon> prefixIcon;
    std::optional<AppIcon> suffixIcon;
};
void cardTextFieldDecoration(QWidget *editor, const QString &hint, CardDecoration decoration = CardDecoration());

} // namespace v_field
