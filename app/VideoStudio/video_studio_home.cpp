/*
 * Lays out the avatar studio's hub and fills two of its sections, the user's own avatars and the
 * newest videos, from the avatar service. The constructor builds the fixed parts, draws both
 * sections in their loading state and starts two independent loads. Each load is a coroutine that
 * writes its own list and flags and then redraws its own section, so one can fail while the other
 * shows its content. The page can be destroyed during an await, so code that goes on to use it
 * afterwards tests a QPointer first.
 */
#include "VideoStudio/video_studio_home.h"

#include "Components/clickable_card.h"
#include "Routes/page_registry.h"
#include "Theme/style.h"
#include "UI/Buttons/gradient_button.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/icon_view.h"
#include "UI/motion_effect.h"
#include "Utils/app_error.h"
#include "Utils/detached_task.h"
#include "VideoStudio/avatar_api_service.h"
#include "VideoStudio/avatar_create_page.h"
#include "VideoStudio/avatar_history_page.h"
#include "VideoStudio/avatar_picker_page.h"
#include "VideoStudio/avatar_ui.h"
#include "VideoStudio/avatar_widgets.h"
#include "animations.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int kBodyWidth = 1200;
constexpr int kRecentLimit = 3;
constexpr int kRecentTitleLength = 60;

QHBoxLayout *headerRow(const QString &title, QPushButton *link, QWidget *parent)
{
    auto *row = new QHBoxLayout;
    row->addWidget(avatar_ui::text(title, u"title-md"_s, parent), 1);
    row->addWidget(link);
    return row;
}

QWidget *heroBanner(std::function<void()> onCreate, QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(u"heroBanner"_s);
    style::addClass(card, u"card"_s);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(22, 20, 22, 20);
    column->setSpacing(10);
    auto *chip = avatar_ui::text(u"✦ AI Avatar Video"_s, u"label-sm text-accent"_s, card);
    chip->setWordWrap(false);
    column->addWidget(chip);
    column->addWidget(avatar_ui::text(u"Create Talking-Head Videos\nwith AI Avatars"_s, u"heading-md"_s, card));
    column->addWidget(avatar_ui::text(u"Choose an avatar · Add a prompt or script · Generate."_s,
                                      u"body-md text-secondary"_s, card));
    auto *button = new GradientButton(u"Create Avatar Video →"_s, std::move(onCreate), card);
    button->setObjectName(u"createAvatarVideo"_s);
    button->setMaximumWidth(320);
    column->addWidget(button);
    return card;
}

QWidget *recentCard(const VideoGenerationModel &video, QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(u"recentCard"_s);
    style::addClass(card, u"card"_s);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(12, 10, 14, 10);
    row->setSpacing(12);
    auto *thumb = new AvatarImage(video.thumbnail_url, AppIcon::video, AvatarImage::Shape::rounded, {200, 144}, card);
    thumb->setFixedSize(68, 48);
    row->addWidget(thumb);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(6);
    auto *title = avatar_ui::text(AvatarStudioPage::recentTitle(video), u"body-md-medium"_s, card);
    title->setObjectName(u"recentTitle"_s);
    // Room for two lines and two spare pixels: a line spacing of 18 gives 38. A longer prompt is
    // clipped by this height, since recentTitle does not shorten prompts.
    title->setMaximumHeight(title->fontMetrics().lineSpacing() * 2 + 2);
    texts->addWidget(title);
    texts->addWidget(new StatusPill(video.status, card), 0, Qt::AlignLeft);
    row->addLayout(texts, 1);
    if (video.status == VideoStatus::completed) {
        auto *play = new IconView(AppIcon::playScreen, ColorRole::accent, 22, card);
        play->setObjectName(u"recentPlay"_s);
        row->addWidget(play);
    }
    return card;
}

} // namespace

