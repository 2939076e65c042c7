#include "VideoTools/repurpose_video_page.h"

#include "Components/long_form_common.h"
#include "Components/studio_widgets.h"
#include "Services/Backend/backend_request.h"
#include "Theme/style.h"
#include "UI/Buttons/gradient_button.h"
#include "UI/Inputs/v_field.h"
#include "UI/Layout/elided_label.h"
#include "UI/icon_view.h"
#include "Utils/detached_task.h"
#include "VideoTools/video_job_tool_widgets.h"

#include <QBoxLayout>
#include <QFrame>
#include <QJsonObject>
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
    RatioFrame(double ratio) : _ratio(ratio)
    {
        setObjectName(u"previewFrame"_s);
        setStyleSheet(u"QFrame#previewFrame { background: black; border-radius: 12px; }"_s);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        setMinimumHeight(ratio < 1 ? 420 : 220);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return qMin(int(width / _ratio), 520); }
    QSize sizeHint() const override { return {360, heightForWidth(360)}; }

private:
    double _ratio;
};

} // namespace

RepurposeVideoPage::RepurposeVideoPage(QString workspaceId, QWidget *parent)
    : VideoJobToolPage(video_job_tool::repurposing(), std::move(workspaceId), parent)
{
    auto *body = buildFrame(u"Repurpose to Shorts"_s);
    body->addWidget(_buildHeaderBanner());
    addFormWidget(_buildInputCard());
    addFormWidget(_buildFormatSelectorCard());
    _generateButton = new GradientButton(u"Generate Shorts"_s, [this] { runGenerate(); });
    _generateButton->setObjectName(u"generateShortsButton"_s);
    addFormWidget(_generateButton);
    addFormWidget(_buildWorkflowExplanation());
    finishLayout();
}

const QList<std::pair<QString, QString>> &RepurposeVideoPage::targetFormats()
{
    static const QList<std::pair<QString, QString>> formats{
        {u"9:16"_s, u"Shorts, Reels, TikTok"_s},
        {u"1:1"_s, u"LinkedIn & IG Feed"_s},
        {u"16:9"_s, u"Clips & Highlights"_s},
    };
    return formats;
}

QString RepurposeVideoPage::sampleUrl()
{
    return video_job_tool::sampleLink(u"/watch?v=vantrel-long-talk"_s);
}

QWidget *RepurposeVideoPage::_buildHeaderBanner()
{
    return studio_ui::banner(AppIcon::video, u"Long-to-Shorts Repurposer"_s,
                             u"Transform long videos into viral vertical Shorts"_s);
}

QWidget *RepurposeVideoPage::_buildInputCard()
{
    QVBoxLayout *column = nullptr;
    auto *card = studio_ui::card(&column, u"inputCard"_s);
    auto *header = new QHBoxLayout;
    header->addWidget(studio_ui::heading(u"Source Video URL"_s), 1);
    auto *sample = studio_ui::textButton(AppIcon::sparkles, u"Sample Video"_s, [this] { _loadSampleUrl(); });
    sample->setObjectName(u"sampleVideoButton"_s);
    header->addWidget(sample);
    auto *paste = studio_ui::textButton(AppIcon::copy, u"Paste"_s, [this] { _pasteFromClipboard(); });
    paste->setObjectName(u"pasteButton"_s);
    header->addWidget(paste);
    column->addLayout(header);

    auto *fieldRow = new QHBoxLayout;
    fieldRow->setSpacing(6);
    _urlController = new VField(VFieldOptions{}
                                    .withHint(u"https://www.youtube.com/watch?v=... or MP4 URL"_s)
                                    .withIcon(AppIcon::link)
                                    .withOnChanged([this](const QString &) { refreshForm(); }));
    _urlController->setObjectName(u"videoUrlField"_s);
    fieldRow->addWidget(_urlController, 1);
    _clearButton = studio_ui::iconButton(AppIcon::close, u"Clear"_s, [this] { _urlController->clear(); });
    _clearButton->setObjectName(u"clearUrlButton"_s);
    fieldRow->addWidget(_clearButton, 0, Qt::AlignVCenter);
    column->addLayout(fieldRow);
    column->addWidget(label(u"Paste any YouTube video, podcast episode, or webinar link to extract top highlights."_s,
                            u"body-sm"_s));
    return card;
}

