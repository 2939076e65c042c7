/*
 * Shows the outcome of a generation: a header, a card for each record, and a card of actions. The
 * constructor builds all of it once from the records, and relayout() then places the two columns
 * side by side or stacked as the page's width changes. The cards offer what belongs to one record,
 * such as copying, posting and the slide archive, while the actions card works on the first record
 * alone. Whether the result was saved decides which actions appear, because several of them need a
 * stored record or project. Network work runs in detached coroutines that guard against their
 * widgets being destroyed meanwhile.
 */
#include "ContentFlow/result_page.h"

#include "Components/create_skill_sheet.h"
#include "Components/link_opener.h"
#include "Components/long_form_common.h"
#include "ContentFlow/content_flow_logic.h"
#include "ContentFlow/result_export_buttons.h"
#include "Routes/page_registry.h"
#include "Services/Backend/network_image_loader.h"
#include "Services/Storage/save_file_io.h"
#include "Theme/style.h"
#include "UI/Buttons/gradient_button.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Layout/page_frame.h"
#include "UI/Layout/page_navigator.h"
#include "UI/icon_view.h"
#include "Utils/app_error.h"
#include "Utils/detached_task.h"
#include "Utils/web_link.h"
#include "Widgets/export_action_bar.h"
#include "Widgets/post_this_sheet.h"
#include "Workspace/Projects/project_widgets.h"
#include "Workspace/Sharing/public_share_dialog.h"
#include "animations.h"

#include "engine/engine.h"
#include "engine/facilities.h"

#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using long_form_ui::label;

namespace {

// Compared with the width of the whole page, not of the body inside the frame.
constexpr int kResultSideBySideFrom = 800;
constexpr int kResultBodyWidth = 1200;
// Also the height of a single picture, so a record with one image and one with slides show them at
// the same size.
constexpr int kPagerHeight = 260;
constexpr int kBannerHeight = 200;
// Wider pictures are first reduced to this width, before they are scaled to the height of their
// frame.
constexpr int kDecodeWidth = 960;

// A push button whose words wrap onto more lines when the actions card is narrower than they are.
class ResultPageWrappingButton final : public QPushButton {
public:
    ResultPageWrappingButton(const QString &text, int leastHeight, QWidget *parent)
        : QPushButton(text, parent), _leastHeight(leastHeight)
    {
        setMinimumHeight(leastHeight);
    }

    // The narrowest useful width is that of the longest single word, since the text can break at
    // each space. This lets a layout squeeze the button below the width of its full text. The
    // height is the minimum that fitHeight() last set.
    QSize minimumSizeHint() const override
    {
        int widest = 0;
        for (const auto &word : text().split(u' ', Qt::SkipEmptyParts))
            widest = qMax(widest, fontMetrics().horizontalAdvance(word));
        return {widest + padding().width(), minimumHeight()};
    }

protected:
    // The height follows the width it was given, so the card grows by the lines the words took.
    void resizeEvent(QResizeEvent *event) override
    {
        QPushButton::resizeEvent(event);
        fitHeight();
    }
    // A new font or style changes both the text's size and the padding, so the height is measured
    // again even though the width stayed the same.
    void changeEvent(QEvent *event) override
    {
        QPushButton::changeEvent(event);
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
            fitHeight();
    }
    void paintEvent(QPaintEvent *) override
    {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        const QString words = option.text;
        // With its text removed, the style draws the frame and background only; the words are then
        // drawn separately, because the wrapping has to be asked for by a flag.
        option.text.clear();
        painter.drawControl(QStyle::CE_PushButton, option);
        painter.drawItemText(contentsRect(option), Qt::AlignCenter | Qt::TextWordWrap, palette(), isEnabled(), words,
                             QPalette::ButtonText);
    }

private:
    void fitHeight()
    {
        const QSize around = padding();
        // Measures the wrapped text in a rectangle tall enough not to limit it. The width is held
        // to at least 1, as a button not yet laid out may be narrower than its own padding.
        const int lines = fontMetrics()
                              .boundingRect(QRect(0, 0, qMax(1, width() - around.width()), 100000),
                                            Qt::AlignCenter | Qt::TextWordWrap, text())
                              .height();
        // With a least height of 44 and 16 of vertical padding, one line of 20 needs 36 and stays
        // at 44, while two lines of 40 need 56.
        const int needed = qMax(_leastHeight, lines + around.height());
        // Setting the minimum height makes the layout run again, which can resize the button and
        // return here. Acting only on a change lets that settle.
        if (needed != minimumHeight())
            setMinimumHeight(needed);
    }
    QRect contentsRect(const QStyleOptionButton &option) const
    {
        return style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    }
    // What the frame and padding take around the words.
    QSize padding() const
    {
        QStyleOptionButton option;
        initStyleOption(&option);
        // The size is a trial one: only the difference between it and the contents matters. If the
        // style leaves 376 by 84 inside 400 by 100, the padding is 24 by 16. Using a fixed size
        // keeps the result independent of the button's present geometry.
        option.rect = QRect(0, 0, 400, 100);
        const QRect inner = contentsRect(option);
        return {option.rect.width() - inner.width(), option.rect.height() - inner.height()};
    }

