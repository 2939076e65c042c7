/*
 * Shows a sheet of creation tools for one workspace and tells the caller whether the chosen tool
 * reported a change. A fixed table of actions becomes a column of clickable tiles, and each tile's
 * click starts a detached coroutine that pushes the tool's page, waits for its result and closes
 * the sheet with a plain bool. The voice cloner takes another path: the sheet closes without a
 * value first, then a second sheet opens from the same context widget. One busy flag in the sheet
 * is shared by both paths, so a second tap has no effect while a tool is being opened or is on
 * screen.
 */
#include "Workspace/Brand/workspace_quick_create_sheet.h"

#include "Components/workspace_switcher.h"
#include "Models/workspace.h"
#include "Routes/page_registry.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Feedback/app_error_boundary.h"
#include "UI/Feedback/v_sheet.h"
#include "UI/Layout/page_navigator.h"
#include "UI/icon_view.h"

#include <QAbstractButton>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <functional>

using namespace Qt::StringLiterals;

namespace workspace_quick_create_sheet {

namespace {

constexpr int kTileGap = 10;
constexpr int kTileRadius = 16;
constexpr int kIconBox = 40;
constexpr int kIconSize = 20;
constexpr double kTintOpacity = 0.12;
// Serves both as the page table key and as the mark by which a tile's click is sent to the sheet
// path instead of the page push, so the table entry and the comparison must use this same
// constant.
const auto kVoiceCloner = u"VoiceCloningModal"_s;

// Accepts only a stored bool, with no QVariant conversion: an empty optional, an invalid variant,
// the number 1 and the string "true" all give false.
bool isTrue(const std::optional<QVariant> &value)
{
    return value && value->metaType() == QMetaType::fromType<bool>() && value->toBool();
}

// What a tool is made with.
enum class Given { workspace, workspaceId, nothing };

// Plain data for one tile. The click handler keeps its own copy, so an action can outlive the list
// it came from.
struct QuickAction {
    QString title;
    QString subtitle;
    AppIcon icon;
    QColor colour;
    QString page;   // the class name in the page table
    // Decides which page arguments are filled in when the tile is clicked.
    Given given;
};

// Builds the table anew for the given workspace, because the first tile takes that workspace's
// colour. List order is the order of the tiles in the sheet.
QList<QuickAction> quickActions(const Workspace &workspace)
{
    return {
        {u"New AI content"_s, u"Generate a video, images or copy for this brand."_s, AppIcon::sparkles,
         workspace.displayColor(), u"PlatformPickerPage"_s, Given::workspace},
        {u"Product to Video Ad"_s, u"Turn a product link into a 5-scene viral ad storyboard."_s, AppIcon::briefcase,
         QColor(0x63, 0x1F, 0xFE), u"ProductToVideoPage"_s, Given::workspaceId},
        {u"Viral Video Remaker"_s, u"Clone the pacing, hook & rhythm of any viral video for your brand."_s,
         AppIcon::user, QColor(0xF9, 0x73, 0x16), u"ViralVideoClonerPage"_s, Given::workspaceId},
        {u"Storyboard Studio"_s, u"Break video into modular scenes. Tweak beats, regenerate scenes & export."_s,
         AppIcon::video, QColor(0x10, 0xB9, 0x81), u"StoryboardStudioPage"_s, Given::workspace},
        {u"Instant Voice Cloner"_s, u"Clone your voice in 30 seconds for AI video narration."_s, AppIcon::mic,
         QColor(0x06, 0xB6, 0xD4), kVoiceCloner, Given::nothing},
        {u"New post"_s, u"Write, attach media and queue it for a platform."_s, AppIcon::edit,
         QColor(0x7C, 0x5C, 0xFC), u"PlatformPublisherEntryPage"_s, Given::workspace},
        {u"Plan my week"_s, u"Let AI build a 7-day content plan with topics."_s, AppIcon::lightbulb,
         QColor(0xF9, 0x73, 0x16), u"ContentPlanPage"_s, Given::workspace},
        {u"Schedule on calendar"_s, u"Pick a date and drop content straight into it."_s, AppIcon::calendar,
         QColor(0x06, 0xB6, 0xD4), u"ContentCalendarPage"_s, Given::workspace},
        {u"Upload to knowledge base"_s, u"Add brand docs so every generation stays on-brand."_s, AppIcon::folder,
         QColor(0x4C, 0xAF, 0x7D), u"KnowledgeBasePage"_s, Given::workspace},
    };
}

// The icon of a tile in a small square tinted with its colour.
class TintedIcon final : public QWidget {
public:
    TintedIcon(AppIcon icon, QColor colour, QWidget *parent) : QWidget(parent), _icon(icon), _colour(colour)
    {
        setFixedSize(kIconBox, kIconBox);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor tint = _colour;
        // Only the local copy is made translucent; the icon below is painted with the untouched
        // colour at full strength.
        tint.setAlphaF(kTintOpacity);
        p.setPen(Qt::NoPen);
        p.setBrush(tint);
        p.drawRoundedRect(QRectF(rect()), 12, 12);
        // Centres the icon in its box: (40 - 20) / 2 leaves 10 pixels on each side.
        const qreal at = (kIconBox - kIconSize) / 2.0;
        icons::paint(p, QRectF(at, at, kIconSize, kIconSize), _icon, _colour);
    }

private:
    AppIcon _icon;
    QColor _colour;
};

// One action: the whole tile is one tap target.
class QuickActionTile final : public QAbstractButton {
public:
    QuickActionTile(const QuickAction &action, QWidget *parent) : QAbstractButton(parent)
    {
        setObjectName(u"quickAction:"_s + action.title);
        setAccessibleName(action.title);
        setProperty("accentColor", action.colour);
        setProperty("page", action.page);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);

        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(14, 12, 14, 12);
        row->setSpacing(14);
        row->addWidget(new TintedIcon(action.icon, action.colour, this), 0, Qt::AlignVCenter);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *title = new QLabel(action.title, this);
        title->setObjectName(u"quickActionTitle"_s);
        style::addClass(title, u"title-md"_s);
        auto *subtitle = new QLabel(action.subtitle, this);
        subtitle->setObjectName(u"quickActionSubtitle"_s);
        subtitle->setWordWrap(true);
        style::addClass(subtitle, u"body-sm"_s);
        texts->addWidget(title);
        texts->addWidget(subtitle);
        row->addLayout(texts, 1);
        row->addWidget(new IconView(AppIcon::chevronRight, ColorRole::textTertiary, 18, this), 0, Qt::AlignVCenter);
        // Runs after all children exist, since findChildren collects only those present at this
        // moment. Mouse events then go to the button itself, whichever label or icon lies under
        // the pointer; a child added later would need the same attribute.
        for (QWidget *child : findChildren<QWidget *>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    QSize sizeHint() const override { return layout()->sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppColors colors = AppThemeContext::colors(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor border = colors.cardBorder;
        qreal width = 1.0;
        // The keyboard ring takes precedence over the hover and pressed border. Focus is tested as
        // well because the flag is set on focus-in and is not cleared when focus leaves.
        if (_keyboardFocus && hasFocus()) {
            border = colors.primary;
            width = 2.0;
        } else if (underMouse() || isDown()) {
            border = colors.textTertiary;
        }
        p.setPen(QPen(border, width));
        p.setBrush(isDown() ? colors.surfaceElevated : colors.card);
        // A pen is centred on its path, so the outline is moved in by half its width: 0.5 for the
        // normal border, 1 for the ring. Without this the outer half of the stroke would be
        // clipped at the widget's edge.
        const qreal inset = width / 2;
        p.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), kTileRadius, kTileRadius);
    }
    // Makes Return and Enter act like a mouse click, through the same clicked signal. Other keys,
    // such as Space, keep the base class behaviour.
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            event->accept();
            click();
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }
    void focusInEvent(QFocusEvent *event) override
    {
        // Only the keyboard draws the ring: the sheet opening with the focus here shows none.
        _keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
        QAbstractButton::focusInEvent(event);
    }

private:
    bool _keyboardFocus = false;
};

// The launcher of one workspace's creation tools. It keeps nothing: it only decides which
// screen opens with what, and closes with whether that screen reported a change.
class QuickCreateSheet final : public QWidget {
public:
    QuickCreateSheet(QWidget *context, Workspace workspace) : _context(context), _workspace(std::move(workspace))
    {
        setObjectName(u"QuickCreateSheet"_s);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(20, 6, 20, 20);
        layout->setSpacing(kTileGap);
        auto *title = new QLabel(u"Create in "_s + workspace_switcher::titleOf(_workspace), this);
        title->setObjectName(u"quickCreateTitle"_s);
        // Keeps a workspace title that contains markup characters from being rendered as rich
        // text.
        title->setTextFormat(Qt::PlainText);
        title->setWordWrap(true);
        style::addClass(title, u"heading-sm"_s);
        layout->addWidget(title);
        layout->addSpacing(4);
        for (const QuickAction &action : quickActions(_workspace)) {
            auto *tile = new QuickActionTile(action, this);
            // The action is captured by value because the list being looped over is gone once the
            // constructor ends, long before a click.
            connect(tile, &QAbstractButton::clicked, this, [this, action] {
                if (action.page == kVoiceCloner)
                    _openVoiceCloner();
                else
                    detached_task::runDetached(_go(action), u"QuickCreate.go"_s);
            });
            layout->addWidget(tile);
        }
    }

