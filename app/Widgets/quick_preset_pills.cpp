/*
 * Turns a workspace's niche, tone and audience into short tags and shows them as a row of pills
 * that append to a prompt field. The constructor calls _getAvailableTags() once, which feeds the
 * workspace service's data to the static tagsFor(), and gives each resulting tag a pill. A click
 * goes through _insertTag(), which reads the field, lets appendTag() build the new text and writes
 * it back. The field is held weakly, so it may be destroyed before the pills.
 */
#include "Widgets/quick_preset_pills.h"

#include "Models/workspace.h"
#include "Services/State/workspace_context_service.h"
#include "Theme/app_colors.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Inputs/text_editors.h"
#include "UI/icon_view.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int kPillPadH = 12;
constexpr int kPillPadV = 6;
constexpr int kPlusSize = 12;
constexpr int kPlusGap = 4;

// Works on a copy, since remove() edits in place, and takes out every run of whitespace: "Tech
// Founders" becomes "#TechFounders".
QString hashtag(const QString &text)
{
    static const QRegularExpression blanks(u"\\s+"_s);
    return QString(u'#' + QString(text).remove(blanks));
}

// A fully rounded pill in the accent gradient's end colour; a tap inserts its tag.
class PresetPill final : public QAbstractButton {
public:
    explicit PresetPill(const QString &tag, QWidget *parent = nullptr) : QAbstractButton(parent)
    {
        setText(tag);
        setObjectName(u"presetPill"_s);
        setCursor(Qt::PointingHandCursor);
        // Colours are looked up at paint time, so a theme change needs no more than a repaint.
        connect(&AppTheme::instance(), &AppTheme::applied, this, qOverload<>(&QWidget::update));
    }
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(labelFont());
        // Without the text the width is 12 + 12 + 12 + 4 = 40 pixels: two side paddings, the plus
        // and its gap. paintEvent() places the label by the same constants, so the two must change
        // together.
        return QSize(kPillPadH * 2 + kPlusSize + kPlusGap + metrics.horizontalAdvance(text()),
                     kPillPadV * 2 + std::max(kPlusSize, metrics.height()));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const QColor color = colorFor(ColorRole::accentGradientEnd);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(color_math::withOpacity(color, 0.25), 1));
        p.setBrush(color_math::withOpacity(color, isDown() ? 0.2 : 0.1));
        // Half a pixel in on each side keeps the one-pixel outline inside the widget; a radius of
        // half the height gives the round ends.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        icons::paint(p, QRectF(kPillPadH, (height() - kPlusSize) / 2.0, kPlusSize, kPlusSize), AppIcon::plus, color);
        p.setPen(color);
        p.setFont(labelFont());
        p.drawText(QRectF(kPillPadH + kPlusSize + kPlusGap, 0, width(), height()), Qt::AlignVCenter | Qt::AlignLeft,
                   text());
    }

private:
    QFont labelFont() const
    {
        QFont f = font();
        f.setPixelSize(12);
        f.setWeight(QFont::DemiBold);
        return f;
    }
};

} // namespace

const QStringList &QuickPresetPills::defaultTags()
{
    static const QStringList tags{u"#TechEntrepreneurs"_s, u"#GenZHumor"_s, u"[Tone: Engaging]"_s, u"#Creators"_s,
                                  u"[Tone: Professional]"_s};
    return tags;
}

