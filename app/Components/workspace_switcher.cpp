/*
 * Shows a sheet in which the user searches the workspaces, makes one active or creates a new one.
 * showWorkspaceSwitcher() opens the sheet and waits for its result; the sheet draws its rows from
 * the shared workspace context and redraws when that context or the search text changes. A click,
 * or Enter on a single match, sets the active workspace first and then closes the sheet with it as
 * the result. Creating goes through a separate screen, a refresh and a comparison of ids before
 * and after. One busy flag keeps the two actions from overlapping.
 */
#include "Components/workspace_switcher.h"

#include "Components/workspace_avatar.h"
#include "Models/workspace.h"
#include "Routes/page_registry.h"
#include "Services/State/workspace_context_service.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Feedback/v_sheet.h"
#include "UI/Inputs/v_field.h"
#include "UI/Layout/elided_label.h"
#include "UI/icon_view.h"
#include "Utils/detached_task.h"
#include "animations.h"

#include <QAbstractButton>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace workspace_switcher {

namespace {

constexpr int kAvatarSize = 38;
constexpr int kItemGap = 8;
constexpr int kItemRadius = 14;
constexpr qreal kActiveBorder = 1.4;
constexpr int kCheckSize = 18;
const auto kCreatePage = u"CreateWorkspacePage"_s;

// The query must already be in lower case, as only the field is converted here; an absent field
// matches nothing.
bool contains(const std::optional<QString> &field, const QString &query)
{
    return field && field->toLower().contains(query);
}

// The type is checked before the value because QVariant would also convert: the number 1 or the
// text "true" is not accepted as success, nor is a screen that was left without a result.
bool isTrue(const std::optional<QVariant> &value)
{
    return value && value->metaType() == QMetaType::fromType<bool>() && value->toBool();
}


// Asks for the whole height of its list, so that the sheet grows with it up to its limit and
// only then lets the list scroll.
class ListScroll final : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    // QScrollArea's own hint is capped at a size based on the font, which would make a long list
    // scroll before the sheet reached its limit. The frame counts twice, for top and bottom.
    QSize sizeHint() const override
    {
        const QSize inner = widget() ? widget()->sizeHint() : QSize();
        return QSize(inner.width(), inner.height() + 2 * frameWidth());
    }
};

// One workspace of the list: the whole row is the tap target.
class WorkspaceSwitcherItem final : public QAbstractButton {
public:
    WorkspaceSwitcherItem(const Workspace &workspace, bool active, QWidget *parent)
        : QAbstractButton(parent), _active(active), _colour(workspace.displayColor())
    {
        setObjectName(u"workspaceSwitcherItem"_s);
        // The sheet reads this property back to find which workspace had the focus before a
        // rebuild.
        setProperty("workspaceId", workspace.id);
        setProperty("active", active);
        setProperty("accentColor", _colour);
        setAccessibleName(titleOf(workspace));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        // Rows keep their height; spare room in the list goes to the stretch below them.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 12, 14, 12);
        row->setSpacing(12);
        row->addWidget(new WorkspaceAvatar(workspace, kAvatarSize, this));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *title = new ElidedLabel(titleOf(workspace), this);
        title->setObjectName(u"workspaceSwitcherItemTitle"_s);
        style::addClass(title, u"title-md"_s);
        const bool hasNiche = workspace.niche && !workspace.niche->trimmed().isEmpty();
        auto *niche = new ElidedLabel(hasNiche ? *workspace.niche : u"No niche set"_s, this);
        niche->setObjectName(u"workspaceSwitcherItemNiche"_s);
        style::addClass(niche, u"body-sm"_s);
        texts->addWidget(title);
        texts->addWidget(niche);
        row->addLayout(texts, 1);
        if (active) {
            auto *check = new IconView(AppIcon::checkCircle, ColorRole::primary, kCheckSize, this);
            check->setObjectName(u"workspaceSwitcherCheck"_s);
            check->setFixedColor(_colour);
            row->addWidget(check);
        }
        // The labels, avatar and check let the mouse through, so a press anywhere in the row
        // reaches the button itself. This runs last because it covers only children that already
        // exist.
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
        QColor border = _active ? _colour : colors.cardBorder;
        qreal width = _active ? kActiveBorder : 1.0;
        // Focus from the keyboard outranks hover and widens the border to 2, while an active row
        // keeps its own colour. A row focused by a click gets no such ring.
        if (_keyboardFocus && hasFocus()) {
            border = _active ? _colour : colors.primary;
            width = 2.0;
        } else if (!_active && (underMouse() || isDown())) {
            border = colors.textTertiary;
        }
        // A pen is centred on its path, so half its width is taken off on each side to keep the
        // stroke within the widget: 0.7 for the active border of 1.4.
        const qreal inset = width / 2;
        p.setPen(QPen(border, width));
        p.setBrush(isDown() ? colors.surfaceElevated : colors.card);
        p.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), kItemRadius, kItemRadius);
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        // Enter and Return act as a full click, so the row takes the same path as with the mouse;
        // other keys, Space included, keep the button's usual handling.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            event->accept();
            click();
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }
    void focusInEvent(QFocusEvent *event) override
    {
        // Only Tab and Shift+Tab count as keyboard focus; a click or a focus set by code clears
        // the flag.
        _keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
        // The list scrolls to the row the keyboard reached.
        for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
            if (auto *scroll = qobject_cast<QScrollArea *>(w)) {
                // Only the nearest scroll area is moved, with one item gap left above or below the
                // row.
                scroll->ensureWidgetVisible(this, 0, kItemGap);
                break;
            }
        }
        QAbstractButton::focusInEvent(event);
    }

