/*
 * Shows the settings as one modal panel over the root navigator, with a sidebar of tabs when wide
 * and a row of chips when narrow. show() creates the dialog, hands it to a barrier that places it
 * on every change of area, and waits until that barrier has closed. The header stays for the
 * dialog's life, while the body is thrown away and built again on a tab change or a switch between
 * wide and narrow. Choices therefore live in the dialog's values and not in the controls. Links
 * open registered pages over the dialog, and signing out closes it before the login page opens.
 */
#include "Shell/settings_modal_dialog.h"

#include "Components/tint_panel.h"
#include "Routes/page_registry.h"
#include "Services/Session/session_service.h"
#include "Services/State/workspace_context_service.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Feedback/shell_modal_barrier.h"
#include "UI/Inputs/v_dropdown.h"
#include "UI/Layout/page_navigator.h"
#include "UI/icon_view.h"
#include "Widgets/platform_style.h"
#include "animations.h"
#include "engine/identity_client.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int kWideSideMargin = 32;
constexpr int kWideTopMargin = 36;
constexpr int kNarrowSideMargin = 12;
constexpr int kNarrowTopMargin = 16;
constexpr double kNarrowHeightFraction = 0.88;

// The barrier of the open dialog, shared by show() and current(). The guarded pointer turns null
// when the barrier is destroyed, so nobody has to reset it.
QPointer<ShellModalBarrier> &openSettingsBarrier()
{
    static QPointer<ShellModalBarrier> barrier;
    return barrier;
}

// One tab's texts and icon. The sidebar has room for the long label; the chip row uses the short
// one, as "Workspace" for "Workspace & Brand".
struct TabInfo {
    SettingsTab tab = SettingsTab::general;
    QString sidebarLabel{};
    QString chipLabel{};
    AppIcon icon = AppIcon::settings;
};

// The order is part of the contract: the item builders look a tab up with at(int(tab)), so the tab
// with the value 2 gets the third row. A new tab must stand at the position of its enum value. The
// list is static, so references into it stay valid.
const QList<TabInfo> &tabInfos()
{
    static const QList<TabInfo> list = {
        {SettingsTab::general, u"General"_s, u"General"_s, AppIcon::settings},
        {SettingsTab::models, u"AI Models & Agents"_s, u"AI Models"_s, AppIcon::sparkles},
        {SettingsTab::platforms, u"Connected Platforms"_s, u"Platforms"_s, AppIcon::link},
        {SettingsTab::workspace, u"Workspace & Brand"_s, u"Workspace"_s, AppIcon::business},
        {SettingsTab::account, u"Account"_s, u"Account"_s, AppIcon::user},
        {SettingsTab::advanced, u"Developer & MCP"_s, u"Advanced"_s, AppIcon::build},
    };
    return list;
}

// Fixed keys for object names, kept apart from the visible labels so that rewording a label
// changes no name: the models tab gives settingsTab_models, settingsChip_models and
// settingsContent_models. A value outside the cases gives an empty key.
QString tabKey(SettingsTab tab)
{
    switch (tab) {
    case SettingsTab::general: return u"general"_s;
    case SettingsTab::models: return u"models"_s;
    case SettingsTab::platforms: return u"platforms"_s;
    case SettingsTab::workspace: return u"workspace"_s;
    case SettingsTab::account: return u"account"_s;
    case SettingsTab::advanced: return u"advanced"_s;
    }
    return {};
}

QLabel *textLabel(const QString &text, const QString &cls)
{
    auto *label = new QLabel(text);
    style::addClass(label, cls);
    return label;
}

// Wraps rather than pushing the controls beside it out of a narrow dialog.
QLabel *wrappedLabel(const QString &text, const QString &cls, int pixelSize, QFont::Weight weight = QFont::Normal)
{
    auto *label = textLabel(text, cls);
    QFont f = label->font();
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    label->setFont(f);
    label->setWordWrap(true);
    return label;
}

