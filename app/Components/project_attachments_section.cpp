/*
 * Shows a project's attachments and skills and turns each user action into a callback to the
 * owner. The constructor lays out a header with the attach button, then either a tappable empty
 * box or one row per attachment. Additions and skill removals copy the list in `_params`, change
 * the copy and hand it over; removing an attachment passes only its index. `_params` itself is not
 * changed by these actions, so the owner's data decides what is shown next. The small widgets at
 * the top paint the badges, the shortened names and the empty box.
 */
#include "Components/project_attachments_section.h"

#include "Components/ai_attachment_button.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/icon_view.h"
#include "Utils/app_error.h"

#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int kBadge = 38;
constexpr double kBadgeTint = 0.12;

// A page with a folded corner, the shape behind the document-like kinds.
QPainterPath pageShape(const QRectF &r)
{
    const double fold = r.width() * 0.32;
    QPainterPath path;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - fold, r.top());
    path.lineTo(r.right(), r.top() + fold);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    return path;
}

// Draws a kind in one of two ways. Kinds with a matching app icon are painted by the icon set and
// return before the painter's state is saved; the others are drawn by hand from fractions of the
// box width, so they scale with the badge.
void paintKind(QPainter &p, const QRectF &box, AttachmentIcon kind, const QColor &color)
{
    const auto appIcon = [&](AppIcon icon) { icons::paint(p, box, icon, color); };
    switch (kind) {
    case AttachmentIcon::image: return appIcon(AppIcon::image);
    case AttachmentIcon::audio: return appIcon(AppIcon::musicNote);
    case AttachmentIcon::video: return appIcon(AppIcon::video);
    case AttachmentIcon::videoPlayer: return appIcon(AppIcon::playScreen);
    case AttachmentIcon::link: return appIcon(AppIcon::link);
    case AttachmentIcon::calendar: return appIcon(AppIcon::calendar);
    default: break;
    }
    p.save();
    const double w = box.width();
    // A twelfth of the width, but at least 1.4 so small icons stay visible: a box 20.9 wide gets
    // about 1.74, and one below 16.8 gets the minimum.
    QPen pen(color, std::max(1.4, w / 12), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    if (kind == AttachmentIcon::book) {
        const QPointF spineTop(box.center().x(), box.top() + w * 0.22);
        const QPointF spineBottom(box.center().x(), box.bottom() - w * 0.12);
        // One closed outline for both pages: from the top of the spine out to the left edge, down,
        // back to the foot of the spine, then the mirror image on the right. The spine is drawn
        // separately.
        QPainterPath pages;
        pages.moveTo(spineTop);
        pages.quadTo(QPointF(box.left() + w * 0.3, box.top() + w * 0.1), QPointF(box.left() + w * 0.06, box.top() + w * 0.2));
        pages.lineTo(box.left() + w * 0.06, box.bottom() - w * 0.22);
        pages.quadTo(QPointF(box.left() + w * 0.3, box.bottom() - w * 0.32), spineBottom);
        pages.quadTo(QPointF(box.right() - w * 0.3, box.bottom() - w * 0.32), QPointF(box.right() - w * 0.06, box.bottom() - w * 0.22));
        pages.lineTo(box.right() - w * 0.06, box.top() + w * 0.2);
        pages.quadTo(QPointF(box.right() - w * 0.3, box.top() + w * 0.1), spineTop);
        p.drawPath(pages);
        p.drawLine(spineTop, spineBottom);
    } else if (kind == AttachmentIcon::cloudDone) {
        const QRectF c = box.adjusted(0, w * 0.18, 0, -w * 0.14);
        // The outline runs clockwise, since negative sweeps in arcTo turn that way: the left lobe
        // from its bottom to its top, the crown from its left side over to the right, the right
        // lobe from top to bottom. Closing the path draws the flat base.
        QPainterPath cloud;
        cloud.moveTo(c.left() + c.width() * 0.22, c.bottom());
        cloud.arcTo(QRectF(c.left(), c.top() + c.height() * 0.38, c.width() * 0.44, c.height() * 0.62), 270, -180);
        cloud.arcTo(QRectF(c.left() + c.width() * 0.18, c.top(), c.width() * 0.56, c.height() * 0.7), 180, -150);
        cloud.arcTo(QRectF(c.right() - c.width() * 0.44, c.top() + c.height() * 0.3, c.width() * 0.44, c.height() * 0.7), 90, -180);
        cloud.closeSubpath();
        p.drawPath(cloud);
        QPainterPath tick;
        tick.moveTo(c.left() + c.width() * 0.36, c.top() + c.height() * 0.62);
        tick.lineTo(c.left() + c.width() * 0.47, c.top() + c.height() * 0.74);
        tick.lineTo(c.left() + c.width() * 0.66, c.top() + c.height() * 0.5);
        p.drawPath(tick);
    } else {
        // The page is 68% of the box wide and 92% of its width high. The marks below are placed
        // relative to this page, not to the box.
        const QRectF page = box.adjusted(w * 0.16, w * 0.04, -w * 0.16, -w * 0.04);
        p.drawPath(pageShape(page));
        const double x0 = page.left() + page.width() * 0.22;
        const double x1 = page.right() - page.width() * 0.22;
        const double lineGap = page.height() * 0.16;
        // The marks start at 45% of the page height, below the folded corner; with a gap of 16%
        // the text lines sit at 45, 61 and 77%.
        const double first = page.top() + page.height() * 0.45;
        QFont f = p.font();
        switch (kind) {
        case AttachmentIcon::textDocument:
            for (int i = 0; i < 3; ++i)
                p.drawLine(QPointF(x0, first + i * lineGap), QPointF(i == 2 ? (x0 + x1) / 2 : x1, first + i * lineGap));
            break;
        case AttachmentIcon::table: {
            // Reaches from 35.4% to 73.8% of the page height: 0.6 of a gap above the first line,
            // then 2.4 gaps high. One line each way splits it into four cells.
            const QRectF grid(x0, first - lineGap * 0.6, x1 - x0, lineGap * 2.4);
            QPen thin = pen;
            thin.setWidthF(pen.widthF() * 0.8);
            p.setPen(thin);
            p.drawRect(grid);
            p.drawLine(QPointF(grid.left(), grid.center().y()), QPointF(grid.right(), grid.center().y()));
            p.drawLine(QPointF(grid.center().x(), grid.top()), QPointF(grid.center().x(), grid.bottom()));
            break;
        }
        case AttachmentIcon::code:
        case AttachmentIcon::pdf:
            // At the badge's icon width of 20.9, "PDF" works out to 5 pixels and is raised to 6,
            // while "</>" comes to 6 by itself. The floor matters because setPixelSize needs a
            // positive size.
            f.setPixelSize(std::max(6, int(w * (kind == AttachmentIcon::pdf ? 0.26 : 0.3))));
            f.setBold(true);
            p.setFont(f);
            p.drawText(QRectF(page.left(), first - lineGap, page.width(), lineGap * 2.6), Qt::AlignCenter,
                       kind == AttachmentIcon::pdf ? u"PDF"_s : u"</>"_s);
            break;
        // A kind without marks of its own stays a blank page.
        default:
            break;
        }
    }
    p.restore();
}

// The rounded badge with the kind's icon on its colour at low opacity.
class KindBadge final : public QWidget {
public:
    // The badge keeps its own copy of the attachment, so it can repaint after the list it came
    // from has changed.
    KindBadge(const ProjectAttachment &attachment, QWidget *parent) : QWidget(parent), _attachment(attachment)
    {
        setObjectName(u"attachmentBadge"_s);
        setFixedSize(kBadge, kBadge);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        // Looked up at each paint, so a kind that falls back to the theme's primary colour takes
        // the current one.
        const QColor color = attachmentColor(_attachment, this);
        p.setPen(Qt::NoPen);
        p.setBrush(color_math::withOpacity(color, kBadgeTint));
        p.drawRoundedRect(QRectF(rect()), 10, 10);
        // The icon takes 55% of the badge: 38 * 0.55 = 20.9, which leaves a margin of 8.55 on each
        // side.
        const double icon = kBadge * 0.55;
        paintKind(p, QRectF((kBadge - icon) / 2, (kBadge - icon) / 2, icon, icon), _attachment.icon(), color);
    }

private:
    ProjectAttachment _attachment;
};

// One line of text cut with an ellipsis at the width it is given.
class ElidedLabel final : public QLabel {
public:
    ElidedLabel(const QString &text, QWidget *parent) : QLabel(text, parent)
    {
        // Ignoring the width hint lets the layout give the label whatever space is left, however
        // long the name is. The tooltip carries the full text.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setToolTip(text);
    }
    // A minimum width of zero keeps a long name from forcing the whole row wider; the height still
    // follows the font.
    QSize minimumSizeHint() const override { return QSize(0, QLabel::minimumSizeHint().height()); }

protected:
    // Replaces QLabel's own drawing, so the text is cut afresh for the current width whenever the
    // label repaints.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(palette().color(foregroundRole()));
        p.setFont(font());
        const QRect r = contentsRect();
        p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   fontMetrics().elidedText(text(), Qt::ElideRight, r.width()));
    }
};