AvatarStudioPage::AvatarStudioPage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"AvatarStudioPage"_s);
    QPointer self = this;
    // Turns a member coroutine into a callback without arguments that a button can keep. The
    // callback holds the guarded pointer and does nothing once the page is gone; the task goes to
    // runDetached because a click handler cannot await it. The name is kept as a raw pointer, so
    // pass a string literal.
    const auto run = [self](QCoro::Task<> (AvatarStudioPage::*step)(), const char *where) {
        return [self, step, where] {
            if (self)
                detached_task::runDetached((self.data()->*step)(), QString::fromLatin1(where));
        };
    };
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 24);
    column->setSpacing(14);
    auto *hero = heroBanner(run(&AvatarStudioPage::_onCreateVideo, "AvatarStudioPage::createVideo"), body);
    column->addWidget(hero);
    motion::entrance(hero, 0, 350, 0.06);

    auto *create = avatar_ui::textButton(u"+ Create"_s, body);
    create->setObjectName(u"createAvatarLink"_s);
    connect(create, &QPushButton::clicked, this, run(&AvatarStudioPage::_onCreateAvatar, "AvatarStudioPage::createAvatar"));
    column->addLayout(headerRow(u"My Avatars"_s, create, body));
    _avatarSlot = new QVBoxLayout;
    column->addLayout(_avatarSlot);

    auto *seeAll = avatar_ui::textButton(u"See all"_s, body);
    seeAll->setObjectName(u"seeAllLink"_s);
    connect(seeAll, &QPushButton::clicked, this, run(&AvatarStudioPage::_openHistory, "AvatarStudioPage::history"));
    column->addLayout(headerRow(u"Recent Videos"_s, seeAll, body));
    _recentSlot = new QVBoxLayout;
    _recentSlot->setSpacing(10);
    column->addLayout(_recentSlot);

    // The other video tools, opened by their names: a tool that is not built does nothing.
    auto *tools = new QHBoxLayout;
    tools->addWidget(avatar_ui::text(u"More video tools"_s, u"label-md text-secondary"_s, body));
    for (const auto &[name, label] : {std::pair{u"MotionGraphicsPage"_s, u"Motion Graphics"_s},
                                      std::pair{u"FacelessVideoPage"_s, u"Faceless Video Gen"_s}}) {
        // One name serves three uses: MotionGraphicsPage gives the object name
        // MotionGraphicsPageLink, the registry key and the route /MotionGraphicsPage.
        const QString pageName = name;
        auto *open = avatar_ui::textButton(label, body);
        open->setObjectName(pageName + u"Link"_s);
        connect(open, &QPushButton::clicked, this, [this, name = pageName] {
            if (!pages::has(name))
                return;
            // The page and the name go in as parameters, not captures: a coroutine keeps copies of
            // its parameters in its frame, while captures belong to this temporary lambda, which
            // is gone once the statement ends. A captured name would dangle after the first
            // suspension.
            detached_task::runDetached(
                [](QPointer<AvatarStudioPage> self, QString name) -> QCoro::Task<> {
                    const QString route = u"/"_s + name;
                    const std::function<QWidget *()> build = [name] { return pages::create(name); };
                    if (self)
                        co_await animations::navigateTo(self, route, build);
                }(this, name),
                u"AvatarStudioPage::openTool"_s);
        });
        tools->addWidget(open);
    }
    tools->addStretch(1);
    column->addLayout(tools);
    column->addStretch(1);

    auto *history = avatar_ui::textButton(u"History"_s);
    history->setObjectName(u"historyButton"_s);
    connect(history, &QPushButton::clicked, this, run(&AvatarStudioPage::_openHistory, "AvatarStudioPage::history"));
    avatar_ui::scaffold(this, u"Zirazu Voruzu"_s, body, kBodyWidth, history);
    avatar_ui::onPullToRefresh(this, [self] {
        if (self)
            self->_load();
    });
    // Both loading flags start out true, so this draws a spinner in each section until the loads
    // answer. It has to come after the slots have joined the body's layout, from which the render
    // methods take the parent of their widgets.
    renderAvatars();
    renderRecent();
    _load();
}

// A prompt that is set is returned whole; fitting it is left to the label. A script is cut by
// length: one of 75 characters gives its first 60, one of 40 stays as it is. With neither, a fixed
// name is used.
QString AvatarStudioPage::recentTitle(const VideoGenerationModel &video)
{
    if (video.prompt)
        return *video.prompt;
    if (video.script)
        return video.script->left(kRecentTitleLength);
    return u"Avatar Video"_s;
}

// Leaves the loading flags alone, so on a refresh the sections keep their present content until
// the new answers arrive. The retry buttons set the flag themselves to bring the spinner back.
void AvatarStudioPage::_load()
{
    detached_task::runDetached(_loadRecent(), u"AvatarStudioPage::loadRecent"_s);
    detached_task::runDetached(_loadAvatars(), u"AvatarStudioPage::loadAvatars"_s);
}