    int _leastHeight;
};

QPushButton *outlined(const QString &text, QWidget *parent)
{
    auto *button = new ResultPageWrappingButton(text, 44, parent);
    // The label doubles as the object name unless the caller sets another, as the slides download
    // does.
    button->setObjectName(text);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// A picture loaded by link, scaled to the height it is given.
class LinkedImage final : public QLabel {
public:
    LinkedImage(const QString &link, int height, QWidget *parent) : QLabel(parent)
    {
        setObjectName(u"resultImage"_s);
        setAlignment(Qt::AlignCenter);
        setFixedHeight(height);
        style::addClass(this, u"surface radius-sm"_s);
        // The coroutine outlives this constructor and perhaps the label, so it gets a guarded
        // pointer. Everything it needs is passed as parameters, which are copied into the
        // coroutine's frame; captures would die with the temporary lambda at the first suspension.
        QPointer<QLabel> self = this;
        detached_task::runDetached(
            [](QPointer<QLabel> target, QString address, int h) -> QCoro::Task<> {
                QPixmap pixmap;
                try {
                    pixmap = co_await NetworkImageLoader::instance().load(address);
                } catch (...) {
                    // A picture that cannot be fetched leaves its frame empty.
                    co_return;
                }
                if (!target || pixmap.isNull())
                    co_return;
                // A 4000 by 3000 picture becomes 960 by 720 here, and then about 347 by 260 in a
                // frame 260 high. A small one skips this step but is still enlarged to the height:
                // 500 by 200 becomes 650 by 260.
                const QPixmap decoded = pixmap.width() > kDecodeWidth ? pixmap.scaledToWidth(kDecodeWidth, Qt::SmoothTransformation)
                                                                      : pixmap;
                target->setPixmap(decoded.scaledToHeight(h, Qt::SmoothTransformation));
            }(self, link, height),
            u"ResultPage.image"_s);
    }
};

// "Watch & download": opens the video with the system's player.
class VideoBanner final : public QFrame {
public:
    VideoBanner(QString link, QWidget *parent) : QFrame(parent), _link(std::move(link))
    {
        setObjectName(u"videoBanner"_s);
        setAccessibleName(u"Watch & download"_s);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(kBannerHeight);
        style::addClass(this, u"surface radius-lg"_s);
        auto *column = new QVBoxLayout(this);
        column->addStretch(1);
        column->addWidget(new IconView(AppIcon::playScreen, ColorRole::primary, 44, this), 0, Qt::AlignHCenter);
        auto *text = label(u"Watch & download"_s, u"body-md-medium"_s, this);
        text->setAlignment(Qt::AlignCenter);
        column->addWidget(text);
        column->addStretch(1);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton)
            link_opener::openLink(this, _link);
    }

private:
    QString _link;
};

} // namespace

