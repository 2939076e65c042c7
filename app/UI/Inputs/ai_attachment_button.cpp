/*
 * Offers a round plus button whose popup menu leads to a file picker or a stock photo picker, and
 * a row of chips for attached skills. Choosing a menu entry starts a coroutine that waits for the
 * picker and then passes the result to a callback in _handlers; the button keeps no picked items
 * itself. The button may be destroyed during that wait, so each coroutine checks a QPointer before
 * it touches members again. The chip row likewise only reports a removal through its callback.
 */
#include "UI/Inputs/ai_attachment_button.h"

#include "Theme/app_theme.h"
#include "Theme/style.h"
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
#include <QMenu>
#include <QPainter>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

// Converted with fromLatin1, so the text has to stay within Latin-1.
constexpr auto kTooltip = "Add Skills, Connectors, Files & Stock Photos";

} // namespace

// Sizes below 16 are raised to 16. The button carries no text, so the accessible name is what a
// screen reader has to announce.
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
    connect(&AppTheme::instance(), &AppTheme::applied, this, qOverload<>(&QWidget::update));
}

// Replaces the standard tool button drawing completely, so hover and pressed looks are handled
// here: hover changes the outline, pressing deepens the fill. The plus takes half the size, so a
// 32 px button has a 16 px glyph at offset 8.
void AIAttachmentButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppColors c = AppThemeContext::colors(this);
    const QRectF circle = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(underMouse() ? color_math::withOpacity(c.primary, 0.6) : c.cardBorder, 1));
    p.setBrush(isDown() ? color_math::withOpacity(c.primary, 0.18) : color_math::withOpacity(c.primary, 0.10));
    p.drawEllipse(circle);
    const double glyph = _size * 0.5;
    icons::paint(p, QRectF((_size - glyph) / 2, (_size - glyph) / 2, glyph, glyph), AppIcon::plus, c.primary);
}

QMenu *AIAttachmentButton::buildSheet()
{
    auto *sheet = new QMenu(this);
    sheet->setObjectName(u"aiAttachSheet"_s);
    // The menu deletes itself on closing, so each click builds a new one and no pointer to it may
    // be kept.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    const QColor iconColor = AppThemeContext::colors(this).primary;
    QAction *files = sheet->addAction(icons::icon(AppIcon::folder, iconColor, 18), u"Files"_s);
    files->setObjectName(u"attachFiles"_s);
    QAction *stock = sheet->addAction(icons::icon(AppIcon::image, iconColor, 18), u"Stock Photos"_s);
    stock->setObjectName(u"attachStockPhotos"_s);
    QPointer self = this;
    connect(files, &QAction::triggered, this, [self] {
        if (self)
            self->pickFiles();
    });
    connect(stock, &QAction::triggered, this, [self] {
        if (self)
            self->pickStockPhoto();
    });
    return sheet;
}

void AIAttachmentButton::openSheet()
{
    QMenu *sheet = buildSheet();
    // Unlike exec, popup returns at once, so the menu has to outlive this function. It opens 4 px
    // below the button's left edge.
    sheet->popup(mapToGlobal(QPoint(0, height() + 4)));
}

// Name and size are filled in even when the content is not. Missing bytes mean the file was over
// the limit or could not be opened; an empty but readable file has bytes of length zero.
PlatformFile AIAttachmentButton::readPlatformFile(const QString &path)
{
    const QFileInfo info(path);
    PlatformFile file{.name = info.fileName(), .size = info.size(), .bytes = std::nullopt};
    // Tested before opening, so an oversized file is not loaded into memory. A file of exactly the
    // limit is still read.
    if (file.size > ProjectAttachment::kMaxFileBytes)
        return file;
    QFile source(path);
    if (source.open(QIODevice::ReadOnly))
        file.bytes = source.readAll();
    return file;
}

// An empty selection ends without calling the handler. Otherwise it gets one entry per path, in
// the order chosen, including entries without bytes, so it must check for those.
QCoro::Task<> AIAttachmentButton::pickFiles()
{
    // Taken before the wait, while the button surely exists; it turns null if the button is
    // destroyed meanwhile.
    QPointer self = this;
    QStringList paths;
    try {
        paths = co_await engine::facility<engine::FileSelector>().openFiles(u"Attach files"_s, {});
    } catch (const engine::FacilityUnavailable &) {
        if (self)
            showVSnackBar(self, u"Choosing files is not available on this system."_s, SnackBarOptions{}.withIsError(true));
        co_return;
    }
    // self is tested before _handlers is read below, because this may be dangling after the wait.
    if (!self || paths.isEmpty())
        co_return;
    QList<PlatformFile> files;
    for (const QString &path : paths)
        files << readPlatformFile(path);
    if (_handlers.onFilesPicked)
        _handlers.onFilesPicked(files);
}

// Follows the pattern of pickFiles: the handler runs only if the button still exists and a photo
// came back.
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
    setVisible(!_skills.isEmpty());
    for (int i = 0; i < _skills.size(); ++i) {
        // A copy, so that the click handler captures the skill itself and does not depend on an
        // index or on _skills.
        const WorkspaceSkill skill = _skills.at(i);
        auto *chip = new QFrame(this);
        chip->setObjectName(u"skillChip"_s);
        style::addClass(chip, u"tinted"_s);
        auto *row = new QHBoxLayout(chip);
        row->setContentsMargins(10, 4, 4, 4);
        row->setSpacing(6);
        auto *icon = new QLabel(chipIcon(skill), chip);
        auto *name = new QLabel(skill.name, chip);
        style::addClass(name, u"body-sm-medium"_s);
        auto *remove = new QToolButton(chip);
        remove->setObjectName(u"removeSkill"_s);
        remove->setToolTip(u"Remove"_s);
        remove->setAccessibleName(u"Remove "_s + skill.name);
        remove->setIcon(icons::icon(AppIcon::close, colorFor(ColorRole::textSecondary), 14));
        remove->setFixedSize(22, 22);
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

// Blank icons, including those of spaces only, become a lightning sign; other text is returned
// untrimmed. The result is shown as label text.
QString AIAttachedSkillsBar::chipIcon(const WorkspaceSkill &skill)
{
    return skill.icon.trimmed().isEmpty() ? u"⚡"_s : skill.icon;
}
