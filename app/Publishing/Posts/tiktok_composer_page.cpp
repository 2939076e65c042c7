/*
 * Builds the TikTok draft composer: a video, a cover and a caption to edit, beside a painted phone
 * that previews them. The setters store the chosen bytes and call refresh(); refreshScreen()
 * copies the page's state into the tiles and the mock-up, which repaint from their own copies. The
 * cover depends on the video: it cannot be picked before one is chosen, and a new video clears it.
 * A draft carries the caption, the video's file name and whether there is a cover, not the media
 * bytes.
 */
#include "Publishing/Posts/tiktok_composer_page.h"

#include "Publishing/Posts/composer_logic.h"
#include "Publishing/Posts/mockup_painting.h"
#include "Publishing/picked_file.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/icons.h"
#include "Widgets/platform_character_counter.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int kPhoneWidth = 280;
constexpr int kPhoneHeight = 490;
// The margin left around the phone for its shadow: the widget is 280 + 2 * 14 = 308 wide and 490 +
// 28 = 518 high.
constexpr int kShadow = 14;
constexpr int kCoverTile = 100;
const QStringList kTikTokImageExtensions{u"jpg"_s, u"jpeg"_s, u"png"_s, u"webp"_s};
// Used both when the tile is made and on each refresh, so that the two agree.
const QString kVideoTileText = u"Upload a vertical video"_s;

// The cover tile: an image icon, or the cover frame cropped to fill.
class CoverTile final : public QToolButton {
public:
    explicit CoverTile(QWidget *parent) : QToolButton(parent)
    {
        setObjectName(u"coverFrameTile"_s);
        setAccessibleName(u"Cover frame"_s);
        setFixedSize(kCoverTile, kCoverTile);
        setCursor(Qt::PointingHandCursor);
    }
    // A null picture brings the icon back, which is how a new video empties the tile.
    void setPicture(const QPixmap &picture)
    {
        _picture = picture;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppColors c = AppThemeContext::colors();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        // The half-pixel inset puts the 1-pixel border on pixel centres, so that it is sharp and
        // not cut off at the widget's edge.
        clip.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        p.fillPath(clip, c.card);
        if (!_picture.isNull()) {
            p.setClipPath(clip);
            p.drawPixmap(0, 0, mockup_painting::cover(_picture, size()));
            // The border runs along the clip path itself; with the clip still on, its outer half
            // would be cut away.
            p.setClipping(false);
        } else {
            // 34 + 32 + 34 = 100 centres the icon, so these numbers have to follow kCoverTile.
            icons::paint(p, QRectF(34, 34, 32, 32), AppIcon::image, c.textTertiary);
        }
        p.setPen(QPen(hasFocus() ? c.primary : c.cardBorder, 1));
        p.drawPath(clip);
    }

private:
    QPixmap _picture;
};

} // namespace

// The post on a phone: the cover (or a dark fill), the action column, the handle, the caption
// and the sound line.
class TikTokMockup final : public QWidget {
public:
    // All that the preview shows, replaced as a whole so that one repaint never mixes old and new
    // values.
    struct State {
        QString handle;
        QString caption;
        QPixmap cover;
        // Matters only without a cover, where it chooses the play icon over the camera.
        bool hasVideo = false;
    };

