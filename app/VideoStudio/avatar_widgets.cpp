/*
 * Builds the small controls that avatar screens are assembled from: a text input, a drop-down, an
 * error strip, selectable chips, a row of voices and a status pill. User input goes back to the
 * owner through a signal or a std::function given at construction. The drop-down keeps its chosen
 * value itself, while the voice row only reports a click and waits for its owner to call
 * setSelected(). The voice row also relies on avatarVoices() keeping one order, because chips and
 * voices are matched by index. Chip, banner and pill paint their own backgrounds and look up the
 * theme colours on each paint.
 */
#include "VideoStudio/avatar_widgets.h"

#include "Components/magic_prompt_button.h"
#include "Components/prompt_field.h"
#include "Components/prompt_history_button.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Buttons/gradient_button.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/Inputs/v_dropdown.h"
#include "UI/icon_view.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTextBlock>

using namespace Qt::StringLiterals;

namespace {

// Shared by the chip's fixed height, its size hint and the height of the voice strip, so changing
// it here keeps the three in step.
constexpr int kChipHeight = 38;
constexpr int kPillHeight = 24;

// The switch has no default, so a compiler can warn when a new status is not handled. A value
// outside the enum gets an empty class name.
QString textClassFor(VideoStatus status)
{
    switch (status) {
    case VideoStatus::queued: return u"text-accent"_s;
    case VideoStatus::processing: return u"text-warning"_s;
    case VideoStatus::completed: return u"text-success"_s;
    case VideoStatus::failed: return u"text-error"_s;
    }
    return {};
}

// The colour is taken by value, so the caller's colour keeps its own alpha.
QColor tint(QColor color, qreal alpha)
{
    color.setAlphaF(alpha);
    return color;
}

} // namespace

// The list is built on the first call and lives until the program ends, so the returned reference
// stays valid. AvatarVoicePicker pairs its chips with these entries by index, so the order must
// not change at run time.
const QList<VoiceOption> &avatarVoices()
{
    static const QList<VoiceOption> voices = {
        {u"en_us_male_1"_s, u"Marcus"_s, u"🇺🇸"_s},   {u"en_uk_female_1"_s, u"Sophia"_s, u"🇬🇧"_s},
        {u"en_au_male_1"_s, u"Liam"_s, u"🇦🇺"_s},     {u"en_us_female_1"_s, u"Aria"_s, u"🇺🇸"_s},
        {u"hi_in_female_1"_s, u"Priya"_s, u"🇮🇳"_s},  {u"es_es_male_1"_s, u"Carlos"_s, u"🇪🇸"_s},
        {u"fr_fr_female_1"_s, u"Camille"_s, u"🇫🇷"_s}, {u"de_de_male_1"_s, u"Klaus"_s, u"🇩🇪"_s},
    };
    return voices;
}

// The label doubles as the accessible name, set explicitly so that assistive tools have it
// whatever the button draws while loading.
GradientButton *AvatarGradBtn(const QString &label, std::function<void()> action, bool loading, QWidget *parent)
{
    auto *button = new GradientButton(label, std::move(action), parent);
    button->setAccessibleName(label);
    if (loading)
        button->setLoading(true, QString());
    return button;
}

QLabel *AvatarSectionLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Plain text keeps Qt from guessing the format and reading markup characters in the text as
    // rich text.
    label->setTextFormat(Qt::PlainText);
    style::setClass(label, u"label-md text-secondary"_s);
    return label;
}

// ---- AvatarTextField ----------------------------------------------------------------------

AvatarTextField::AvatarTextField(QString hint, int minLines, int maxLines, QWidget *parent)
    : QFrame(parent)
    , _hint(std::move(hint))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    QWidget *editor = nullptr;
    // Exactly one of _line and _lines is created here, and the other stays null. text(), setText()
    // and editor() pick their branch by testing _line. minLines has no effect on a single-line
    // field.
    if (maxLines <= 1) {
        _line = new QLineEdit(this);
        _line->setPlaceholderText(_hint);
        // Signal to signal: the line editor's text argument is dropped, so listeners read the new
        // content through text() for both kinds of editor.
        connect(_line, &QLineEdit::textChanged, this, &AvatarTextField::textChanged);
        editor = _line;
    } else {
        _lines = new QPlainTextEdit(this);
        _lines->setPlaceholderText(_hint);
        // Tab moves on to the next control instead of being typed into the text, as it does in a
        // line editor.
        _lines->setTabChangesFocus(true);
        const int lineHeight = QFontMetrics(_lines->font()).lineSpacing();
        const int padding = 24;
        // The field may grow between the two heights. With a line spacing of 16, minLines 3 and
        // maxLines 6 give 3 * 16 + 24 = 72 and 6 * 16 + 24 = 120 pixels.
        _lines->setMinimumHeight(minLines * lineHeight + padding);
        _lines->setMaximumHeight(maxLines * lineHeight + padding);
        connect(_lines, &QPlainTextEdit::textChanged, this, &AvatarTextField::textChanged);
        editor = _lines;
    }
    editor->setObjectName(u"avatarTextEditor"_s);
    editor->setAccessibleName(_hint);
    column->addWidget(editor);
    auto *tools = new QHBoxLayout;
    tools->setContentsMargins(0, 0, 0, 0);
    tools->setSpacing(4);
    tools->addStretch(1);
    // Both tools get a PromptField around the same editor, so they work on whichever kind was
    // created above.
    tools->addWidget(new PromptHistoryButton(PromptField(editor), u"video"_s, this));
    tools->addWidget(new MagicPromptButton(PromptField(editor), u"video"_s, std::nullopt, this));
    column->addLayout(tools);
}

