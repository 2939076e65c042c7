/*
 * Builds a project's card from its JSON and runs the actions started on it. The constructor lays
 * out header and body once from _in; afterwards the favourite state is what changes in place,
 * while other changes reach the screen through the onChanged callback. Star and options clicks
 * start detached coroutines, and the options sheet returns a key that selects the follow-up
 * action. A coroutine can outlive the card, so each one that touches the card after a suspension
 * holds a QPointer to it and checks that first, and callbacks needed later are copied out of _in
 * beforehand.
 */
#include "Workspace/Projects/project_card.h"

#include "Services/Api/api_service.h"
#include "Services/Api/project_sharing_service.h"
#include "Services/State/offline_cache_service.h"
#include "Services/State/studio_ergonomics_service.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Feedback/confirm_destructive.h"
#include "UI/Feedback/v_sheet.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Layout/elided_label.h"
#include "UI/Layout/flow_layout.h"
#include "UI/accent_ink.h"
#include "UI/icon_view.h"
#include "Utils/detached_task.h"
#include "Utils/prompt_scaffolding.h"
#include "Workspace/Detail/workspace_content_tabs.h"
#include "Workspace/Projects/project_hooks.h"
#include "Workspace/Projects/projects_client.h"
#include "Workspace/Projects/projects_logic.h"
#include "Workspace/Projects/repurpose_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using project_widgets::alpha;

namespace {

// Card width in pixels from which the header shows the content type pill: at 459 resizeEvent hides
// it, at 460 it is visible.
constexpr int kTypePillFrom = 460;
// These colours are fixed and do not follow the theme, unlike the ones read from AppThemeContext.
// Cyan marks sharing, amber serves both the draft status and a filled favourite star.
const QColor kCyan(0x22, 0xD3, 0xEE);
const QColor kAmber(0xF5, 0xB0, 0x0B);
const QColor kGreen(0x10, 0xB9, 0x81);
const QColor kOrange(0xF9, 0x73, 0x16);
const QColor kRedAccent(0xFF, 0x52, 0x52);

// The switch has no default label, so a compiler can warn when a new enumerator is not handled;
// "other" leaves the switch and gets the video icon.
AppIcon platformIcon(projects::PlatformLook::Icon icon)
{
    switch (icon) {
    case projects::PlatformLook::Icon::youtube: return AppIcon::playScreen;
    case projects::PlatformLook::Icon::instagram: return AppIcon::camera;
    case projects::PlatformLook::Icon::linkedin: return AppIcon::briefcase;
    case projects::PlatformLook::Icon::tiktok: return AppIcon::musicNote;
    case projects::PlatformLook::Icon::other: break;
    }
    return AppIcon::video;
}

// The label is created without a parent; it gets one when the caller adds it to a layout that
// belongs to a widget.
QLabel *sized(const QString &text, const QString &classes, int px, int weight = 400)
{
    auto *label = new QLabel(text);
    style::setClass(label, classes);
    label->setStyleSheet(u"font-size: %1px; font-weight: %2;"_s.arg(px).arg(weight));
    return label;
}

// A small tag: label (and optional icon) in one colour on a tint of it.
class Badge final : public QWidget {
public:
    // The colour is passed as a function and called on each paint, so a badge whose function reads
    // the theme picks up the current colour at its next repaint. If both an icon and a dot are
    // given, the icon wins.
    Badge(QString text, std::function<QColor()> color, std::optional<AppIcon> icon = std::nullopt, bool dot = false)
        : _text(std::move(text)), _color(std::move(color)), _icon(icon), _dot(dot)
    {
        QFont f = font();
        f.setPixelSize(10);
        f.setWeight(QFont::DemiBold);
        setFont(f);
        setAccessibleName(_text);
        setObjectName(u"projectBadge"_s);
    }
    QString text() const { return _text; }
    // Must agree with the offsets in paintEvent: 7 px of padding on either side, plus 14 for an
    // icon or 10 for a dot. A text 40 px wide with an icon gives 40 + 14 + 14 = 68, and the text
    // is then painted from x = 21, which leaves 7 px after it.
    QSize sizeHint() const override
    {
        const int lead = _icon ? 14 : (_dot ? 10 : 0);
        return QSize(fontMetrics().horizontalAdvance(_text) + 14 + lead, 18);
    }
    // Equal to the size hint, so that a layout honouring minimum sizes does not squeeze the badge
    // and cut its text.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor c = _color();
        p.setPen(Qt::NoPen);
        p.setBrush(alpha(c, 0.12));
        // The radius of 9 is half the hinted height of 18, which turns the short sides into half
        // circles.
        p.drawRoundedRect(QRectF(rect()), 9, 9);
        qreal x = 7;
        if (_icon) {
            icons::paint(p, QRectF(x, 3, 12, 12), *_icon, c);
            x += 14;
        } else if (_dot) {
            p.setBrush(c);
            p.drawEllipse(QPointF(x + 3, height() / 2.0), 3, 3);
            x += 10;
        }
        p.setPen(c);
        p.setFont(font());
        p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, _text);
    }