    explicit TikTokMockup(QWidget *parent) : QWidget(parent)
    {
        setObjectName(u"tiktokMockup"_s);
        setFixedSize(kPhoneWidth + 2 * kShadow, kPhoneHeight + 2 * kShadow);
    }
    void setState(State state)
    {
        _state = std::move(state);
        update();
    }
    const State &state() const { return _state; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF phone(kShadow, kShadow, kPhoneWidth, kPhoneHeight);
        constexpr qreal radius = 28;
        // A soft shadow: rings of fading black around the frame.
        for (int i = kShadow; i > 0; i -= 2) {
            // Seven rings, from i = 14 down to 2, are each filled whole with a very faint black.
            // They overlap more towards the phone, so the shadow darkens there; the added 4 shifts
            // it downwards.
            QPainterPath ring;
            ring.addRoundedRect(phone.adjusted(-i, -i + 4, i, i + 4), radius + i, radius + i);
            p.fillPath(ring, QColor(0, 0, 0, 6));
        }
        QPainterPath frame;
        frame.addRoundedRect(phone, radius, radius);
        p.fillPath(frame, Qt::black);
        // From here to restore() the drawing is cut to the phone's rounded corners.
        p.save();
        p.setClipPath(frame);
        const QRectF screen = phone;
        if (!_state.cover.isNull()) {
            p.drawPixmap(screen.topLeft(), mockup_painting::cover(_state.cover, screen.size().toSize()));
            // The texts over a picture stay readable.
            QLinearGradient shade(screen.topLeft() + QPointF(0, screen.height() * 0.55), screen.bottomLeft());
            // The gradient starts 55% down, 269.5 pixels of the 490. Above that the first colour
            // carries on, so filling the whole screen leaves the upper part clear.
            shade.setColorAt(0, QColor(0, 0, 0, 0));
            shade.setColorAt(1, QColor(0, 0, 0, 150));
            p.fillRect(screen, shade);
        } else {
            p.fillRect(screen, QColor(0x16, 0x16, 0x18));
            // The 80-pixel icon is centred across the screen, and its middle sits 20 pixels above
            // the screen's middle (-60 + 40).
            icons::paint(p, QRectF(screen.center() - QPointF(40, 60), QSizeF(80, 80)),
                         _state.hasVideo ? AppIcon::playScreen : AppIcon::camera, QColor(255, 255, 255, 40));
        }

        // The action column on the right, above the bottom.
        const qreal columnX = screen.right() - 50;
        // Four steps of 58 take y from 300 to 68 pixels above the bottom. The disc then starts 4
        // lower and is 34 high, which leaves 30 pixels beneath it.
        qreal y = screen.bottom() - 300;
        const QFont count = mockup_painting::mockupFont(11, QFont::DemiBold);
        for (int i = 0; i < 4; ++i) {
            // The icon, the count and the disc share one centre line at columnX + 22: 7 + 15, -6 +
            // 28 and 5 + 17. Moving one means moving the others.
            const QRectF icon(columnX + 7, y, 30, 30);
            if (i == 2)
                mockup_painting::bookmark(p, icon, Qt::white);
            else
                icons::paint(p, icon, i == 0 ? AppIcon::heart : i == 1 ? AppIcon::forum : AppIcon::send, Qt::white);
            p.setPen(Qt::white);
            p.setFont(count);
            p.drawText(QRectF(columnX - 6, y + 32, 56, 16), Qt::AlignHCenter | Qt::AlignTop, u"0"_s);
            y += 58;
        }
        const QRectF disc(columnX + 5, y + 4, 34, 34);
        p.setPen(QPen(QColor(255, 255, 255, 60), 1));
        p.setBrush(QColor(0x26, 0x26, 0x26));
        p.drawEllipse(disc);
        icons::paint(p, disc.adjusted(9, 9, -9, -9), AppIcon::musicNote, Qt::white);

        // The texts at the bottom left, clear of the column.
        const qreal left = screen.left() + 14;
        // With the column at 244 and the text starting at 28, this is 244 - 28 - 8 = 208 pixels.
        const qreal textWidth = columnX - left - 8;
        const QFont handleFont = mockup_painting::mockupFont(14, QFont::Bold);
        const QFont body = mockup_painting::mockupFont(12);
        const QString caption = _state.caption.isEmpty() ? u"Write a caption..."_s : _state.caption;
        // Measured without a painter first, because the texts are stacked from the bottom up and
        // the caption's top depends on its height. The width, the font and the limit of two lines
        // must match the drawing call below.
        const qreal captionHeight = mockup_painting::wrappedText(nullptr, {}, textWidth, caption, body, Qt::white, 2);
        const qreal lineHeight = QFontMetricsF(body).lineSpacing();
        qreal bottom = screen.bottom() - 18;
        const qreal soundTop = bottom - lineHeight;
        // A second caption line pushes the caption's top and the handle up, while the sound line
        // stays in place.
        const qreal captionTop = soundTop - 8 - captionHeight;
        const qreal handleTop = captionTop - 6 - QFontMetricsF(handleFont).lineSpacing();
        p.setPen(Qt::white);
        p.setFont(handleFont);
        // drawText() at a point takes the baseline, so the ascent is added to the top of the line.
        p.drawText(QPointF(left, handleTop + QFontMetricsF(handleFont).ascent()),
                   QFontMetricsF(handleFont).elidedText(u"@"_s + _state.handle, Qt::ElideRight, textWidth));
        mockup_painting::wrappedText(&p, QPointF(left, captionTop), textWidth, caption, body,
                                     QColor(255, 255, 255, 235), 2);
        icons::paint(p, QRectF(left, soundTop + 1, 14, 14), AppIcon::musicNote, Qt::white);
        p.setPen(Qt::white);
        p.setFont(body);
        // The text starts 20 pixels in, past the note icon, and its width shrinks by the same 20
        // so that it ends clear of the action column.
        p.drawText(QPointF(left + 20, soundTop + QFontMetricsF(body).ascent()),
                   QFontMetricsF(body).elidedText(u"Original sound - "_s + _state.handle, Qt::ElideRight, textWidth - 20));
        // Lifts the clip, so that the frame's outline is drawn at its full width.
        p.restore();
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(255, 255, 255, 40), 1.5));
        p.drawPath(frame);
    }

private:
    State _state;
};

