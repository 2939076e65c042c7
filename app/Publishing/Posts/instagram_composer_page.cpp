/*
 * Runs the editing screen for one Instagram post and paints its live preview. Changes of mode,
 * pictures or video are stored in the page first, then refresh() brings in refreshScreen(), which
 * copies that state to the widgets and hands a snapshot to the mock-up. A change of the pictures
 * has to pass through rebuildThumbnails() before refresh(), because the thumbnails and the decoded
 * first picture are made there. Saving belongs to the frame, which learns from canSave() and
 * draft() whether there is something to keep and what it is.
 */
#include "Publishing/Posts/instagram_composer_page.h"

#include "Components/linked_folder_buttons.h"
#include "Publishing/Posts/mockup_painting.h"
#include "Publishing/picked_file.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Layout/flow_layout.h"
#include "UI/icons.h"
#include "Widgets/platform_character_counter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Side of a carousel thumbnail and of the add tile, so both fill equal cells in the flow. The
// fallback icon's rectangle in Thumbnail is worked out for 80 and has to change with it.
constexpr int kThumb = 80;
constexpr int kCardWidth = 320;
constexpr int kMediaHeight = 280;
// Shared by the file chooser and the linked-folder button, so both offer the same kinds of
// picture.
const QStringList kImageExtensions{u"jpg"_s, u"jpeg"_s, u"png"_s, u"webp"_s};
const QColor kRingStart(0xF5, 0x85, 0x29), kRingMiddle(0xDD, 0x2A, 0x7B), kRingEnd(0x81, 0x34, 0xAF);

// One carousel picture, cropped to fill, with its close mark.
class Thumbnail final : public QWidget {
public:
    // Decodes the bytes once, so repaints only scale the pixmap. Bytes that cannot be decoded
    // leave it null, and the thumbnail still appears and can still be removed.
    Thumbnail(const QByteArray &bytes, std::function<void()> onRemove, QWidget *parent) : QWidget(parent)
    {
        setObjectName(u"carouselThumbnail"_s);
        setFixedSize(kThumb, kThumb);
        _picture.loadFromData(bytes);
        auto *remove = new QToolButton(this);
        remove->setObjectName(u"removeImageButton"_s);
        remove->setAccessibleName(u"Remove image"_s);
        remove->setIcon(icons::icon(AppIcon::close, Qt::white, 12));
        style::addClass(remove, u"thumb-remove"_s);
        remove->setCursor(Qt::PointingHandCursor);
        remove->setFixedSize(20, 20);
        // 80 - 24 = 56, so the 20 pixel button ends at 76 and keeps the same 4 pixel gap to the
        // right edge as to the top.
        remove->move(kThumb - 24, 4);
        // The callback leads to rebuildThumbnails(), which discards this very thumbnail while its
        // button is still delivering the click; that is why the discarding there is deferred.
        connect(remove, &QToolButton::clicked, this, std::move(onRemove));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 10, 10);
        p.fillPath(clip, AppThemeContext::colors().card);
        p.setClipPath(clip);
        // A null picture gets the image icon, centred: (80 - 32) / 2 = 24 on both axes.
        if (!_picture.isNull())
            p.drawPixmap(0, 0, mockup_painting::cover(_picture, size()));
        else
            icons::paint(p, QRectF(24, 24, 32, 32), AppIcon::image, AppThemeContext::colors().textTertiary);
    }

private:
    QPixmap _picture;
};

} // namespace

// The post as the feed would show it: the avatar in its gradient ring, the media, the actions,
// the caption and hashtags.
class InstagramMockup final : public QWidget {
public:
    // Everything the card depends on, so painting never reaches back into the page. Only the
    // picture or the video flag that belongs to the mode is looked at.
    struct State {
        QString handle;
        QString letter;
        InstagramComposerPage::Mode mode = InstagramComposerPage::Mode::carousel;
        QPixmap firstImage;
        bool hasVideo = false;
        QString caption;
        QString hashtags;
    };