private:
    QString _text;
    std::function<QColor()> _color;
    std::optional<AppIcon> _icon;
    bool _dot;
};

// The QR mark of the share button: three finder squares and a few modules.
QIcon qrIcon(const QColor &color)
{
    // Painted at 36 device pixels and shown at 18 logical ones, the icon size iconButton sets, so
    // the mark keeps its detail on high-density screens.
    QPixmap pixmap(36, 36);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, 2.4));
    p.setBrush(Qt::NoBrush);
    for (const QPointF &at : {QPointF(4, 4), QPointF(22, 4), QPointF(4, 22)})
        p.drawRoundedRect(QRectF(at, QSizeF(10, 10)), 2, 2);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    for (const QPointF &at : {QPointF(22, 22), QPointF(28, 28), QPointF(28, 22), QPointF(22, 28)})
        p.drawRect(QRectF(at, QSizeF(4, 4)));
    // The painter has to let go of the pixmap before it is altered and copied into the icon. The
    // pixel ratio is set only after drawing because the coordinates above count in the full 36
    // pixels; with a ratio of 2 already set, half of them would fall outside.
    p.end();
    pixmap.setDevicePixelRatio(2);
    return QIcon(pixmap);
}

QToolButton *iconButton(const QIcon &icon, const QString &name, const QString &tip)
{
    auto *button = new QToolButton;
    button->setObjectName(name);
    button->setIcon(icon);
    button->setIconSize(QSize(18, 18));
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    style::addClass(button, u"bare"_s);
    return button;
}

// One entry of the options sheet.
RoundedPanel *sheetAction(QWidget *sheet, AppIcon icon, const QString &label, std::function<QColor()> color,
                          const QString &key)
{
    auto *row = new RoundedPanel(12);
    row->setObjectName(u"projectOption"_s);
    row->setAccessibleName(label);
    row->setTint([color] { return RoundedPanel::Tint{color(), 0.08, 0.35, 1.0}; });
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(12);
    layout->addWidget(new IconTile(icon, color, 32, 16, 9));
    auto *text = new AccentLabel(label, [color](const AppColors &) { return color(); }, AccentLabel::plain());
    text->setStyleSheet(u"font-size: 14px; font-weight: 600;"_s);
    layout->addWidget(text, 1);
    // The tap handler closes the sheet through a guarded pointer, so a tap handled after the
    // content widget has been destroyed does nothing. The key given to close is what
    // _showOptionsDialog receives as the choice.
    QPointer<QWidget> at = sheet;
    row->setOnTap([at, key] {
        if (at)
            VSheet::close(at, key);
    });
    return row;
}

} // namespace