// Builds the card from top to bottom: heading, one kind of media, text, then the buttons. Each
// part is left out when the record has nothing for it.
_RecordCard::_RecordCard(QJsonObject record, QString table, std::optional<QString> heading, ZodezerOvudKept kept,
                         QWidget *parent)
    : QWidget(parent), _record(std::move(record)), _table(std::move(table))
{
    setObjectName(u"recordCard"_s);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *card = new QFrame(this);
    style::addClass(card, u"card"_s);
    outer->addWidget(card);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(18, 16, 18, 16);
    column->setSpacing(12);
    if (heading)
        column->addWidget(label(*heading, u"title-sm"_s, card));

    const QString video = content_flow::textOf(_record.value(u"video_url"_s));
    const QStringList images = content_flow::recordImageLinks(_record);
    const QString image = content_flow::textOf(_record.value(u"image_url"_s));
    // Only the first kind found is shown: a video wins over slides, and slides win over a single
    // image.
    if (!video.isEmpty()) {
        column->addWidget(new VideoBanner(video, card));
    } else if (!images.isEmpty()) {
        auto *pager = new QScrollArea(card);
        pager->setObjectName(u"slidePager"_s);
        pager->setFrameShape(QFrame::NoFrame);
        // The extra 14 pixels give a horizontal scroll bar some room below the pictures; the
        // vertical one is switched off.
        pager->setFixedHeight(kPagerHeight + 14);
        pager->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        style::addClass(pager, u"transparent"_s);
        // Created without a parent because setWidget() below hands it to the scroll area, which
        // then owns it.
        auto *strip = new QWidget;
        auto *row = new QHBoxLayout(strip);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        for (const QString &link : images)
            row->addWidget(new LinkedImage(link, kPagerHeight, strip));
        // Takes up the spare width, so a few slides stay together at the left.
        row->addStretch(1);
        pager->setWidget(strip);
        pager->setWidgetResizable(true);
        column->addWidget(pager);
    } else if (!image.isEmpty()) {
        column->addWidget(new LinkedImage(image, kPagerHeight, card));
    }

    const QString text = content_flow::recordText(_record);
    if (!text.isEmpty()) {
        auto *body = label(text, u"body-lg"_s, card);
        body->setObjectName(u"recordText"_s);
        body->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(body);
    }
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    if (!text.isEmpty()) {
        auto *copy = outlined(u"Copy"_s, card);
        // The text is captured by value, as the click comes long after the constructor's local is
        // gone.
        connect(copy, &QPushButton::clicked, this, [this, text] {
            QGuiApplication::clipboard()->setText(text);
            showVSnackBar(this, u"Copied."_s);
        });
        buttons->addWidget(copy);
    }
    const PostMediaType media = !video.isEmpty()                         ? PostMediaType::video
                                : (!image.isEmpty() || !images.isEmpty()) ? PostMediaType::image
                                                                          : PostMediaType::text;
    post_this_sheet::PostThisInput input;
    // The order differs from the display above: a single image goes before the first slide here.
    // value(0) gives an empty string for an empty list, so a record without media ends with no
    // link.
    const QString link = !video.isEmpty() ? video : !image.isEmpty() ? image : images.value(0);
    if (!link.isEmpty())
        input.resultUrl = link;
    if (!text.isEmpty())
        input.suggestedText = text;
    // An unsaved result's media is held by the backend only for a while: a post of it would
    // link to nothing once it is gone.
    if (kept == ZodezerOvudKept::Saved || link.isEmpty()) {
        // An empty link means the post is text alone, so it can be offered even for a result that
        // was not saved.
        auto *post = outlined(u"Post this"_s, card);
        connect(post, &QPushButton::clicked, this, [this, media, input] {
            detached_task::runDetached(post_this_sheet::showPostThisSheet(this, media, input), u"ResultPage.post"_s);
        });
        buttons->addWidget(post);
    }
    buttons->addStretch(1);
    column->addLayout(buttons);
    // A single slide gets no archive button.
    if (images.size() >= 2) {
        auto *zip = outlined(u"Download all slides (.zip)"_s, card);
        zip->setObjectName(u"downloadZipButton"_s);
        connect(zip, &QPushButton::clicked, this, [this, zip] {
            detached_task::runDetached(_downloadZip(zip), u"ResultPage.zip"_s);
        });
        column->addWidget(zip);
    }
}

