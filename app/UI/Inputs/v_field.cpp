/*
 * Builds a text input around a Qt editor picked once from the options, and paints the rounded fill
 * and border behind it. Text changes go through one handler that updates the clear button, the
 * caller's callback and the signal; two flags keep text set by code away from the callback. The
 * prompt tool factory and the draft hook are shared by all fields and read during construction, so
 * they must be registered before a field is built. A separate helper styles a plain Qt editor to
 * sit in a card and marks that card while the editor has focus.
 */
#include "UI/Inputs/v_field.h"

#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Inputs/text_limit.h"
#include "UI/kit_settings.h"
#include "UI/motion_effect.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int kFieldRadius = 12;
constexpr int kFieldPadH = 16;
constexpr int kFieldPadV = 14;
constexpr int kFieldIconSize = 20;
constexpr int kFieldIconPad = 14;
constexpr int kClearAppearMs = 200;
constexpr int kEntranceMs = 400;

// The function-local static is created at first use and holds an empty function until one is
// registered, so callers test it before the call.
VField::PromptToolFactory &toolFactory()
{
    static VField::PromptToolFactory factory;
    return factory;
}

VField::DraftAutoSaveHook &draftHook()
{
    static VField::DraftAutoSaveHook hook;
    return hook;
}

// Accepts the main and the keypad Enter key. Testing both modifiers covers Ctrl and Command on
// macOS, where Qt swaps the two; further modifiers such as Shift don't prevent a match.
bool isSubmitShortcut(const QKeyEvent *key)
{
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    return enter && (key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier));
}

// The leading icon with its padding, painted in the tertiary text colour.
class LeadingIcon final : public QWidget {
public:
    explicit LeadingIcon(AppIcon icon) : _icon(icon)
    {
        // 14 + 20 + 14 makes the widget 48 wide, so the icon brings its own side padding. Mouse
        // events pass through to whatever lies behind it.
        setFixedSize(kFieldIconPad * 2 + kFieldIconSize, kFieldIconSize);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        icons::paint(p, QRectF(kFieldIconPad, 0, kFieldIconSize, kFieldIconSize), _icon, AppThemeContext::colors().textTertiary);
    }

private:
    AppIcon _icon;
};

} // namespace

void VField::setPromptToolFactory(PromptToolFactory factory) { toolFactory() = std::move(factory); }

void VField::setDraftAutoSaveHook(DraftAutoSaveHook hook) { draftHook() = std::move(hook); }

VField::VField(VFieldOptions options, QWidget *parent)
    : QWidget(parent), _options(std::move(options))
{
    setObjectName(u"vField"_s);
    // Only the line editor has a password echo mode, so obscured text forces a single line
    // whatever maxLines asked for.
    if (_options.obscureText)
        _options.maxLines = 1;
    // Zero or negative line counts become 1, which keeps the height calculation and its clamp
    // valid.
    _options.maxLines = qMax(1, _options.maxLines);

    _outer = new QVBoxLayout(this);
    _outer->setContentsMargins(0, 0, 0, 0);
    _outer->setSpacing(8);

    _surface = new QWidget;
    _surface->setObjectName(u"vFieldSurface"_s);
    // The surface only holds the layout and fixes the height. It stays transparent because the
    // field paints the background at the surface's geometry.
    _surface->setAttribute(Qt::WA_TranslucentBackground);
    _row = new QHBoxLayout(_surface);
    _row->setSpacing(0);
    _outer->addWidget(_surface);

    // Leading area: the prefix, else the icon, else the text's own padding.
    int left = kFieldPadH;
    if (_options.prefix) {
        _row->addWidget(_options.prefix, 0, Qt::AlignVCenter);
        // A prefix or icon takes over the left edge, so the 16 px text padding is dropped rather
        // than added to it.
        left = 0;
    } else if (_options.icon) {
        _row->addWidget(new LeadingIcon(*_options.icon), 0, Qt::AlignVCenter);
        left = 0;
    }
    // One line centres in the surface; several lines keep the vertical padding themselves.
    const int padV = (!_options.obscureText && _options.maxLines > 1) ? kFieldPadV : 0;
    _row->setContentsMargins(left, padV, 0, padV);

    // While this is set, the initial text doesn't reach onChanged. The handler is run by hand
    // below because the editor's signal is connected only after the initial text is in place; that
    // run sets the has-text state and shows the clear button if needed.
    _building = true;
    buildEditor();
    buildTrailing();
    onTextChanged();
    updateHeight();
    _building = false;

    if (_options.animationDelayMs > 0)
        motion::entrance(this, _options.animationDelayMs, kEntranceMs, 0.08);
    // Runs last because the hook may place a banner or set text, which needs the finished layout
    // and editor.
    if (!_options.draftKey.isEmpty() && draftHook())
        draftHook()(this, _options.draftKey);

    // Colours are fetched at paint time, so a repaint is enough to pick up a new theme.
    connect(&AppTheme::instance(), &AppTheme::applied, this, [this] { update(); });
}