ProjectCard::ProjectCard(Inputs inputs, QWidget *parent)
    : RoundedPanel(18, parent)
    , _in(std::move(inputs))
{
    setObjectName(u"projectCard"_s);
    setAccessibleName(projects::asText(_in.project.value(u"project_name"_s)));
    // Compares with a JSON true, so a missing field, null, 1 or the string "true" all count as not
    // favourite.
    _isFavorite = _in.project.value(u"is_favorite"_s) == QJsonValue(true);
    const bool selected = _in.isSelected;
    const bool shared = projects::isShared(_in.project);
    // Selection takes precedence over sharing, so a card that is both gets the accent tint. The
    // two flags are copied at construction and do not follow later changes to the project; the
    // accent colour itself is looked up on each call.
    setTint([selected, shared]() -> std::optional<Tint> {
        if (selected)
            return Tint{AppThemeContext::colors().accentGradientEnd, 0.07, 0.5, 1.5};
        if (shared)
            return Tint{kCyan, 0.05, 0.45, 1.5};
        return std::nullopt;
    });
    setOnTap([this] {
        if (_in.onOpen)
            _in.onOpen();
    });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 12);
    layout->setSpacing(10);
    buildHeader(layout);
    buildBody(layout);
}

// Lays out platform icon, titles and controls from left to right. Star and QR button are created
// only under their conditions, so _star and _qr may stay null for the life of the card, and so may
// what starButton() and qrButton() return.
void ProjectCard::buildHeader(QVBoxLayout *layout)
{
    const QJsonObject &p = _in.project;
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    const projects::PlatformLook look = projects::platformLook(projects::asText(p.value(u"platform"_s)));
    const QColor platformColor = look.color;
    row->addWidget(new IconTile(platformIcon(look.icon),
                                [platformColor] {
                                    return platformColor.isValid() ? platformColor
                                                                   : AppThemeContext::colors().accentGradientEnd;
                                },
                                40, 20, 12),
                   0, Qt::AlignTop);

    auto *titles = new QVBoxLayout;
    titles->setSpacing(4);
    // toString() gives an empty string for a missing or non-string name, which then leads to the
    // placeholder title.
    QString title = p.value(u"project_name"_s).toString();
    if (title.isEmpty())
        title = u"Untitled Project"_s;
    auto *titleLabel = new ElidedLabel(title);
    titleLabel->setObjectName(u"projectTitle"_s);
    style::setClass(titleLabel, u"text-primary"_s);
    titleLabel->setStyleSheet(u"font-size: 15px; font-weight: 700;"_s);
    titles->addWidget(titleLabel);
    // Date and badges wrap onto a second line on a narrow card rather than being cut.
    auto *metaHolder = new QWidget;
    auto *meta = new FlowLayout(metaHolder, 6, 4);
    meta->setContentsMargins(0, 0, 0, 0);
    auto *date = sized(_in.dateLabel, u"text-tertiary"_s, 11);
    date->setObjectName(u"projectDate"_s);
    meta->addWidget(date);
    if (projects::isShared(p))
        meta->addWidget(new Badge(u"Shared"_s, [] { return kCyan; }, AppIcon::user));
    if (projects::isBranch(p))
        meta->addWidget(new Badge(u"Branch"_s, [] { return AppThemeContext::colors().primary; }, AppIcon::link));
    // One version is the normal case and gets no badge; a count of 3 shows "3 versions".
    if (const int versions = projects::variantCount(p); versions > 1)
        meta->addWidget(new Badge(QString::number(versions) + u" versions"_s, [] { return AppThemeContext::colors().accent; }));
    titles->addWidget(metaHolder);
    row->addLayout(titles, 1);

    const QJsonValue source = p.value(u"_source"_s);
    // The star is offered when _source is missing, is not a string or names the user's own
    // projects. A project from another named source gets no star.
    if (!source.isString() || source.toString() == QLatin1StringView(projects::kUserProjects)) {
        _star = iconButton({}, u"projectFavorite"_s, u"Favorite"_s);
        // The button was made with an empty icon; this call supplies it, along with the accessible
        // name that says what a click will do.
        setFavorite(_isFavorite);
        connect(_star, &QToolButton::clicked, this, [this] {
            // A clicked slot cannot await, so the coroutine is handed to runDetached;
            // favoriteSettled tells listeners when it has ended.
            detached_task::runDetached(_toggleFavorite(), u"ProjectCard._toggleFavorite"_s);
        });
        row->addWidget(_star, 0, Qt::AlignTop);
    }
    QString type = projects::asText(p.value(u"content_type"_s));
    auto *pill = new Badge(type.isEmpty() ? u"Content"_s : projects::kContentTypeLabel(type), [] { return AppThemeContext::colors().textSecondary; });
    pill->setObjectName(u"projectTypePill"_s);
    _typePill = pill;
    row->addWidget(pill, 0, Qt::AlignTop);
    // The QR button is for owners, the same condition under which the options sheet offers its
    // share entry.
    if (projects::isOwner(p)) {
        _qr = iconButton(qrIcon(AppThemeContext::colors().textSecondary), u"projectQr"_s, u"Share Preview & QR"_s);
        connect(_qr, &QToolButton::clicked, this, [this] {
            QString name = projects::asText(_in.project.value(u"project_name"_s));
            project_hooks::openPublicShare(this, _in.projectId, name.isEmpty() ? u"Project"_s : name);
        });
        row->addWidget(_qr, 0, Qt::AlignTop);
    }
    _more = iconButton(icons::icon(AppIcon::moreHorizontal, AppThemeContext::colors().textSecondary, 18),
                       u"projectMore"_s, u"More options"_s);
    connect(_more, &QToolButton::clicked, this, [this] {
        detached_task::runDetached(_showOptionsDialog(), u"ProjectCard._showOptionsDialog"_s);
    });
    row->addWidget(_more, 0, Qt::AlignTop);
    layout->addLayout(row);
}