QCoro::Task<> _RecordCard::_downloadZip(QPushButton *button)
{
    // Fetched here with the bearer token and saved through the save dialog: the archive's
    // route needs the sign-in, which a browser would not carry.
    QPointer self = this;
    // The button has its own guard because it is enabled again at the very end, after success,
    // failure or a save that did not happen. Turning it off first prevents a second download while
    // this one runs.
    QPointer<QPushButton> guard = button;
    button->setEnabled(false);
    try {
        const QByteArray archive =
            co_await ZodezerOvudService::downloadSlidesZip(_table, content_flow::textOf(_record.value(u"id"_s)));
        if (!self)
            co_return;
        // Saving is a second wait, so self is checked once more afterwards. When nothing was saved
        // there is no message, and the button simply becomes usable again.
        const auto saved = co_await save_file_io::saveFileBytesTo(archive, u"slides.zip"_s);
        if (self && saved)
            showVSnackBar(this, u"Slides saved."_s);
    } catch (const AppError &error) {
        // An AppError brings a message that can be shown; anything else falls to the general
        // wording below.
        if (self)
            showVSnackBar(this, u"Download failed: "_s + error.message(), SnackBarOptions{}.withIsError(true));
    } catch (...) {
        if (self)
            showVSnackBar(this, u"Download failed."_s, SnackBarOptions{}.withIsError(true));
    }
    if (guard)
        guard->setEnabled(true);
}

// Builds the page even when there are no records: the header stays, a card explains what happened,
// and the actions card is reduced to its Done button.
ZodezerOvudResultPage::ZodezerOvudResultPage(ZodezerOvudType contentType, QList<QJsonObject> records,
                                             std::optional<Workspace> workspace, QString table, ZodezerOvudKept kept,
                                             QWidget *parent)
    : QWidget(parent)
    , _contentType(std::move(contentType))
    , _records(std::move(records))
    , _workspace(std::move(workspace))
    , _table(std::move(table))
    , _kept(kept)
{
    auto *frame = new PageFrame(this, u"ZodezerOvudResultPage"_s,
                                {.title = u"Ready"_s, .back = false, .maxWidth = kResultBodyWidth});
    // value(0) returns an empty object when there are no records, so the reads that follow need no
    // check of their own.
    const QJsonObject first = _records.value(0);
    const QString projectId = content_flow::recordProjectId(first);
    // A result kept nowhere has no project to share.
    if (!_records.isEmpty() && !projectId.isEmpty() && _kept == ZodezerOvudKept::Saved) {
        auto *share = frame->addIconAction(AppIcon::link, u"Share with QR Code"_s, u"shareButton"_s);
        share->setAccessibleName(u"Share with QR Code"_s);
        // The share dialog needs a name, so a record whose project has none goes by the label of
        // the content type.
        QString name = content_flow::recordProjectName(first);
        if (name.isEmpty())
            name = _contentType.label;
        connect(share, &QToolButton::clicked, this, [this, projectId, name] {
            detached_task::runDetached(public_share_dialog::showPublicShareModal(this, projectId, name),
                                            u"ResultPage.share"_s);
        });
    }

    // Holds the results and the actions card. It gets no layout here, because relayout() makes one
    // to suit the width.
    _body = new QWidget;
    _main = new QWidget(_body);
    auto *main = new QVBoxLayout(_main);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(16);
    main->addWidget(buildHeader(_main));
    if (_records.isEmpty()) {
        auto *empty = new QFrame(_main);
        empty->setObjectName(u"missingResult"_s);
        style::addClass(empty, u"card"_s);
        auto *emptyColumn = new QVBoxLayout(empty);
        emptyColumn->setContentsMargins(18, 16, 18, 16);
        emptyColumn->addWidget(
            label(_kept == ZodezerOvudKept::Saved
                      ? u"This finished generating, but the result couldn't be loaded here — check "_s
                            + (_workspace ? u"the workspace's drafts"_s : u"your projects list"_s) + u" for it."_s
                      : u"This finished generating, but the result couldn't be loaded here, and incognito mode kept "
                        "no copy of it."_s,
                  u"body-md"_s, empty));
        main->addWidget(empty);
    }
    for (qsizetype i = 0; i < _records.size(); ++i) {
        std::optional<QString> heading;
        // Numbering starts at 1 for the reader: the first of three records is headed "Version 1 of
        // 3". A lone record has no heading.
        if (_records.size() >= 2)
            heading = u"Version %1 of %2"_s.arg(i + 1).arg(_records.size());
        main->addWidget(new _RecordCard(_records.at(i), _table, heading, _kept, _main));
    }
    _actionsCard = buildActions(_body);

    frame->body()->addWidget(_body);
    // Must come after _main and _actionsCard are both built, since it places them. This first call
    // creates the layout whatever the width; later resizes correct the arrangement.
    relayout();
}