    // Wrapped texts ask for their height at the narrowest width as a minimum; the tiles need
    // only the height they take at the sheet's width, so extra space does not pad them.
    QSize minimumSizeHint() const override
    {
        return QSize(QWidget::minimumSizeHint().width(), heightForWidth(width()));
    }

private:
    // False when no enclosing sheet is found or when it is no longer open, so a finished tool does
    // not close the sheet a second time.
    bool stillOpen() const
    {
        const VSheet *sheet = VSheet::of(this);
        return sheet && sheet->isOpen();
    }

    // Opens the tool's page and passes its outcome on as the sheet's result. The action is taken
    // by value so that the coroutine frame owns it across the wait, even if the sheet and its tile
    // connections are destroyed meanwhile.
    QCoro::Task<> _go(QuickAction action)
    {
        // A tool that is not built yet leaves the sheet as it is.
        PageNavigator *navigator = PageNavigator::of(this);
        if (_busy || !navigator || !pages::has(action.page))
            co_return;
        _busy = true;
        pages::PageArgs args;
        // A tool marked workspace gets both the id and the whole object, one marked workspaceId
        // gets the id alone: StoryboardStudioPage receives both, ProductToVideoPage just the id.
        if (action.given != Given::nothing)
            args.workspaceId = _workspace.id;
        if (action.given == Given::workspace)
            args.extra.insert(u"workspace"_s, QVariant::fromValue(_workspace));
        const QString page = action.page;
        // The factory captures copies of the page name and arguments, not the sheet, so calling it
        // does not depend on the sheet being alive.
        auto *boundary = new AppErrorBoundary([page, args] { return pages::create(page, args); });
        // The sheet may be deleted while the page is showing. This guard must be taken before the
        // wait and tested before any member is touched afterwards.
        QPointer<QuickCreateSheet> self = this;
        const std::optional<QVariant> value = co_await navigator->push(boundary, u"/"_s + page, kToolTransitionMs);
        if (!self)
            co_return;
        _busy = false;
        // Back to the detail screen, not to the sheet, whatever the tool did.
        if (stillOpen())
            VSheet::close(this, QVariant(isTrue(value)));
    }