void VField::buildEditor()
{
    const QString placeholderText = placeholder();
    const TextStyle textStyle = AppTypography::bodyMdMedium();
    if (!isMultiLine()) {
        _line = new QLineEdit;
        _line->setObjectName(u"vFieldEditor"_s);
        style::addClass(_line, u"bare"_s);
        _line->setFrame(false);
        _line->setPlaceholderText(placeholderText);
        _line->setFont(textStyle.font());
        _line->setText(_options.initialText);
        _line->setReadOnly(_options.readOnly);
        if (_options.obscureText)
            _line->setEchoMode(QLineEdit::Password);
        if (_options.maxLength)
            _limit = new TextLimit(_line, *_options.maxLength);
        // The vertical padding lies inside the editor, so a click just above or below the text
        // still lands on it.
        _line->setTextMargins(0, kFieldPadV, 0, kFieldPadV);
        connect(_line, &QLineEdit::textChanged, this, [this] { onTextChanged(); });
        // Plain Enter submits only in the single-line editor; in the multi-line one it inserts a
        // new line.
        connect(_line, &QLineEdit::returnPressed, this, [this] {
            if (_options.onSubmitted)
                _options.onSubmitted(_line->text());
        });
        _line->installEventFilter(this);
        _row->addWidget(_line, 1);
    } else {
        _multi = new QPlainTextEdit;
        _multi->setObjectName(u"vFieldEditor"_s);
        style::addClass(_multi, u"bare"_s);
        _multi->setFrameShape(QFrame::NoFrame);
        _multi->setPlaceholderText(placeholderText);
        _multi->setFont(textStyle.font());
        _multi->setPlainText(_options.initialText);
        _multi->setReadOnly(_options.readOnly);
        // Tab moves on to the next widget instead of inserting a tab character.
        _multi->setTabChangesFocus(true);
        _multi->document()->setDocumentMargin(0);
        _multi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        _multi->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        if (_options.maxLength)
            _limit = new TextLimit(_multi, *_options.maxLength);
        // The handler runs first, then the height is recalculated, since an edit can change the
        // number of lines.
        connect(_multi, &QPlainTextEdit::textChanged, this, [this] {
            onTextChanged();
            updateHeight();
        });
        _multi->installEventFilter(this);
        // A scroll area receives mouse events on its viewport but key and focus events on itself,
        // so both need the filter.
        _multi->viewport()->installEventFilter(this);
        _row->addWidget(_multi, 1);
    }
    QPalette palette = editor()->palette();
    editor()->setPalette(palette);
    editor()->setProperty("readOnlyField", _options.readOnly);
    if (_options.readOnly)
        style::addClass(editor(), u"text-tertiary"_s);
    else
        style::addClass(editor(), u"text-primary"_s);
}

void VField::buildTrailing()
{
    // With a suffix no clear button is created and _clear stays null, which the visibility methods
    // check for.
    if (_options.suffix) {
        _row->addWidget(_options.suffix, 0, Qt::AlignVCenter);
        _row->addSpacing(8);
        return;
    }
    const bool anyTool = _options.enableDictation || _options.enablePromptImprover || _options.enablePromptHistory;
    _clear = new ClearFieldButton;
    // clear() goes through setText(), which silences onChanged. A click on the button is a user
    // edit, so the callback is called here explicitly with an empty text.
    connect(_clear, &ClearFieldButton::clicked, this, [this] {
        clear();
        if (_options.onChanged)
            _options.onChanged(QString());
    });
    if (_options.readOnly || !anyTool) {
        _clearInToolsRow = false;
        _row->addWidget(_clear, 0, Qt::AlignVCenter);
        _row->addSpacing(4);
        return;
    }
    _clearInToolsRow = true;
    auto *tools = new QHBoxLayout;
    tools->setSpacing(0);
    tools->addWidget(_clear, 0, Qt::AlignVCenter);
    // Read once, while the field is being built; a factory registered later doesn't add buttons to
    // this field.
    const auto &factory = toolFactory();
    const auto addTool = [&](PromptTool tool, bool enabled) {
        if (!enabled || !factory)
            return;
        // The factory may return null to leave a tool out.
        if (QWidget *button = factory(this, tool, _options.taskType, 18)) {
            if (tool == PromptTool::dictation)
                button->setToolTip(u"Speak instead of typing"_s);
            tools->addWidget(button, 0, Qt::AlignVCenter);
        }
    };
    addTool(PromptTool::history, _options.enablePromptHistory);
    addTool(PromptTool::improver, _options.enablePromptImprover);
    addTool(PromptTool::dictation, _options.enableDictation);
    tools->addSpacing(4);
    _row->addLayout(tools);
}

