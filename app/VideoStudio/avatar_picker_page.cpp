/*
 * Shows avatars in two grids, custom above stock, narrowed by a search field. A load replaces the
 * full list, the filter derives the shown list from it, and the body is rebuilt from the shown
 * list; typing repeats only the last two steps. Whether a load is running is read from the page
 * frame, so the frame must exist before anything asks. Work that resumes after a wait checks a
 * QPointer before it touches the page again.
 */
#include "VideoStudio/avatar_picker_page.h"

#include "Components/clickable_card.h"
#include "Theme/color_role.h"
#include "Theme/style.h"
#include "UI/Feedback/tint_badge.h"
#include "UI/Layout/page_frame.h"
#include "UI/motion_effect.h"
#include "Utils/detached_task.h"
#include "VideoStudio/avatar_api_service.h"
#include "VideoStudio/avatar_create_page.h"
#include "VideoStudio/avatar_generate_page.h"
#include "VideoStudio/avatar_ui.h"
#include "animations.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int kAvatarPickerBodyWidth = 1200;
constexpr int kColumns = 3;
constexpr double kCellRatio = 0.72;   // width / height
constexpr int kCardMaxWidth = 240;     // cards keep a portrait's size on a wide window

// One avatar: picture, name and, for the user's own, a "Custom" pill. A tap opens it.
QWidget *avatarCard(const AvatarModel &avatar, std::function<void()> onTap, QWidget *parent)
{
    auto *card = new ClickableCard(parent);
    card->setObjectName(u"avatarCard"_s);
    card->setAccessibleName(avatar.avatar_name);
    // The card is also the connection's context, so the stored callback goes away with the card.
    QObject::connect(card, &ClickableCard::clicked, card, [onTap = std::move(onTap)] { onTap(); });
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 10);
    column->setSpacing(6);
    auto *picture = new AvatarImage(avatar.avatar_thumbnail, AppIcon::user, AvatarImage::Shape::roundedTop, {200, 200}, card);
    picture->setObjectName(u"avatarPicture"_s);
    // Presses on the picture fall through to the card; otherwise the largest part of the card
    // could swallow the tap.
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Together with the stretch of 1, the picture takes the height that name and pill leave, so
    // cards with and without a pill keep the same outer size.
    picture->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    column->addWidget(picture, 1);
    auto *name = avatar_ui::text(avatar.avatar_name, u"body-md-medium"_s, card);
    name->setObjectName(u"avatarName"_s);
    name->setWordWrap(false);
    name->setContentsMargins(10, 0, 10, 0);
    column->addWidget(name);
    if (avatar.avatar_type == AvatarType::custom) {
        auto *pill = new TintBadge(u"Custom"_s, ColorRole::accent, 10, TintBadge::Look::tinted, card);
        pill->setObjectName(u"customPill"_s);
        auto *row = new QHBoxLayout;
        row->setContentsMargins(10, 0, 10, 0);
        row->addWidget(pill);
        row->addStretch(1);
        column->addLayout(row);
    }
    return card;
}

// The grid of three columns; its cards keep the cell ratio at whatever width it gets.
class AvatarGrid final : public QWidget {
public:
    explicit AvatarGrid(QWidget *parent) : QWidget(parent)
    {
        _cells = new QGridLayout(this);
        _cells->setContentsMargins(0, 0, 0, 0);
        _cells->setSpacing(12);
        for (int column = 0; column < kColumns; ++column)
            _cells->setColumnStretch(column, 1);
        // Three cards of 240 and two gaps of 12 give 744; on a wider page the grid stops growing
        // there.
        setMaximumWidth(kColumns * kCardMaxWidth + (kColumns - 1) * _cells->spacing());
    }
    void add(QWidget *card, int index)
    {
        // The grid has no final width yet, so the height is first taken from the maximum: (744 -
        // 24) / 3 = 240 wide, 333 high. resizeEvent corrects it. Cells fill row by row: index 4
        // lands in row 1, column 1.
        card->setFixedHeight(cardHeight(maximumWidth()));
        _cells->addWidget(card, index / kColumns, index % kColumns);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        // The layout stretches the columns but knows nothing of the ratio, so the heights are set
        // again for each new width.
        for (int i = 0; i < _cells->count(); ++i) {
            if (auto *card = _cells->itemAt(i)->widget())
                card->setFixedHeight(cardHeight(width()));
        }
    }

private:
    int cardHeight(int width) const
    {
        // Both steps round down: a width of 400 gives (400 - 24) / 3 = 125, and 125 / 0.72 = 173
        // high. A column under 60 counts as 60, so a card is never lower than 83, even at width 0.
        const int column = (width - (kColumns - 1) * _cells->spacing()) / kColumns;
        return int(qMax(column, 60) / kCellRatio);
    }

    QGridLayout *_cells = nullptr;
};

} // namespace