    // Returns early, leaving the sheet open, when a tool is already in progress or the page table
    // lacks the cloner. Otherwise the busy flag stays set, as this sheet is on its way out.
    void _openVoiceCloner()
    {
        if (_busy || !pages::has(kVoiceCloner))
            return;
        _busy = true;
        // This sheet ends first (with no value), then the voice cloner opens from the same
        // context; nobody waits for it.
        QPointer<QWidget> context = _context;
        VSheet::close(this);
        // The context is passed as a parameter rather than captured: parameters are kept in the
        // coroutine frame, while captures would live in the temporary lambda, which is destroyed
        // at the end of this statement. The guarded pointer also lets the coroutine stop if the
        // context widget has gone.
        detached_task::runDetached([](QPointer<QWidget> context) -> QCoro::Task<> {
            if (!context)
                co_return;
            QWidget *modal = pages::create(kVoiceCloner);
            if (!modal)
                co_return;
            VSheet::Options options;
            options.label = u"Instant Voice Cloner"_s;
            co_await VSheet::open(context, modal, options);
        }(context), u"QuickCreate.voiceCloner"_s);
    }

    // Does not own the widget; it becomes null if the widget is deleted while the sheet is up.
    QPointer<QWidget> _context;
    Workspace _workspace;
    bool _busy = false;
};

} // namespace

// Resumes when the sheet closes. The result is true only if the sheet closed with a bool true,
// which comes from a pushed page; closing without a value, as on the way to the voice cloner,
// gives false.
QCoro::Task<bool> showWorkspaceQuickCreate(QWidget *context, Workspace workspace)
{
    VSheet::Options options;
    options.label = u"Create in "_s + workspace_switcher::titleOf(workspace);
    options.maxWidth = kMaxWidth;
    const std::optional<QVariant> closed = co_await VSheet::open(context, new QuickCreateSheet(context, workspace), options);
    co_return isTrue(closed);
}

} // namespace workspace_quick_create_sheet