    explicit InstagramMockup(QWidget *parent) : QWidget(parent)
    {
        setObjectName(u"instagramMockup"_s);
        setFixedWidth(kCardWidth);
    }
    void setState(State state)
    {
        _state = std::move(state);
        // A dry run without a painter gives the height for the new content, rounded up so that no
        // fraction of the last row is lost. It comes before update() because the card outline is
        // drawn from height().
        setFixedHeight(int(std::ceil(paintCard(nullptr))));
        update();
    }
    const State &state() const { return _state; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        paintCard(&p);
    }

private:
    // Paints the card when given a painter; answers its height.
    qreal paintCard(QPainter *p) const
    {
        // One pass serves both measuring and painting. Each step that moves y must therefore stay
        // outside the painter checks, or the measured height and the painted rows drift apart.
        const AppColors c = AppThemeContext::colors();
        const qreal w = kCardWidth;
        const qreal pad = 12;
        if (p) {
            p->setRenderHint(QPainter::Antialiasing);
            QPainterPath card;
            // The half pixel inset centres the 1 pixel border on whole pixels and keeps it inside
            // the widget.
            card.addRoundedRect(QRectF(0.5, 0.5, w - 1, height() - 1), 14, 14);
            p->fillPath(card, c.surface);
            p->setPen(QPen(c.cardBorder, 1));
            p->drawPath(card);
        }
        // Header: the ringed avatar, the handle and the menu.
        const QRectF avatar(pad, 12, 32, 32);
        if (p) {
            QLinearGradient ring(avatar.topLeft(), avatar.topRight());
            ring.setColorAt(0, kRingStart);
            ring.setColorAt(0.5, kRingMiddle);
            ring.setColorAt(1, kRingEnd);
            // The ring is a full gradient disc with a smaller disc in the surface colour over it,
            // which leaves 2.5 pixels of gradient showing. The letter must be drawn after both.
            p->setPen(Qt::NoPen);
            p->setBrush(ring);
            p->drawEllipse(avatar);
            p->setBrush(c.surface);
            p->drawEllipse(avatar.adjusted(2.5, 2.5, -2.5, -2.5));
            p->setPen(c.textPrimary);
            p->setFont(mockup_painting::mockupFont(13, QFont::Bold));
            p->drawText(avatar, Qt::AlignCenter, _state.letter);
            p->setFont(mockup_painting::mockupFont(13, QFont::Bold));
            // The handle starts at 54 and is 320 - 44 - 50 = 226 wide, so it ends at 280, short of
            // the menu icon at 288; a longer handle is elided.
            const QRectF handleRect(avatar.right() + 10, avatar.top(), w - avatar.right() - 50, avatar.height());
            p->drawText(handleRect, Qt::AlignVCenter | Qt::AlignLeft,
                        QFontMetricsF(p->font()).elidedText(_state.handle, Qt::ElideRight, handleRect.width()));
            icons::paint(*p, QRectF(w - pad - 20, avatar.center().y() - 10, 20, 20), AppIcon::moreHorizontal, c.textPrimary);
        }
        // The header has fixed sizes: 12 + 32 + 12 puts the media at 56, and its 280 pixels end at
        // 336.
        qreal y = avatar.bottom() + 12;
        // The media area, across the whole card.
        const QRectF media(0, y, w, kMediaHeight);
        if (p) {
            p->fillRect(media, QColor(0, 0, 0, c.isDark() ? 90 : 18));
            const bool carousel = _state.mode == InstagramComposerPage::Mode::carousel;
            if (carousel && !_state.firstImage.isNull()) {
                p->drawPixmap(media.topLeft(), mockup_painting::cover(_state.firstImage, media.size().toSize()));
            } else if (!carousel && _state.hasVideo) {
                icons::paint(*p, QRectF(media.center() - QPointF(28, 28), QSizeF(56, 56)), AppIcon::playScreen, Qt::white);
            } else {
                // With nothing to show for the mode, the icon spans 34 above to 10 below the
                // centre and the label 16 to 36 below it, so the pair sits about the middle.
                icons::paint(*p, QRectF(media.center() - QPointF(22, 34), QSizeF(44, 44)),
                             carousel ? AppIcon::image : AppIcon::camera, c.textTertiary);
                p->setPen(c.textTertiary);
                p->setFont(mockup_painting::mockupFont(13, QFont::DemiBold));
                p->drawText(QRectF(0, media.center().y() + 16, w, 20), Qt::AlignCenter,
                            carousel ? u"Carousel Preview"_s : u"Video / Reel Preview"_s);
            }
        }
        y = media.bottom() + 10;
        // The actions.
        if (p) {
            qreal x = pad;
            // Icons 24 wide at steps of 36 leave gaps of 12: they start at 12, 48 and 84.
            for (const AppIcon icon : {AppIcon::heart, AppIcon::forum, AppIcon::send}) {
                icons::paint(*p, QRectF(x, y, 24, 24), icon, c.textPrimary);
                x += 36;
            }
            mockup_painting::bookmark(*p, QRectF(w - pad - 24, y, 24, 24), c.textPrimary);
        }
        y += 34;
        const QFont body = mockup_painting::mockupFont(13);
        if (p) {
            p->setPen(c.textPrimary);
            p->setFont(mockup_painting::mockupFont(13, QFont::DemiBold));
            // Text drawn at a point sits on its baseline, so the ascent is added to make y the top
            // of the row.
            p->drawText(QPointF(pad, y + QFontMetricsF(p->font()).ascent()), u"Liked by creator and others"_s);
        }
        y += QFontMetricsF(mockup_painting::mockupFont(13, QFont::DemiBold)).lineSpacing() + 6;
        // The caption after the handle.
        const bool noCaption = _state.caption.isEmpty();
        // Handle and caption form one text so that the caption wraps under the handle; the bold
        // prefix covers exactly the handle's characters.
        const QString line = _state.handle + u' ' + (noCaption ? u"Write a caption…"_s : _state.caption);
        // Measuring an empty caption takes the other branch. The two calls differ in colours only,
        // which do not affect the height, so the result is the same.
        if (p && noCaption) {
            // The handle bold in the text colour, the hint after it muted.
            y += mockup_painting::wrappedText(p, QPointF(pad, y), w - 2 * pad, line, body, c.textTertiary, 3,
                                              int(_state.handle.size()), c.textPrimary);
        } else {
            y += mockup_painting::wrappedText(p, QPointF(pad, y), w - 2 * pad, line, body, c.textPrimary, 3,
                                              int(_state.handle.size()));
        }
        // Without hashtags the row takes no space at all, not even its 4 pixel gap.
        if (!_state.hashtags.isEmpty()) {
            y += 4;
            y += mockup_painting::wrappedText(p, QPointF(pad, y), w - 2 * pad, _state.hashtags, body, c.primary, 2);
        }
        y += 8;
        QFont small = mockup_painting::mockupFont(10, QFont::DemiBold);
        small.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
        if (p) {
            p->setPen(c.textTertiary);
            p->setFont(small);
            p->drawText(QPointF(pad, y + QFontMetricsF(small).ascent()), u"3 MINUTES AGO"_s);
        }
        y += QFontMetricsF(small).lineSpacing() + 14;
        return y;
    }