// Missing or null data means an empty history, while another value that is not a list is rejected
// with an error rather than passed off as no videos.
QCoro::Task<> AvatarStudioPage::_loadRecent()
{
    QPointer self = this;
    try {
        const auto answer = co_await AvatarApiService::fetchHistory(1, kRecentLimit);
        // Collected in a local list and assigned in one step, so an exception halfway through the
        // items leaves _recent as it was.
        QList<VideoGenerationModel> videos;
        const auto data = answer.value(u"data"_s);
        if (!data.isUndefined() && !data.isNull()) {
            if (!data.isArray())
                throw AppError(u"Could not read the history: \"data\" is not a list."_s);
            for (const auto &item : data.toArray())
                videos.append(VideoGenerationModel::fromJson(item.toObject()));
        }
        if (!self)
            co_return;
        _recent = videos;
        _recentFailed = false;
    } catch (const std::exception &) {
        if (!self)
            co_return;   // the previous list stays
        // Just the flag changes. renderRecent shows the error banner if the list is empty as well,
        // so a failed refresh over three cards leaves those cards in place.
        _recentFailed = true;
    }
    // Reached after success and failure alike, and needed before the redraw: while the flag is
    // set, renderRecent draws the spinner and stops there.
    _recentLoading = false;
    renderRecent();
}

QCoro::Task<> AvatarStudioPage::_loadAvatars()
{
    QPointer self = this;
    try {
        const auto all = co_await AvatarApiService::fetchMyAvatars();
        if (!self)
            co_return;
        // The strip is for custom avatars: of five avatars with two custom ones, two remain. With
        // no custom one the list is empty and the invitation box appears, even though the answer
        // held avatars.
        QList<AvatarModel> own;
        for (const auto &avatar : all) {
            if (avatar.avatar_type == AvatarType::custom)
                own.append(avatar);
        }
        _avatars = own;
        _avatarsFailed = false;
    } catch (const std::exception &) {
        if (!self)
            co_return;
        _avatarsFailed = true;
    }
    _avatarsLoading = false;
    renderAvatars();
}

// Goes on once the awaited navigation has finished and then loads both sections again.
// _onCreateAvatar loads the avatars alone.
QCoro::Task<> AvatarStudioPage::_onCreateVideo()
{
    QPointer self = this;
    co_await animations::navigateTo<AvatarPickerPage>(this);
    if (self)
        _load();
}

QCoro::Task<> AvatarStudioPage::_onCreateAvatar()
{
    QPointer self = this;
    co_await animations::navigateTo<CreateAvatarPage>(this);
    if (self)
        co_await _loadAvatars();
}

QCoro::Task<> AvatarStudioPage::_openHistory()
{
    co_await animations::navigateTo<AvatarHistoryPage>(this);
}

// Draws one of four states, and the order of the tests decides which. Loading comes first and
// hides even a filled list. A failure gets its banner if there is nothing else to show: with two
// avatars from an earlier load the strip stays. An empty list without a failure gives the box that
// leads to creating an avatar.
void AvatarStudioPage::renderAvatars()
{
    avatar_ui::clear(_avatarSlot);
    auto *host = _avatarSlot->parentWidget();
    if (!host)
        host = this;
    if (_avatarsLoading) {
        auto *strip = new QWidget(host);
        strip->setFixedHeight(80);
        auto *row = new QHBoxLayout(strip);
        row->addWidget(new ProgressSpinner(26, 2.5, ColorRole::accent, strip), 0, Qt::AlignCenter);
        _avatarSlot->addWidget(strip);
        return;
    }
    if (_avatars.isEmpty() && _avatarsFailed) {
        QPointer self = this;
        auto *failed = new AvatarErrorBanner(u"Couldn't load your avatars."_s, [self] {
            if (!self)
                return;
            // Set and drawn before the load starts, so the spinner takes the banner's place at
            // once; _loadAvatars clears the flag at its end.
            self->_avatarsLoading = true;
            self->renderAvatars();
            detached_task::runDetached(self->_loadAvatars(), u"AvatarStudioPage::loadAvatars"_s);
        }, host);
        failed->setObjectName(u"avatarsFailed"_s);
        _avatarSlot->addWidget(failed);
        return;
    }
    if (_avatars.isEmpty()) {
        QPointer self = this;
        auto *box = new ClickableCard(host);
        connect(box, &ClickableCard::clicked, this, [self] {
            if (self)
                detached_task::runDetached(self->_onCreateAvatar(), u"AvatarStudioPage::createAvatar"_s);
        });
        box->setObjectName(u"noAvatarsBox"_s);
        box->setFixedHeight(76);
        auto *row = new QHBoxLayout(box);
        auto *text = avatar_ui::text(u"No custom avatars yet. Tap to create one →"_s, u"body-md text-secondary"_s, box);
        text->setAlignment(Qt::AlignCenter);
        row->addWidget(text);
        _avatarSlot->addWidget(box);
        return;
    }
    auto *scroll = new QScrollArea(host);
    scroll->setObjectName(u"avatarRow"_s);
    scroll->setFrameShape(QFrame::NoFrame);
    // The strip grows to the viewport, where the stretch after the last tile keeps the tiles at
    // the left. Twenty tiles need 20 × 64 + 19 × 10 = 1470 pixels, and a narrower viewport scrolls
    // sideways.
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFixedHeight(100);
    style::addClass(scroll, u"transparent"_s);
    auto *strip = new QWidget(scroll);
    style::addClass(strip, u"transparent"_s);
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    for (const auto &avatar : _avatars) {
        auto *tile = new QWidget(strip);
        tile->setObjectName(u"avatarTile"_s);
        tile->setFixedWidth(64);
        auto *tileColumn = new QVBoxLayout(tile);
        tileColumn->setContentsMargins(0, 0, 0, 0);
        tileColumn->setSpacing(6);
        auto *picture = new AvatarImage(avatar.avatar_thumbnail, AppIcon::user, AvatarImage::Shape::round, {120, 120}, tile);
        picture->setShowsPlaceholderIcon(!avatar.avatar_thumbnail);
        picture->setFixedSize(60, 60);
        tileColumn->addWidget(picture, 0, Qt::AlignHCenter);
        auto *name = avatar_ui::text(avatar.avatar_name, u"caption"_s, tile);
        name->setWordWrap(false);
        name->setAlignment(Qt::AlignCenter);
        // Cut to 64 pixels, the tile's fixed width; change the two together. The label's own
        // metrics make the cut suit its font, and the tooltip keeps the full name.
        name->setText(name->fontMetrics().elidedText(avatar.avatar_name, Qt::ElideRight, 64));
        name->setToolTip(avatar.avatar_name);
        tileColumn->addWidget(name);
        row->addWidget(tile);
    }
    row->addStretch(1);
    // Comes after the strip has got its layout, as QScrollArea requires for the widget it takes
    // over.
    scroll->setWidget(strip);
    _avatarSlot->addWidget(scroll);
}