QWidget *RepurposeVideoPage::_buildFormatSelectorCard()
{
    QVBoxLayout *column = nullptr;
    auto *card = studio_ui::card(&column, u"formatCard"_s);
    column->addWidget(studio_ui::heading(u"Target Video Ratio"_s));
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    for (const auto &[value, description] : targetFormats()) {
        QVBoxLayout *content = nullptr;
        auto *tile = video_job_ui::tile(u"format-"_s + value, &content);
        tile->setProperty("format", value);
        content->addWidget(video_job_ui::ratioIcon(value, tile), 0, Qt::AlignHCenter);
        auto *name = video_job_ui::tileLabel(value, u"title-sm"_s);
        name->setAlignment(Qt::AlignCenter);
        content->addWidget(name);
        auto *line = new ElidedLabel(description);
        line->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->setAlignment(Qt::AlignCenter);
        style::setClass(line, u"body-sm"_s);
        content->addWidget(line);
        connect(tile, &QPushButton::clicked, this, [this, value = value] { setTargetFormat(value); });
        _formatTiles.append(tile);
        row->addWidget(tile, 1);
    }
    column->addLayout(row);
    return card;
}

QWidget *RepurposeVideoPage::_buildWorkflowExplanation()
{
    QVBoxLayout *column = nullptr;
    auto *card = studio_ui::card(&column, u"workflowExplanation"_s, 12);
    column->addWidget(studio_ui::heading(u"Automated Highlight Extraction"_s));
    column->addWidget(video_job_ui::step(1, u"Speech Recognition"_s,
                                         u"Whisper extracts word-level timestamps and tone velocity."_s));
    column->addWidget(video_job_ui::step(2, u"Retention AI Scoring"_s,
                                         u"Identifies punchy 30-60 second clips with viral hook potential."_s));
    column->addWidget(video_job_ui::step(3, u"Smart Crop & Captions"_s,
                                         u"Re-centers speaker into vertical frame and renders animated subtitles."_s));
    return card;
}

void RepurposeVideoPage::refreshForm()
{
    if (_clearButton)
        _clearButton->setVisible(!_urlController->text().isEmpty());
    for (auto *tile : _formatTiles) {
        tile->setChecked(tile->property("format").toString() == _targetFormat);
        tile->update();
        for (auto *child : tile->findChildren<QWidget *>())
            child->update();
    }
}

void RepurposeVideoPage::setTargetFormat(const QString &format)
{
    _targetFormat = format;
    refreshForm();
}

void RepurposeVideoPage::_loadSampleUrl()
{
    _urlController->setText(sampleUrl());
}

void RepurposeVideoPage::runGenerate()
{
    detached_task::runDetached(_generateShorts(), u"RepurposeVideoPage::generateShorts"_s);
}

QCoro::Task<> RepurposeVideoPage::_generateShorts()
{
    const QString link = linkText();
    if (link.isEmpty()) {
        showMessage(tool().emptyLinkText);
        co_return;
    }
    if (!video_job_tool::isWebSchemeLink(link)) {
        showMessage(u"Please enter a valid HTTP or HTTPS video URL."_s);
        co_return;
    }
    const QString format = _targetFormat;
    const auto timeout = tool().timeout;
    const auto path = tool().path;
    const RequestBuilder build = [link, format, timeout, path](const QString &workspaceId) {
        return backend_request::Request{.method = "POST",
                                        .path = path,
                                        .body = QJsonObject{{u"workspace_id"_s, workspaceId},
                                                            {u"video_url"_s, link},
                                                            {u"target_format"_s, format}},
                                        .timeout = timeout};
    };
    co_await submit(build);
}