    State _state;
};

// The order matters: the sections must exist before the hashtags can be filled in, the flow needs
// its first filling, and ready() comes last because it lets refresh() act on all these parts.
InstagramComposerPage::InstagramComposerPage(Workspace workspace, std::optional<SocialPost> post, QWidget *parent)
    : DraftComposerFrame(u"InstagramComposerPage"_s, u"instagram"_s, u"Instagram"_s, u"Live Instagram Preview"_s,
                         u"Instagram publishing requires Meta App Review before it can go live — save this as a draft for now."_s,
                         std::move(workspace), std::move(post), parent)
{
    buildSections();
    // The parameter has been moved into the frame by now, so the post is read through the
    // accessor. A new post keeps the carousel mode and an empty hashtags field.
    if (this->post()) {
        _hashtags->setPlainText(post_drafts::instagramHashtagsOf(*this->post()));
        _mode = post_drafts::instagramModeOf(*this->post());
    }
    rebuildThumbnails();
    ready();
}

void InstagramComposerPage::buildSections()
{
    QVBoxLayout *layout = editorLayout();
    layout->addWidget(sectionLabel(u"Post type"_s));
    auto *chips = new QHBoxLayout;
    chips->setSpacing(10);
    const auto chip = [this](const QString &label, const QString &name, Mode mode) {
        auto *b = new QPushButton(label, this);
        b->setObjectName(name);
        b->setCheckable(true);
        b->setCursor(Qt::PointingHandCursor);
        style::addClass(b, u"chip choice-chip"_s);
        // A checkable button flips itself on a click, so pressing the chosen chip would uncheck
        // it; the refresh after setMode() sets both chips from the mode again.
        connect(b, &QPushButton::clicked, this, [this, mode] { setMode(mode); });
        return b;
    };
    _carouselChip = chip(u"Carousel (images)"_s, u"carouselModeChip"_s, Mode::carousel);
    _videoChip = chip(u"Video / Reel"_s, u"videoModeChip"_s, Mode::video);
    chips->addWidget(_carouselChip, 1);
    chips->addWidget(_videoChip, 1);
    layout->addLayout(chips);

    _carouselBox = new QWidget(this);
    auto *carousel = new QVBoxLayout(_carouselBox);
    carousel->setContentsMargins(0, 6, 0, 0);
    carousel->setSpacing(8);
    carousel->addWidget(sectionLabel(u"Images (up to 10)"_s));
    _thumbs = new QWidget(_carouselBox);
    _thumbs->setObjectName(u"carouselImages"_s);
    _thumbFlow = new FlowLayout(_thumbs, 10, 10);
    _thumbFlow->setContentsMargins(0, 0, 0, 0);
    _addTile = new QToolButton(_thumbs);
    _addTile->setObjectName(u"addImageTile"_s);
    _addTile->setAccessibleName(u"Add image"_s);
    _addTile->setFixedSize(kThumb, kThumb);
    _addTile->setIconSize(QSize(28, 28));
    _addTile->setCursor(Qt::PointingHandCursor);
    style::addClass(_addTile, u"chip"_s);
    connect(_addTile, &QToolButton::clicked, this, [this] { _addCarouselImage(); });
    // The callback holds a guarded pointer, so a picture that arrives after the page is gone is
    // dropped. Arriving pictures go through addImage() and meet the same limit as chosen ones.
    _folderButton = new LinkedFolderButton(
        workspace().id, kImageExtensions,
        [self = QPointer(this)](QByteArray bytes, QString) {
            if (self)
                self->addImage(std::move(bytes));
        },
        true, _thumbs);
    carousel->addWidget(_thumbs);
    layout->addWidget(_carouselBox);

    _videoBox = new QWidget(this);
    auto *video = new QVBoxLayout(_videoBox);
    video->setContentsMargins(0, 6, 0, 0);
    video->setSpacing(8);
    video->addWidget(sectionLabel(u"Video"_s));
    // The picker hands its tile back through the pointer; refreshScreen() needs it to show the
    // current video.
    video->addWidget(videoPicker(u"Pick a video"_s, &_videoTile));
    layout->addWidget(_videoBox);

    layout->addSpacing(6);
    layout->addWidget(sectionLabel(u"Caption"_s));
    _caption = new QPlainTextEdit(this);
    _caption->setObjectName(u"captionField"_s);
    // An edited post's text is in the field before its draft keeper looks at it.
    if (post())
        _caption->setPlainText(post()->text);
    // The key contains the workspace id, so each workspace keeps its own unsaved caption.
    layout->addWidget(textField(_caption, u"Write a caption…"_s, 5, u"instagram_caption_"_s + workspace().id,
                                PlatformCharacterCounter::instagram(_caption, this)));

    layout->addSpacing(6);
    layout->addWidget(sectionLabel(u"First comment (hashtags)"_s));
    layout->addWidget(noteLabel(u"Posted as the first comment, not in the caption — Instagram's standard way of keeping hashtags out of the main text."_s));
    _hashtags = new QPlainTextEdit(this);
    _hashtags->setObjectName(u"hashtagsField"_s);
    // No draft key is given here, so unlike the caption this text is not kept between visits until
    // the post is saved.
    layout->addWidget(textField(_hashtags, u"#brand #niche #content"_s, 3, std::nullopt,
                                new PlatformCharacterCounter(_hashtags, 2200, std::nullopt, u"Hashtags"_s, this)));

    _mockup = new InstagramMockup(this);
    previewLayout()->addWidget(_mockup, 0, Qt::AlignHCenter);
}