// The "+" in a circle of the empty box.
class PlusCircle final : public QWidget {
public:
    explicit PlusCircle(QWidget *parent) : QWidget(parent) { setFixedSize(40, 40); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor primary = AppThemeContext::colors(this).primary;
        p.setPen(Qt::NoPen);
        p.setBrush(color_math::withOpacity(primary, 0.12));
        p.drawEllipse(QRectF(rect()));
        icons::paint(p, QRectF(10, 10, 20, 20), AppIcon::plus, primary);
    }
};

// A box that reacts to a tap anywhere on it; its content sizes it, unlike a push button's.
class TapBox final : public QFrame {
public:
    TapBox(std::function<void()> onTap, QWidget *parent) : QFrame(parent), _onTap(std::move(onTap))
    {
        setCursor(Qt::PointingHandCursor);
        // Strong focus accepts both Tab and click; without it the key handler below would not be
        // reached from the keyboard.
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        QFrame::mouseReleaseEvent(event);
        // Acts on release and only inside the box, so dragging out before letting go cancels the
        // tap.
        if (rect().contains(event->position().toPoint()) && _onTap)
            _onTap();
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) && _onTap)
            _onTap();
        else
            QFrame::keyPressEvent(event);
    }

private:
    std::function<void()> _onTap;
};

} // namespace

