/*
 * Lets the user pick a workspace's tone, niche and target audience and stores them through the
 * API. The constructor builds both columns first, because the later steps write into their
 * widgets. It then takes the values from the workspace list already in memory, or fetches them
 * when the workspace is not listed there. Both paths end in _applyStart, which fills the controls
 * and arms the save button. Picks change just the page's own state until _save sends them and
 * refreshes the shared workspace list. Chips and header are painted by hand, so they repaint when
 * the theme is applied.
 */
#include "Workspace/Brand/brand_kit_editor_page.h"

#include "Models/workspace.h"
#include "Services/Api/api_service.h"
#include "Services/State/workspace_context_service.h"
#include "Theme/app_theme.h"
#include "Theme/color_mix.h"
#include "Theme/style.h"
#include "UI/Buttons/gradient_button.h"
#include "UI/Feedback/v_toast.h"
#include "UI/Inputs/v_dropdown.h"
#include "UI/Inputs/v_field.h"
#include "UI/Layout/flow_layout.h"
#include "UI/Layout/page_frame.h"
#include "UI/Layout/responsive.h"
#include "UI/icons.h"
#include "UI/motion_effect.h"
#include "Utils/detached_task.h"
#include "Utils/error_text.h"
#include "Workspace/Brand/brand_settings_integrations.h"
#include "animations.h"

#include <QBoxLayout>
#include <QFrame>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVariantAnimation>

using namespace Qt::StringLiterals;
using color_math::withOpacity;

// The text is label and stored value at once: it is sent as it stands and compared exactly, case
// included. Rewording an entry makes workspaces saved with the old wording show it as an extra
// chip.
const QStringList BrandKitEditorPage::tones = {
    u"Professional"_s, u"Casual"_s, u"Witty"_s, u"Inspirational"_s, u"Edgy"_s, u"Educational"_s, u"Conversational"_s,
};

// Compared and stored by exact text like the tones. "Other" is an ordinary value here, with no
// free-text input behind it.
const QStringList BrandKitEditorPage::niches = {
    u"AI & Technology"_s,      u"Fitness & Wellness"_s,   u"Finance & Investing"_s, u"E-Commerce & Retail"_s,
    u"Creator Economy"_s,      u"Real Estate"_s,          u"Education & Coaching"_s, u"Beauty & Lifestyle"_s,
    u"Food & Cooking"_s,       u"Gaming & Entertainment"_s, u"Other"_s,
};