// Adds description, access row, divider and footer below the header. An empty description adds no
// label, so the card gets shorter instead of keeping a blank row.
void ProjectCard::buildBody(QVBoxLayout *layout)
{
    const QJsonObject &p = _in.project;
    // The user's own request, without the attachments the studio added when sending it.
    const QString description = prompt_scaffolding::userRequest(projects::asText(p.value(u"description"_s))).trimmed();
    if (!description.isEmpty()) {
        auto *text = new ClampedLabel(description, 2, u"body-sm text-secondary"_s);
        text->setObjectName(u"projectDescription"_s);
        layout->addWidget(text);
    }

    auto *access = new RoundedPanel(0);
    // A transparent tint with no border leaves the panel invisible; it is here to make the whole
    // access row, icon and text, one tap target.
    access->setTint([] { return RoundedPanel::Tint{Qt::transparent, 0, 0, 0}; });
    access->setObjectName(u"projectAccess"_s);
    auto *accessRow = new QHBoxLayout(access);
    accessRow->setContentsMargins(0, 0, 0, 0);
    accessRow->setSpacing(6);
    const bool shared = projects::isShared(p);
    auto *accessIcon = new IconView(shared ? AppIcon::user : AppIcon::user, ColorRole::textTertiary, 14);
    if (shared)
        accessIcon->setFixedColor(kCyan);
    accessRow->addWidget(accessIcon);
    auto *accessText = new ElidedLabel(projects::accessLine(p));
    accessText->setObjectName(u"projectAccessText"_s);
    style::setClass(accessText, shared ? u"project-access-shared"_s : u"text-tertiary"_s);
    accessText->setStyleSheet(u"font-size: 12px;"_s);
    accessRow->addWidget(accessText, 1);
    access->setOnTap([this] { project_hooks::openMembersSheet(this, _in.projectId, _in.onChanged); });
    layout->addWidget(access);

    auto *divider = new QFrame;
    style::addClass(divider, u"divider"_s);
    layout->addWidget(divider);

    auto *footer = new QHBoxLayout;
    footer->setSpacing(8);
    footer->addWidget(new IconView(AppIcon::folder, ColorRole::textTertiary, 14));
    QString type = projects::asText(p.value(u"content_type"_s));
    footer->addWidget(sized(type.isEmpty() ? u"content"_s : projects::kContentTypeLabel(type), u"text-tertiary"_s, 12));
    // A finished result outranks the job state: a project that counts as generated while its state
    // reads "Failed" still shows "Generated". The state is consulted only when there is no result,
    // and any value other than "Failed" or "Generating" ends as "Draft".
    const bool generated = projects::isGenerated(p);
    // Only a job still running says it is generating: one that ended without a result failed,
    // and a project no job was started for is a draft.
    const QString state = projects::kProjectStatus(p);
    const bool failed = !generated && state == u"Failed"_s;
    const bool running = !generated && state == u"Generating"_s;
    auto *status = new Badge(generated ? u"Generated"_s : failed ? u"Failed"_s : running ? u"Processing"_s : u"Draft"_s,
                             [generated, failed, running] {
                                 return generated ? kGreen : failed ? kRedAccent : running ? kOrange : kAmber;
                             },
                             std::nullopt, true);
    status->setObjectName(u"projectStatus"_s);
    footer->addWidget(status);
    footer->addStretch();
    // A failed or draft project has neither results nor progress to look at, so its footer ends
    // with the status badge.
    if (generated || running) {
        auto *next = sized(generated ? u"View Results \u203a"_s : u"Generating\u2026 \u203a"_s, u"text-accent"_s, 12, 600);
        next->setObjectName(u"projectNext"_s);
        footer->addWidget(next);
    }
    layout->addLayout(footer);
}