QString AvatarTextField::text() const
{
    return _line ? _line->text() : _lines->toPlainText();
}

void AvatarTextField::setText(const QString &text)
{
    if (_line)
        _line->setText(text);
    else
        _lines->setPlainText(text);
}

QWidget *AvatarTextField::editor() const
{
    return _line ? static_cast<QWidget *>(_line) : static_cast<QWidget *>(_lines);
}

// ---- AvatarDropdown -----------------------------------------------------------------------

AvatarDropdown::AvatarDropdown(QString value, QList<Item> items, std::function<void(const QString &)> onChanged,
                               QWidget *parent)
    : QWidget(parent)
    , _value(std::move(value))
    , _items(std::move(items))
    , _onChanged(std::move(onChanged))
{
    QStringList labels;
    // Stays empty when the initial value matches no item. The drop-down is then given no entry to
    // show, although value() still returns that initial value.
    std::optional<QString> shown;
    for (const auto &[itemValue, label] : _items) {
        labels.append(label);
        if (itemValue == _value)
            shown = label;
    }
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    _dropdown = new VDropdown(VDropdownOptions{}.withItems(labels).withValue(shown).withOnChanged(
        [this](const QString &label) {
            // The drop-down knows only labels, so the value is looked up by label and the first
            // match wins. Labels therefore have to be distinct for each value to be reachable.
            for (const auto &[itemValue, itemLabel] : _items) {
                if (itemLabel == label) {
                    // Stored before the callback runs, so a listener that calls value() already
                    // sees the new choice.
                    _value = itemValue;
                    if (_onChanged)
                        _onChanged(itemValue);
                    return;
                }
            }
        }), this);
    row->addWidget(_dropdown);
}

// Translates the value to its label and hands it to the inner drop-down. A value that is not in
// the list does nothing.
void AvatarDropdown::choose(const QString &value)
{
    for (const auto &[itemValue, label] : _items) {
        if (itemValue == value)
            _dropdown->choose(label);
    }
}

// ---- AvatarErrorBanner --------------------------------------------------------------------

AvatarErrorBanner::AvatarErrorBanner(const QString &message, std::function<void()> onRetry, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(u"avatarErrorBanner"_s);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 8, 10);
    row->setSpacing(10);
    row->addWidget(new IconView(AppIcon::errorOutline, ColorRole::error, 20, this), 0, Qt::AlignTop);
    _message = new QLabel(message, this);
    _message->setObjectName(u"avatarErrorMessage"_s);
    // Error messages can hold characters such as "<", which plain text shows as they are.
    _message->setTextFormat(Qt::PlainText);
    _message->setWordWrap(true);
    style::setClass(_message, u"body-sm text-error"_s);
    row->addWidget(_message, 1);
    auto *retry = new QPushButton(u"Retry"_s, this);
    retry->setObjectName(u"avatarErrorRetry"_s);
    style::addClass(retry, u"text"_s);
    // The callback is moved into the connection, which uses the banner as its context and so ends
    // with it. An empty callback makes the button do nothing.
    connect(retry, &QPushButton::clicked, this, [onRetry = std::move(onRetry)] {
        if (onRetry)
            onRetry();
    });
    row->addWidget(retry, 0, Qt::AlignVCenter);
}

QString AvatarErrorBanner::message() const
{
    return _message->text();
}

void AvatarErrorBanner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Read on each paint rather than stored, so a repaint after a theme change uses the new
    // colour.
    const auto error = AppThemeContext::colors(this).error;
    p.setPen(QPen(tint(error, 0.35), 1));
    p.setBrush(tint(error, 0.10));
    // The half-pixel inset centres the one-pixel border on whole pixels, so it is neither blurred
    // nor cut off at the widget's edge.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

// ---- AvatarVoicePicker --------------------------------------------------------------------

AvatarChip::AvatarChip(QString text, bool selected, QWidget *parent)
    : QAbstractButton(parent)
    , _selected(selected)
{
    setText(text);
    setAccessibleName(text);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(kChipHeight);
}

