/*
 * Turns a press on a round button into a chain of sheets and hands the choice to the callbacks of
 * the prompt that owns the button. The first sheet closes with the name of a tile, and that name
 * selects the next coroutine: skills, files, stock photo or connectors. The button can be deleted
 * while a sheet or dialog is open, so the coroutines hold a QPointer to it and test that before
 * they use a member again. The attached skills decide the button's look. A second widget lists
 * such skills as chips and leaves removal to its callback.
 */
#include "Components/ai_attachment_button.h"

#include "Components/ai_attachment_picker.h"
#include "Services/State/workspace_context_service.h"
#include "Theme/app_theme.h"
#include "Theme/color_role.h"
#include "Theme/style.h"
#include "UI/Feedback/v_sheet.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Layout/flow_layout.h"
#include "UI/icons.h"
#include "Widgets/stock_image_picker_dialog.h"
#include "engine/engine.h"
#include "engine/facilities.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

constexpr auto kTooltip = "Add Skills, Connectors, Files & Stock Photos";
constexpr QRgb kAttachedEmerald = 0xFF10B981;

} // namespace

// A size below 16 is raised to 16, so that a request for 10 gives a 16 pixel button. The workspace
// id may be unset; it is resolved afresh when a sheet opens, so a later change of the active
// workspace is picked up.
AIAttachmentButton::AIAttachmentButton(std::optional<QString> workspaceId, QList<WorkspaceSkill> skills,
                                       AIAttachmentHandlers handlers, int size, QWidget *parent)
    : QToolButton(parent), _workspaceId(std::move(workspaceId)), _skills(std::move(skills)),
      _handlers(std::move(handlers)), _size(std::max(16, size))
{
    setObjectName(u"aiAttachmentButton"_s);
    setToolTip(QString::fromLatin1(kTooltip));
    setAccessibleName(QString::fromLatin1(kTooltip));
    setCursor(Qt::PointingHandCursor);
    setFixedSize(_size, _size);
    connect(this, &QToolButton::clicked, this, &AIAttachmentButton::openSheet);
    // Colours are read while painting, so a repaint is enough to follow a new theme.
    connect(&AppTheme::instance(), &AppTheme::applied, this, qOverload<>(&QWidget::update));
}

void AIAttachmentButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppColors c = AppThemeContext::colors(this);
    const QColor emerald = QColor::fromRgba(kAttachedEmerald);
    const bool attached = !_skills.isEmpty();
    const QRectF circle = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (attached) {
        p.setPen(QPen(emerald, 1.2));
        p.setBrush(color_math::withOpacity(emerald, isDown() ? 0.22 : 0.14));
    } else {
        p.setPen(QPen(underMouse() ? color_math::withOpacity(c.primary, 0.6) : c.cardBorder, 1));
        p.setBrush(isDown() ? color_math::withOpacity(c.primary, 0.18) : c.surface);
    }
    p.drawEllipse(circle);
    const double glyph = _size * 0.55;
    // Centres the glyph: at size 34 it is 18.7 pixels wide and starts at 7.65.
    const QRectF glyphRect((_size - glyph) / 2, (_size - glyph) / 2, glyph, glyph);
    icons::paint(p, glyphRect, attached ? AppIcon::sparkles : AppIcon::plus, attached ? emerald : c.textSecondary);
    if (attached) {
        // The count badge grows with the button but stays at least 14 pixels wide to hold a digit.
        // Size 34 gives 14.28 and a font of int(8.85) = 8 pixels; size 16 would give 6.72 and is
        // raised to 14.
        const double d = std::max(14.0, _size * 0.42);
        const QRectF badge(width() - d, 0, d, d);
        p.setPen(Qt::NoPen);
        p.setBrush(c.success);
        p.drawEllipse(badge);
        QFont f = font();
        f.setPixelSize(int(d * 0.62));
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(badge, Qt::AlignCenter, QString::number(_skills.size()));
    }
}