QString VField::text() const
{
    return _line ? _line->text() : _multi->toPlainText();
}

void VField::setText(const QString &text)
{
    // The editor emits its change signal synchronously inside the call, so the flag is still set
    // when onTextChanged() runs. onChanged is skipped, but the textChanged signal is still
    // emitted.
    _settingText = true;
    if (_line)
        _line->setText(text);
    else
        _multi->setPlainText(text);
    _settingText = false;
}

void VField::setMaxLength(int limit)
{
    // The stored option is kept in step with the limiter, which is created here if the field was
    // built without a limit.
    _options.maxLength = limit;
    if (_limit)
        _limit->setLimit(limit);
    else if (_line)
        _limit = new TextLimit(_line, limit);
    else
        _limit = new TextLimit(_multi, limit);
}

void VField::clear()
{
    setText(QString());
}

// Label "Title" and hint "optional" give "Title · optional"; if one of them is empty, the other
// stands alone.
QString VField::placeholder() const
{
    if (_options.hint.isEmpty())
        return _options.label;
    if (_options.label.isEmpty())
        return _options.hint;   // no label to join, so no leading " · "
    return _options.label + u" · "_s + _options.hint;
}

bool VField::isMultiLine() const
{
    return !_options.obscureText && _options.maxLines > 1;
}

VField::InputAction VField::inputAction() const
{
    if (_options.maxLines > 1 && !_options.obscureText)
        return InputAction::newline;
    return _options.onSubmitted ? InputAction::send : InputAction::done;
}

bool VField::clearButtonVisible() const
{
    // isHidden() reports the explicit hidden state, so the answer is right even before the field's
    // window is shown.
    return _clear && !_clear->isHidden();
}

QWidget *VField::editor() const
{
    return _line ? static_cast<QWidget *>(_line) : static_cast<QWidget *>(_multi);
}

// Schedules the old banner for deletion and puts the new one above the surface. Null only removes
// the old one. The guarded pointer covers a banner that was already destroyed elsewhere.
void VField::setBanner(QWidget *banner)
{
    if (_banner)
        _banner->deleteLater();
    _banner = banner;
    if (banner)
        _outer->insertWidget(0, banner);
}

void VField::onTextChanged()
{
    const QString current = text();
    const bool has = !current.isEmpty();
    // The button is updated when the text turns empty or non-empty. The second branch catches a
    // button whose visibility disagrees with the text; in a read-only field holding text it runs
    // on each change, and the button stays hidden.
    if (has != _hasText) {
        _hasText = has;
        updateClearButton();
    } else if (_clear && _clear->isHidden() == _hasText) {
        updateClearButton();
    }
    // onChanged hears the user's edits, not text set by code.
    if (_options.onChanged && !_settingText && !_building)
        _options.onChanged(current);
    Q_EMIT textChanged(current);
}

void VField::updateClearButton()
{
    if (!_clear)
        return;
    // Read-only fields don't get a tools row, so that case depends on the text alone. Outside the
    // row, read-only and obscured fields keep the button hidden.
    const bool show = _clearInToolsRow ? _hasText : (_hasText && !_options.readOnly && !_options.obscureText);
    // The animation starts only on the change from hidden to shown, so further typing doesn't
    // restart it.
    if (show && _clear->isHidden()) {
        _clear->show();
        _clear->appear();
    } else if (!show) {
        _clear->hide();
    }
}

