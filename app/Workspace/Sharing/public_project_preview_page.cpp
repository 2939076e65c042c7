/*
 * Fetches a shared project by its token and shows it as a read-only page with a copy button in the
 * bar. The constructor draws the loading state and starts _load, which stores the answer and its
 * versions, sets the state and calls render. The page changes by being rebuilt: render drops the
 * shown widget and the bar, then builds new ones from _state, _data, _versions and _selected.
 * Choosing a version chip sets _selected and renders again, so no choice lives in the widgets
 * themselves. The copy mark is kept in _copied and outlives such a rebuild until a timer clears
 * it.
 */
#include "Workspace/Sharing/public_project_preview_page.h"

#include "Components/link_opener.h"
#include "Services/Api/zodezer_ovud_service.h"
#include "Services/Api/project_sharing_service.h"
#include "Services/Backend/api_config.h"
#include "Services/Backend/network_image_loader.h"
#include "Theme/app_colors.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Layout/elided_label.h"
#include "UI/Layout/page_frame.h"
#include "UI/Layout/pressable_scale.h"
#include "UI/icon_view.h"
#include "Utils/detached_task.h"
#include "Utils/json_read.h"
#include "Utils/prompt_scaffolding.h"
#include "Utils/web_link.h"
#include "engine/engine.h"
#include "engine/facilities.h"

#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using sharing_text::PreviewVersion;