void InstagramComposerPage::setMode(Mode mode)
{
    // Pictures and video are both kept when the mode changes, so switching back finds them again.
    _mode = mode;
    refresh();
}

bool InstagramComposerPage::_hasMedia() const
{
    // Only the current mode's media counts: three pictures with the mode set to video and no video
    // picked give false.
    return _mode == Mode::carousel ? !_images.isEmpty() : _video.has_value();
}

QCoro::Task<> InstagramComposerPage::_addCarouselImage()
{
    // Checked before the dialog opens, so nobody chooses a file that would then be refused.
    if (_images.size() >= post_drafts::kMaxCarouselImages)
        co_return;
    // The page may be destroyed while the dialog is open. The guarded pointer lives in the
    // coroutine and must be tested before any member is touched.
    QPointer self = this;
    auto picked = co_await picked_file::choose(u"Choose an image"_s, u"Images"_s, kImageExtensions);
    if (self && picked.file)
        addImage(std::move(picked.file->bytes));
}

void InstagramComposerPage::addImage(QByteArray bytes)
{
    // The limit is tested again here because the list can grow while a file is being chosen, and
    // the linked folder comes here directly.
    if (bytes.isEmpty() || _images.size() >= post_drafts::kMaxCarouselImages)
        return;
    _images.append(std::move(bytes));
    rebuildThumbnails();
    refresh();
}