namespace {

// Length of one fade. The sections start theirs between 0 and 400 ms, so the save button, the last
// to start, is fully shown about 800 ms after its fade is set up.
constexpr int kFadeMs = 400;
constexpr int kChipSpacing = 10;
constexpr int kColumnGap = 32;
constexpr int kStackGap = 24;

// The error's text as a screen shows it, as a sentence.
QString cleanError(const std::exception &error)
{
    return error_text::sentence(error);
}

void fadeIn(QWidget *widget, int delayMs)
{
    motion::entrance(widget, delayMs, kFadeMs, 0.0);
}

// The header card on the brand gradient.
class BrandKitHeaderCard final : public QFrame {
public:
    explicit BrandKitHeaderCard(const QString &name, QWidget *parent = nullptr)
        : QFrame(parent)
    {
        setObjectName(u"brandKitHeader"_s);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(20, 20, 20, 20);
        row->setSpacing(14);
        auto *icon = new QLabel(this);
        icon->setPixmap(icons::pixmap(AppIcon::sparkles, Qt::white, 28));
        icon->setFixedSize(44, 44);
        icon->setAlignment(Qt::AlignCenter);
        style::addClass(icon, u"brand-kit-header-icon"_s);
        row->addWidget(icon, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(4);
        auto *title = new QLabel(name, this);
        // _applyStart finds the title by this object name to replace the text once the stored name
        // is known, so the two strings must stay equal.
        title->setObjectName(u"brandKitWorkspaceName"_s);
        // The name is user data. Plain text stops QLabel from detecting markup in it and rendering
        // it as rich text.
        title->setTextFormat(Qt::PlainText);
        title->setWordWrap(true);
        QFont titleFont = AppTypography::headingSm().font();
        titleFont.setWeight(QFont::Bold);
        title->setFont(titleFont);
        style::addClass(title, u"brand-kit-header-title"_s);
        auto *line = new QLabel(u"Configure how AI generates content for this workspace"_s, this);
        line->setWordWrap(true);
        line->setFont(AppTypography::bodyMd().font());
        style::addClass(line, u"brand-kit-header-line"_s);
        texts->addWidget(title);
        texts->addWidget(line);
        row->addLayout(texts, 1);
        connect(&AppTheme::instance(), &AppTheme::applied, this, qOverload<>(&QWidget::update));
    }

protected:
    // QFrame's own painting is skipped, so the rounded gradient is the card's whole background and
    // the corners outside the 20 px radius show what lies behind.
    void paintEvent(QPaintEvent *) override
    {
        const AppColors c = AppThemeContext::colors(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 20, 20);
        p.fillPath(path, c.brandGradient(QRectF(rect())));
    }
};

// The note about brand colours, with a small painted palette.
class PaletteGlyph final : public QWidget {
public:
    explicit PaletteGlyph(QWidget *parent = nullptr) : QWidget(parent) { setFixedSize(22, 22); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppColors c = AppThemeContext::colors(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(c.primary, 1.8));
        p.setBrush(Qt::NoBrush);
        const QRectF r(3, 3, 16, 16);
        QPainterPath outline;
        outline.moveTo(r.center().x() + 2, r.bottom());
        // Angles run counter-clockwise from three o'clock. The arc starts at -80 degrees, just
        // right of the bottom, and sweeps 330 degrees to 250, just left of it. The two curves that
        // follow close the remaining gap with the palette's notch and end at the starting point
        // (13, 19).
        outline.arcTo(r, -80, 330);
        outline.quadTo(r.right() - 1, r.center().y() + 4, r.center().x() + 4, r.center().y() + 3);
        outline.quadTo(r.center().x() - 1, r.center().y() + 4, r.center().x() + 2, r.bottom());
        p.drawPath(outline);
        p.setPen(Qt::NoPen);
        p.setBrush(c.primary);
        for (const QPointF dot : {QPointF(7.5, 10), QPointF(10.5, 6.8), QPointF(14.5, 7.5)})
            p.drawEllipse(dot, 1.5, 1.5);
    }
};

} // namespace

// --- chip -------------------------------------------------------------------------------------

BrandToneChip::BrandToneChip(const QString &text, QWidget *parent)
    : QAbstractButton(parent)
    , _animation(new QVariantAnimation(this))
{
    setText(text);
    setAccessibleName(text);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    _animation->setDuration(kAnimationMs);
    // _mix is the share of the selected look, from 0 to 1. Border width, fill and colours are all
    // derived from it, so one running value drives the whole transition.
    connect(_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        _mix = value.toReal();
        update();
    });
    connect(&AppTheme::instance(), &AppTheme::applied, this, qOverload<>(&QWidget::update));
}

void BrandToneChip::setSelected(bool selected)
{
    // An unchanged state leaves a running animation alone. _syncChips relies on this, as it calls
    // every chip after each pick although at most a few change.
    if (_selected == selected)
        return;
    _selected = selected;
    // The selection lives in _selected and not in the button's checked flag, so assistive tools
    // are told of it through the description.
    setAccessibleDescription(selected ? u"selected"_s : QString());
    _animation->stop();
    // With reduced motion, or while the chip is not visible, the end state is set at once. Chips
    // filled in before the page is shown therefore appear already selected instead of animating.
    if (animations::reducedMotion() || !isVisible()) {
        _mix = selected ? 1.0 : 0.0;
        update();
        return;
    }
    // Starting from the current mix keeps a quick reversal smooth: a chip deselected at 0.4 fades
    // from 0.4 back to 0 and does not jump to 1 first.
    _animation->setStartValue(_mix);
    _animation->setEndValue(selected ? 1.0 : 0.0);
    _animation->start();
}

void BrandToneChip::setAccent(const QColor &accent)
{
    _accent = accent;
    update();
}

// Measured in bold even for an unselected chip, since selecting switches the weight. The width
// then stays the same and the row does not reflow on a click. The 36 px are 18 on either side of
// the text: a 70 px label gives a chip of 106 by 38.
QSize BrandToneChip::sizeHint() const
{
    QFont f = font();
    f.setWeight(QFont::Bold);
    return QSize(QFontMetrics(f).horizontalAdvance(text()) + 36, 38);
}

