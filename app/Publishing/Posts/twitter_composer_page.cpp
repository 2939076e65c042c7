#include "Publishing/Posts/twitter_composer_page.h"

#include "Components/auto_save_draft_wrapper.h"
#include "Publishing/Posts/composer_logic.h"
#include "Publishing/Posts/mockup_painting.h"
#include "Publishing/optimal_time_banner.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Feedback/confirm_destructive.h"
#include "UI/icons.h"
#include "Widgets/platform_character_counter.h"

#include <QCheckBox>
#include <QJsonArray>
#include <QSignalBlocker>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int kAvatar = 40;
constexpr int kRowGap = 20;
const QColor kDefaultBrand(0x7C, 0x5C, 0xFC);

} // namespace

// The post or thread as the timeline would show it: one row per part, joined by connector lines
// under the avatars in thread mode.
class TwitterMockup final : public QWidget {
public:
    struct State {
        QString displayName;
        QString handle;
        QString letter;
        QColor brand;
        QStringList parts;
        bool thread = false;
    };

    explicit TwitterMockup(QWidget *parent) : QWidget(parent)
    {
        setObjectName(u"twitterMockup"_s);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        setMinimumWidth(240);
    }
    void setState(State state)
    {
        _state = std::move(state);
        updateGeometry();
        update();
    }
    const State &state() const { return _state; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return int(std::ceil(paintRows(nullptr, width))); }
    QSize sizeHint() const override { return {360, heightForWidth(360)}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintRows(&p, width());
    }

private:
    qreal paintRows(QPainter *p, int width) const
    {
        const AppColors c = AppThemeContext::colors();
        const QFont nameFont = mockup_painting::mockupFont(14, QFont::Bold);
        const QFont meta = mockup_painting::mockupFont(13);
        const QFont body = mockup_painting::mockupFont(14);
        const qreal textLeft = kAvatar + 12;
        const qreal textWidth = width - textLeft;
        const qreal metaHeight = QFontMetricsF(nameFont).lineSpacing();
        const qreal metricsHeight = 22;
        qreal y = 0;
        for (int i = 0; i < _state.parts.size(); ++i) {
            const QString &part = _state.parts.at(i);
            const bool empty = part.isEmpty();
            const QString text = empty ? (i == 0 ? u"What's happening?"_s : u"Thread continuation..."_s) : part;
            const qreal textHeight = mockup_painting::wrappedText(nullptr, {}, textWidth, text, body, c.textPrimary);
            const qreal rowHeight = std::max<qreal>(kAvatar, metaHeight + 4 + textHeight + 10 + metricsHeight);
            const bool last = i == _state.parts.size() - 1;
            if (p) {
                if (_state.thread && !last) {
                    p->setPen(Qt::NoPen);
                    p->setBrush(c.cardBorder);
                    p->drawRect(QRectF(kAvatar / 2.0 - 1, y + kAvatar + 4, 2, rowHeight - kAvatar - 8 + kRowGap + 4));
                }
                const QRectF avatar(0, y, kAvatar, kAvatar);
                p->setBrush(color_math::withOpacity(_state.brand, 0.18));
                p->setPen(QPen(color_math::withOpacity(_state.brand, 0.30), 1.5));
                p->drawEllipse(avatar.adjusted(0.75, 0.75, -0.75, -0.75));
                p->setPen(_state.brand);
                p->setFont(mockup_painting::mockupFont(16, QFont::Bold));
                p->drawText(avatar, Qt::AlignCenter, _state.letter);

                p->setFont(nameFont);
                p->setPen(c.textPrimary);
                const QFontMetricsF nameMetrics(nameFont);
                const QString name = nameMetrics.elidedText(_state.displayName, Qt::ElideRight, textWidth * 0.55);
                p->drawText(QPointF(textLeft, y + nameMetrics.ascent()), name);
                p->setFont(meta);
                p->setPen(c.textTertiary);
                const qreal metaLeft = textLeft + nameMetrics.horizontalAdvance(name) + 6;
                p->drawText(QPointF(metaLeft, y + nameMetrics.ascent()),
                            QFontMetricsF(meta).elidedText(u"@"_s + _state.handle + u" · 1m"_s, Qt::ElideRight,
                                                           width - metaLeft));
                mockup_painting::wrappedText(p, QPointF(textLeft, y + metaHeight + 4), textWidth, text, body,
                                             empty ? c.textTertiary : c.textPrimary);
                paintMetrics(*p, QRectF(textLeft, y + metaHeight + 4 + textHeight + 10, textWidth, metricsHeight), c);
            }
            y += rowHeight;
            if (!last)
                y += kRowGap;
        }
        return y;
    }