QColor attachmentColor(const ProjectAttachment &attachment, const QWidget *context)
{
    // Opaque ARGB values, built on first use and shared by all calls. Besides file extensions the
    // keys include connector and link kinds such as "gdrive" and "youtube".
    static const QHash<QString, QRgb> kColours = {
        {u"pdf"_s, 0xFFEF5350},  {u"doc"_s, 0xFF448AFF},     {u"docx"_s, 0xFF448AFF},  {u"txt"_s, 0xFF448AFF},
        {u"md"_s, 0xFF448AFF},   {u"csv"_s, 0xFF69F0AE},     {u"xlsx"_s, 0xFF69F0AE},  {u"json"_s, 0xFF69F0AE},
        {u"py"_s, 0xFFE040FB},   {u"js"_s, 0xFFE040FB},      {u"ts"_s, 0xFFE040FB},    {u"html"_s, 0xFFE040FB},
        {u"css"_s, 0xFFE040FB},  {u"jpg"_s, 0xFFFFD740},     {u"jpeg"_s, 0xFFFFD740},  {u"png"_s, 0xFFFFD740},
        {u"webp"_s, 0xFFFFD740}, {u"gif"_s, 0xFFFFD740},     {u"mp3"_s, 0xFF64FFDA},   {u"wav"_s, 0xFF64FFDA},
        {u"m4a"_s, 0xFF64FFDA},  {u"youtube"_s, 0xFFF44336}, {u"link"_s, 0xFF18FFFF},  {u"notion"_s, 0xFFE040FB},
        {u"gdrive"_s, 0xFF4CAF50}, {u"gsheets"_s, 0xFF009688}, {u"gcalendar"_s, 0xFF40C4FF},
    };
    // The match is exact and case-sensitive: "pdf" finds its own colour, while "PDF" or an
    // unlisted extension gets the theme's primary.
    const auto found = kColours.constFind(attachment.extension());
    if (found != kColours.constEnd())
        return QColor::fromRgba(*found);
    return AppThemeContext::colors(context).primary;
}