private:
    bool _active;
    QColor _colour;
    bool _keyboardFocus = false;
};

// The content of the "Switch workspace" sheet. It holds no list of its own: every rebuild reads
// the workspace context, and every change goes through it.
class WorkspaceSwitcherSheet final : public QWidget {
public:
    WorkspaceSwitcherSheet() : _context(WorkspaceContextService::instance())
    {
        setObjectName(u"WorkspaceSwitcherSheet"_s);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(20, 6, 20, 20);
        layout->setSpacing(14);

        auto *title = new QLabel(u"Switch workspace"_s, this);
        title->setObjectName(u"workspaceSwitcherTitle"_s);
        style::addClass(title, u"heading-sm"_s);
        layout->addWidget(title);

        _field = new VField(VFieldOptions{}.withLabel(u"Search workspaces"_s).withIcon(AppIcon::search), this);
        _field->setObjectName(u"workspaceSwitcherSearch"_s);
        // Every change of the text, the clear button's included (it sets the text by code).
        connect(_field, &VField::textChanged, this, [this](const QString &text) {
            _search = text;
            _onChange();
        });
        // Enter in the search takes the one workspace it leaves.
        connect(_field->lineEdit(), &QLineEdit::returnPressed, this, [this] {
            // Filtered again with the text and function the rows are built from, so Enter can only
            // take a workspace that matches. With no match, or two and more, it does nothing.
            const QList<Workspace> shown = filterWorkspaces(_context.workspaces(), _search);
            if (shown.size() == 1)
                detached_task::runDetached(_pick(shown.first()), u"WorkspaceSwitcher.pick"_s);
        });
        layout->addWidget(_field);

        // Made without a parent because the scroll area takes ownership of it in setWidget().
        _list = new QWidget;
        _list->setObjectName(u"workspaceSwitcherList"_s);
        _rows = new QVBoxLayout(_list);
        _rows->setContentsMargins(0, 0, 0, 0);
        _rows->setSpacing(kItemGap);
        _scroll = new ListScroll(this);
        _scroll->setFrameShape(QFrame::NoFrame);
        _scroll->setWidgetResizable(true);
        _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Without this the scroll area could be a focus stop of its own between the search field
        // and the rows.
        _scroll->setFocusPolicy(Qt::NoFocus);
        _scroll->setWidget(_list);
        layout->addWidget(_scroll, 1);

        _message = new QLabel(this);
        _message->setObjectName(u"workspaceSwitcherMessage"_s);
        _message->setAlignment(Qt::AlignCenter);
        _message->setWordWrap(true);
        _message->setMinimumHeight(72);
        style::addClass(_message, u"body-md"_s);
        layout->addWidget(_message);

        _createButton = new QPushButton(icons::icon(AppIcon::plus, QColor(Qt::white), 18), u"Create workspace"_s, this);
        _createButton->setObjectName(u"workspaceSwitcherCreate"_s);
        _createButton->setCursor(Qt::PointingHandCursor);
        style::addClass(_createButton, u"primary"_s);
        connect(_createButton, &QPushButton::clicked, this, [this] {
            detached_task::runDetached(_create(), u"WorkspaceSwitcher.create"_s);
        });
        layout->addWidget(_createButton);

        connect(&_context, &WorkspaceContextService::changed, this, [this] { _onChange(); });
        // Builds the rows from whatever the context already holds. There is no signature yet, so
        // this first call cannot be skipped, and it needs every widget above to exist.
        _onChange();
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        QWidget::showEvent(event);
        // A widget can be shown more than once, for example after being hidden; the load is asked
        // for on the first showing only.
        if (_loadAsked)
            return;
        _loadAsked = true;
        // After the first frame, so the sheet shows what is known at once.
        QTimer::singleShot(0, this, [this] {
            detached_task::runDetached(_context.ensureLoaded(), u"WorkspaceSwitcher.load"_s);
        });
    }

private:
    // Rebuilds the list from the context and the search text.
    void _onChange()
    {
        const QList<Workspace> shown = filterWorkspaces(_context.workspaces(), _search);
        const std::optional<Workspace> active = _context.activeWorkspace();
        // A background reload that brings the same list changes nothing on screen: the rows
        // stay, and so do a press and the keyboard focus on one of them.
        QStringList signature{active ? active->id : QString(), _context.isLoading() ? u"loading"_s : QString()};
        for (const Workspace &workspace : shown) {
            signature << workspace.id << titleOf(workspace) << workspace.niche.value_or(QString())
                      << workspace.brandColor.value_or(QString()) << workspace.logoUrl.value_or(QString());
        }
        if (_shownSignature && *_shownSignature == signature)
            return;
        _shownSignature = signature;

        // Noted before the rows are deleted, and only when the focus is inside the list, so that
        // typing in the search field does not lose the focus to a row.
        QString focusedId;
        if (QWidget *focused = focusWidget(); focused && _list->isAncestorOf(focused))
            focusedId = focused->property("workspaceId").toString();
        // takeAt() hands over the layout item but not its widget, so both are deleted here. The
        // stretch at the end has no widget, and deleting null does nothing.
        while (QLayoutItem *item = _rows->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (const Workspace &workspace : shown) {
            auto *item = new WorkspaceSwitcherItem(workspace, active && active->id == workspace.id, _list);
            // The row's click holds its own copy of the workspace, so it does not depend on the
            // list that is local to this rebuild.
            connect(item, &QAbstractButton::clicked, this, [this, workspace] {
                detached_task::runDetached(_pick(workspace), u"WorkspaceSwitcher.pick"_s);
            });
            _rows->addWidget(item);
            // Shown at once: the list's size counts it now, and the keyboard can come back to it.
            item->show();
            if (!focusedId.isEmpty() && workspace.id == focusedId)
                item->setFocus(Qt::OtherFocusReason);
        }
        // Takes up the spare height so that a short list stays at the top. It is removed with the
        // rows in the next rebuild and does not pile up.
        _rows->addStretch();
        // Rows made now would come after the button in the Tab order; they go between the
        // field and the button.
        QWidget *previous = _field->editor();
        for (int i = 0; i < _rows->count(); ++i) {
            if (QWidget *row = _rows->itemAt(i)->widget()) {
                // Each call places one widget after another, so the chain is built link by link:
                // field, first row, next row, and finally the button.
                QWidget::setTabOrder(previous, row);
                previous = row;
            }
        }
        QWidget::setTabOrder(previous, _createButton);
        // The list and the message take turns: exactly one of them is set visible, depending on
        // whether a workspace passed the filter.
        _scroll->setVisible(!shown.isEmpty());
        _message->setVisible(shown.isEmpty());
        _message->setText(_context.isLoading() ? u"Loading workspaces…"_s : u"No workspaces match that search."_s);
        // The sheet follows the list's height.
        _list->adjustSize();
        _scroll->updateGeometry();
        updateGeometry();
    }

    // Asked after waiting, since the user may have dismissed the sheet while this widget still
    // exists. Being alive is thus not enough to close it with a result.
    bool stillOpen() const
    {
        const VSheet *sheet = VSheet::of(this);
        return sheet && sheet->isOpen();
    }

    // Takes the workspace by value: the coroutine keeps its copy even if a change of the context
    // rebuilds the list and deletes the clicked row in the meantime.
    QCoro::Task<> _pick(Workspace workspace)
    {
        // A second click, or a click while a creation is under way, is dropped and not queued.
        if (_busy)
            co_return;
        _busy = true;
        QPointer<WorkspaceSwitcherSheet> self = this;
        co_await WorkspaceContextService::instance().setActive(workspace);
        if (!self)
            co_return;
        _busy = false;
        // This value becomes the result that showWorkspaceSwitcher() is waiting for.
        if (stillOpen())
            VSheet::close(this, QVariant::fromValue(workspace));
    }

    // Opens the create screen, then refreshes, picks out the new workspace and makes it active.
    // Since the sheet can be destroyed during each wait, the guarded pointer is tested after every
    // one before a member is used.
    QCoro::Task<> _create()
    {
        // Without a registered create page the button has no effect.
        if (_busy || !pages::has(kCreatePage))
            co_return;
        _busy = true;
        QPointer<WorkspaceSwitcherSheet> self = this;
        // Taken before the create screen opens: that screen may reload the list itself.
        QSet<QString> idsBefore;
        for (const Workspace &workspace : _context.workspaces())
            idsBefore.insert(workspace.id);
        const std::optional<QVariant> created = co_await animations::navigateTo(
            this, u"/"_s + kCreatePage, [] { return pages::create(kCreatePage); });
        if (!self)
            co_return;
        // Leaving the screen without success frees the sheet for another action and keeps it open,
        // with no refresh.
        if (!isTrue(created)) {
            _busy = false;
            co_return;
        }
        auto &context = WorkspaceContextService::instance();
        co_await context.refresh();
        if (!self)
            co_return;
        _busy = false;
        // A sheet dismissed during the refresh ends the matter here: the new workspace exists, but
        // the active one is not changed.
        if (!stillOpen())
            co_return;
        // The create screen reports only success: the new workspace is the one whose id was
        // not listed before (the backend lists it last, not first).
        const std::optional<Workspace> chosen = createdWorkspace(idsBefore, context.workspaces());
        // Happens only when the refreshed list is empty; otherwise there is a fallback to choose.
        if (!chosen)
            co_return;
        // Taken again for the last wait, so that a row clicked meanwhile cannot set a different
        // workspace.
        _busy = true;
        co_await context.setActive(*chosen);
        if (!self)
            co_return;
        _busy = false;
        if (stillOpen())
            VSheet::close(this, QVariant::fromValue(*chosen));
    }

    WorkspaceContextService &_context;
    QString _search;
    std::optional<QStringList> _shownSignature;   // what the rows show now
    bool _loadAsked = false;
    // Shared by _pick() and _create(); set before a wait and released after it.
    bool _busy = false;
    VField *_field = nullptr;
    QWidget *_list = nullptr;
    QVBoxLayout *_rows = nullptr;
    QScrollArea *_scroll = nullptr;
    QLabel *_message = nullptr;
    QPushButton *_createButton = nullptr;
};

} // namespace