    // Reply, repost, like, bookmark and share, spread across the width.
    static void paintMetrics(QPainter &p, const QRectF &row, const AppColors &c)
    {
        const qreal slot = row.width() / 5;
        p.setFont(mockup_painting::mockupFont(12));
        for (int i = 0; i < 5; ++i) {
            const QRectF icon(row.left() + i * slot, row.top() + 2, 17, 17);
            switch (i) {
            case 0: icons::paint(p, icon, AppIcon::forum, c.textTertiary); break;
            case 1: icons::paint(p, icon, AppIcon::refresh, c.textTertiary); break;
            case 2: icons::paint(p, icon, AppIcon::heart, c.textTertiary); break;
            case 3: mockup_painting::bookmark(p, icon, c.textTertiary); break;
            default: icons::paint(p, icon, AppIcon::upload, c.textTertiary); break;
            }
            if (i < 4) {
                p.setPen(c.textTertiary);
                p.drawText(QRectF(icon.right() + 5, row.top(), slot - 24, row.height()), Qt::AlignVCenter, u"0"_s);
            }
        }
    }

    State _state;
};

TwitterComposerPage::TwitterComposerPage(Workspace workspace, std::optional<SocialPost> post, QWidget *parent)
    : DraftComposerFrame(u"TwitterComposerPage"_s, u"twitter"_s, u"X (Twitter)"_s, u"Live X (Twitter) Preview"_s,
                         u"X API v2 posting integration isn't wired up yet — save this as a draft for now."_s,
                         std::move(workspace), std::move(post), parent)
{
    QVBoxLayout *layout = editorLayout();
    auto *modeRow = new QHBoxLayout;
    modeRow->addWidget(sectionLabel(u"Thread mode"_s), 1);
    _threadSwitch = new BrandSwitch(QString(), QColor(), this);
    _threadSwitch->setObjectName(u"threadModeSwitch"_s);
    _threadSwitch->setAccessibleName(u"Thread mode"_s);
    connect(_threadSwitch, &QCheckBox::toggled, this, [this](bool on) { _setThreadMode(on); });
    modeRow->addWidget(_threadSwitch);
    layout->addLayout(modeRow);
    _modeNote = noteLabel(QString());
    _modeNote->setObjectName(u"threadModeNote"_s);
    layout->addWidget(_modeNote);

    _partsBox = new QWidget(this);
    _partsLayout = new QVBoxLayout(_partsBox);
    _partsLayout->setContentsMargins(0, 4, 0, 0);
    _partsLayout->setSpacing(14);
    layout->addWidget(_partsBox);

    _addPart = new QPushButton(u"Add post to thread"_s, this);
    _addPart->setObjectName(u"addThreadPostButton"_s);
    _addPart->setCursor(Qt::PointingHandCursor);
    connect(_addPart, &QPushButton::clicked, this, [this] { _addThreadPost(); });
    layout->addWidget(_addPart, 0, Qt::AlignLeft);

    _mockup = new TwitterMockup(this);
    previewLayout()->addWidget(_mockup);

    QStringList texts{QString()};
    if (this->post()) {
        if (const auto thread = post_drafts::threadOf(*this->post())) {
            _threadMode = true;
            texts = *thread;
        } else {
            texts = {this->post()->text};
        }
    }
    {
        const QSignalBlocker quiet(_threadSwitch);
        _threadSwitch->setChecked(_threadMode);
    }
    for (const QString &text : std::as_const(texts))
        appendPart(text);
    renumber();
    ready();
}

QStringList TwitterComposerPage::parts() const
{
    QStringList texts;
    for (const Part &part : _parts)
        texts << part.field->toPlainText();
    return texts;
}

QPlainTextEdit *TwitterComposerPage::partField(int index) const
{
    return index >= 0 && index < _parts.size() ? _parts.at(index).field : nullptr;
}

QString TwitterComposerPage::draftKey(int index) const
{
    return u"twitter_post_"_s + workspace().id + u"_"_s + QString::number(index);
}