void AvatarChip::setSelected(bool selected)
{
    _selected = selected;
    update();
}

// Measures the text in bold even while the chip is not chosen. Bold text is usually wider, so
// selecting a chip neither clips its text nor shifts its neighbours. The 32 leaves 16 pixels on
// each side.
QSize AvatarChip::sizeHint() const
{
    QFont bold = font();
    bold.setBold(true);
    return {QFontMetrics(bold).horizontalAdvance(text()) + 32, kChipHeight};
}

void AvatarChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto &colors = AppThemeContext::colors(this);
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QFont f = font();
    if (_selected) {
        p.setPen(Qt::NoPen);
        p.setBrush(colors.brandGradient(area));
        p.drawRoundedRect(area, 12, 12);
        f.setBold(true);
        // The fill needed no pen, so the text colour is set only after the rectangle is drawn.
        p.setPen(Qt::white);
    } else {
        p.setPen(QPen(colors.cardBorder, 1));
        p.setBrush(colors.surface);
        p.drawRoundedRect(area, 12, 12);
        p.setPen(colors.textSecondary);
    }
    p.setFont(f);
    p.drawText(rect(), Qt::AlignCenter, text());
}

// A click passes the voice id to the callback and leaves the chips as they are. The highlight
// moves only when setSelected() is called, so the owner decides whether the choice is accepted.
AvatarVoicePicker::AvatarVoicePicker(QString selectedId, std::function<void(const QString &)> onChanged, QWidget *parent)
    : QWidget(parent)
    , _onChanged(std::move(onChanged))
{
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    style::addClass(scroll, u"transparent"_s);
    auto *strip = new QWidget(scroll);
    style::addClass(strip, u"transparent"_s);
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 2, 0, 8);
    row->setSpacing(8);
    for (const auto &voice : avatarVoices()) {
        auto *chip = new AvatarChip(voice.flag + u"  "_s + voice.name, voice.id == selectedId, strip);
        chip->setAccessibleName(voice.name);
        // The id is copied into the handler, since the loop variable does not outlive its turn.
        connect(chip, &QAbstractButton::clicked, this, [this, id = voice.id] {
            if (_onChanged)
                _onChanged(id);
        });
        row->addWidget(chip);
        _chips.append(chip);
    }
    row->addStretch(1);
    scroll->setWidget(strip);
    // The 38-pixel chips and the row's margins of 2 and 8 take 48 of the 60 pixels, which leaves
    // 12 for a horizontal scroll bar.
    scroll->setFixedHeight(kChipHeight + 22);
    outer->addWidget(scroll);
}

// Relies on chip i having been made from voice i. An id that matches no voice clears the selection
// on all chips.
void AvatarVoicePicker::setSelected(const QString &id)
{
    for (qsizetype i = 0; i < _chips.size(); ++i)
        _chips.at(i)->setSelected(avatarVoices().at(i).id == id);
}

// ---- StatusPill ---------------------------------------------------------------------------

StatusPill::StatusPill(VideoStatus status, QWidget *parent)
    : QFrame(parent)
    , _status(status)
{
    setObjectName(u"statusPill"_s);
    setFixedHeight(kPillHeight);
    // Maximum makes the size hint the upper limit for the width, so a layout cannot stretch the
    // pill across its row.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(6);
    const auto role = roleFor(status);
    // The spinner is made only here, so hasSpinner() reflects the status given at construction.
    // The pill has no way to change status later; a new status takes a new pill.
    if (isInProgress(status)) {
        auto *spinner = new ProgressSpinner(10, 1.6, role, this);
        _spinner = spinner;
        row->addWidget(spinner);
    }
    _label = new QLabel(textFor(status), this);
    _label->setObjectName(u"statusPillText"_s);
    style::setClass(_label, u"label-sm "_s + textClassFor(status));
    row->addWidget(_label);
}

QString StatusPill::textFor(VideoStatus status)
{
    switch (status) {
    case VideoStatus::queued: return u"Queued"_s;
    case VideoStatus::processing: return u"Processing"_s;
    case VideoStatus::completed: return u"Completed"_s;
    case VideoStatus::failed: return u"Failed"_s;
    }
    return {};
}

ColorRole StatusPill::roleFor(VideoStatus status)
{
    switch (status) {
    case VideoStatus::queued: return ColorRole::accent;
    case VideoStatus::processing: return ColorRole::warning;
    case VideoStatus::completed: return ColorRole::success;
    case VideoStatus::failed: return ColorRole::error;
    }
    // Reached only by a value outside the enum, where some role still has to be returned.
    return ColorRole::primary;
}

QString StatusPill::text() const
{
    return _label->text();
}

void StatusPill::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(tint(colorFor(roleFor(_status)), 0.14));
    // A radius of half the height, 24 / 2 = 12, turns the short sides into half circles.
    p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
}