// An unset id and an empty one are treated alike. The result can still be empty, and the sheets
// must accept that.
QString AIAttachmentButton::_getEffectiveWorkspaceId() const
{
    // No "default" here: without any workspace the skill sheet lists every skill.
    return WorkspaceContextService::instance().resolveWorkspaceId(_workspaceId.value_or(QString()), QString());
}

std::optional<Workspace> AIAttachmentButton::_getEffectiveWorkspace() const
{
    return ai_attachment_picker::effectiveWorkspace(_getEffectiveWorkspaceId());
}

void AIAttachmentButton::openSheet()
{
    // A QCoro task starts at once and goes on running after its Task object is dropped, so this
    // slot returns while the sheet is still open.
    _showAttachmentMenu();
}

QCoro::Task<> AIAttachmentButton::_showAttachmentMenu()
{
    QPointer self = this;
    auto *content = new UnifiedAttachmentModal(_getEffectiveWorkspaceId(), _getEffectiveWorkspace(), int(_skills.size()));
    const VSheetOptions options{.label = u"Attach & Connect Context"_s, .maxWidth = 600};
    const auto chosen = co_await VSheet::open(this, content, options);
    // No value means that the sheet was dismissed without picking a tile.
    if (!self || !chosen)
        co_return;
    // These names must match the tile names in UnifiedAttachmentModal. A tile without a branch
    // here would close the sheet and do nothing more.
    const QString tile = chosen->toString();
    if (tile == u"skills")
        co_await openSkillsSelector();
    else if (tile == u"files")
        co_await pickFiles();
    else if (tile == u"stock")
        co_await pickStockPhoto();
    else if (tile == u"connectors")
        co_await openConnectorsSheet();
}

QCoro::Task<> AIAttachmentButton::openSkillsSelector()
{
    QPointer self = this;
    const QString workspaceId = _getEffectiveWorkspaceId();
    // Runs at each tick in the sheet, not when it closes, so dismissing the sheet keeps the ticks
    // made so far.
    auto *sheet = new SkillSelectorSheet(workspaceId, _skills, [self](QList<WorkspaceSkill> skills) {
        if (!self)
            return;
        // The button takes the new list first, so a handler that reads skills() already sees it.
        self->setSkills(skills);
        if (self->_handlers.onSkillsChanged)
            self->_handlers.onSkillsChanged(skills);
    });
    const VSheetOptions options{.label = u"Attach Skills"_s, .maxWidth = 640, .maxHeightFraction = 0.92};
    const auto chosen = co_await VSheet::open(this, sheet, options);
    // The sheet closes with "hub" from its Manage and Open Skills Hub buttons; its Done button
    // passes no value.
    if (self && chosen && chosen->toString() == u"hub")
        ai_attachment_picker::pushPage(self, u"SkillsHubPage"_s, workspaceId);
}

QCoro::Task<> AIAttachmentButton::openConnectorsSheet()
{
    QPointer self = this;
    const QString workspaceId = _getEffectiveWorkspaceId();
    // Stays empty when the prompt has no connector handler, and the sheet then leaves out its
    // attach buttons.
    std::function<void(QString, QString)> attach;
    if (_handlers.onConnector) {
        attach = [self](QString id, QString name) {
            if (self && self->_handlers.onConnector)
                self->_handlers.onConnector(id, name);
        };
    }
    auto *sheet = new ConnectorPickerModal(workspaceId, _getEffectiveWorkspace(), attach);
    const VSheetOptions options{.label = u"Connectors"_s, .maxWidth = 640, .maxHeightFraction = 0.92};
    const auto chosen = co_await VSheet::open(this, sheet, options);
    if (!self || !chosen)
        co_return;
    // The sheet answers with a map of "page" and, for a configure button, "extra". A missing
    // "extra" reads as an empty map.
    const QVariantMap target = chosen->toMap();
    ai_attachment_picker::pushPage(self, target.value(u"page"_s).toString(), workspaceId,
                                   target.value(u"extra"_s).toMap());
}