QWidget *ZodezerOvudResultPage::buildHeader(QWidget *parent)
{
    auto *header = new QWidget(parent);
    auto *column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(new IconView(AppIcon::checkCircle, ColorRole::success, 26, header));
    auto *title = label(_contentType.label + u" generated"_s, u"heading-sm"_s, header);
    title->setObjectName(u"resultTitle"_s);
    row->addWidget(title, 1);
    column->addLayout(row);
    // The unsaved case is tested first, so an incognito result is not said to be in a workspace's
    // drafts even when a workspace is set.
    const QString savedText = _kept == ZodezerOvudKept::NotSaved ? u"Incognito mode is on: this was not saved."_s
                              : _workspace ? u"Saved to "_s + _workspace->name + u"'s drafts."_s
                                           : u"Saved to your projects."_s;
    auto *saved = label(savedText, u"body-md"_s, header);
    saved->setObjectName(u"savedTo"_s);
    column->addWidget(saved);
    return header;
}

// Adds the actions from the least demanding to the most: some need just text, others a saved
// record with an id, a workspace, or both. With several versions, all of them use the first one.
QWidget *ZodezerOvudResultPage::buildActions(QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(u"actionsCard"_s);
    style::addClass(card, u"card"_s);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(18, 16, 18, 16);
    column->setSpacing(10);
    column->addWidget(label(u"Actions & Export"_s, u"title-md"_s, card));
    const std::optional<QString> workspaceId = _workspace ? std::optional<QString>(_workspace->id) : std::nullopt;
    if (!_records.isEmpty()) {
        const QJsonObject first = _records.first();
        const QString text = content_flow::recordText(first);
        const QString recordId = content_flow::textOf(first.value(u"id"_s));
        if (!text.isEmpty()) {
            QString projectName = content_flow::recordProjectName(first);
            if (projectName.isEmpty())
                projectName = _contentType.label + u" Project"_s;
            const QString projectId = content_flow::recordProjectId(first);
            // The project id is handed over only for a saved result that has one; otherwise the
            // bar gets the text and names without a project.
            column->addWidget(new ExportActionBar(text, _contentType.label.toLower() + u"_vantrelai.txt"_s, projectName,
                                                  projectId.isEmpty() || _kept != ZodezerOvudKept::Saved
                                                      ? std::nullopt
                                                      : std::optional<QString>(projectId),
                                                  card));
            auto *repurpose = outlined(u"Repurpose for other platforms"_s, card);
            // A click may come at any later time, so the text and workspace id are copied into the
            // handler. Without a workspace the page receives an empty id.
            connect(repurpose, &QPushButton::clicked, this, [this, text, workspaceId] {
                pages::PageArgs args;
                args.workspaceId = workspaceId.value_or(QString());
                args.extra.insert(u"initialScript"_s, text);
                args.extra.insert(u"projectName"_s, _contentType.label);
                project_widgets::openPageDetached(this, u"ContentRepurposingPage"_s, args);
            });
            column->addWidget(repurpose);
        }
        // A skill and an export read the stored record.
        if (!text.isEmpty() && !recordId.isEmpty() && _kept == ZodezerOvudKept::Saved) {
            auto *skill = outlined(u"Create Skill from this"_s, card);
            connect(skill, &QPushButton::clicked, this, [this, recordId, workspaceId] {
                detached_task::runDetached(create_skill_sheet::showCreateSkillSheet(
                                                    this, recordId, _contentType.label + u" Style"_s, _table, workspaceId),
                                                u"ResultPage.skill"_s);
            });
            column->addWidget(skill);
            // The Notion export needs a workspace id besides the stored record, so a saved
            // personal result gets the skill button but not this one.
            if (_workspace)
                column->addWidget(new _NotionExportButton(_workspace->id, recordId, _table, text, card));
        }
        // The event is made from the text itself and not from a stored record, so an unsaved
        // result can be scheduled too, provided there is a workspace.
        if (!text.isEmpty() && _workspace) {
            QString title = content_flow::textOf(first.value(u"title"_s));
            if (title.isEmpty())
                title = _contentType.label + u" Draft"_s;
            column->addWidget(new _GCalendarScheduleButton(_workspace->id, title, text, card));
        }
    }
    // Outside the check for records, so the page can be left even when nothing could be loaded.
    auto *done = new GradientButton(u"Done"_s, [this] { _finish(); }, card);
    done->setObjectName(u"doneButton"_s);
    column->addWidget(done);
    return card;
}