// A square or circle in the brand gradient holding a white icon (or a letter).
class BrandTile final : public QWidget {
public:
    // The letter is drawn only when no icon is given; callers with an icon pass an empty letter.
    BrandTile(int size, std::optional<AppIcon> icon, QString letter, bool round, QWidget *parent = nullptr)
        : QWidget(parent), _icon(icon), _letter(std::move(letter)), _round(round)
    {
        setFixedSize(size, size);
    }
    QString letter() const { return _letter; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The colours are read on each paint, so a repaint after a theme change uses the new ones.
        const AppColors colors = AppThemeContext::colors(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = rect();
        QPainterPath path;
        if (_round)
            path.addEllipse(r);
        else
            path.addRoundedRect(r, r.width() * 0.28, r.width() * 0.28);
        p.fillPath(path, colors.brandGradient(r));
        if (_icon) {
            // A quarter is left free on each side: a tile of 44 has an inset of 11 and an icon of
            // 22.
            const qreal inset = r.width() * 0.25;
            icons::paint(p, r.adjusted(inset, inset, -inset, -inset), *_icon, Qt::white);
        } else {
            QFont f = font();
            // The letter scales with the tile: 44 * 0.42 = 18.48, cut to 18 pixels.
            f.setPixelSize(int(r.height() * 0.42));
            f.setWeight(QFont::Bold);
            p.setFont(f);
            p.setPen(Qt::white);
            p.drawText(r, Qt::AlignCenter, _letter);
        }
    }

private:
    std::optional<AppIcon> _icon;
    QString _letter;
    bool _round = false;
};

// A clickable row or tile; selection and colours come from the active colour set.
class TabButton final : public QWidget {
public:
    // The selection is fixed for the life of the button. Choosing another tab does not update
    // buttons; selectTab() builds a new body with new ones.
    TabButton(TabInfo info, bool selected, bool chip, std::function<void()> onTap, QWidget *parent = nullptr)
        : QWidget(parent), _info(std::move(info)), _selected(selected), _chip(chip), _onTap(std::move(onTap))
    {
        setObjectName(QString((chip ? u"settingsChip_"_s : u"settingsTab_"_s) + tabKey(_info.tab)));
        setAccessibleName(chip ? _info.chipLabel : _info.sidebarLabel);
        setCursor(Qt::PointingHandCursor);
        if (chip) {
            QFont f = font();
            f.setPixelSize(12);
            f.setWeight(QFont::DemiBold);
            // The 48 holds 12 before the icon, 16 for the icon, 8 to the text and 12 after it. A
            // label 60 wide gives a chip of 108. The weight measured does not depend on the
            // selection, so chips keep their width when another is chosen.
            setFixedSize(QFontMetrics(f).horizontalAdvance(_info.chipLabel) + 48, 34);
        } else {
            setFixedHeight(40);
        }
    }
    bool isSelected() const { return _selected; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppColors c = AppThemeContext::colors(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Half a pixel inwards on each side puts the one pixel outline on pixel centres, where it
        // is drawn sharp and is not cut at the widget's edge.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        // Half the height as radius turns a chip into a pill; a sidebar row gets corners of 10.
        path.addRoundedRect(r, _chip ? r.height() / 2 : 10, _chip ? r.height() / 2 : 10);
        QColor ink = c.textSecondary;
        if (_chip) {
            p.fillPath(path, _selected ? color_math::withOpacity(c.primary, 0.14) : c.card);
            p.setPen(QPen(_selected ? c.primary : c.cardBorder, 1));
            p.drawPath(path);
            if (_selected)
                ink = c.primary;
        } else if (_selected) {
            p.fillPath(path, color_math::withOpacity(c.primary, 0.08));
            p.setPen(QPen(color_math::withOpacity(c.primary, 0.30), 1));
            p.drawPath(path);
        }
        const qreal iconSize = 16;
        const QRectF iconRect(r.left() + 12, r.center().y() - iconSize / 2, iconSize, iconSize);
        icons::paint(p, iconRect, _info.icon, _selected ? c.primary : ink);
        QFont f = font();
        f.setPixelSize(_chip ? 12 : 13);
        f.setWeight(_selected ? QFont::Bold : QFont::Medium);
        p.setFont(f);
        p.setPen(_selected && !_chip ? c.textPrimary : ink);
        // For a chip 108 wide, r is 107 wide and the icon ends at 28.5, so the text starts at 36.5
        // and has 107 - 28.5 - 16 = 62.5 pixels.
        const QRectF textRect(iconRect.right() + 8, r.top(), r.width() - iconRect.right() - 16, r.height());
        p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, _chip ? _info.chipLabel : _info.sidebarLabel);
        // The dot marks the chosen sidebar row in addition to its tint, so the selection does not
        // rest on colour alone.
        if (_selected && !_chip) {
            p.setPen(Qt::NoPen);
            p.setBrush(c.primary);
            p.drawEllipse(QPointF(r.right() - 12, r.center().y()), 3, 3);
        }
    }
    // The press is the tab's: passed on, it would reach the barrier, which takes a press
    // outside the panel (a chip scrolled out of the row) for a tap beside it and closes.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    // The release counts only inside the button, so a press can be taken back by dragging away
    // before letting go.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (rect().contains(event->position().toPoint()) && _onTap)
            _onTap();
    }

private:
    TabInfo _info;
    bool _selected = false;
    bool _chip = false;
    std::function<void()> _onTap;
};

// The platform rows read the active workspace's connected accounts.
bool platformConnected(const std::optional<Workspace> &workspace, const QStringList &keys)
{
    if (!workspace)
        return false;
    for (const QString &key : keys) {
        if (workspace->connectedAccounts.value(key, false))
            return true;
    }
    return false;
}

} // namespace

// The context is the widget that pages are opened from later, and is separate from the parent,
// which show() leaves null. The header goes in before the first body, and rebuildBody() relies on
// that: it appends the body as the last item.
SettingsModalDialog::SettingsModalDialog(QWidget *parent, SettingsTab initialTab, QWidget *context)
    : QFrame(parent), _context(context), _currentTab(initialTab)
{
    setObjectName(u"settingsModalDialog"_s);
    style::addClass(this, u"surface radius-lg"_s);
    _root = new QVBoxLayout(this);
    _root->setContentsMargins(1, 1, 1, 1);
    _root->setSpacing(0);
    _root->addWidget(_buildHeader());
    auto *divider = new QFrame;
    style::addClass(divider, u"divider"_s);
    _root->addWidget(divider);
    rebuildBody();
}