// Tests its states in the same order as renderAvatars. The empty card is therefore reached when
// the last load succeeded and brought no videos, and its button starts the same flow as the hero.
void AvatarStudioPage::renderRecent()
{
    avatar_ui::clear(_recentSlot);
    auto *host = _recentSlot->parentWidget();
    if (!host)
        host = this;
    if (_recentLoading) {
        _recentSlot->addWidget(new ProgressSpinner(26, 2.5, ColorRole::accent, host), 0, Qt::AlignHCenter);
        return;
    }
    if (_recent.isEmpty() && _recentFailed) {
        QPointer self = this;
        auto *failed = new AvatarErrorBanner(u"Couldn't load your videos."_s, [self] {
            if (!self)
                return;
            self->_recentLoading = true;
            self->renderRecent();
            detached_task::runDetached(self->_loadRecent(), u"AvatarStudioPage::loadRecent"_s);
        }, host);
        failed->setObjectName(u"recentFailed"_s);
        _recentSlot->addWidget(failed);
        return;
    }
    if (_recent.isEmpty()) {
        auto *card = new QFrame(host);
        card->setObjectName(u"emptyRecent"_s);
        style::addClass(card, u"card"_s);
        auto *column = new QVBoxLayout(card);
        column->setContentsMargins(20, 22, 20, 22);
        column->setSpacing(8);
        column->addWidget(new IconView(AppIcon::video, ColorRole::textTertiary, 40, card), 0, Qt::AlignHCenter);
        auto *title = avatar_ui::text(u"No videos yet"_s, u"title-sm"_s, card);
        title->setAlignment(Qt::AlignCenter);
        column->addWidget(title);
        auto *line = avatar_ui::text(u"Create your first avatar video."_s, u"body-md text-secondary"_s, card);
        line->setAlignment(Qt::AlignCenter);
        column->addWidget(line);
        QPointer self = this;
        auto *button = new GradientButton(u"Create Video"_s, [self] {
            if (self)
                detached_task::runDetached(self->_onCreateVideo(), u"AvatarStudioPage::createVideo"_s);
        }, card);
        button->setObjectName(u"createVideo"_s);
        button->setMaximumWidth(260);
        column->addWidget(button, 0, Qt::AlignHCenter);
        _recentSlot->addWidget(card);
        return;
    }
    for (qsizetype i = 0; i < _recent.size(); ++i) {
        auto *card = recentCard(_recent.at(i), host);
        _recentSlot->addWidget(card);
        // The first number grows by 60 per card, 0, 60 and 120 for three, so each card's entrance
        // is offset from the one before it.
        motion::entrance(card, int(i) * 60, 250, 0.04);
    }
}
