// The cards of the video job tools that show their form only while idle: the link card and the
// progress, completed and failed cards, each filled with a tool's texts.
#include "VideoTools/video_job_tool_page.h"

#include "Utils/detached_task.h"

#include "Components/long_form_common.h"
#include "Components/studio_widgets.h"
#include "Theme/style.h"
#include "UI/Inputs/v_field.h"
#include "UI/Layout/elided_label.h"
#include "UI/icon_view.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

using namespace Qt::StringLiterals;
using long_form_ui::label;
using video_job_tool::JobStatus;

namespace {

// Keeps a black frame at a ratio of its width.
class RatioFrame final : public QFrame {
public:
    explicit RatioFrame(double ratio) : _ratio(ratio)
    {
        setObjectName(u"previewFrame"_s);
        style::setClass(this, u"video-preview-frame"_s);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        // A ratio below 1 is a portrait frame and gets the taller minimum; a square one, at
        // exactly 1, counts as landscape here.
        setMinimumHeight(ratio < 1 ? 420 : 220);
    }
    bool hasHeightForWidth() const override { return true; }
    // The ratio is width over height and divides, so it must be above zero. At a width of 360,
    // 9:16 gives 360 / 0.5625 = 640, which the cap lowers to 520; 16:9 gives 202.5, cut to 202,
    // which is under the minimum of 220 set in the constructor.
    int heightForWidth(int width) const override { return qMin(int(width / _ratio), 520); }
    QSize sizeHint() const override { return {360, heightForWidth(360)}; }

private:
    double _ratio;
};

// The button has no parent yet; it gets one when its row is put into a card.
QPushButton *actionButton(const QString &text, const QString &objectName, bool primary)
{
    auto *button = new QPushButton(text);
    button->setObjectName(objectName);
    if (primary)
        style::setClass(button, u"primary"_s);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

// Besides building the card this sets _urlController and _uploadButton, which linkText,
// _pasteFromClipboard and _uploadVideoFile work on. A page that never calls it has no link field.
QWidget *VideoJobToolPage::buildLinkCard(const LinkCard &texts)
{
    QVBoxLayout *column = nullptr;
    auto *card = studio_ui::card(&column, u"inputCard"_s);
    auto *header = new QHBoxLayout;
    header->addWidget(studio_ui::heading(texts.title), 1);
    auto *sample = studio_ui::textButton(texts.sampleIcon, u"Sample Video"_s, texts.loadSample);
    sample->setObjectName(u"sampleVideoButton"_s);
    header->addWidget(sample);
    // The upload is a coroutine and a click handler can't await it, so it runs detached and
    // reports its own failures.
    _uploadButton = studio_ui::textButton(AppIcon::upload, u"Upload"_s, [this] {
        detached_task::runDetached(_uploadVideoFile(), u"VideoJobToolPage::uploadVideoFile"_s);
    });
    _uploadButton->setObjectName(u"uploadVideoButton"_s);
    _uploadButton->setToolTip(u"Upload a video from this computer"_s);
    header->addWidget(_uploadButton);
    auto *paste = studio_ui::textButton(AppIcon::contentPaste, u"Paste"_s, [this] { _pasteFromClipboard(); });
    paste->setObjectName(u"pasteButton"_s);
    header->addWidget(paste);
    column->addLayout(header);

    // Each change of the text calls refreshForm, so a derived page can adapt its form to what is
    // typed.
    auto *fieldRow = new QHBoxLayout;
    fieldRow->setSpacing(6);
    // The field's own clear button stands at its end while it holds text.
    _urlController = new VField(VFieldOptions{}.withHint(texts.hint).withIcon(texts.icon).withOnChanged(
        [this](const QString &) { refreshForm(); }));
    _urlController->setObjectName(u"videoUrlField"_s);
    fieldRow->addWidget(_urlController, 1);
    column->addLayout(fieldRow);
    column->addWidget(label(texts.line, u"body-sm"_s));
    return card;
}

// The values are read once, while the card is built. Nothing here follows later changes; refresh
// builds a new card for each update instead.
QWidget *VideoJobToolPage::buildProgressCardFrame(const ProgressCard &texts)
{
    QVBoxLayout *column = nullptr;
    auto *card = studio_ui::card(&column, u"progressCard"_s, 12);
    auto *top = new QHBoxLayout;
    top->setSpacing(12);
    auto *ring = new ProgressRing;
    ring->setObjectName(u"progressIndicator"_s);
    ring->setFixedSize(48, 48);
    // The ring takes a fraction and the bar below a percentage, so a progress of 20 becomes 0.2
    // here and stays 20 there. Below 1 the ring gets -1 in place of a fraction.
    ring->setValue(progress() >= 1 ? progress() / 100.0 : -1.0, {});
    top->addWidget(ring, 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    // Only the queued state has a title of its own; submitting shares the busy title with
    // processing.
    auto *title = label(status() == JobStatus::queued ? texts.queuedTitle : texts.busyTitle, u"title-sm"_s);
    title->setObjectName(u"progressTitle"_s);
    titles->addWidget(title);
    if (jobId()) {
        auto *job = label(u"Job ID: "_s + video_job_tool::shortJobId(*jobId()), u"caption mono"_s);
        job->setObjectName(u"jobIdLabel"_s);
        titles->addWidget(job);
    }
    top->addLayout(titles, 1);
    if (!texts.badge.isEmpty()) {
        auto *chip = label(texts.badge, u"overline text-accent"_s);
        chip->setObjectName(u"progressBadge"_s);
        top->addWidget(chip, 0, Qt::AlignTop);
    }
    column->addLayout(top);
    auto *bar = new QProgressBar;
    bar->setObjectName(u"progressBar"_s);
    bar->setRange(0, 100);
    bar->setValue(progress());
    bar->setTextVisible(false);
    bar->setFixedHeight(8);
    column->addWidget(bar);
    auto *row = new QHBoxLayout;
    auto *message = new ElidedLabel(progressMessage());
    message->setObjectName(u"progressMessage"_s);
    style::setClass(message, u"body-sm"_s);
    row->addWidget(message, 1);
    // Only the %1 is replaced, and the lone percent sign after it stays: 20 gives "20%".
    auto *percent = label(u"%1%"_s.arg(progress()), u"body-sm-medium"_s);
    percent->setObjectName(u"progressPercent"_s);
    row->addWidget(percent);
    column->addLayout(row);
    // The extra widget becomes part of this card, so the caller makes a new one for each build.
    if (texts.extra)
        column->addWidget(texts.extra);
    auto *note = new QHBoxLayout;
    note->addWidget(new IconView(texts.noteIcon, ColorRole::textTertiary, 16), 0, Qt::AlignTop);
    note->addWidget(label(texts.note, u"caption"_s), 1);
    column->addLayout(note);
    return card;
}

QWidget *VideoJobToolPage::buildCompletedCardFrame(const CompletedCard &texts)
{
    QVBoxLayout *column = nullptr;
    auto *card = studio_ui::card(&column, u"completedCard"_s, 12);
    auto *top = new QHBoxLayout;
    top->setSpacing(12);
    top->addWidget(new IconView(AppIcon::checkCircle, ColorRole::success, 28), 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(label(texts.title, u"title-sm"_s));
    auto *line = label(texts.line, u"body-sm"_s);
    line->setObjectName(u"completedLine"_s);
    titles->addWidget(line);
    top->addLayout(titles, 1);
    // The handlers below copy this link, so they keep to the result this card was built for even
    // if the page's result changes.
    const QString link = result().video;
    auto *copy = studio_ui::iconButton(AppIcon::copy, u"Copy Video Link"_s, [this, link] { copyResult(link); });
    copy->setObjectName(u"copyVideoLinkButton"_s);
    top->addWidget(copy, 0, Qt::AlignTop);
    column->addLayout(top);
    if (texts.afterTitle)
        column->addWidget(texts.afterTitle);

    // The preview area has three states: the player's view once it is ready, a notice if it
    // failed, and a ring while it is still loading. The page refreshes when the player reports,
    // which swaps one for another.
    if (QWidget *preview = buildPreviewView()) {
        column->addWidget(preview);
    } else {
        auto *frame = new RatioFrame(texts.ratio);
        auto *inside = new QVBoxLayout(frame);
        inside->setAlignment(Qt::AlignCenter);
        if (videoFailed()) {
            inside->addWidget(new IconView(AppIcon::playScreen, ColorRole::textOnPrimary, 56), 0, Qt::AlignHCenter);
            auto *notice = new QLabel(texts.notice);
            notice->setObjectName(u"previewNotice"_s);
            style::setClass(notice, u"video-preview-notice"_s);
            notice->setAlignment(Qt::AlignCenter);
            inside->addWidget(notice);
        } else {
            auto *ring = new ProgressRing;
            ring->setFixedSize(48, 48);
            ring->setValue(-1, {});
            inside->addWidget(ring, 0, Qt::AlignHCenter);
        }
        column->addWidget(frame);
    }
    if (!link.isEmpty()) {
        auto *box = new QFrame;
        box->setObjectName(u"resultLinkBox"_s);
        style::setClass(box, u"surface radius-sm"_s);
        auto *row = new QHBoxLayout(box);
        row->setContentsMargins(12, 8, 12, 8);
        row->addWidget(new IconView(AppIcon::link, ColorRole::textTertiary, 16));
        auto *text = new ElidedLabel(link);
        text->setObjectName(u"resultLink"_s);
        style::setClass(text, u"mono"_s);
        row->addWidget(text, 1);
        column->addWidget(box);
        if (texts.afterLink)
            column->addWidget(texts.afterLink);
    } else {
        // Without a link the widget has no place in the card. The caller has already handed it
        // over, so it is deleted here or it would leak; deleting null does nothing.
        delete texts.afterLink;
    }
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    auto *open = actionButton(u"Open / Download"_s, u"openDownloadButton"_s, true);
    connect(open, &QPushButton::clicked, this, [this, link] { openResult(link); });
    buttons->addWidget(open, 1);
    auto *another = actionButton(texts.anotherLabel, texts.anotherObjectName, false);
    // Goes back to the idle state, where the form shows again and this card is removed.
    connect(another, &QPushButton::clicked, this, [this] { _resetForm(); });
    buttons->addWidget(another, 1);
    column->addLayout(buttons);
    return card;
}

QWidget *VideoJobToolPage::buildFailedCardFrame(const FailedCard &texts)
{
    QVBoxLayout *column = nullptr;
    auto *card = studio_ui::card(&column, u"failedCard"_s, 12);
    auto *top = new QHBoxLayout;
    top->addWidget(new IconView(AppIcon::errorCircle, ColorRole::error, 28));
    top->addWidget(label(texts.title, u"title-sm text-error"_s), 1);
    column->addLayout(top);
    // The fallback stands in only when no message was set at all; a message that is set but empty
    // is shown as it is.
    auto *detail = label(errorMessage().value_or(texts.fallback), u"body-md"_s);
    detail->setObjectName(u"errorMessage"_s);
    column->addWidget(detail);
    auto *buttons = new QHBoxLayout;
    auto *retry = actionButton(u"Try Again"_s, u"tryAgainButton"_s, true);
    // The callback is copied because texts is only borrowed for this call, while the button can be
    // clicked long after. A tool may leave it unset, and the click then does nothing.
    connect(retry, &QPushButton::clicked, this, [retry = texts.retry] {
        if (retry)
            retry();
    });
    buttons->addWidget(retry, 1);
    auto *back = actionButton(u"Back"_s, u"backButton"_s, false);
    // Leaves the failed state without sending anything. The link field keeps its text, since
    // _resetForm does not touch it.
    connect(back, &QPushButton::clicked, this, [this] { _resetForm(); });
    buttons->addWidget(back, 1);
    column->addLayout(buttons);
    return card;
}