// The task ends when the dialog has closed. It ends at once, without waiting, when there is no
// context or a settings dialog is already open.
QCoro::Task<> SettingsModalDialog::show(QWidget *context)
{
    if (!context || current())
        co_return;
    // The root navigator is preferred as host, so that the panel covers the whole shell; a context
    // outside one falls back to its window.
    QWidget *host = PageNavigator::rootOf(context);
    if (!host)
        host = context->window();
    auto *dialog = new SettingsModalDialog(nullptr, SettingsTab::general, host);
    // From here the barrier's area decides between wide and narrow. The dialog is smaller than
    // that area by its margins, so letting its own width decide as well could make the two answers
    // contradict each other near the limit.
    dialog->_followsScreen = true;
    ShellModalBarrier::Options options;
    options.label = u"Settings & Preferences"_s;
    options.dismissOnTap = true;
    options.place = [](const QWidget *panel, const QSize &area) {
        // The placing callback gets a const panel, yet measuring may have to switch its form,
        // hence the cast.
        auto *self = const_cast<SettingsModalDialog *>(static_cast<const SettingsModalDialog *>(panel));
        // Has to come before isNarrow(): the form is settled first, and the rectangle is then
        // worked out for that form.
        self->setScreenWidth(area.width());
        if (self->isNarrow()) {
            // A narrow area of 400 by 800 gives a width of 400 - 24 = 376 and a height of min(704,
            // 768) = 704, placed at (12, 48). The fraction rules on ordinary heights; below about
            // 267 the fixed margins give the smaller value.
            const int w = qMax(200, area.width() - 2 * kNarrowSideMargin);
            const int h = qMin(int(area.height() * kNarrowHeightFraction), area.height() - 2 * kNarrowTopMargin);
            return QRect((area.width() - w) / 2, (area.height() - h) / 2, w, qMax(h, 200));
        }
        // The full size is used where it fits and shrinks to keep the margins: an area 600 high
        // allows at most 600 - 72 = 528.
        const int w = qMin(kWideWidth, area.width() - 2 * kWideSideMargin);
        const int h = qMin(kWideHeight, area.height() - 2 * kWideTopMargin);
        // The height does not fall below 200, even at the cost of the margins: an area 220 high
        // would leave 148, so the panel takes 200 and starts at y = 10.
        return QRect((area.width() - w) / 2, (area.height() - h) / 2, w, qMax(h, 200));
    };
    auto *barrier = new ShellModalBarrier(host, dialog, options);
    connect(dialog, &SettingsModalDialog::closeRequested, barrier, [barrier] { barrier->close(); });
    // Stored before the barrier opens, so that current() already finds the dialog while it is
    // opening and a second show() returns early.
    openSettingsBarrier() = barrier;
    // The result to wait for is taken before open(), so it is in hand before the barrier can begin
    // to close.
    const RouteResult closed = barrier->closed();
    barrier->open();
    co_await closed;
}

// A barrier that is closing counts as gone. A new dialog can thus be opened during the closing,
// and _signOut() sees a dismissed dialog as closed although the object still exists.
SettingsModalDialog *SettingsModalDialog::current()
{
    ShellModalBarrier *barrier = openSettingsBarrier();
    if (!barrier || barrier->isClosing())
        return nullptr;
    return qobject_cast<SettingsModalDialog *>(barrier->panel());
}

// The dialog does not remove itself. It emits the request, and the connection made in show()
// closes the barrier, which in turn ends the wait there.
void SettingsModalDialog::close()
{
    Q_EMIT closeRequested();
}

// Builds the body anew even for the tab already shown, which resets its scroll position. The
// choices made so far stay, because they are kept in _values. Code running inside an event of a
// tab button must queue this call, as the button belongs to the body being replaced.
void SettingsModalDialog::selectTab(SettingsTab tab)
{
    _currentTab = tab;
    rebuildBody();
}

// The body is rebuilt only when the width crosses the limit, so dragging a window edge on one side
// of it keeps the controls, the scroll position and the focus.
void SettingsModalDialog::setScreenWidth(int width)
{
    const bool narrow = width < kNarrowBelow;
    if (narrow == _narrow)
        return;
    _narrow = narrow;
    rebuildBody();
}

void SettingsModalDialog::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    // Standing alone (no barrier measures a screen), the dialog's own width decides.
    if (!_followsScreen)
        setScreenWidth(event->size().width());
}

// Replaces everything below the header. The old body leaves the dialog before the new one is
// built, since both carry the same object names and a lookup by name could otherwise find the old
// control.
void SettingsModalDialog::rebuildBody()
{
    if (_body) {
        _root->removeWidget(_body);
        _body->hide();
        _body->setParent(nullptr);   // out of the dialog at once; deleted once idle
        _body->deleteLater();
    }
    _body = new QWidget;
    _body->setObjectName(_narrow ? u"settingsNarrowBody"_s : u"settingsWideBody"_s);
    if (_narrow) {
        auto *v = new QVBoxLayout(_body);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(0);
        // The chip row has a fixed height and no stretch; the content below takes the rest.
        v->addWidget(_buildMobileLayout());
        auto *divider = new QFrame;
        style::addClass(divider, u"divider"_s);
        v->addWidget(divider);
        v->addWidget(_buildTabContent(), 1);
    } else {
        auto *h = new QHBoxLayout(_body);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(0);
        h->addWidget(_buildTabsSidebar());
        auto *divider = new QFrame;
        style::addClass(divider, u"divider-v"_s);
        h->addWidget(divider);
        h->addWidget(_buildTabContent(), 1);
    }
    // With the old body removed this is again the third item, after the header and the divider,
    // and its stretch gives it the whole spare height.
    _root->addWidget(_body, 1);
}