void ProjectCard::resizeEvent(QResizeEvent *event)
{
    RoundedPanel::resizeEvent(event);
    // On a narrow card the footer's content type is enough; the header keeps its controls.
    if (_typePill)
        _typePill->setVisible(width() >= kTypePillFrom);
}

// Updates the flag and the star's look only; the project JSON, the list's copy and the backend are
// the caller's job. Without a star the flag is still set. The "favorite" property exposes the
// state on the button itself.
void ProjectCard::setFavorite(bool value)
{
    _isFavorite = value;
    if (!_star)
        return;
    const AppColors &c = AppThemeContext::colors();
    _star->setIcon(icons::icon(AppIcon::star, value ? kAmber : c.textTertiary, 18));
    _star->setProperty("favorite", value);
    _star->setAccessibleName(value ? u"Remove from favorites"_s : u"Add to favorites"_s);
}

// Shows the new state at once and sends the request afterwards. Turning a star on goes: flag,
// project copy and list copy become true, then the request runs. Success reloads the list, a
// refusal sets all three back to false, and any other std::exception leaves them true and queues
// the change.
QCoro::Task<> ProjectCard::_toggleFavorite()
{
    // Without the right to edit nothing is changed or sent, but the signal is still emitted so
    // that a listener waiting for the end of the toggle is not left hanging.
    if (!projects::canEdit(_in.project)) {
        Q_EMIT favoriteSettled();
        co_return;
    }
    const bool next = !_isFavorite;
    StudioErgonomicsService::instance().feedbackLight();
    setFavorite(next);
    // Keeps the card's own JSON in step with _isFavorite, so project() and isFavorite() give the
    // same answer while the request is under way.
    _in.project.insert(u"is_favorite"_s, next);
    if (_in.onFavoriteWritten)
        _in.onFavoriteWritten(next);
    // Everything needed after the co_await is copied into the coroutine frame here. The card may
    // be destroyed during the request, and reading _in through this would then touch freed memory.
    QPointer self = this;
    const QString id = _in.projectId;
    const auto onChanged = _in.onChanged;
    const auto written = _in.onFavoriteWritten;
    try {
        co_await projects_client::setFavorite(id, next);
        if (onChanged)
            onChanged();
    } catch (const projects_client::Refused &refused) {
        // The backend said no: the star goes back and the user learns why.
        if (written)
            written(!next);
        if (self) {
            self->setFavorite(!next);
            self->_in.project.insert(u"is_favorite"_s, !next);
            showVSnackBar(self, projects_client::cleanError(refused), SnackBarOptions{}.withIsError(true));
        }
    } catch (const std::exception &) {
        // No connection: the change waits in the offline queue and the star keeps it.
        OfflineCacheService::instance().queueOfflineMutation(
            {{u"type"_s, u"update_project"_s},
             {u"projectId"_s, id},
             {u"data"_s, QVariantMap{{u"is_favorite"_s, next}}}});
    }
    // Checked again because the reload started by onChanged may itself have removed the card.
    if (self)
        Q_EMIT self->favoriteSettled();
}