// The order matters: the search field, the body layout and the frame are all made before the load
// at the end, because a QCoro task starts running as soon as it is called and _load uses all
// three.
AvatarPickerPage::AvatarPickerPage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"AvatarPickerPage"_s);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 24);
    column->setSpacing(14);
    _searchField = new QLineEdit(body);
    _searchField->setObjectName(u"avatarSearch"_s);
    _searchField->setPlaceholderText(u"Search avatars…"_s);
    _searchField->setAccessibleName(u"Search avatars…"_s);
    _searchField->addAction(icons::icon(AppIcon::search, ColorRole::textTertiary), QLineEdit::LeadingPosition);
    connect(_searchField, &QLineEdit::textChanged, this, &AvatarPickerPage::_search);
    column->addWidget(_searchField);
    _body = new QVBoxLayout;
    _body->setSpacing(12);
    column->addLayout(_body);
    column->addStretch(1);

    QPointer self = this;
    auto *create = avatar_ui::textButton(u"+ Create"_s);
    create->setObjectName(u"createAvatarLink"_s);
    connect(create, &QPushButton::clicked, this, [self] {
        if (self)
            detached_task::runDetached(self->_openCreate(), u"AvatarPickerPage::create"_s);
    });
    _frame = avatar_ui::scaffold(this, u"Choose Avatar"_s, body, kAvatarPickerBodyWidth, create);
    connect(_frame, &PageFrame::retryRequested, this,
            [this] { detached_task::runDetached(_load(), u"AvatarPickerPage::retry"_s); });
    // Comes after scaffold, since the scroll area is looked up inside the page. A pull counts only
    // while no load is running and at least one avatar is shown.
    avatar_ui::onPullToRefresh(this, [self] {
        if (self)
            detached_task::runDetached(self->_load(), u"AvatarPickerPage::refresh"_s);
    }, [self] { return self && !self->isLoading() && !self->_shown.isEmpty(); });
    detached_task::runDetached(_load(), u"AvatarPickerPage::load"_s);
}

QList<AvatarModel> AvatarPickerPage::matching(const QList<AvatarModel> &avatars, const QString &query)
{
    if (query.isEmpty())
        return avatars;
    // Both sides are lowered, and a match anywhere in the name counts: "BOT" finds "Robot". Spaces
    // are not trimmed, so "bot " does not. The result keeps the order of the input.
    const auto needle = query.toLower();
    QList<AvatarModel> found;
    for (const auto &avatar : avatars) {
        if (avatar.avatar_name.toLower().contains(needle))
            found.append(avatar);
    }
    return found;
}

// The lists change only after the answer has arrived, so a failed reload falls through and shows
// the old avatars again. Only a failure before the first answer ends in the error view.
QCoro::Task<> AvatarPickerPage::_load()
{
    QPointer self = this;
    _frame->showLoading();
    try {
        const auto avatars = co_await AvatarApiService::fetchMyAvatars();
        // The page may have been closed during the wait; from here on its members are touched only
        // if it still exists.
        if (!self)
            co_return;
        _all = avatars;
        // An empty answer counts as well: if a later reload fails, the page says that no avatars
        // were found instead of showing the error.
        _listed = true;
    } catch (...) {
        if (!self)
            co_return;
        // The previous lists stay; with none yet, "No avatars found." would not be true.
        if (!_listed) {
            _frame->showError(avatar_ui::errorText(std::current_exception()));
            co_return;
        }
    }
    _frame->showContent();
    // The field still holds its query: the fresh list is shown through it.
    _shown = matching(_all, _searchField->text());
    _buildBody();
}

void AvatarPickerPage::_search(const QString &query)
{
    // The filter runs even during a load, but the widgets wait: _load filters again with the
    // field's current text before it rebuilds.
    _shown = matching(_all, query);
    if (!isLoading())
        _buildBody();
}

QCoro::Task<> AvatarPickerPage::_openCreate()
{
    QPointer self = this;
    // The list is reloaded once this wait ends, without asking whether an avatar was made.
    co_await animations::navigateTo<CreateAvatarPage>(this);
    if (self)
        co_await _load();
}

// The avatar is taken by value because a coroutine keeps its parameters in its own frame; a
// reference into the lists could dangle after a reload.
QCoro::Task<> AvatarPickerPage::_openGenerate(AvatarModel avatar)
{
    co_await animations::navigateTo<GenerateVideoPage>(this, avatar);
}

bool AvatarPickerPage::isLoading() const
{
    return _frame->loadState() == PageFrame::LoadState::loading;
}

void AvatarPickerPage::_buildBody()
{
    avatar_ui::clear(_body);
    // _body is nested in another layout, so this is the widget that carries the outer one. New
    // labels and grids get it as parent from the start.
    auto *host = _body->parentWidget();
    if (_shown.isEmpty()) {
        _body->addSpacing(60);
        auto *none = avatar_ui::text(u"No avatars found."_s, u"body-md text-secondary"_s, host);
        none->setObjectName(u"noAvatarsFound"_s);
        none->setAlignment(Qt::AlignCenter);
        _body->addWidget(none);
        return;
    }
    // Custom avatars come first whatever order the list has, and a section without a match gets no
    // title. Within a section the list's order stays.
    for (const auto type : {AvatarType::custom, AvatarType::stock}) {
        QList<AvatarModel> section;
        for (const auto &avatar : _shown) {
            if (avatar.avatar_type == type)
                section.append(avatar);
        }
        if (section.isEmpty())
            continue;
        auto *title = avatar_ui::text(type == AvatarType::custom ? u"My Avatars"_s : u"Stock Avatars"_s,
                                      u"title-md"_s, host);
        title->setObjectName(type == AvatarType::custom ? u"myAvatarsTitle"_s : u"stockAvatarsTitle"_s);
        _body->addWidget(title);
        auto *grid = new AvatarGrid(host);
        grid->setObjectName(type == AvatarType::custom ? u"customGrid"_s : u"stockGrid"_s);
        QPointer self = this;
        for (qsizetype i = 0; i < section.size(); ++i) {
            // A copy, since the tap handler outlives both the section list and a later change of
            // _shown.
            const auto avatar = section.at(i);
            auto *card = avatarCard(avatar, [self, avatar] {
                if (self)
                    detached_task::runDetached(self->_openGenerate(avatar), u"AvatarPickerPage::open"_s);
            }, grid);
            grid->add(card, int(i));
            // The index starts at 0 in each section, so both grids begin their entrance together;
            // the fourth card of either passes 105.
            motion::entrance(card, int(i) * 35, 250, 0.05);
        }
        _body->addWidget(grid);
    }
}