QWidget *SettingsModalDialog::_buildHeader()
{
    auto *header = new QWidget;
    header->setObjectName(u"settingsHeader"_s);
    auto *h = new QHBoxLayout(header);
    h->setContentsMargins(18, 14, 12, 14);
    h->setSpacing(12);
    h->addWidget(new BrandTile(32, AppIcon::settings, {}, false));
    auto *title = textLabel(u"Settings & Preferences"_s, u"text-primary"_s);
    QFont f = title->font();
    f.setPixelSize(16);
    f.setWeight(QFont::Bold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, -0.3);
    title->setFont(f);
    h->addWidget(title);
    h->addStretch(1);
    auto *closeButton = new QToolButton;
    closeButton->setObjectName(u"settingsCloseButton"_s);
    closeButton->setToolTip(u"Close Settings"_s);
    closeButton->setIcon(icons::icon(AppIcon::close, ColorRole::textSecondary));
    closeButton->setIconSize(QSize(18, 18));
    // Takes the same way out as a close() from code, so the barrier is closed in one manner.
    connect(closeButton, &QToolButton::clicked, this, &SettingsModalDialog::close);
    h->addWidget(closeButton);
    return header;
}

QWidget *SettingsModalDialog::_buildTabsSidebar()
{
    auto *sidebar = new QWidget;
    sidebar->setObjectName(u"settingsSidebar"_s);
    sidebar->setFixedWidth(kSidebarWidth);
    auto *v = new QVBoxLayout(sidebar);
    v->setContentsMargins(12, 14, 12, 14);
    v->setSpacing(4);
    for (const TabInfo &info : tabInfos())
        v->addWidget(_sidebarTabItem(info.tab));
    // Keeps the items together at the top instead of spreading them over the height.
    v->addStretch(1);
    return sidebar;
}

QWidget *SettingsModalDialog::_sidebarTabItem(SettingsTab tab)
{
    const TabInfo &info = tabInfos().at(int(tab));
    QPointer<SettingsModalDialog> self = this;
    // The tap rebuilds the body that holds this item, so the change waits for the event to end.
    return new TabButton(info, tab == _currentTab, false, [self, tab] {
        // The dialog is the receiver of the queued call, so Qt drops the call if the dialog is
        // destroyed before it is delivered.
        QMetaObject::invokeMethod(self, [self, tab] { if (self) self->selectTab(tab); }, Qt::QueuedConnection);
    });
}

// The narrow form's tabs: chips in a row that scrolls sideways. It is built anew with the body, so
// its scroll position starts from zero each time.
QWidget *SettingsModalDialog::_buildMobileLayout()
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(u"settingsChipRow"_s);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Exactly one chip of 34 with the row's margins of 10 above and below.
    scroll->setFixedHeight(54);
    auto *row = new QWidget;
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(12, 10, 12, 10);
    h->setSpacing(8);
    QWidget *selected = nullptr;
    for (const TabInfo &info : tabInfos()) {
        QWidget *chip = _tabChip(info.tab);
        if (info.tab == _currentTab)
            selected = chip;
        h->addWidget(chip);
    }
    // Takes the spare width, so the chips stay at the left with their gaps unchanged when the row
    // is wider than they need.
    h->addStretch(1);
    scroll->setWidget(row);
    // The chosen chip stays in view after the row is built again.
    QPointer<QScrollArea> area = scroll;
    QPointer<QWidget> chosen = selected;
    // Queued because the new row has not been laid out yet and its chips have no final positions
    // to scroll to. Both pointers are guarded, since another rebuild may delete the row before the
    // call runs.
    QMetaObject::invokeMethod(scroll, [area, chosen] {
        if (area && chosen)
            area->ensureWidgetVisible(chosen, 12, 0);
    }, Qt::QueuedConnection);
    return scroll;
}

QWidget *SettingsModalDialog::_tabChip(SettingsTab tab)
{
    const TabInfo &info = tabInfos().at(int(tab));
    QPointer<SettingsModalDialog> self = this;
    return new TabButton(info, tab == _currentTab, true, [self, tab] {
        // Queued for the same reason as in the sidebar: the chip is part of the body that
        // selectTab() replaces.
        QMetaObject::invokeMethod(self, [self, tab] { if (self) self->selectTab(tab); }, Qt::QueuedConnection);
    });
}

// Builds the chosen tab alone, so its services are read at the moment the tab is opened. A new tab
// needs its case here as well as its row in the tab list and its key.
QWidget *SettingsModalDialog::_buildTabContent()
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QString(u"settingsContent_"_s + tabKey(_currentTab)));
    // The content follows the width of the view, and with the horizontal bar off long texts have
    // to wrap; just the height scrolls.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    style::addClass(content, u"backdrop"_s);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(14);
    switch (_currentTab) {
    case SettingsTab::general: _buildGeneralTab(column); break;
    case SettingsTab::models: _buildModelsTab(column); break;
    case SettingsTab::platforms: _buildPlatformsTab(column); break;
    case SettingsTab::workspace: _buildWorkspaceTab(column); break;
    case SettingsTab::account: _buildAccountTab(column); break;
    case SettingsTab::advanced: _buildAdvancedTab(column); break;
    }
    // Takes the spare height of a short tab, so its rows stay at the top.
    column->addStretch(1);
    scroll->setWidget(content);
    return scroll;
}

QWidget *SettingsModalDialog::_tabSectionTitle(const QString &title, const QString &subtitle)
{
    auto *box = new QWidget;
    auto *v = new QVBoxLayout(box);
    // The 6 below adds to the column's spacing of 14, so a heading stands 20 pixels above the
    // first setting.
    v->setContentsMargins(0, 0, 0, 6);
    v->setSpacing(4);
    v->addWidget(wrappedLabel(title, u"text-primary"_s, 16, QFont::Bold));
    v->addWidget(wrappedLabel(subtitle, u"text-secondary"_s, 12));
    return box;
}