void BrandToneChip::paintEvent(QPaintEvent *)
{
    const AppColors c = AppThemeContext::colors(this);
    // Without a valid accent the theme's primary colour is used, read at paint time so that it
    // follows a theme change.
    const QColor accent = _accent.isValid() ? _accent : c.primary;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal border = 1.0 + _mix;
    // A pen is drawn centred on its path, so the rectangle is inset by half the border to keep the
    // stroke inside the widget. At mix 0 the border is 1 px and the inset 0.5; at mix 1 they are 2
    // and 1, which leaves a 38 px chip a 36 px outline with a radius of 18.
    const QRectF r = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    // The 15% accent is blended onto the card colour before mixing, so both ends of the mix are
    // card-based colours and the fill does not fade through transparency.
    const QColor fill = color_math::mix(c.card, color_math::blendOver(withOpacity(accent, 0.15), c.card), _mix);
    p.setPen(QPen(color_math::mix(c.cardBorder, accent, _mix), border));
    p.setBrush(fill);
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    QFont f = font();
    f.setWeight(_selected ? QFont::Bold : QFont::Medium);
    p.setFont(f);
    p.setPen(isEnabled() ? color_math::mix(c.textPrimary, accent, _mix) : c.textTertiary);
    p.drawText(rect(), Qt::AlignCenter, text());
}

// --- page -------------------------------------------------------------------------------------

BrandKitEditorPage::BrandKitEditorPage(QString workspaceId, QString workspaceName, QWidget *parent)
    : QWidget(parent)
    , _workspaceId(std::move(workspaceId))
    , _workspaceName(std::move(workspaceName))
{
    auto *frame = new PageFrame(this, u"BrandKitEditorPage"_s,
                                {.title = u"Brand Kit"_s, .maxWidth = responsive::kMaxContentWidth, .fullWidth = true});
    frame->body()->setContentsMargins(0, 0, 0, 0);

    // Built in the order the page always built them.
    QWidget *first = _buildIdentitySection();
    QWidget *second = _buildSettingsSection();
    // twoColumns hands back the layout through _columns. _relayout uses it without a null check,
    // so this has to come before the first call.
    frame->body()->addWidget(brand_settings::twoColumns(first, second, &_columns));

    // Until the workspace's own values are known the page shows the defaults.
    const auto listed = [this]() -> std::optional<Workspace> {
        for (const Workspace &w : WorkspaceContextService::instance().workspaces()) {
            if (w.id == _workspaceId)
                return w;
        }
        return std::nullopt;
    }();
    // A listed workspace is applied straight away, without a request. Otherwise the chips are
    // filled with the defaults and the save button has no action until _load finishes, so
    // placeholder values cannot be saved over the stored ones in the meantime.
    if (listed) {
        _applyStart(listed);
    } else {
        _fillToneChips();
        _syncSaveButton();
        detached_task::runDetached(_load(), u"BrandKitEditorPage.load"_s);
    }
    // Sets the direction and spacing once by hand, before any resize event has arrived.
    _relayout();
}

BrandKitEditorPage::~BrandKitEditorPage() = default;

QString BrandKitEditorPage::demographic() const
{
    return _demographicCtrl->text();
}

QLabel *BrandKitEditorPage::_sectionLabel(const QString &text)
{
    auto *label = new QLabel(text);
    QFont f = AppTypography::titleSm().font();
    f.setWeight(QFont::Bold);
    label->setFont(f);
    style::addClass(label, u"text-primary"_s);
    return label;
}

QWidget *BrandKitEditorPage::_buildIdentitySection()
{
    auto *column = new QWidget;
    column->setObjectName(u"brandKitIdentity"_s);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->setSpacing(12);

    auto *header = new BrandKitHeaderCard(_workspaceName.isEmpty() ? u"Workspace"_s : _workspaceName);
    layout->addWidget(header);
    fadeIn(header, 0);
    layout->addSpacing(12);

    auto *toneBlock = new QWidget;
    auto *toneLayout = new QVBoxLayout(toneBlock);
    toneLayout->setContentsMargins(0, 0, 0, 0);
    toneLayout->setSpacing(12);
    toneLayout->addWidget(_sectionLabel(u"Tone of Voice"_s));
    _toneRow = new QWidget;
    _toneRow->setObjectName(u"brandKitTones"_s);
    // _fillToneChips casts this row's layout to FlowLayout without checking, so the layout type
    // must change in both places.
    auto *flow = new FlowLayout(_toneRow, kChipSpacing, kChipSpacing);
    flow->setContentsMargins(0, 0, 0, 0);
    toneLayout->addWidget(_toneRow);
    layout->addWidget(toneBlock);
    fadeIn(toneBlock, 100);
    layout->addSpacing(12);

    auto *demographicBlock = new QWidget;
    auto *demographicLayout = new QVBoxLayout(demographicBlock);
    demographicLayout->setContentsMargins(0, 0, 0, 0);
    demographicLayout->setSpacing(12);
    demographicLayout->addWidget(_sectionLabel(u"Target Demographic"_s));
    _demographicCtrl = new VField(VFieldOptions{}.withLabel(u"e.g., 25–35 Tech Professionals, Gen-Z Creators"_s));
    _demographicCtrl->setObjectName(u"brandKitDemographic"_s);
    demographicLayout->addWidget(_demographicCtrl);
    layout->addWidget(demographicBlock);
    fadeIn(demographicBlock, 200);
    // Takes up the spare height, so the content stays at the top when the other column is taller.
    layout->addStretch(1);
    return column;
}