QStringList QuickPresetPills::tagsFor(const QList<Workspace> &workspaces, const std::optional<Workspace> &active,
                                      const std::optional<QString> &workspaceId)
{
    std::optional<Workspace> workspace;
    if (workspaceId) {
        for (const Workspace &candidate : workspaces) {
            if (candidate.id == *workspaceId) {
                workspace = candidate;
                break;
            }
        }
    }
    // An absent id and an id that matches nothing both end up here.
    if (!workspace)
        workspace = active;

    QStringList tags;
    if (workspace) {
        const QString niche = workspace->niche.value_or(QString());
        const QString tone = workspace->tone.value_or(QString());
        const QString audience = workspace->targetAudience.value_or(QString());
        if (!niche.isEmpty())
            tags << hashtag(niche);
        if (!tone.isEmpty())
            tags << QString(u"[Tone: "_s + tone + u']');
        // A comma list yields one tag per non-blank piece, so "founders, indie devs," gives
        // "#founders" and "#indiedevs"; text without a comma becomes a single tag.
        if (audience.contains(u',')) {
            for (const QString &piece : audience.split(u',')) {
                const QString trimmed = piece.trimmed();
                if (!trimmed.isEmpty())
                    tags << hashtag(trimmed);
            }
        } else if (!audience.isEmpty()) {
            tags << hashtag(audience);
        }
    }
    // Reached with no workspace, or with one whose three fields are empty.
    if (tags.isEmpty())
        tags = defaultTags();

    QStringList unique;
    QSet<QString> seen;
    // The first occurrence wins and the order is kept. The comparison is exact, so "#Art" and
    // "#art" both stay. Stopping at kMaxTags means that niche and tone, added first, survive while
    // a long audience list is cut.
    for (const QString &tag : std::as_const(tags)) {
        if (tag.trimmed().isEmpty() || seen.contains(tag))
            continue;
        seen.insert(tag);
        unique << tag;
        if (unique.size() == kMaxTags)
            break;
    }
    return unique;
}

QStringList QuickPresetPills::_getAvailableTags() const
{
    const auto &service = WorkspaceContextService::instance();
    return tagsFor(service.workspaces(), service.activeWorkspace(), _workspaceId);
}

QString QuickPresetPills::appendTag(const QString &prompt, const QString &tag)
{
    const QString trimmed = tag.trimmed();
    if (trimmed.isEmpty())
        return prompt;
    if (prompt.isEmpty())
        return trimmed;
    // A prompt that already ends in whitespace, such as a line break, gets no second separator:
    // "Hi" and "Hi " both give "Hi #Art".
    if (prompt.back().isSpace())
        return prompt + trimmed;
    return prompt + u' ' + trimmed;
}

void QuickPresetPills::_insertTag(const QString &tag)
{
    // The QPointer is null once the field is destroyed, and a click then does nothing.
    if (!_controller || tag.trimmed().isEmpty())
        return;
    text_editors::setText(_controller, appendTag(text_editors::text(_controller), tag));
}

QuickPresetPills::QuickPresetPills(QWidget *controller, std::optional<QString> workspaceId, QWidget *parent)
    : QWidget(parent), _controller(controller), _workspaceId(std::move(workspaceId))
{
    setObjectName(u"quickPresetPills"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    auto *labelRow = new QHBoxLayout;
    labelRow->setSpacing(6);
    labelRow->addWidget(new IconView(AppIcon::hashTag, ColorRole::textTertiary, 14));
    auto *label = new QLabel(u"Quick Preset Tags (1-tap insert)"_s);
    style::setClass(label, u"caption text-tertiary"_s);
    labelRow->addWidget(label);
    labelRow->addStretch();
    layout->addLayout(labelRow);

    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto *row = new QWidget;
    row->setObjectName(u"presetPillRow"_s);
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 4);
    rowLayout->setSpacing(8);
    QPointer<QuickPresetPills> self(this);
    for (const QString &tag : _getAvailableTags()) {
        auto *pill = new PresetPill(tag, row);
        // The tag is captured by value because the loop variable refers into a temporary list that
        // is gone once the loop ends.
        connect(pill, &QAbstractButton::clicked, this, [self, tag] {
            if (self)
                self->_insertTag(tag);
        });
        rowLayout->addWidget(pill);
    }
    rowLayout->addStretch();
    scroll->setWidget(row);
    scroll->setFixedHeight(row->sizeHint().height() + 10);
    layout->addWidget(scroll);
}