int VField::lineHeight() const
{
    return QFontMetrics(editor()->font()).lineSpacing();
}

void VField::updateHeight()
{
    if (_line) {
        _surface->setFixedHeight(QFontMetrics(_line->font()).height() + 2 * kFieldPadV + 2);
        return;
    }
    // Between minLines and maxLines lines; without minLines the field shows maxLines lines.
    int lines = _options.maxLines;
    // Counts wrapped lines, not just paragraphs; a block not laid out yet counts as one. With
    // minLines 2 and maxLines 6, one used line gives 2, four give 4 and nine give 6, after which
    // the editor scrolls. The qMin keeps the lower bound at or below the upper one, as std::clamp
    // requires.
    if (_options.minLines) {
        int used = 0;
        for (QTextBlock block = _multi->document()->begin(); block.isValid(); block = block.next())
            used += qMax(1, block.layout() ? block.layout()->lineCount() : 1);
        lines = std::clamp(used, qMin(*_options.minLines, _options.maxLines), _options.maxLines);
    }
    // With a line spacing of 20, three lines give 60 + 28 + 4 = 92.
    const int height = lines * lineHeight() + 2 * kFieldPadV + 4;
    if (_surface->height() != height || _surface->minimumHeight() != height)
        _surface->setFixedHeight(height);
}

QSize VField::sizeHint() const
{
    return QSize(320, QWidget::sizeHint().height());
}

QSize VField::minimumSizeHint() const
{
    return QSize(120, QWidget::minimumSizeHint().height());
}

QRect VField::surfaceRect() const
{
    return _surface->geometry();
}

void VField::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppColors c = AppThemeContext::colors();
    QColor fill = c.card;
    if (_options.readOnly)
        fill = color_math::blendOver(color_math::withOpacity(c.textTertiary, 0.06), c.card);
    QColor border = c.cardBorder;
    qreal width = 1.0;
    // The disabled look wins over focus.
    if (!isEnabled()) {
        border = color_math::withOpacity(c.cardBorder, 0.5);
    } else if (_focused) {
        border = c.primary;
        width = 1.5;
    }
    // The pen is centred on the path, so insetting by half its width (0.75 for the 1.5 focus
    // border) keeps the whole stroke inside the surface.
    const QRectF r = QRectF(surfaceRect()).adjusted(width / 2, width / 2, -width / 2, -width / 2);
    p.setPen(QPen(border, width));
    p.setBrush(fill);
    p.drawRoundedRect(r, kFieldRadius, kFieldRadius);
}