QWidget *BrandKitEditorPage::_buildSettingsSection()
{
    auto *column = new QWidget;
    column->setObjectName(u"brandKitSettings"_s);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->setSpacing(12);

    auto *nicheBlock = new QWidget;
    auto *nicheLayout = new QVBoxLayout(nicheBlock);
    nicheLayout->setContentsMargins(0, 0, 0, 0);
    nicheLayout->setSpacing(12);
    nicheLayout->addWidget(_sectionLabel(u"Niche / Industry"_s));
    _nicheDropdown = new VDropdown(VDropdownOptions{}
                                       .withLabel(u"Niche / Industry"_s)
                                       .withItems(niches)
                                       .withValue(_selectedNiche)
                                       .withOnChanged([this](const QString &niche) { selectNiche(niche); }));
    _nicheDropdown->setObjectName(u"brandKitNiche"_s);
    nicheLayout->addWidget(_nicheDropdown);
    layout->addWidget(nicheBlock);
    fadeIn(nicheBlock, 300);

    auto *note = new QFrame;
    note->setObjectName(u"brandKitColorNote"_s);
    style::addClass(note, u"tinted"_s);
    auto *noteRow = new QHBoxLayout(note);
    noteRow->setContentsMargins(14, 12, 14, 12);
    noteRow->setSpacing(10);
    noteRow->addWidget(new PaletteGlyph(note), 0, Qt::AlignTop);
    auto *noteText = new QLabel(u"Brand colors are synced from your Appearance theme preset."_s, note);
    noteText->setWordWrap(true);
    style::addClass(noteText, u"body-sm"_s);
    noteRow->addWidget(noteText, 1);
    layout->addWidget(note);
    fadeIn(note, 350);

    _saveButton = new GradientButton(u"Save Brand Kit"_s);
    _saveButton->setObjectName(u"brandKitSave"_s);
    layout->addWidget(_saveButton);
    fadeIn(_saveButton, 400);
    layout->addStretch(1);
    return column;
}

QCoro::Task<> BrandKitEditorPage::_load()
{
    // The page can be closed while the request runs. The guarded pointer turns null then, and it
    // must be tested after the await before any member is touched.
    QPointer self = this;
    std::optional<Workspace> found;
    try {
        const QJsonObject map = co_await ApiService::getWorkspace(_workspaceId);
        // An empty reply counts as no workspace and leads to the defaults, just as an exception
        // does.
        if (!map.isEmpty())
            found = Workspace::fromJson(map);
    } catch (const std::exception &) {
        // Not reachable or not signed in: the defaults stay and a save reports the failure.
    }
    if (!self)
        co_return;
    _applyStart(found);
}

// Resets to the defaults first and then overlays what the workspace holds, so an absent or empty
// tone or niche keeps its default. _canEdit has to be settled before the controls, the chips and
// the save button are updated, as they all read it.
void BrandKitEditorPage::_applyStart(const std::optional<Workspace> &workspace)
{
    _storedTone.reset();
    _storedNiche.reset();
    _selectedTone = defaultTone;
    _selectedNiche = defaultNiche;
    QString audience;
    if (workspace) {
        // The header and the saved message name the workspace as it is stored.
        if (!workspace->name.isEmpty() && workspace->name != _workspaceName) {
            _workspaceName = workspace->name;
            if (auto *title = findChild<QLabel *>(u"brandKitWorkspaceName"_s))
                title->setText(_workspaceName);
        }
        const QString tone = workspace->tone.value_or(QString());
        if (!tone.isEmpty()) {
            _selectedTone = tone;
            // A value outside the built-in list is kept as an extra choice, so opening and saving
            // the page does not replace it. A stored "witty" differs in case from "Witty" and
            // becomes an eighth chip, which is the selected one.
            if (!tones.contains(tone))
                _storedTone = tone;
        }
        const QString niche = workspace->niche.value_or(QString());
        if (!niche.isEmpty()) {
            _selectedNiche = niche;
            if (!niches.contains(niche))
                _storedNiche = niche;
        }
        audience = workspace->targetAudience.value_or(QString());
        _canEdit = workspace->canEdit();
    }
    QStringList items = niches;
    if (_storedNiche)
        items << *_storedNiche;
    // The items go in before the value, so that a stored niche outside the built-in eleven is
    // already among the choices when it is selected.
    _nicheDropdown->setItems(items);
    _nicheDropdown->setValue(_selectedNiche);
    _demographicCtrl->setText(audience);
    if (_demographicCtrl->lineEdit())
        _demographicCtrl->lineEdit()->setReadOnly(!_canEdit);
    _nicheDropdown->setEnabled(_canEdit);
    _fillToneChips();
    _loaded = true;
    _syncSaveButton();
}

