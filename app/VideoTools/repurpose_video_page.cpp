/*
 * Offers a form for turning a long video into a short clip: a link, a choice of ratio and a button
 * that starts the job. The constructor stacks the cards into the base page's frame. The chosen
 * ratio lives in _targetFormat, which the tiles, the request and the status cards read.
 * runGenerate serves both the button and the failed card's retry; it starts _generateShorts, which
 * checks the link and hands the request body to the base class. From there the base class calls
 * back for a card that suits the job's state.
 */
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


RepurposeVideoPage::RepurposeVideoPage(QString workspaceId, QWidget *parent)
    : VideoJobToolPage(video_job_tool::repurposing(), std::move(workspaceId), parent)
{
    // buildFrame creates the column that addFormWidget writes to, so it comes first. The banner
    // goes straight into that column and is therefore not hidden together with the form.
    auto *body = buildFrame(u"Repurpose to Shorts"_s);
    body->addWidget(_buildHeaderBanner());
    addFormWidget(_buildInputCard());
    addFormWidget(_buildFormatSelectorCard());
    _generateButton = new GradientButton(u"Generate Shorts"_s, [this] { runGenerate(); });
    _generateButton->setObjectName(u"generateShortsButton"_s);
    addFormWidget(_generateButton);
    addFormWidget(_buildWorkflowExplanation());
    // Has to come last: it places the status card below what was added so far, and its first
    // refresh already calls refreshForm on this class.
    finishLayout();
}

const QList<std::pair<QString, QString>> &RepurposeVideoPage::targetFormats()
{
    // Built once on the first call, so the returned reference stays valid. The first string of a
    // pair is both the tile's text and the value sent as target_format.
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
    return buildLinkCard({.title = u"Source Video URL"_s,
                          .hint = u"https://www.youtube.com/watch?v=... or MP4 URL"_s,
                          .line = u"Paste any YouTube video, podcast episode, or webinar link to extract top highlights."_s,
                          .loadSample = [this] { _loadSampleUrl(); }});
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
        // refreshForm finds out through this property which ratio a tile stands for.
        tile->setProperty("format", value);
        content->addWidget(video_job_ui::ratioIcon(value, tile), 0, Qt::AlignHCenter);
        auto *name = video_job_ui::tileLabel(value, u"title-sm"_s);
        name->setAlignment(Qt::AlignCenter);
        content->addWidget(name);
        auto *line = new ElidedLabel(description);
        // Lets a click on the description through to the tile beneath it.
        line->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->setAlignment(Qt::AlignCenter);
        style::setClass(line, u"body-sm"_s);
        content->addWidget(line);
        // The handler keeps its own copy of the value, because the loop's binding is gone by the
        // time of a click.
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

// Sets the tiles from _targetFormat alone, so a click on the chosen tile leaves it chosen and two
// can't be checked together.
void RepurposeVideoPage::refreshForm()
{
    for (auto *tile : _formatTiles) {
        tile->setChecked(tile->property("format").toString() == _targetFormat);
        tile->update();
        for (auto *child : tile->findChildren<QWidget *>())
            child->update();
    }
}

// The value is taken as given; one that is not in targetFormats() would leave no tile checked.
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
    // checkedLink has already told the user what is wrong, so an empty answer just ends the run.
    const auto link = checkedLink();
    if (!link)
        co_return;
    // The workspace id is not set here; submitJson adds it.
    const QJsonObject body{{u"video_url"_s, *link}, {u"target_format"_s, _targetFormat}};
    co_await submitJson(body);
}

QWidget *RepurposeVideoPage::buildProgressCard()
{
    return buildProgressCardFrame(
        {.queuedTitle = u"Repurpose Job Queued"_s,
         .busyTitle = u"Extracting Viral Shorts"_s,
         .badge = _targetFormat,
         .note = u"yt-dlp download & FFmpeg rendering in worker queue. You can leave this page safely."_s});
}

QWidget *RepurposeVideoPage::buildCompletedCard()
{
    return buildCompletedCardFrame({.title = u"Short Generated Successfully!"_s,
                                    .line = u"High-retention vertical clip cropped to "_s + _targetFormat,
                                    .notice = u"Short ready — open in external player"_s,
                                    .anotherLabel = u"Repurpose Another"_s,
                                    .anotherObjectName = u"repurposeAnotherButton"_s,
                                    .ratio = _targetFormat == u"9:16"_s ? 9.0 / 16.0 : 16.0 / 9.0});
}

QWidget *RepurposeVideoPage::buildFailedCard()
{
    // A retry reads the link and the ratio again instead of repeating the old request. The
    // fallback text shows only if the failure left no message.
    return buildFailedCardFrame({.title = u"Repurposing Failed"_s,
                                 .fallback = u"An unexpected error occurred while extracting shorts."_s,
                                 .retry = [this] { runGenerate(); }});
}