// Builds the sheet by role, waits for a choice and acts on it. An owner gets share, repurpose,
// members and delete; anyone else gets repurpose, members and leave.
QCoro::Task<> ProjectCard::_showOptionsDialog()
{
    QPointer self = this;
    const bool owner = projects::isOwner(_in.project);
    auto *content = new QWidget;
    content->setObjectName(u"projectOptionsSheet"_s);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 4, 20, 24);
    column->setSpacing(10);
    const auto primary = [] { return AppThemeContext::colors().primary; };
    if (owner)
        column->addWidget(sheetAction(content, AppIcon::link, u"Share preview & QR code"_s, primary, u"share"_s));
    column->addWidget(sheetAction(content, AppIcon::refresh, u"Repurpose into another format"_s, primary, u"repurpose"_s));
    column->addWidget(sheetAction(content, AppIcon::user, u"People with access"_s, [] { return kCyan; }, u"members"_s));
    if (!owner)
        column->addWidget(sheetAction(content, AppIcon::logout, u"Leave shared project"_s, [] { return kRedAccent; }, u"leave"_s));
    if (owner)
        column->addWidget(sheetAction(content, AppIcon::trash, u"Delete Project"_s,
                                      [] { return AppThemeContext::colors().error; }, u"delete"_s));
    VSheetOptions options;
    options.label = u"Project options"_s;
    const std::optional<QVariant> chosen = co_await VSheet::open(this, content, options);
    // The card may have gone while the sheet was open, and a sheet closed without a choice gives
    // no value; either way nothing is done. Past this check this stays usable up to the next
    // co_await.
    if (!self || !chosen)
        co_return;
    // The keys compared below must match the ones passed to sheetAction above; an unmatched key
    // would be ignored without a message.
    const QString key = chosen->toString();
    if (key == u"share"_s) {
        QString name = projects::asText(_in.project.value(u"project_name"_s));
        project_hooks::openPublicShare(this, _in.projectId, name.isEmpty() ? u"Project"_s : name);
    } else if (key == u"repurpose"_s) {
        repurpose();
    } else if (key == u"members"_s) {
        project_hooks::openMembersSheet(this, _in.projectId, _in.onChanged);
    } else if (key == u"leave"_s) {
        co_await leaveProject();
    } else if (key == u"delete"_s) {
        co_await deleteProject();
    }
}

void ProjectCard::repurpose()
{
    // Repurposing needs existing text to work from, so an empty source ends in a four-second
    // notice and the sheet is not opened.
    const QString source = projects::repurposeSource(_in.project);
    if (source.isEmpty()) {
        showVSnackBar(this, u"This project has no generated text yet \u2014 generate it first, then repurpose."_s,
                      SnackBarOptions{}.withDurationMs(4000));
        return;
    }
    projects::showOneClickRepurposeSheet(this, _in.onChanged, _in.project, source);
}

QCoro::Task<> ProjectCard::leaveProject()
{
    QPointer self = this;
    // Copied before the request because the card, and _in with it, may not survive the wait. The
    // copy can be called afterwards without checking self.
    const auto onChanged = _in.onChanged;
    try {
        co_await ProjectSharingService::leaveProject(_in.projectId);
    } catch (const std::exception &error) {
        // On failure the list is not reloaded and the card stays as it was; the message needs a
        // living card as its context.
        if (self)
            showVSnackBar(self, projects_client::cleanError(error), SnackBarOptions{}.withIsError(true));
        co_return;
    }
    if (onChanged)
        onChanged();
}

QCoro::Task<> ProjectCard::deleteProject()
{
    QPointer self = this;
    // As locals of the coroutine these strings stay alive while the confirmation is open.
    const QString title = u"Delete Project"_s;
    const QString message = u"Are you sure you want to delete this project? This cannot be undone."_s;
    const QString confirm = u"Delete"_s;
    const bool confirmed = co_await confirmDestructive(this, title, message, confirm);
    // Nothing is sent unless the user confirmed and the card still exists. The check also has to
    // come before the reads of _in below, which belong to the card.
    if (!self || !confirmed)
        co_return;
    const auto onChanged = _in.onChanged;
    try {
        co_await ApiService::deleteProject(_in.projectId);
    } catch (const std::exception &error) {
        if (self)
            showVSnackBar(self, projects_client::cleanError(error), SnackBarOptions{}.withIsError(true));
        co_return;
    }
    if (onChanged)
        onChanged();
}