// Lays out everything once from the given params. Rows, skills bar and empty box reflect the lists
// at this moment and are not updated by the callbacks that run later.
ProjectAttachmentsSection::ProjectAttachmentsSection(Params params, QWidget *parent)
    : QFrame(parent), _params(std::move(params))
{
    setObjectName(u"projectAttachmentsSection"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    buildHeader(layout);
    if (!_params.skills.isEmpty()) {
        layout->addWidget(new AIAttachedSkillsBar(_params.skills, [this](const WorkspaceSkill &skill) { removeSkill(skill); },
                                                  this));
    }
    auto *hint = new QLabel(u"Use the \"+\" button to organize custom Skills, Cloud Connectors, Files, Stock Photos or Links"_s, this);
    hint->setObjectName(u"attachmentsHint"_s);
    hint->setWordWrap(true);
    style::addClass(hint, u"caption"_s);
    layout->addWidget(hint);
    if (_params.attachments.isEmpty())
        buildEmptyBox(layout);
    else
        buildRows(layout);
}

void ProjectAttachmentsSection::buildHeader(QVBoxLayout *layout)
{
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(new IconView(AppIcon::sparkles, ColorRole::primary, 18, this));
    auto *title = new QLabel(QString::fromLatin1(kTitle), this);
    title->setObjectName(u"attachmentsTitle"_s);
    style::addClass(title, u"title-sm"_s);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    header->addWidget(title, 1);

    // The attach button's handlers may be called after a picker or dialog has been open for a
    // while, so each one checks that the section still exists before touching it.
    QPointer self = this;
    AIAttachmentHandlers handlers{
        .onSkillsChanged =
            [self](QList<WorkspaceSkill> skills) {
                if (self && self->_params.onSkillsChanged)
                    self->_params.onSkillsChanged(std::move(skills));
            },
        .onFilesPicked =
            [self](QList<PlatformFile> files) {
                // The returned task is not awaited; addPickedFiles carries on by itself and checks
                // for the section's lifetime after each file.
                if (self)
                    self->addPickedFiles(std::move(files));
            },
        .onStockPhoto =
            [self](StockImageItem photo) {
                if (self)
                    self->addStockPhoto(photo);
            },
        .onLink =
            [self](QString link) {
                if (self)
                    self->addLink(link);
            },
        .onConnector =
            [self](QString id, QString name) {
                if (self)
                    self->addConnector(id, name);
            },
    };
    _button = new AIAttachmentButton(_params.workspaceId, _params.skills, std::move(handlers), kAttachButtonSize, this);
    header->addWidget(_button);
    layout->addLayout(header);
}

void ProjectAttachmentsSection::buildEmptyBox(QVBoxLayout *layout)
{
    // The box is a child of this section, so capturing `this` directly is enough: the box does not
    // outlive it.
    auto *box = new TapBox([this] {
        if (_params.onPick)
            _params.onPick();
    }, this);
    box->setObjectName(u"attachEmptyBox"_s);
    box->setAccessibleName(u"Attach reference files"_s);
    style::addClass(box, u"surface"_s);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(16, 20, 16, 20);
    column->setSpacing(8);
    auto *plus = new PlusCircle(box);
    column->addWidget(plus, 0, Qt::AlignHCenter);
    auto *main = new QLabel(u"Tap \"+\" above or here to attach reference files"_s, box);
    style::addClass(main, u"body-sm-medium"_s);
    auto *sub = new QLabel(u"Supports Skills, Cloud Connectors, PDF, DOCX, CSV, Images, Stock Photos & Links"_s, box);
    style::addClass(sub, u"caption"_s);
    for (QLabel *label : {main, sub}) {
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        // The labels and the plus circle let mouse events through, so a press and release anywhere
        // land on the box itself.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        column->addWidget(label);
    }
    plus->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(box);
}

// One row per attachment in list order, then a button that calls the same `onPick` as the empty
// box.
void ProjectAttachmentsSection::buildRows(QVBoxLayout *layout)
{
    for (int i = 0; i < _params.attachments.size(); ++i) {
        const ProjectAttachment &attachment = _params.attachments.at(i);
        auto *rowFrame = new QFrame(this);
        rowFrame->setObjectName(u"attachmentRow"_s);
        style::addClass(rowFrame, u"surface radius-sm"_s);
        auto *row = new QHBoxLayout(rowFrame);
        row->setContentsMargins(10, 8, 6, 8);
        row->setSpacing(12);
        row->addWidget(new KindBadge(attachment, rowFrame));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *name = new ElidedLabel(attachment.name(), rowFrame);
        name->setObjectName(u"attachmentName"_s);
        style::addClass(name, u"body-sm-medium"_s);
        auto *meta = new QLabel(QString(attachment.extension().toUpper() + u" · "_s + attachment.sizeFormatted()), rowFrame);
        meta->setObjectName(u"attachmentMeta"_s);
        style::addClass(meta, u"caption"_s);
        texts->addWidget(name);
        texts->addWidget(meta);
        // The text column takes the spare width, which holds the remove button at the right edge
        // and gives the name its room before it is cut.
        row->addLayout(texts, 1);
        auto *remove = new QToolButton(rowFrame);
        remove->setObjectName(u"removeAttachment"_s);
        remove->setToolTip(u"Remove"_s);
        remove->setAccessibleName(u"Remove "_s + attachment.name());
        remove->setIcon(icons::icon(AppIcon::close, colorFor(ColorRole::textSecondary), 16));
        remove->setFixedSize(30, 30);
        // Captures the position, not the attachment, so two equal entries can be told apart. The
        // index refers to the list the rows were built from, so the owner must apply it to that
        // same list.
        connect(remove, &QToolButton::clicked, this, [this, i] {
            if (_params.onRemove)
                _params.onRemove(i);
        });
        row->addWidget(remove);
        layout->addWidget(rowFrame);
    }
    auto *another = new QPushButton(icons::icon(AppIcon::plus, colorFor(ColorRole::textPrimary), 16),
                                    u"Attach another file"_s, this);
    another->setObjectName(u"attachAnother"_s);
    another->setCursor(Qt::PointingHandCursor);
    style::addClass(another, u"small"_s);
    connect(another, &QPushButton::clicked, this, [this] {
        if (_params.onPick)
            _params.onPick();
    });
    layout->addWidget(another, 0, Qt::AlignLeft);
}

// The single way out for a changed attachment list. It passes the list on and leaves
// `_params.attachments` as it was.
void ProjectAttachmentsSection::report(QList<ProjectAttachment> list)
{
    if (_params.onAttachmentsChanged)
        _params.onAttachmentsChanged(std::move(list));
}

// Converts the files one after another, keeping their order after the existing attachments.
// `files` is taken by value so the loop's references stay valid in the coroutine's frame across
// each await. With three files of which the second is refused, the list grows by two and is
// reported once.
QCoro::Task<> ProjectAttachmentsSection::addPickedFiles(QList<PlatformFile> files)
{
    QPointer self = this;
    QList<ProjectAttachment> list = _params.attachments;
    QStringList refused;
    const qsizetype before = list.size();
    for (PlatformFile &file : files) {
        try {
            list << co_await ProjectAttachment::fromPlatformFile(std::move(file));
        } catch (const AppError &error) {
            // A refused file is noted and the loop goes on, so one bad file does not stop the
            // rest.
            refused << QString::fromUtf8(error.what());
        }
        // The section may have been deleted during the await; from then on no member may be
        // touched, so the files read so far are dropped.
        if (!self)
            co_return;
    }
    // When no file was accepted the list is unchanged and the owner is not called.
    if (list.size() > before)
        report(list);
    if (!refused.isEmpty())
        showVSnackBar(this, refused.join(u'\n'), SnackBarOptions{}.withIsError(true));
}

// Appends to a copy and reports it at once, with no check for duplicates: adding the same photo
// twice gives two entries.
void ProjectAttachmentsSection::addStockPhoto(const StockImageItem &photo)
{
    QList<ProjectAttachment> list = _params.attachments;
    list << ProjectAttachment::fromStockPhoto(photo);
    report(list);
}

void ProjectAttachmentsSection::addLink(const QString &link)
{
    QList<ProjectAttachment> list = _params.attachments;
    list << ProjectAttachment::fromLink(link);
    report(list);
}

// A connector becomes an ordinary entry in the same list, so it gets a row and a remove button
// like a file does.
void ProjectAttachmentsSection::addConnector(const QString &id, const QString &displayName)
{
    QList<ProjectAttachment> list = _params.attachments;
    list << ProjectAttachment::fromConnector(id, displayName);
    report(list);
}

// Works on a copy of the skills and reports it even when nothing matched, in which case the owner
// receives the same list again.
void ProjectAttachmentsSection::removeSkill(const WorkspaceSkill &skill)
{
    QList<WorkspaceSkill> skills = _params.skills;
    // Skills without an id are told apart by their name; only the first match goes.
    for (qsizetype i = 0; i < skills.size(); ++i) {
        const WorkspaceSkill &s = skills.at(i);
        // The clicked skill decides how to compare: with an id only ids count, so a namesake with
        // another id stays; without one, the first skill of the same name goes.
        if (skill.id.isEmpty() ? s.name == skill.name : s.id == skill.id) {
            skills.removeAt(i);
            // Leaving at once is needed as well as wanted: after removeAt the reference `s` no
            // longer stands for the skill just compared.
            break;
        }
    }
    if (_params.onSkillsChanged)
        _params.onSkillsChanged(skills);
}