// Switches between two columns and one as the width crosses the threshold.
void ZodezerOvudResultPage::relayout()
{
    const bool wide = width() >= kResultSideBySideFrom;
    // Nothing is done while the mode stays the same: growing from 810 to 900 changes nothing, but
    // going from 790 to 810 rebuilds. The test for a layout lets the first call through even when
    // the mode equals the initial value.
    if (_body->layout() && wide == _sideBySide)
        return;
    _sideBySide = wide;
    // A widget can have just one layout, so the old one must go before the next is made. Deleting
    // it leaves the two cards alive, as they are children of _body and not of the layout.
    delete _body->layout();
    QBoxLayout *box = wide ? static_cast<QBoxLayout *>(new QHBoxLayout(_body)) : new QVBoxLayout(_body);
    box->setContentsMargins(0, 8, 0, 8);
    box->setSpacing(24);
    // Side by side, the columns share the width 6 to 4: a body of 1024 leaves 1000 after the gap,
    // about 600 and 400. Aligning to the top keeps a short card from being stretched to the height
    // of its neighbour.
    box->addWidget(_main, wide ? 6 : 0, Qt::AlignTop);
    box->addWidget(_actionsCard, wide ? 4 : 0, Qt::AlignTop);
}

void ZodezerOvudResultPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

// For use inside another page: hides the title bar and the Done button, or brings them back. Both
// are looked up among the children, so the button depends on the object name given in
// buildActions().
void ZodezerOvudResultPage::setEmbedded(bool embedded)
{
    if (auto *frame = findChild<PageFrame *>())
        frame->titleBar()->setVisible(!embedded);
    if (auto *done = findChild<QWidget *>(u"doneButton"_s))
        done->setVisible(!embedded);
}

void ZodezerOvudResultPage::_finish()
{
    content_flow::finishWizard(this);
}