bool VField::eventFilter(QObject *watched, QEvent *event)
{
    const bool isEditor = watched == editor() || (_multi && watched == _multi->viewport());
    if (isEditor) {
        switch (event->type()) {
        case QEvent::FocusIn:
            _focused = true;
            update();
            break;
        case QEvent::FocusOut:
            _focused = false;
            update();
            break;
        case QEvent::KeyPress:
            // Returning true consumes the key, so the shortcut neither inserts a new line nor
            // triggers onSubmitted. Without a shortcut callback, the key reaches the editor as
            // usual.
            if (_options.onSubmitShortcut && isSubmitShortcut(static_cast<QKeyEvent *>(event))) {
                _options.onSubmitShortcut();
                return true;
            }
            break;
        // The tap is reported without consuming the event, so the editor still handles the
        // release; this also works for read-only fields.
        case QEvent::MouseButtonRelease:
            if (_options.onTap)
                _options.onTap();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void VField::changeEvent(QEvent *event)
{
    // The border colour depends on the enabled state.
    if (event->type() == QEvent::EnabledChange)
        update();
    QWidget::changeEvent(event);
}

ClearFieldButton::ClearFieldButton(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"clearFieldButton"_s);
    setFixedSize(34, 34);
    setCursor(Qt::PointingHandCursor);
    setToolTip(u"Clear"_s);
    // Hidden explicitly from the start, so the first non-empty text counts as a change to shown
    // and plays the animation.
    hide();
}

void ClearFieldButton::setProgress(qreal p)
{
    _progress = p;
    update();
}

void ClearFieldButton::appear()
{
    // With reduced motion the mark jumps straight to its final state.
    if (KitSettings::instance().reducedMotion()) {
        setProgress(1.0);
        return;
    }
    auto *animation = new QPropertyAnimation(this, "progress", this);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(kClearAppearMs);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void ClearFieldButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Fades in linearly while scaling from 0.7 with a slight overshoot.
    QEasingCurve back(QEasingCurve::OutBack);
    // The mark grows from 12.6 px at progress 0 to 18 px at 1, passing 18 briefly on the way.
    // Opacity uses the raw progress, so the overshoot doesn't affect it.
    const qreal scale = 0.7 + 0.3 * back.valueForProgress(_progress);
    p.setOpacity(std::clamp(_progress, 0.0, 1.0));
    const qreal size = 18 * scale;
    const QRectF r((width() - size) / 2, (height() - size) / 2, size, size);
    icons::paint(p, r, AppIcon::close, AppThemeContext::colors().textTertiary);
}

void ClearFieldButton::mousePressEvent(QMouseEvent *event)
{
    // Accepting the press keeps it from travelling on to the parent and makes this widget receive
    // the matching release.
    event->accept();
}

void ClearFieldButton::mouseReleaseEvent(QMouseEvent *event)
{
    // Dragging off the button before releasing cancels the click.
    if (rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

namespace {

// The box a card field sits in: the nearest framed ancestor that carries a class of its own.
QFrame *cardFieldBox(QWidget *editor)
{
    // Starts at the parent because a QPlainTextEdit is itself a QFrame with a class and would
    // otherwise match. The search ends at the window, giving null when the editor sits on no card.
    for (QWidget *up = editor->parentWidget(); up && !up->isWindow(); up = up->parentWidget()) {
        auto *frame = qobject_cast<QFrame *>(up);
        if (frame && !frame->property("class").toString().isEmpty())
            return frame;
    }
    return nullptr;
}

// A card field draws no border of its own, so its card shows the focus ring (the "focused"
// class) while the field has the keyboard. Looked up at each focus change: screens decorate a
// field before they put it on its card.
class CardFieldFocusRing final : public QObject {
public:
    using QObject::QObject;

protected:
    // Only observes focus changes; the event still reaches the editor. The cast holds because the
    // filter is installed on widgets only.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::FocusIn || type == QEvent::FocusOut) {
            if (QFrame *box = cardFieldBox(static_cast<QWidget *>(watched)))
                style::toggleClass(box, u"focused"_s, type == QEvent::FocusIn);
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

namespace v_field {

void cardTextFieldDecoration(QWidget *editor, const QString &hint, CardDecoration decoration)
{
    if (!editor)
        return;
    style::addClass(editor, u"bare"_s);
    // Dense replaces just the vertical padding: the default 16, 14, 16, 14 becomes 16, 8, 16, 8.
    const QMargins pad = decoration.isDense ? QMargins(decoration.contentPadding.left(), 8, decoration.contentPadding.right(), 8)
                                            : decoration.contentPadding;
    const AppColors c = AppThemeContext::colors();
    if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        line->setPlaceholderText(hint);
        line->setFrame(false);
        line->setTextMargins(pad);
        if (decoration.prefixIcon)
            line->addAction(icons::icon(*decoration.prefixIcon, c.textTertiary, 20), QLineEdit::LeadingPosition);
        if (decoration.suffixIcon)
            line->addAction(icons::icon(*decoration.suffixIcon, c.textTertiary, 20), QLineEdit::TrailingPosition);
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(editor)) {
        plain->setPlaceholderText(hint);
        plain->setFrameShape(QFrame::NoFrame);
        // The app's sheet sets a scroll area's margins from its padding, so the inset goes there;
        // the document keeps the 2 px that a line field keeps inside its text margins.
        plain->document()->setDocumentMargin(2);
        // Style sheet padding runs top, right, bottom, left, unlike the left-first order of
        // QMargins.
        plain->setStyleSheet(u"QPlainTextEdit { padding: %1px %2px %3px %4px; }"_s.arg(pad.top()).arg(pad.right()).arg(pad.bottom()).arg(pad.left()));
    }
    editor->setFont(AppTypography::bodyMd().font());
    // The named child marks an editor that already has its filter, so decorating it again doesn't
    // install a second one. The editor owns the filter, and both are destroyed together.
    if (!editor->findChild<QObject *>(u"cardFieldFocusRing"_s, Qt::FindDirectChildrenOnly)) {
        auto *ring = new CardFieldFocusRing(editor);
        ring->setObjectName(u"cardFieldFocusRing"_s);
        editor->installEventFilter(ring);
    }
}

} // namespace v_field