void InstagramComposerPage::removeImage(int index)
{
    if (index < 0 || index >= _images.size())
        return;
    // Later pictures move down by one: after removing index 1 of three, the former index 2 is 1.
    // The thumbnails carry their index, so they must be rebuilt before the next click.
    _images.removeAt(index);
    rebuildThumbnails();
    refresh();
}

void InstagramComposerPage::setVideo(QByteArray bytes, QString fileName)
{
    _video = std::move(bytes);
    // An empty name is stored as none, so the tile is told that there is no name instead of being
    // given a blank one.
    _videoFileName = fileName.isEmpty() ? std::nullopt : std::optional(fileName);
    refresh();
}

void InstagramComposerPage::rebuildThumbnails()
{
    // takeAt() passes the layout item to the caller, so it is deleted here, which leaves its
    // widget alive. The add tile and folder button are reused and must not be discarded with the
    // thumbnails.
    while (QLayoutItem *item = _thumbFlow->takeAt(0)) {
        // Hidden at once; deleted later, since the press that got here may come from it.
        if (item->widget() && item->widget() != _addTile && item->widget() != _folderButton) {
            item->widget()->hide();
            item->widget()->deleteLater();
        }
        delete item;
    }
    for (int i = 0; i < _images.size(); ++i) {
        auto *thumb = new Thumbnail(_images.at(i), [this, i] { removeImage(i); }, _thumbs);
        _thumbFlow->addWidget(thumb);
        thumb->show();
    }
    // Cleared first, so removing the last picture also empties the mock-up.
    _firstPicture = QPixmap();
    if (!_images.isEmpty())
        _firstPicture.loadFromData(_images.first());
    // At the limit both ways of adding are hidden; below it the folder button also needs a linked
    // folder to appear.
    const bool room = _images.size() < post_drafts::kMaxCarouselImages;
    _thumbFlow->addWidget(_addTile);
    _thumbFlow->addWidget(_folderButton);
    _addTile->setVisible(room);
    // The flow places its items again only when told: the rectangle it has may be the same.
    _thumbFlow->invalidate();
    // The folder button hides itself while the workspace has no linked folder.
    if (!room)
        _folderButton->hide();
    else if (static_cast<LinkedFolderButton *>(_folderButton)->hasFolder())
        _folderButton->show();
}

bool InstagramComposerPage::canSave() const
{
    // A caption of blanks alone does not count as content, though media without a caption does.
    return !_caption->toPlainText().trimmed().isEmpty() || _hasMedia();
}

DraftComposerFrame::Draft InstagramComposerPage::draft() const
{
    // The caption and hashtags go in as typed, untrimmed; of the media, only the number of
    // pictures and whether a video exists are passed on.
    return {_caption->toPlainText(),
            post_drafts::instagramPlatformData(_mode, int(_images.size()), _video.has_value(), _hashtags->toPlainText())};
}

void InstagramComposerPage::refreshScreen()
{
    const bool carousel = _mode == Mode::carousel;
    // Setting the check state from code does not emit clicked(), so this cannot lead back into
    // setMode().
    _carouselChip->setChecked(carousel);
    _videoChip->setChecked(!carousel);
    _carouselBox->setVisible(carousel);
    _videoBox->setVisible(!carousel);
    showVideoOnTile(_videoTile, u"Pick a video"_s, _video.has_value(), _videoFileName);
    // Made anew on each refresh, so the icon takes the text colour the theme has at that moment.
    _addTile->setIcon(icons::icon(AppIcon::plus, AppThemeContext::colors().textSecondary, 28));

    const QString name = post_drafts::displayName(workspace());
    InstagramMockup::State state;
    state.handle = post_drafts::handleOf(name, u"_"_s);
    state.letter = post_drafts::avatarLetter(name, u"I"_s);
    state.mode = _mode;
    state.firstImage = _firstPicture;
    state.hasVideo = _video.has_value();
    state.caption = _caption->toPlainText();
    state.hashtags = _hashtags->toPlainText().trimmed();
    _mockup->setState(std::move(state));
}