TikTokComposerPage::TikTokComposerPage(Workspace workspace, std::optional<SocialPost> post, QWidget *parent)
    : DraftComposerFrame(u"TikTokComposerPage"_s, u"tiktok"_s, u"TikTok"_s, u"Live TikTok Preview"_s,
                         u"TikTok's Content Posting API needs app audit approval before this can go live — save this as a draft for now."_s,
                         std::move(workspace), std::move(post), parent)
{
    QVBoxLayout *layout = editorLayout();
    layout->addWidget(sectionLabel(u"Video"_s));
    // The tile comes back through the pointer, since refreshScreen() has to update it later.
    layout->addWidget(videoPicker(kVideoTileText, &_videoTile));

    layout->addSpacing(6);
    layout->addWidget(sectionLabel(u"Cover frame"_s));
    layout->addWidget(noteLabel(u"The still image shown before someone taps play."_s));
    auto *coverTile = new CoverTile(this);
    // The member has the base type, and refreshScreen() casts it back to CoverTile, so nothing
    // else may be stored in it.
    _coverTile = coverTile;
    connect(_coverTile, &QToolButton::clicked, this, [this] { _pickCoverFrame(); });
    // The tile takes ownership of the effect. refreshScreen() casts the tile's effect to this type
    // to dim it, so the two places must change together.
    auto *dim = new QGraphicsOpacityEffect(_coverTile);
    _coverTile->setGraphicsEffect(dim);
    layout->addWidget(_coverTile);

    layout->addSpacing(6);
    layout->addWidget(sectionLabel(u"Caption"_s));
    _caption = new QPlainTextEdit(this);
    _caption->setObjectName(u"captionField"_s);
    // An edited post's text is in the field before its draft keeper looks at it.
    if (this->post())
        _caption->setPlainText(this->post()->text);
    layout->addWidget(textField(_caption, u"Write a caption…"_s, 4, u"tiktok_caption_"_s + this->workspace().id,
                                PlatformCharacterCounter::tiktok(_caption, this)));

    _mockup = new TikTokMockup(this);
    previewLayout()->addWidget(_mockup, 0, Qt::AlignHCenter);

    // Comes after all the widgets are made, because refreshScreen() uses the tiles, the caption
    // field and the mock-up without null checks.
    ready();
}

QCoro::Task<> TikTokComposerPage::_pickCoverFrame()
{
    // The tile is disabled without a video too; this check also stops direct calls.
    if (!_video)
        co_return;
    QPointer self = this;
    auto picked = co_await picked_file::choose(u"Choose a cover frame"_s, u"Images"_s, kTikTokImageExtensions);
    // The page may have closed while the dialog was open, and no file comes back when none was
    // chosen.
    if (self && picked.file)
        setCoverFrame(std::move(picked.file->bytes));
}

// Drops the old cover along with the old video, as it was picked for that one. An empty file name
// is stored as no name.
void TikTokComposerPage::setVideo(QByteArray bytes, QString fileName)
{
    _video = std::move(bytes);
    _videoFileName = fileName.isEmpty() ? std::nullopt : std::optional(fileName);
    _cover.reset();
    _coverPicture = QPixmap();
    refresh();
}

// Empty bytes are ignored, so an earlier cover stays. The bytes tell the draft that there is a
// cover; the decoded picture serves only for painting.
void TikTokComposerPage::setCoverFrame(QByteArray bytes)
{
    if (bytes.isEmpty())
        return;
    _cover = std::move(bytes);
    _coverPicture = QPixmap();
    _coverPicture.loadFromData(*_cover);
    refresh();
}

bool TikTokComposerPage::canSave() const
{
    // A caption and a cover are optional; only the video is required here.
    return _video.has_value();
}

DraftComposerFrame::Draft TikTokComposerPage::draft() const
{
    return {_caption->toPlainText(), post_drafts::tiktokPlatformData(_videoFileName, _cover.has_value())};
}

// Hands the whole state to the widgets on each call instead of tracking what changed. QPixmap
// shares its data implicitly, so passing the cover to both the tile and the mock-up copies no
// pixels.
void TikTokComposerPage::refreshScreen()
{
    showVideoOnTile(_videoTile, kVideoTileText, _video.has_value(), _videoFileName);
    _coverTile->setEnabled(_video.has_value());
    // Half opacity goes with the disabled state set above, so the tile looks as inactive as it is
    // until a video is chosen.
    static_cast<QGraphicsOpacityEffect *>(_coverTile->graphicsEffect())->setOpacity(_video ? 1.0 : 0.5);
    static_cast<CoverTile *>(_coverTile)->setPicture(_coverPicture);

    TikTokMockup::State state;
    state.handle = post_drafts::handleOf(post_drafts::displayName(workspace()), QString());
    state.caption = _caption->toPlainText();
    state.cover = _coverPicture;
    state.hasVideo = _video.has_value();
    _mockup->setState(std::move(state));
}