PlatformFile AIAttachmentButton::readPlatformFile(const QString &path)
{
    const QFileInfo info(path);
    PlatformFile file{.name = info.fileName(), .size = info.size(), .bytes = std::nullopt};
    // A file of exactly the limit is still read. A larger one comes back with its size set and its
    // bytes unset, which is how the receiver can tell.
    if (file.size > ProjectAttachment::kMaxFileBytes)
        return file;
    QFile source(path);
    // If the file cannot be opened, bytes stay unset even though the size is within the limit, so
    // receivers must test bytes as well as size.
    if (source.open(QIODevice::ReadOnly))
        file.bytes = source.readAll();
    return file;
}

QCoro::Task<> AIAttachmentButton::pickFiles()
{
    QPointer self = this;
    QStringList paths;
    try {
        // The empty filter list puts no limit on file types. The call throws FacilityUnavailable
        // where the system offers no file chooser, which the user is told below.
        paths = co_await engine::facility<engine::FileSelector>().openFiles(u"Attach files"_s, QList<engine::FileFilter>());
    } catch (const engine::FacilityUnavailable &) {
        if (self)
            showVSnackBar(self, u"Choosing files is not available on this system."_s, SnackBarOptions{}.withIsError(true));
        co_return;
    }
    // Cancelling gives no paths, so the handler is not called with an empty list.
    if (!self || paths.isEmpty())
        co_return;
    QList<PlatformFile> files;
    for (const QString &path : paths)
        files << readPlatformFile(path);
    if (_handlers.onFilesPicked)
        _handlers.onFilesPicked(files);
}

QCoro::Task<> AIAttachmentButton::pickStockPhoto()
{
    QPointer self = this;
    const std::optional<StockImageItem> photo = co_await StockImagePickerDialog::show(this);
    if (!self || !photo)
        co_return;
    if (_handlers.onStockPhoto)
        _handlers.onStockPhoto(*photo);
}

// --- AIAttachedSkillsBar --------------------------------------------------------------------

AIAttachedSkillsBar::AIAttachedSkillsBar(QList<WorkspaceSkill> skills, std::function<void(WorkspaceSkill)> onRemove,
                                         QWidget *parent)
    : QWidget(parent), _skills(std::move(skills)), _onRemove(std::move(onRemove))
{
    setObjectName(u"aiAttachedSkillsBar"_s);
    auto *flow = new FlowLayout(this, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    // A hidden widget takes no room in its parent's layout, so an empty bar leaves no gap.
    setVisible(!_skills.isEmpty());
    // The chips are made once, here. Pressing remove just reports the skill, so an owner whose
    // list changes has to build a new bar.
    for (int i = 0; i < _skills.size(); ++i) {
        const WorkspaceSkill skill = _skills.at(i);
        auto *chip = new QFrame(this);
        chip->setObjectName(u"skillChip"_s);
        style::addClass(chip, u"tinted"_s);
        auto *row = new QHBoxLayout(chip);
        row->setContentsMargins(10, 4, 4, 4);
        row->setSpacing(6);
        auto *icon = new QLabel(chipIcon(skill), chip);
        auto *name = new QLabel(skill.name, chip);
        // Names are free text; without this, QLabel would render a name that looks like HTML as
        // markup.
        name->setTextFormat(Qt::PlainText);
        style::addClass(name, u"body-sm-medium"_s);
        auto *remove = new QToolButton(chip);
        remove->setObjectName(u"removeSkill"_s);
        remove->setToolTip(u"Remove"_s);
        remove->setAccessibleName(u"Remove "_s + skill.name);
        remove->setIcon(icons::icon(AppIcon::close, colorFor(ColorRole::textSecondary), 14));
        remove->setFixedSize(22, 22);
        // The skill is captured by value, so the press reports the right one whatever its position
        // in the list.
        connect(remove, &QToolButton::clicked, this, [this, skill] {
            if (_onRemove)
                _onRemove(skill);
        });
        row->addWidget(icon);
        row->addWidget(name);
        row->addWidget(remove);
        flow->addWidget(chip);
    }
}

QString AIAttachedSkillsBar::chipIcon(const WorkspaceSkill &skill)
{
    // Trimming serves the test alone: an icon of blanks becomes the bolt, and another icon is
    // returned as stored.
    return skill.icon.trimmed().isEmpty() ? u"⚡"_s : skill.icon;
}