namespace {

// A setting's texts with its control beside them; where the control at its full width would
// leave the texts too little room, the control goes under them across the row.
class SettingRow final : public QWidget {
public:
    // The texts' share in the test for stacking: a control 180 wide needs a row of 200 + 16 + 180
    // = 396. At 396 the two stand side by side, at 395 the control moves below.
    static constexpr int kTextsMinWidth = 200;
    static constexpr int kSpacing = 16;

    SettingRow(const QString &label, const QString &description, QWidget *control, bool fillsWhenStacked)
        : _control(control), _fills(fillsWhenStacked)
    {
        _layout = new QBoxLayout(QBoxLayout::LeftToRight, this);
        _layout->setContentsMargins(0, 4, 0, 4);
        _layout->setSpacing(kSpacing);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(3);
        texts->addWidget(wrappedLabel(label, u"text-primary"_s, 13, QFont::DemiBold));
        texts->addWidget(wrappedLabel(description, u"text-secondary"_s, 11));
        _layout->addLayout(texts, 1);
        _layout->addWidget(control, 0, Qt::AlignVCenter);
        // The wished width is read once, before applyStacked() fixes the control's width, and
        // serves as the measure from then on.
        _natural = control->sizeHint().width();
        applyStacked(false);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        // Compares the row's width with the stored wish and not with the control's present width.
        // A stacked control that has been stretched across the row therefore cannot change the
        // outcome and make the row flip back and forth.
        applyStacked(event->size().width() < kTextsMinWidth + kSpacing + _natural);
    }

private:
    void applyStacked(bool stacked)
    {
        // Most resizes end here. The _applied flag lets the constructor's first call through,
        // although the value asked for equals the initial one.
        if (_applied && stacked == _stacked)
            return;
        _applied = true;
        _stacked = stacked;
        _layout->setDirection(stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
        if (stacked && _fills) {
            // Across the row, shrinking with it only where nothing wider fits.
            _control->setMinimumWidth(0);
            _control->setMaximumWidth(QWIDGETSIZE_MAX);
            // An empty alignment lets the control fill its whole cell; with a left or centre
            // alignment it would keep its own width. Both width limits were released above because
            // setFixedWidth() sets both.
            _layout->setAlignment(_control, Qt::Alignment());
        } else {
            // Beside the texts, or stacked without filling, the control keeps its natural width. A
            // switch in a narrow row thus sits at the left under its description.
            _control->setFixedWidth(_natural);
            _layout->setAlignment(_control, stacked ? Qt::AlignLeft : Qt::AlignVCenter);
        }
    }

    QBoxLayout *_layout = nullptr;
    QWidget *_control = nullptr;
    bool _fills = false;
    bool _applied = false;
    bool _stacked = false;
    int _natural = 0;
};

} // namespace

// The member pointer names the value that the row is bound to: it supplies the starting choice and
// receives each change, so one function serves every dropdown and the choice outlives a rebuild of
// the body.
QWidget *SettingsModalDialog::_buildDropdownSetting(const QString &label, const QString &description,
                                                    const QStringList &options, QString Values::*field)
{
    VDropdownOptions dropdownOptions;
    dropdownOptions.label = label;
    dropdownOptions.value = _values.*field;
    dropdownOptions.items = options;
    QPointer<SettingsModalDialog> self = this;
    dropdownOptions.onChanged = [self, field](const QString &value) {
        // This callback is no Qt connection that would end with the dialog, so it has to check for
        // itself that the dialog still exists.
        if (self)
            self->_values.*field = value;
    };
    auto *dropdown = new VDropdown(dropdownOptions);
    // The name comes from the label, as "setting:Reasoning Effort", so two settings in one tab
    // need different labels to be told apart.
    dropdown->setObjectName(QString(u"setting:"_s + label));
    return new SettingRow(label, description, dropdown, true);
}

QWidget *SettingsModalDialog::_buildSwitchSetting(const QString &label, const QString &description, bool Values::*field)
{
    auto *toggle = new QCheckBox;
    toggle->setObjectName(QString(u"setting:"_s + label));
    style::addClass(toggle, u"switch"_s);
    toggle->setChecked(_values.*field);
    toggle->setAccessibleName(label);
    // Connected after setChecked(), so setting the initial state writes nothing back. The
    // connection has the dialog as its context and ends with it, which makes the plain this enough
    // here.
    connect(toggle, &QCheckBox::toggled, this, [this, field](bool on) { _values.*field = on; });
    return new SettingRow(label, description, toggle, false);
}

// A row that opens another page over the dialog. The page name is used three times: as the key in
// the page registry, in the object name, and as the location, for example "/HistoryPage".
QWidget *SettingsModalDialog::_buildSubpageLink(AppIcon icon, const QString &label, const QString &pageName)
{
    auto *link = new QPushButton;
    link->setObjectName(QString(u"settingsLink:"_s + pageName));
    link->setAccessibleName(label);
    link->setCursor(Qt::PointingHandCursor);
    style::addClass(link, u"ghost"_s);
    auto *h = new QHBoxLayout(link);
    h->setContentsMargins(12, 8, 12, 8);
    h->setSpacing(12);
    auto *iconView = new IconView(icon, ColorRole::primary, 18);
    iconView->setFixedSize(18, 18);
    // The icons and the label lie on top of the button; letting the mouse through them gives the
    // button its hover, press and click over its whole area.
    iconView->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *text = textLabel(label, u"body-md-medium"_s);
    text->setAttribute(Qt::WA_TransparentForMouseEvents);
    text->setWordWrap(true);   // a narrow dialog wraps the label rather than pushing the chevron out
    auto *chevron = new IconView(AppIcon::chevronRight, ColorRole::textTertiary, 16);
    chevron->setFixedSize(16, 16);
    chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    h->addWidget(iconView);
    h->addWidget(text, 1);
    h->addWidget(chevron);
    // A lower limit and not a fixed height, so a label that wraps can make the row taller.
    link->setMinimumHeight(44);
    // A page that is not built yet is not offered. Only hidden here: showing the button before
    // it has a parent would open it as a window of its own for a moment and take the focus.
    if (!pages::has(pageName))
        link->hide();
    // The lambda keeps its own guarded copy of the widget that pages open from; a click after that
    // widget is gone does nothing.
    QPointer<QWidget> context = _context;
    connect(link, &QPushButton::clicked, this, [context, pageName] {
        if (!context)
            return;
        // Over the dialog: closing the page shows the dialog again, unchanged.
        animations::navigateTo(context, QString(u"/"_s + pageName),
                               [pageName]() -> QWidget * { return pages::create(pageName); });
    });
    return link;
}

// An invalid colour is a proper argument and means that the platform has none to show: badge and
// icon then both fall back to the tertiary text colour. The connected flag chooses the button's
// text and the colour of the status line; the status text itself comes from the caller.
QWidget *SettingsModalDialog::_buildPlatformTile(AppIcon icon, const QString &name, const QColor &color,
                                                 const QString &status, bool connected)
{
    auto *tile = new QFrame;
    tile->setObjectName(QString(u"platformTile:"_s + name));
    style::addClass(tile, u"card radius-sm"_s);
    auto *h = new QHBoxLayout(tile);
    h->setContentsMargins(12, 10, 12, 10);
    h->setSpacing(12);
    // The tint is the platform's own colour, which no theme class carries; without one the mark
    // is drawn in the theme's tertiary text colour.
    auto *badge = new TintPanel(color.isValid() ? color : colorFor(ColorRole::textTertiary), 0.14, 0.0, 10);
    // The badge of 36 less the margins of 9 on both sides leaves exactly the 18 of the icon.
    badge->setFixedSize(36, 36);
    auto *badgeLayout = new QHBoxLayout(badge);
    badgeLayout->setContentsMargins(9, 9, 9, 9);
    auto *iconView = new IconView(icon, ColorRole::textTertiary, 18);
    if (color.isValid())
        iconView->setFixedColor(color);
    badgeLayout->addWidget(iconView);
    h->addWidget(badge);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *n = textLabel(name, u"text-primary"_s);
    QFont nf = n->font();
    nf.setPixelSize(13);
    nf.setWeight(QFont::DemiBold);
    n->setFont(nf);
    auto *s = wrappedLabel(status, connected ? u"text-success"_s : u"text-tertiary"_s, 11);
    s->setObjectName(u"platformStatus"_s);
    texts->addWidget(n);
    texts->addWidget(s);
    h->addLayout(texts, 1);
    auto *button = new QPushButton(connected ? u"Manage"_s : u"Connect"_s);
    style::addClass(button, connected ? u"small"_s : u"small text"_s);
    h->addWidget(button);
    return tile;
}

void SettingsModalDialog::_buildGeneralTab(QVBoxLayout *column)
{
    column->addWidget(_tabSectionTitle(u"General Preferences"_s, u"Interface behavior and default canvas setup"_s));
    // The options are plain strings without separate ids, so the text shown is also the value kept
    // in the dialog. Rewording an option changes that value too, and the default held in Values
    // has to be reworded with it.
    column->addWidget(_buildDropdownSetting(u"Default Aspect Ratio"_s, u"Canvas ratio automatically selected when opening editor"_s,
                                            {u"9:16 (Shorts / Reels / TikTok)"_s, u"16:9 (YouTube / Landscape)"_s,
                                             u"1:1 (Square / Feed)"_s, u"4:5 (Portrait / Instagram)"_s},
                                            &Values::aspectRatio));
    column->addWidget(_buildDropdownSetting(u"Export Render Quality"_s, u"Default resolution for FFmpeg cloud and desktop exports"_s,
                                            {u"4K Ultra HD (60 fps)"_s, u"1080p Full HD (60 fps)"_s,
                                             u"1080p Full HD (30 fps)"_s, u"720p HD (Fast Draft)"_s},
                                            &Values::renderQuality));
    column->addWidget(_buildSwitchSetting(u"Auto-Save Cloud Drafts"_s,
                                          u"Persist project timeline changes automatically to Supabase storage"_s,
                                          &Values::autoSaveDrafts));
    column->addWidget(_buildSwitchSetting(u"Studio Haptics & Feedback Sounds"_s,
                                          u"Audio and tactile clicks on snapping, split, and prompt submission"_s,
                                          &Values::haptics));
    // The page name must match the registry's spelling; a name that is not registered there leaves
    // the row hidden without an error.
    column->addWidget(_buildSubpageLink(AppIcon::mic, u"Voice Dictation & Speech Recognition"_s, u"VoiceDictationSettingsPage"_s));
    column->addWidget(_buildSubpageLink(AppIcon::verified, u"Content Safety & Moderation Guardrails"_s, u"StudioSafetySettingsPage"_s));
}

// Follows the pattern of the general tab, with every control bound to a member of its own in
// Values. Binding two controls to one member would show the second change only after the next
// rebuild.
void SettingsModalDialog::_buildModelsTab(QVBoxLayout *column)
{
    column->addWidget(_tabSectionTitle(u"AI Models & Reasoning Engines"_s,
                                       u"Configure the LLMs powering video editing and script synthesis"_s));
    column->addWidget(_buildDropdownSetting(u"Default Creative Model"_s, u"Core LLM agent that edits timelines and crafts viral hooks"_s,
                                            {u"Claude 3.7 Sonnet (Thinking)"_s, u"GPT-4o Codex (Code & Script)"_s,
                                             u"Google Veo 2 (Video Gen)"_s, u"Kling 2.5 (Motion & Physics)"_s,
                                             u"Gemini 2.5 Flash (Ultra Fast)"_s},
                                            &Values::creativeModel));
    column->addWidget(_buildDropdownSetting(u"Reasoning Effort"_s, u"Compute budget for video pacing analysis and script revision"_s,
                                            {u"High (Optimal Creative Quality)"_s, u"Medium (Balanced Speed & Precision)"_s,
                                             u"Low (Rapid First Pass)"_s},
                                            &Values::reasoningEffort));
    column->addWidget(_buildSwitchSetting(u"Auto-Improve Creation Prompts"_s,
                                          u"Automatically enrich user prompts with retention hooks and pacing cues"_s,
                                          &Values::autoImprovePrompts));
    column->addWidget(_buildSwitchSetting(u"Auto-Generate Kinetic Captions"_s,
                                          u"Transcribe and style Dravik-style animated text on timeline video import"_s,
                                          &Values::kineticCaptions));
    column->addWidget(_buildSubpageLink(AppIcon::sparkles, u"Skills & Tool Library Hub"_s, u"SkillsHubPage"_s));
}

void SettingsModalDialog::_buildPlatformsTab(QVBoxLayout *column)
{
    column->addWidget(_tabSectionTitle(u"Connected Platforms & Integrations"_s,
                                       u"Link social accounts for direct 1-click publishing and syncing"_s));
    // One row of the list below. The connected text is shown only for a connected account,
    // otherwise the tile says "Connect account". A row may have several keys: for the last one
    // either "twitter" or "x" is enough.
    struct Platform {
        AppIcon icon = AppIcon::globe;
        QString name{};
        QColor color{};
        QString connectedText{};
        QStringList keys{};
    };
    // X's own near-black would vanish on the dark theme: its mark takes the neutral look.
    const QList<Platform> platforms = {
        {AppIcon::camera, u"Instagram"_s, Widgets::platformColor(u"instagram"_s), u"Connected · Reels & Stories enabled"_s, {u"instagram"_s}},
        {AppIcon::musicNote, u"TikTok"_s, Widgets::platformColor(u"tiktok"_s), u"Connected · Direct video queue"_s, {u"tiktok"_s}},
        {AppIcon::playScreen, u"YouTube"_s, Widgets::platformColor(u"youtube"_s), u"Connected · Shorts & 4K Uploads"_s, {u"youtube"_s}},
        {AppIcon::briefcase, u"LinkedIn"_s, Widgets::platformColor(u"linkedin"_s), u"Connected"_s, {u"linkedin"_s}},
        {AppIcon::hashTag, u"X / Twitter"_s, QColor(), u"Connected"_s, {u"twitter"_s, u"x"_s}},
    };
    // The states come from the active workspace's accounts, read on each build.
    const std::optional<Workspace> active = WorkspaceContextService::instance().activeWorkspace();
    // The rows are all judged by the one copy of the workspace taken above, so they agree with
    // each other. An account connected later shows at the next build of this tab.
    for (const Platform &p : platforms) {
        const bool connected = platformConnected(active, p.keys);
        column->addWidget(_buildPlatformTile(p.icon, p.name, p.color,
                                             connected ? p.connectedText : u"Connect account"_s, connected));
    }
    column->addWidget(_buildSwitchSetting(u"Desktop NLE Bridge (Premiere & DaVinci)"_s,
                                          u"Enable live FCPXML socket bridge to Adobe Premiere Pro & DaVinci Resolve"_s,
                                          &Values::nleBridge));
    column->addWidget(_buildSubpageLink(AppIcon::moreHorizontal, u"All Third-Party Integrations"_s, u"IntegrationsPage"_s));
}

void SettingsModalDialog::_buildWorkspaceTab(QVBoxLayout *column)
{
    column->addWidget(_tabSectionTitle(u"Workspace & Brand Kit"_s, u"Visual identity, fonts, logos, and knowledge bases"_s));
    const std::optional<Workspace> active = WorkspaceContextService::instance().activeWorkspace();
    auto *card = new QFrame;
    card->setObjectName(u"settingsWorkspaceCard"_s);
    style::addClass(card, u"card radius-sm"_s);
    auto *h = new QHBoxLayout(card);
    h->setContentsMargins(14, 12, 14, 12);
    h->setSpacing(12);
    h->addWidget(new BrandTile(44, AppIcon::business, {}, false));
    // The fallback name stands in when no workspace is active.
    auto *name = textLabel(active ? active->name : u"My Creator Workspace"_s, u"text-primary"_s);
    name->setObjectName(u"settingsWorkspaceName"_s);
    QFont f = name->font();
    f.setPixelSize(15);
    f.setWeight(QFont::Bold);
    name->setFont(f);
    // A long workspace name wraps instead of pushing the button beside it out of a narrow card.
    name->setWordWrap(true);
    h->addWidget(name, 1);
    auto *switchButton = new QPushButton(u"Switch"_s);
    style::addClass(switchButton, u"small text"_s);
    h->addWidget(switchButton);
    column->addWidget(card);
    column->addWidget(_buildSubpageLink(AppIcon::diagnostics, u"Studio Velocity & Performance Insights"_s, u"InsightsPage"_s));
    column->addWidget(_buildSubpageLink(AppIcon::history, u"Generation & Export History"_s, u"HistoryPage"_s));
    column->addWidget(_buildSubpageLink(AppIcon::infoCircle, u"Email & Push Notifications"_s, u"EmailNotificationsPage"_s));
}

void SettingsModalDialog::_buildAccountTab(QVBoxLayout *column)
{
    column->addWidget(_tabSectionTitle(u"Account & Security"_s, u"Your profile, password and privacy"_s));
    // Without an identity client the card shows its fallbacks.
    std::optional<engine::IdentityUser> user;
    // Both steps can come up empty: there may be no client, or a client without a signed-in user.
    // The optional carries either case to the fallbacks below.
    if (auto *identity = engine::Engine::instance().find<engine::IdentityClient>())
        user = identity->currentUser();
    const QString displayName = user ? user->displayName : QString();
    // A user without an address gets the same placeholder as no user at all.
    const QString email = user && !user->email.isEmpty() ? user->email : kPlaceholderEmail;
    // A display name "studio" gives the letter "S". Without a name the letter is "C", which
    // matches the "Creator" shown beside it; the two fallbacks have to be changed together.
    const QString letter = displayName.isEmpty() ? u"C"_s : displayName.left(1).toUpper();

    auto *card = new QFrame;
    card->setObjectName(u"settingsProfileCard"_s);
    style::addClass(card, u"card radius-sm"_s);
    auto *h = new QHBoxLayout(card);
    h->setContentsMargins(14, 12, 14, 12);
    h->setSpacing(12);
    // No icon is passed, which makes the tile draw the letter, here in a circle.
    auto *avatar = new BrandTile(44, std::nullopt, letter, true);
    avatar->setObjectName(u"settingsAvatar"_s);
    // The letter is painted and not held in a label, so assistive tools learn it from this name.
    avatar->setAccessibleName(letter);
    h->addWidget(avatar);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *name = textLabel(displayName.isEmpty() ? u"Creator"_s : displayName, u"text-primary"_s);
    name->setObjectName(u"settingsProfileName"_s);
    QFont f = name->font();
    f.setPixelSize(14);
    f.setWeight(QFont::Bold);
    name->setFont(f);
    auto *mail = textLabel(email, u"text-secondary"_s);
    mail->setObjectName(u"settingsProfileEmail"_s);
    QFont mf = mail->font();
    mf.setPixelSize(12);
    mail->setFont(mf);
    texts->addWidget(name);
    texts->addWidget(mail);
    h->addLayout(texts, 1);
    column->addWidget(card);

    column->addWidget(_buildSubpageLink(AppIcon::visibilityOff, u"Change Password"_s, u"ChangePasswordScreen"_s));
    column->addWidget(_buildSubpageLink(AppIcon::visibility, u"Privacy & Data Retention"_s, u"PrivacySettingsPage"_s));
    column->addWidget(_buildSubpageLink(AppIcon::verified, u"Terms of Service & Legal Hub"_s, u"LegalHubPage"_s));

    auto *logout = new QPushButton(u"Log Out of Vantrel AI"_s);
    logout->setObjectName(u"settingsLogOut"_s);
    style::addClass(logout, u"text-error"_s);
    logout->setIcon(icons::icon(AppIcon::logout, ColorRole::error));
    // QCoro starts a task when it is called, so the sign-out runs although nobody awaits the
    // result here.
    connect(logout, &QPushButton::clicked, this, [this] { _signOut(); });
    column->addWidget(logout);
}

// Holds links and no settings of its own, so the tab shows just its heading when neither page is
// registered.
void SettingsModalDialog::_buildAdvancedTab(QVBoxLayout *column)
{
    column->addWidget(_tabSectionTitle(u"Developer & Model Context Protocol (MCP)"_s,
                                       u"Connect local tools, scripts, and agent extensions"_s));
    column->addWidget(_buildSubpageLink(AppIcon::build, u"Model Context Protocol (MCP) Server Setup"_s, u"DeveloperMcpPage"_s));
    column->addWidget(_buildSubpageLink(AppIcon::infoCircle, u"About Vantrel AI Architecture & Engine"_s, u"AboutPage"_s));
}

// Signs out, then closes the dialog and opens the login page. The dialog may be destroyed during
// the wait, so both pointers are copied into the coroutine beforehand, and no member is used
// afterwards without a check.
QCoro::Task<> SettingsModalDialog::_signOut()
{
    QPointer<SettingsModalDialog> self = this;
    QPointer<QWidget> navigator = _context;
    co_await SessionService().signOut();
    // Closed meanwhile (the barrier was tapped): nothing more happens.
    if (!self || current() != self.data())
        co_return;
    // The dialog goes first, so that the login page does not open over settings that are still
    // there. The navigator pointer is a copy of its own and stays usable after the dialog is gone.
    self->close();
    if (!navigator || !pages::has(u"LoginScreen"_s))
        co_return;
    animations::navigateTo(navigator, u"/LoginScreen"_s, []() -> QWidget * { return pages::create(u"LoginScreen"_s); });
}