void TwitterComposerPage::appendPart(const QString &text)
{
    Part part;
    part.block = new QWidget(_partsBox);
    part.block->setObjectName(u"threadPart"_s);
    auto *column = new QVBoxLayout(part.block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *header = new QHBoxLayout;
    part.label = sectionLabel(QString());
    header->addWidget(part.label, 1);
    part.remove = new QToolButton(part.block);
    part.remove->setObjectName(u"removeThreadPostButton"_s);
    part.remove->setAutoRaise(true);
    part.remove->setCursor(Qt::PointingHandCursor);
    QWidget *block = part.block;
    connect(part.remove, &QToolButton::clicked, this, [this, block] {
        for (int i = 0; i < _parts.size(); ++i) {
            if (_parts.at(i).block == block)
                return _removeThreadPost(i);
        }
    });
    header->addWidget(part.remove);
    column->addLayout(header);
    part.field = new QPlainTextEdit(part.block);
    part.field->setObjectName(u"threadPartField"_s);
    part.field->setPlainText(text);
    QWidget *box = textField(part.field, u"What's happening?"_s, 4, draftKey(int(_parts.size())),
                             PlatformCharacterCounter::twitter(part.field, part.block));
    part.keeper = box->findChild<AutoSaveDraftWrapper *>();
    column->addWidget(box);
    _partsLayout->addWidget(part.block);
    part.block->show();
    _parts << part;
}

void TwitterComposerPage::dropPart(int index)
{
    // Hidden at once; deleted later, since the press that got here may come from it.
    const Part part = _parts.takeAt(index);
    part.block->hide();
    part.block->deleteLater();
}

void TwitterComposerPage::renumber()
{
    const bool removable = _threadMode && _parts.size() > 1;
    for (int i = 0; i < _parts.size(); ++i) {
        const Part &part = _parts.at(i);
        part.label->setText(u"Post %1"_s.arg(i + 1));
        part.label->setVisible(_threadMode);
        part.remove->setAccessibleName(u"Remove post %1"_s.arg(i + 1));
        part.remove->setVisible(removable);
        if (part.keeper && part.keeper->draftKey() != draftKey(i))
            part.keeper->setDraftKey(draftKey(i));
    }
}

QCoro::Task<> TwitterComposerPage::_setThreadMode(bool on)
{
    if (on == _threadMode)
        co_return;
    if (!on && _parts.size() > 1) {
        const QStringList dropped = parts().mid(1);
        if (post_drafts::filledParts(dropped) > 0) {
            QPointer self = this;
            const int count = int(dropped.size());
            const QString message = count == 1
                ? u"Only the first post is kept; the second post of the thread is discarded."_s
                : u"Only the first post is kept; the other %1 posts of the thread are discarded."_s.arg(count);
            const bool discard = co_await confirmDestructive(this, u"Turn off thread mode?"_s, message, u"Discard"_s);
            if (!self)
                co_return;
            if (!discard) {
                const QSignalBlocker quiet(_threadSwitch);
                _threadSwitch->setChecked(true);
                co_return;
            }
        }
    }
    _threadMode = on;
    {
        const QSignalBlocker quiet(_threadSwitch);
        _threadSwitch->setChecked(on);
    }
    while (!on && _parts.size() > 1)
        dropPart(int(_parts.size()) - 1);
    renumber();
    refresh();
}

void TwitterComposerPage::_addThreadPost()
{
    if (!_threadMode || _parts.size() >= post_drafts::kMaxThreadParts)
        return;
    appendPart(QString());
    renumber();
    refresh();
    _parts.last().field->setFocus();
}

void TwitterComposerPage::_removeThreadPost(int index)
{
    if (_parts.size() <= 1 || index < 0 || index >= _parts.size())
        return;
    dropPart(index);
    renumber();
    refresh();
}

bool TwitterComposerPage::_isValid() const
{
    return post_drafts::isThreadValid(parts(), _threadMode);
}

bool TwitterComposerPage::canSave() const
{
    return _isValid();
}

DraftComposerFrame::Draft TwitterComposerPage::draft() const
{
    const QStringList texts = parts();
    Draft saved{texts.value(0), std::nullopt};
    if (_threadMode)
        saved.platformData = QJsonObject{{u"thread"_s, QJsonArray::fromStringList(texts)}};
    return saved;
}

void TwitterComposerPage::refreshScreen()
{
    _modeNote->setText(_threadMode
                           ? u"Each post below is a separate tweet in the chain, each capped at 280 characters."_s
                           : u"A single post, capped at 280 characters. Turn on Thread mode to chain several together."_s);
    _addPart->setVisible(_threadMode);
    _addPart->setEnabled(_parts.size() < post_drafts::kMaxThreadParts);
    const AppColors c = AppThemeContext::colors();
    _addPart->setIcon(icons::icon(AppIcon::plus, c.primary, 18));
    for (const Part &part : std::as_const(_parts)) {
        part.remove->setIcon(icons::icon(AppIcon::close, c.textSecondary, 16));
        QPlainTextEdit *field = part.field;
        const bool over = field->toPlainText().size() > post_drafts::kTweetLimit;
        if (field->property("overLimit").toBool() != over) {
            field->setProperty("overLimit", over);
            style::toggleClass(field, u"over-limit"_s, over);
        }
    }

    const QString name = post_drafts::displayName(workspace());
    TwitterMockup::State state;
    state.displayName = name;
    state.handle = post_drafts::handleOf(name, QString());
    state.letter = post_drafts::avatarLetter(name, u"X"_s);
    state.brand = workspace_model::parseHexColor(workspace().brandColor).value_or(kDefaultBrand);
    state.parts = parts();
    state.thread = _threadMode;
    _mockup->setState(std::move(state));
}