namespace {

constexpr int kBodyMaxWidth = 720;
constexpr int kTitleMaxWidth = 200;
// Both the time the snack bar stays and the default for the copy mark; a test changes the second
// without touching the first.
constexpr int kCopiedMs = 2000;
const QColor kHookMagenta(0xE0, 0x40, 0xFB);

// Returns a reference to a function-local static, so setCopiedResetMsForTesting can write through
// it. The value is shared by the pages of the process and is read at the moment of a copy.
int &copiedMs()
{
    static int ms = kCopiedMs;
    return ms;
}

// Plain text is forced because QLabel would otherwise guess the format, and shared text that looks
// like HTML would be rendered as markup. Wrapping lets a long script grow downwards instead of
// widening the page.
QLabel *textLabel(const QString &text, const QString &cls, QWidget *parent, bool selectable = false)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    style::addClass(label, cls);
    if (selectable)
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

QPushButton *linkButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    style::addClass(button, u"ghost"_s);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// A picture cropped to fill its width, with rounded corners; nothing when it fails to load.
class PreviewImage final : public QWidget {
public:
    PreviewImage(const QString &link, QWidget *parent) : QWidget(parent)
    {
        setObjectName(u"previewImage"_s);
        // The widget takes no height until a picture has arrived, so a refused link or a failed
        // download leaves no empty box in the card. load sets the real height.
        setFixedHeight(0);
        if (!web_link::isWebLink(link))
            return;
        // The download runs on its own and may finish after this widget is gone; load guards
        // against that itself.
        detached_task::runDetached(load(link), u"PublicPreview.image"_s);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (_pixmap.isNull())
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        // The clip follows the widget's own rectangle, so the corners stay round on the visible
        // part however much of the picture is cut off.
        clip.addRoundedRect(QRectF(rect()), 16, 16);
        p.setClipPath(clip);
        // Expanding scales until both sides cover the widget; the overflow is split evenly by the
        // offsets below, which are then zero or negative. A 2000×400 picture in a 600×160 widget
        // becomes 800×160 and is drawn at x = -100, losing 100 pixels on both sides.
        const QPixmap scaled = _pixmap.scaled(size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        p.drawPixmap((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled);
    }

private:
    // The link is taken by value because the coroutine outlives the constructor call whose
    // reference argument it came from.
    QCoro::Task<> load(QString link)
    {
        // render may delete the card while the picture is still loading, for instance when another
        // version is chosen. The guarded pointer turns null then, and no member may be touched
        // after the await without asking it.
        QPointer self = this;
        try {
            const QPixmap pixmap = co_await NetworkImageLoader::instance().load(link);
            if (!self || pixmap.isNull())
                co_return;
            _pixmap = pixmap;
            // The height keeps the picture's proportions at the present width, held between 160
            // and 420. At width 600 a 1200×800 picture gives 400, a 2000×400 one gives 120 and is
            // raised to 160, and an 800×1200 one gives 900 and is cut to 420. A later change of
            // width leaves this height and changes the crop.
            setFixedHeight(qBound(160, width() * pixmap.height() / qMax(1, pixmap.width()), 420));
            update();
        } catch (const std::exception &) {
            // A picture that does not load leaves no trace.
        }
    }

    QPixmap _pixmap;
};

} // namespace

void PublicProjectPreviewPage::setCopiedResetMsForTesting(int ms)
{
    // Zero or a negative number puts the default back, so a test can undo its own change.
    copiedMs() = ms > 0 ? ms : kCopiedMs;
}

PublicProjectPreviewPage::PublicProjectPreviewPage(QString token, QWidget *parent)
    : QWidget(parent), _token(std::move(token))
{
    // The preview's bar is its own and only there once the project has loaded.
    _barHost = new QWidget;
    // The host stays in the frame for the life of the page, while the bar inside it comes and goes
    // with render. Before the project has loaded, and in the error states, it is empty.
    _barHost->setObjectName(u"previewBarHost"_s);
    auto *barColumn = new QVBoxLayout(_barHost);
    barColumn->setContentsMargins(0, 0, 0, 0);
    barColumn->setSpacing(0);
    auto *frame = new PageFrame(this, u"publicProjectPreviewPage"_s,
                                {.title = {}, .back = false, .body = PageFrame::Body::fixed, .bar = _barHost});
    // render adds its widget to this layout, so it has to be set before the first call.
    _root = frame->body();
    render();
    detached_task::runDetached(_load(), u"PublicProjectPreviewPage.load"_s);
}

QCoro::Task<> PublicProjectPreviewPage::_load()
{
    // The page can be closed while the request is under way. Both the success and the failure path
    // ask this pointer before they write a member.
    QPointer self = this;
    _state = State::loading;
    _error.reset();
    render();
    try {
        const QJsonObject data = co_await ProjectSharingService::getPublicPreview(_token);
        if (!self)
            co_return;
        // The data and the versions are stored before the state changes, so a render in the loaded
        // state finds both in place.
        _data = data;
        _versions = sharing_text::versionsOf(data);
        _state = State::loaded;
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        const QString text = QString::fromUtf8(error.what());
        // The failure is sorted by its raw text, before cleanError changes it. A message such as
        // "HTTP 410" or "Link Expired" leads to the expired page, which has fixed wording and
        // needs no _error; other messages lead to the not-found page and are shown there.
        if (text.toLower().contains(u"expired"_s) || text.contains(u"410"_s)) {
            _state = State::expired;
        } else {
            _state = State::notFound;
            _error = sharing_text::cleanError(text);
        }
    }
    render();
}

// The key's text form, or the fallback when it is absent.
QString PublicProjectPreviewPage::fieldOr(const QString &key, const QString &fallback) const
{
    // Before a successful load there is no object to look in, and the fallback answers for the
    // missing key as well. A key that is present with an empty text is handed back as it is, so a
    // caller that needs words must test for that, as projectName does.
    if (!_data)
        return fallback;
    const QJsonValue value = _data->value(key);
    return json_read::isAbsent(value) ? fallback : json_read::textForm(value);
}

QString PublicProjectPreviewPage::projectName() const
{
    // A preview from another server may carry the project's own name field instead.
    if (_data) {
        // The first key with a text left after trimming wins. With a project_name of two spaces,
        // no name and the title "Spring ad", the result is "Spring ad"; when the three give
        // nothing, the fixed name below is used.
        for (const auto &key : {u"project_name"_s, u"name"_s, u"title"_s}) {
            const QString text = fieldOr(key, QString()).trimmed();
            if (!text.isEmpty())
                return text;
        }
    }
    return u"Generated Project"_s;
}

// Rebuilds the whole page from the fields, so whoever changes _state or _selected calls it
// afterwards. It can be called from a click on a widget that it is about to replace.
void PublicProjectPreviewPage::render()
{
    if (_shown) {
        // Out of the page at once (a control of it may be calling), deleted once it returns.
        _root->removeWidget(_shown);
        _shown->hide();
        _shown->setParent(nullptr);
        _shown->deleteLater();
        _shown = nullptr;
    }
    if (_bar) {
        // The bar hangs in _barHost and not under _shown, so it has to be taken down separately.
        // As with the page, deletion waits for the event loop because the click may have come from
        // inside it.
        _barHost->layout()->removeWidget(_bar);
        _bar->hide();
        _bar->setParent(nullptr);
        _bar->deleteLater();
        _bar = nullptr;
    }
    // The button belonged to the bar just dropped. Clearing the pointer keeps _copyContent and its
    // timer from reaching a deleted button; buildLoaded sets it again.
    _copyAll = nullptr;
    switch (_state) {
    case State::loading: {
        auto *box = new QWidget(this);
        box->setObjectName(u"previewLoading"_s);
        auto *column = new QVBoxLayout(box);
        column->addStretch(1);
        column->addWidget(new ProgressSpinner(32, 3, ColorRole::primary, box), 0, Qt::AlignHCenter);
        auto *text = textLabel(u"Loading preview…"_s, u"body-md"_s, box);
        text->setAlignment(Qt::AlignCenter);
        column->addWidget(text);
        column->addStretch(1);
        _shown = box;
        break;
    }
    case State::expired:
        _shown = buildCentred(AppIcon::history, u"Link Expired"_s,
                              u"The project owner set an expiration time for this preview.\nAsk them for a new link or QR code."_s,
                              u"previewExpired"_s);
        break;
    case State::notFound:
        _shown = buildCentred(AppIcon::link, u"Preview not found"_s,
                              _error && !_error->isEmpty() ? *_error : u"This link may have been revoked by the owner."_s,
                              u"previewNotFound"_s);
        break;
    case State::loaded:
        // The loaded state goes together with _data, yet the builder is entered only when the
        // object is there.
        _shown = _data ? buildLoaded()
                       : buildCentred(AppIcon::link, u"Preview not found"_s,
                                      u"This link may have been revoked by the owner."_s, u"previewNotFound"_s);
        break;
    }
    // The four states above leave a widget in _shown, so the layout gets exactly one new item in
    // place of the one removed at the top.
    _root->addWidget(_shown);
}

// Common layout of the expired and not-found pages. The stretches above and below keep the group
// in the vertical middle, and the name becomes the object name by which the two pages can be told
// apart.
QWidget *PublicProjectPreviewPage::buildCentred(AppIcon icon, const QString &title, const QString &text,
                                                const QString &name)
{
    const AppColors colors = AppThemeContext::colors();
    auto *box = new QWidget(this);
    box->setObjectName(name);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(12);
    column->addStretch(1);
    auto *circle = new QLabel(box);
    circle->setFixedSize(72, 72);
    circle->setAlignment(Qt::AlignCenter);
    circle->setPixmap(icons::pixmap(icon, colors.textSecondary, 32));
    style::addClass(circle, u"preview-state-circle"_s);
    column->addWidget(circle, 0, Qt::AlignHCenter);
    auto *heading = textLabel(title, u"heading-md"_s, box);
    heading->setObjectName(u"previewStateTitle"_s);
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);
    auto *body = textLabel(text, u"body-md"_s, box);
    body->setObjectName(u"previewStateText"_s);
    body->setAlignment(Qt::AlignCenter);
    body->setMaximumWidth(460);
    column->addWidget(body, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return box;
}

// Builds two separate trees: the bar, which goes straight into _barHost and is remembered in _bar
// and _copyAll, and the scrolling page, which is returned for render to place. Calling it without
// clearing the old bar first would stack a second one.
QWidget *PublicProjectPreviewPage::buildLoaded()
{
    const AppColors colors = AppThemeContext::colors();
    auto *page = new QWidget(this);
    page->setObjectName(u"previewLoaded"_s);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *bar = new QFrame(_barHost);
    bar->setObjectName(u"previewTopBar"_s);
    bar->setFixedHeight(60);
    style::addClass(bar, u"surface"_s);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(16, 0, 12, 0);
    // This stretch and the one after the title centre the title in the space left of the copy
    // button, not in the full width of the bar.
    barRow->addStretch(1);
    auto *titleColumn = new QVBoxLayout;
    titleColumn->setSpacing(2);
    auto *tag = new QLabel(u"PREVIEW"_s, bar);
    tag->setObjectName(u"previewTag"_s);
    style::addClass(tag, u"overline"_s);
    tag->setAlignment(Qt::AlignCenter);
    auto *title = new ElidedLabel(projectName(), bar);
    title->setObjectName(u"previewBarTitle"_s);
    title->setAlignment(Qt::AlignCenter);
    style::addClass(title, u"title-sm"_s);
    // As wide as the name wants, never more than the bar's middle allows.
    title->ensurePolished();
    title->setFixedWidth(qMin(kTitleMaxWidth, title->sizeHint().width() + 2));
    titleColumn->addWidget(tag, 0, Qt::AlignHCenter);
    titleColumn->addWidget(title, 0, Qt::AlignHCenter);
    barRow->addLayout(titleColumn);
    barRow->addStretch(1);
    _copyAll = new QToolButton(bar);
    _copyAll->setObjectName(u"previewCopyAll"_s);
    _copyAll->setToolTip(u"Copy all text"_s);
    _copyAll->setAccessibleName(u"Copy all text"_s);
    _copyAll->setAutoRaise(true);
    _copyAll->setIconSize(QSize(20, 20));
    // The icon is read from _copied because the bar may be rebuilt while the mark is still due,
    // such as when a version is chosen right after copying.
    _copyAll->setIcon(icons::icon(_copied ? AppIcon::check : AppIcon::copy,
                                  _copied ? colors.success : colors.textSecondary, 20));
    connect(_copyAll, &QToolButton::clicked, this, [this] { copyAll(); });
    barRow->addWidget(_copyAll);
    _barHost->layout()->addWidget(bar);
    _bar = bar;

    auto *scroll = new QScrollArea(page);
    scroll->setObjectName(u"previewScroll"_s);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    style::addClass(scroll, u"transparent"_s);
    auto *outer = new QWidget(scroll);
    style::addClass(outer, u"transparent"_s);
    auto *outerRow = new QHBoxLayout(outer);
    outerRow->setContentsMargins(20, 24, 20, 32);
    auto *body = new QWidget(outer);
    body->setObjectName(u"previewBody"_s);
    body->setMaximumWidth(kBodyMaxWidth);
    auto *content = new QVBoxLayout(body);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(16);
    // The body has nearly the whole stretch, so it fills a narrow window, and once it reaches its
    // maximum width the rest goes to the two sides. With 1000 pixels between the margins the body
    // takes 720 and the sides share the other 280.
    outerRow->addStretch(1);
    outerRow->addWidget(body, 100);
    outerRow->addStretch(1);

    auto *meta = new QHBoxLayout;
    meta->setSpacing(10);
    auto *kind = new QLabel(ZodezerOvudType::fromId(fieldOr(u"content_type"_s, u"Project"_s)).label.toUpper(), body);
    kind->setObjectName(u"previewKind"_s);
    kind->setTextFormat(Qt::PlainText);
    style::addClass(kind, u"mono"_s);
    style::addClass(kind, u"preview-kind"_s);
    meta->addWidget(kind);
    auto *owner = textLabel(u"Created by "_s + fieldOr(u"owner_name"_s, u"VantrelAI User"_s), u"body-sm"_s, body);
    owner->setObjectName(u"previewOwner"_s);
    meta->addWidget(owner, 1);
    content->addLayout(meta);
    auto *heading = textLabel(projectName(), u"heading-lg"_s, body);
    heading->setObjectName(u"previewHeading"_s);
    content->addWidget(heading);
    // The request as the user wrote it: the attached files' names and contents that the studio
    // sent with it are not for whoever holds the link.
    const QString description = prompt_scaffolding::userRequest(fieldOr(u"description"_s, QString())).trimmed();
    if (!description.isEmpty()) {
        auto *text = textLabel(description, u"body-md"_s, body, true);
        text->setObjectName(u"previewDescription"_s);
        content->addWidget(text);
    }

    const int count = int(_versions.size());
    // With a single version there is nothing to choose, so the box is left out and the card below
    // is drawn without a frame.
    if (count > 1)
        content->addWidget(buildVersionsBox(body));
    // -1 stands for the "View All" chip and lists the versions one under another. Other values are
    // zero-based positions in _versions.
    if (_selected == -1) {
        for (int i = 0; i < count; ++i)
            content->addWidget(_buildVariantCard(_versions.at(i), i, true, body));
    } else if (count > 0) {
        // The clamp keeps the position inside the list, so at() cannot be called out of range:
        // with three versions, 5 becomes 2. An empty list does not get here and shows no card.
        const int index = qBound(0, _selected, count - 1);
        content->addWidget(_buildVariantCard(_versions.at(index), index, count > 1, body));
    }

    auto *footer = new QVBoxLayout;
    footer->setSpacing(4);
    auto *powered = textLabel(u"Powered by VantrelAI Studio"_s, u"caption"_s, body);
    powered->setAlignment(Qt::AlignCenter);
    footer->addWidget(powered);
    auto *site = linkButton(u"Create your own AI content →"_s, body);
    site->setObjectName(u"previewSiteLink"_s);
    connect(site, &QPushButton::clicked, this,
            [this] { openLink(ApiConfig::productSiteUrl()); });
    footer->addWidget(site, 0, Qt::AlignHCenter);
    content->addSpacing(12);
    content->addLayout(footer);
    // Takes up the spare height of a tall window, so the content stays at the top instead of being
    // spread out.
    content->addStretch(1);

    scroll->setWidget(outer);
    column->addWidget(scroll, 1);
    return page;
}

// Called when there are at least two versions. The chips sit in a strip of fixed height that
// scrolls sideways, so a long list does not push the content down.
QWidget *PublicProjectPreviewPage::buildVersionsBox(QWidget *parent)
{
    const int count = int(_versions.size());
    auto *box = new QFrame(parent);
    box->setObjectName(u"previewVersionsBox"_s);
    style::addClass(box, u"card"_s);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(10);
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(new IconView(AppIcon::folder, ColorRole::primary, 16, box));
    auto *label = new QLabel(u"GENERATED VERSIONS"_s, box);
    style::addClass(label, u"overline"_s);
    head->addWidget(label);
    head->addStretch(1);
    auto *badge = new QLabel(QString::number(count) + u" Versions"_s, box);
    badge->setObjectName(u"previewVersionsBadge"_s);
    style::addClass(badge, u"label-sm"_s);
    head->addWidget(badge);
    column->addLayout(head);

    auto *scroll = new QScrollArea(box);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFixedHeight(44);
    style::addClass(scroll, u"transparent"_s);
    auto *row = new QWidget(scroll);
    style::addClass(row, u"transparent"_s);
    auto *chips = new QHBoxLayout(row);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(8);
    // Chips carry the value that selectVersion expects: -1 here, then 0, 1, 2 and so on. The
    // labels count from one, so the chip with index 0 reads "Version 1".
    chips->addWidget(_buildVersionFilterChip(u"View All ("_s + QString::number(count) + u")"_s, -1, row));
    for (int i = 0; i < count; ++i)
        chips->addWidget(_buildVersionFilterChip(u"Version "_s + QString::number(i + 1), i, row));
    chips->addStretch(1);
    scroll->setWidget(row);
    column->addWidget(scroll);
    return box;
}

QWidget *PublicProjectPreviewPage::_buildVersionFilterChip(const QString &label, int index, QWidget *parent)
{
    auto *chip = new QPushButton(label, parent);
    chip->setObjectName(u"versionChip:"_s + QString::number(index));
    chip->setCheckable(true);
    chip->setChecked(_selected == index);
    chip->setCursor(Qt::PointingHandCursor);
    // The theme's solid chip: filled while it is the version shown.
    style::addClass(chip, u"chip solid"_s);
    // The click ends in a render that drops this chip along with the rest of the page. That works
    // because render hides and detaches the old widgets and leaves their deletion for later.
    connect(chip, &QPushButton::clicked, this, [this, index] { selectVersion(index); });
    return chip;
}

// Builds one section per filled field, in the order video, picture, hook, content, caption,
// hashtags, and skips the empty ones. A framed card adds the border, the padding and the numbered
// heading used where several versions exist; the plain one relies on the page's own heading.
QWidget *PublicProjectPreviewPage::_buildVariantCard(const PreviewVersion &version, int index, bool framed,
                                                     QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(framed ? u"variantCard:"_s + QString::number(index) : u"variantPlain"_s);
    if (framed)
        style::addClass(card, u"card"_s);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(framed ? 18 : 0, framed ? 16 : 0, framed ? 18 : 0, framed ? 18 : 0);
    column->setSpacing(12);
    if (framed) {
        auto *head = new QHBoxLayout;
        head->setSpacing(10);
        auto *number = new QLabel(QString::number(index + 1), card);
        number->setFixedSize(24, 24);
        number->setAlignment(Qt::AlignCenter);
        style::addClass(number, u"preview-variant-number"_s);
        head->addWidget(number);
        auto *of = textLabel(u"Version "_s + QString::number(index + 1) + u" of "_s + QString::number(_versions.size()),
                             u"title-sm"_s, card);
        of->setObjectName(u"variantHeading"_s);
        head->addWidget(of, 1);
        if (!version.content.isEmpty()) {
            auto *copy = linkButton(u"Copy Script"_s, card);
            copy->setObjectName(u"variantCopyScript"_s);
            // The lambda keeps its own copy of the text, since it runs long after this call has
            // returned and the version reference is gone.
            const QString text = version.content;
            connect(copy, &QPushButton::clicked, this, [this, text] { _copyContent(text); });
            head->addWidget(copy);
        }
        column->addLayout(head);
        auto *divider = new QFrame(card);
        style::addClass(divider, u"divider"_s);
        divider->setFixedHeight(1);
        column->addWidget(divider);
    }
    if (!version.videoUrl.isEmpty()) {
        column->addWidget(textLabel(u"Generated Video"_s, u"title-sm"_s, card));
        auto *play = new QPushButton(icons::icon(AppIcon::playScreen, Qt::white, 18), u"Play Video"_s, card);
        play->setObjectName(u"variantPlayVideo"_s);
        style::addClass(play, u"primary"_s);
        const QString link = version.videoUrl;
        // The wrapper adds the press effect and gets an empty callback, because the button's own
        // clicked signal opens the video. An action in both places would run twice.
        auto *press = new PressableScale(play, {}, 0.97, card);
        connect(play, &QPushButton::clicked, this, [this, link] { link_opener::openLink(this, link, link_opener::Kind::file); });
        column->addWidget(press, 0, Qt::AlignLeft);
    }
    if (!version.imageUrl.isEmpty())
        column->addWidget(new PreviewImage(version.imageUrl, card));
    if (!version.hook.isEmpty()) {
        auto *hook = new QFrame(card);
        hook->setObjectName(u"variantHook"_s);
        style::addClass(hook, u"preview-hook"_s);
        auto *hookColumn = new QVBoxLayout(hook);
        hookColumn->setContentsMargins(14, 10, 14, 12);
        auto *head = new QHBoxLayout;
        auto *flash = new IconView(AppIcon::sparkles, ColorRole::accent, 16, hook);
        flash->setFixedColor(kHookMagenta);
        head->addWidget(flash);
        auto *label = new QLabel(u"HOOK"_s, hook);
        style::addClass(label, u"preview-hook-label"_s);
        head->addWidget(label);
        head->addStretch(1);
        hookColumn->addLayout(head);
        hookColumn->addWidget(textLabel(version.hook, u"body-lg"_s, hook, true));
        column->addWidget(hook);
    }
    if (!version.content.isEmpty()) {
        auto *head = new QHBoxLayout;
        head->addWidget(textLabel(u"Generated Content"_s, u"title-sm"_s, card), 1);
        auto *copy = linkButton(u"Copy"_s, card);
        copy->setObjectName(u"variantCopy"_s);
        const QString text = version.content;
        connect(copy, &QPushButton::clicked, this, [this, text] { _copyContent(text); });
        head->addWidget(copy);
        column->addLayout(head);
        auto *text_ = textLabel(version.content, u"body-lg"_s, card, true);
        text_->setObjectName(u"variantContent"_s);
        column->addWidget(text_);
    }
    if (!version.caption.isEmpty()) {
        column->addWidget(textLabel(u"Caption"_s, u"title-sm"_s, card));
        auto *caption = textLabel(version.caption, u"body-md"_s, card, true);
        caption->setObjectName(u"variantCaption"_s);
        column->addWidget(caption);
    }
    if (!version.hashtags.isEmpty()) {
        auto *tags = textLabel(version.hashtags, u"body-md"_s, card, true);
        tags->setObjectName(u"variantHashtags"_s);
        style::addClass(tags, u"text-accent"_s);
        column->addWidget(tags);
    }
    return card;
}

// Takes -1 or a zero-based position, the values the chips pass. The whole page is built again so
// that the chips and the cards below them agree.
void PublicProjectPreviewPage::selectVersion(int index)
{
    if (index == _selected)
        return;
    _selected = index;
    render();
}

void PublicProjectPreviewPage::copyAll()
{
    // The selection goes along with the full list, so the choice of versions for the copied text
    // is left to copyAllText.
    _copyContent(sharing_text::copyAllText(projectName(), _versions, _selected));
}

// Shared by the bar's button and the copy buttons in the cards, so a copy made in a card also sets
// the mark in the bar.
void PublicProjectPreviewPage::_copyContent(const QString &text)
{
    QApplication::clipboard()->setText(text);
    _copied = true;
    if (_copyAll)
        _copyAll->setIcon(icons::icon(AppIcon::check, AppThemeContext::colors().success, 20));
    showVSnackBar(this, u"Copied to clipboard!"_s, SnackBarOptions{}.withDurationMs(kCopiedMs));
    QPointer self = this;
    // Giving this as the context drops the timer with the page. The button is looked up when the
    // timer fires, not captured now, because a render in between may have replaced it.
    QTimer::singleShot(copiedMs(), this, [self] {
        if (!self)
            return;
        self->_copied = false;
        if (self->_copyAll)
            self->_copyAll->setIcon(icons::icon(AppIcon::copy, AppThemeContext::colors().textSecondary, 20));
    });
}

void PublicProjectPreviewPage::openLink(const QString &link)
{
    // Shared content decides nothing but web addresses for the browser.
    link_opener::openLink(this, link);
}