// A brand name of spaces alone counts as missing and gives way to the name; one that is used is
// returned as it stands, without trimming.
QString titleOf(const Workspace &workspace)
{
    if (workspace.brandName && !workspace.brandName->trimmed().isEmpty())
        return *workspace.brandName;
    return workspace.name;
}

// Looks in the name, brand name and niche, so a workspace titled by its brand is still found by
// its plain name. The list's order is kept, and a blank search passes everything.
QList<Workspace> filterWorkspaces(const QList<Workspace> &workspaces, const QString &searchText)
{
    const QString query = searchText.trimmed().toLower();
    if (query.isEmpty())
        return workspaces;
    QList<Workspace> passed;
    for (const Workspace &workspace : workspaces) {
        if (workspace.name.toLower().contains(query) || contains(workspace.brandName, query)
            || contains(workspace.niche, query))
            passed << workspace;
    }
    return passed;
}

// Among the ids not seen before, the latest creation time wins, and on equal times the one listed
// first. With a and b known, and c from 10:00 and d from 10:05 new, the result is d. If nothing is
// new, the first of the list is returned.
std::optional<Workspace> createdWorkspace(const QSet<QString> &idsBefore, const QList<Workspace> &after)
{
    if (after.isEmpty())
        return std::nullopt;
    std::optional<Workspace> newest;
    for (const Workspace &workspace : after) {
        if (idsBefore.contains(workspace.id))
            continue;
        if (!newest || workspace.createdAt > newest->createdAt)
            newest = workspace;
    }
    return newest ? newest : std::optional<Workspace>(after.first());
}

QCoro::Task<std::optional<Workspace>> showWorkspaceSwitcher(QWidget *context)
{
    VSheet::Options options;
    options.label = u"Switch workspace"_s;
    options.maxWidth = kMaxWidth;
    options.maxHeightFraction = kMaxHeightFraction;
    const std::optional<QVariant> picked = co_await VSheet::open(context, new WorkspaceSwitcherSheet, options);
    // A dismissed sheet and a result of another type both give none. The type must stay the one
    // passed to VSheet::close() above, or a pick would be lost here.
    if (!picked || picked->metaType() != QMetaType::fromType<Workspace>())
        co_return std::nullopt;
    co_return picked->value<Workspace>();
}

} // namespace workspace_switcher