QWidget *RepurposeVideoPage::buildProgressCard()
{
    QVBoxLayout *column = nullptr;
    auto *card = studio_ui::card(&column, u"progressCard"_s, 12);
    auto *top = new QHBoxLayout;
    top->setSpacing(12);
    auto *ring = new ProgressRing;
    ring->setObjectName(u"progressIndicator"_s);
    ring->setFixedSize(48, 48);
    ring->setValue(progress() >= 1 ? progress() / 100.0 : -1.0, {});
    top->addWidget(ring, 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *title = label(status() == JobStatus::queued ? u"Repurpose Job Queued"_s : u"Extracting Viral Shorts"_s,
                        u"title-sm"_s);
    title->setObjectName(u"progressTitle"_s);
    titles->addWidget(title);
    if (jobId()) {
        auto *job = label(u"Job ID: "_s + video_job_tool::shortJobId(*jobId()), u"caption"_s);
        job->setObjectName(u"jobIdLabel"_s);
        titles->addWidget(job);
    }
    top->addLayout(titles, 1);
    auto *chip = label(_targetFormat, u"overline text-accent"_s);
    chip->setObjectName(u"formatChip"_s);
    top->addWidget(chip, 0, Qt::AlignTop);
    column->addLayout(top);
    auto *bar = new QProgressBar;
    bar->setObjectName(u"progressBar"_s);
    bar->setRange(0, 100);
    bar->setValue(progress());
    bar->setTextVisible(false);
    column->addWidget(bar);
    auto *row = new QHBoxLayout;
    auto *message = new ElidedLabel(progressMessage());
    message->setObjectName(u"progressMessage"_s);
    style::setClass(message, u"body-sm"_s);
    row->addWidget(message, 1);
    auto *percent = label(u"%1%"_s.arg(progress()), u"body-sm-medium"_s);
    percent->setObjectName(u"progressPercent"_s);
    row->addWidget(percent);
    column->addLayout(row);
    auto *note = new QHBoxLayout;
    note->addWidget(new IconView(AppIcon::upload, ColorRole::textTertiary, 16), 0, Qt::AlignTop);
    note->addWidget(label(u"yt-dlp download & FFmpeg rendering in worker queue. You can leave this page safely."_s,
                          u"caption"_s),
                    1);
    column->addLayout(note);
    return card;
}

QWidget *RepurposeVideoPage::buildCompletedCard()
{
    QVBoxLayout *column = nullptr;
    auto *card = studio_ui::card(&column, u"completedCard"_s, 12);
    auto *top = new QHBoxLayout;
    top->setSpacing(12);
    top->addWidget(new IconView(AppIcon::checkCircle, ColorRole::success, 28), 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(label(u"Short Generated Successfully!"_s, u"title-sm"_s));
    titles->addWidget(label(u"High-retention vertical clip cropped to "_s + _targetFormat, u"body-sm"_s));
    top->addLayout(titles, 1);
    const QString link = result().video;
    auto *copy = studio_ui::iconButton(AppIcon::copy, u"Copy Video Link"_s, [this, link] { copyResult(link); });
    copy->setObjectName(u"copyVideoLinkButton"_s);
    top->addWidget(copy, 0, Qt::AlignTop);
    column->addLayout(top);

    if (QWidget *preview = buildPreviewView()) {
        column->addWidget(preview);
    } else {
        auto *frame = new RatioFrame(_targetFormat == u"9:16"_s ? 9.0 / 16.0 : 16.0 / 9.0);
        auto *inside = new QVBoxLayout(frame);
        inside->setAlignment(Qt::AlignCenter);
        if (videoFailed()) {
            inside->addWidget(new IconView(AppIcon::playScreen, ColorRole::textOnPrimary, 56), 0, Qt::AlignHCenter);
            auto *notice = new QLabel(u"Short ready — open in external player"_s);
            notice->setObjectName(u"previewNotice"_s);
            notice->setStyleSheet(u"color: white;"_s);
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
    }
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    auto *open = new QPushButton(u"Open / Download"_s);
    open->setObjectName(u"openDownloadButton"_s);
    style::setClass(open, u"primary"_s);
    open->setCursor(Qt::PointingHandCursor);
    connect(open, &QPushButton::clicked, this, [this, link] { openResult(link); });
    buttons->addWidget(open, 1);
    auto *another = new QPushButton(u"Repurpose Another"_s);
    another->setObjectName(u"repurposeAnotherButton"_s);
    another->setCursor(Qt::PointingHandCursor);
    connect(another, &QPushButton::clicked, this, [this] { _resetForm(); });
    buttons->addWidget(another, 1);
    column->addLayout(buttons);
    return card;
}

QWidget *RepurposeVideoPage::buildFailedCard()
{
    QVBoxLayout *column = nullptr;
    auto *card = studio_ui::card(&column, u"failedCard"_s, 12);
    auto *top = new QHBoxLayout;
    top->addWidget(new IconView(AppIcon::errorCircle, ColorRole::error, 28));
    top->addWidget(label(u"Repurposing Failed"_s, u"title-sm text-error"_s), 1);
    column->addLayout(top);
    auto *detail = label(errorMessage().value_or(u"An unexpected error occurred while extracting shorts."_s), u"body-md"_s);
    detail->setObjectName(u"errorMessage"_s);
    column->addWidget(detail);
    auto *buttons = new QHBoxLayout;
    auto *retry = new QPushButton(u"Try Again"_s);
    retry->setObjectName(u"tryAgainButton"_s);
    style::setClass(retry, u"primary"_s);
    retry->setCursor(Qt::PointingHandCursor);
    connect(retry, &QPushButton::clicked, this, [this] { runGenerate(); });
    buttons->addWidget(retry, 1);
    auto *back = new QPushButton(u"Back"_s);
    back->setObjectName(u"backButton"_s);
    back->setCursor(Qt::PointingHandCursor);
    connect(back, &QPushButton::clicked, this, [this] { _resetForm(); });
    buttons->addWidget(back, 1);
    column->addLayout(buttons);
    return card;
}