// Rebuilds the row from scratch, because the extra tone and the edit right may both have changed
// since the last fill.
void BrandKitEditorPage::_fillToneChips()
{
    auto *flow = static_cast<FlowLayout *>(_toneRow->layout());
    // Deleting a widget also takes it out of its layout. Immediate deletion works because a chip's
    // click leads to selectTone, which restyles the chips but does not rebuild them; a rebuild
    // from there would delete the chip that is still handling its click.
    for (BrandToneChip *chip : std::as_const(_toneChips))
        delete chip;
    _toneChips.clear();
    QStringList choices = tones;
    if (_storedTone)
        choices << *_storedTone;
    for (const QString &tone : choices) {
        auto *chip = new BrandToneChip(tone, _toneRow);
        chip->setObjectName(u"brandKitTone"_s);
        chip->setEnabled(_canEdit);
        connect(chip, &QAbstractButton::clicked, this, [this, tone] { selectTone(tone); });
        flow->addWidget(chip);
        _toneChips << chip;
    }
    _syncChips();
}

void BrandKitEditorPage::_syncChips()
{
    for (BrandToneChip *chip : std::as_const(_toneChips))
        chip->setSelected(chip->text() == _selectedTone);
}

// Has to run after any change to _saving, _loaded or _canEdit, as the button does not watch them.
// An empty callback leaves it without an action.
void BrandKitEditorPage::_syncSaveButton()
{
    _saveButton->setLoading(_saving);
    if (_loaded && _canEdit)
        _saveButton->setOnPressed([this] { detached_task::runDetached(_save(), u"BrandKitEditorPage.save"_s); });
    else
        _saveButton->setOnPressed({});
}

void BrandKitEditorPage::selectTone(const QString &tone)
{
    // The edit right is checked here as well as on the chips, since this method can be called
    // directly. The tone itself is not checked: one that matches no chip leaves them all
    // unselected.
    if (!_canEdit)
        return;
    _selectedTone = tone;
    _syncChips();
}

void BrandKitEditorPage::selectNiche(const QString &niche)
{
    if (niche.isEmpty() || !_canEdit)
        return;
    _selectedNiche = niche;
    // Writes the value back so that the dropdown also follows when the niche is chosen from code.
    _nicheDropdown->setValue(niche);
}

QCoro::Task<> BrandKitEditorPage::_save()
{
    // The button keeps its callback while loading, so this test is what stops a second save from
    // overlapping the first.
    if (_saving)
        co_return;
    QPointer self = this;
    _saving = true;
    _syncSaveButton();
    // The id, the name and the fields are captured before the first await. Edits made while the
    // request runs are left for the next save, and the message names the workspace this save was
    // for.
    const QString id = _workspaceId;
    const QString name = _workspaceName;
    const QJsonObject fields{
        {u"tone"_s, _selectedTone},
        {u"niche"_s, _selectedNiche},
        {u"target_audience"_s, _demographicCtrl->text().trimmed()},
    };
    std::optional<QString> failure;
    try {
        co_await ApiService::updateWorkspace(id, fields);
        // The shared list is reloaded because the constructor reads from it: a page opened later
        // would otherwise start with the old values. An exception from either call ends in the
        // error message.
        co_await WorkspaceContextService::instance().refresh();
    } catch (const std::exception &error) {
        // The text is copied out because the exception ends with this block, while the message has
        // to wait until the page is known to exist still.
        failure = cleanError(error);
    }
    if (!self)
        co_return;
    if (failure)
        VToast::show(this, u"Save failed: "_s + *failure, VToastSeverity::error);
    else
        VToast::show(this, u"Brand Kit saved for %1."_s.arg(name), VToastSeverity::success);
    _saving = false;
    _syncSaveButton();
}

void BrandKitEditorPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _relayout();
}

void BrandKitEditorPage::_relayout()
{
    // The gutter is taken off on both sides, so the choice depends on the room the columns really
    // get: with a gutter of 24, a page 900 wide offers 852.
    const int available = width() - 2 * ResponsiveContext::of(this).gutter();
    const bool side = available >= kTwoColumnsFrom;
    _sideBySide = side;
    _columns->setDirection(side ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    _columns->setSpacing(side ? kColumnGap : kStackGap);
}
