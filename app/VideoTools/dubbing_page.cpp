/*
 * Builds the dubbing form on top of the shared video job page and turns its fields into one job
 * request. The target language and three switches live in fields here, while the link comes from
 * the base page through checkedLink(). Choosing a language goes through selectLanguage(), which
 * stores it and has refreshForm() bring the header badge, the chips and the second pipeline step
 * into line. The start button and the failed card's retry both enter at runDubbing(), and
 * submitJson() then takes the request over. The progress, completed and failed cards only supply
 * wording and callbacks to frames built by the base page.
 */
#include "VideoTools/dubbing_page.h"

#include "Components/long_form_common.h"
#include "Components/studio_widgets.h"
#include "Theme/style.h"
#include "UI/Buttons/gradient_button.h"
#include "UI/Inputs/v_field.h"
#include "UI/Layout/flow_layout.h"
#include "UI/icon_view.h"
#include "Utils/detached_task.h"
#include "VideoTools/video_job_tool_widgets.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QFrame>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>

using namespace Qt::StringLiterals;
using long_form_ui::label;

// The selection starts as the first entry of languages(), Spanish, so moving another language to
// the top of that list changes the default. The cards read _selectedLanguage while they are built,
// so it has to be set before the body runs.
DubbingPage::DubbingPage(QString workspaceId, QWidget *parent)
    : VideoJobToolPage(video_job_tool::dubbing(), std::move(workspaceId), parent), _selectedLanguage(languages().first())
{
    auto *body = buildFrame(u"AI Video Dubbing"_s);
    body->addWidget(studio_ui::banner(AppIcon::translate, u"AI Video Dubbing & Lip-Sync"_s,
                                      u"Translate, clone voice, and lip-sync video content"_s));
    addFormWidget(buildLinkCard({.title = u"Source Video URL"_s,
                                 .hint = u"https://example.com/video.mp4"_s,
                                 .line = u"Direct MP4, MOV, or web video link containing speech to translate."_s,
                                 .sampleIcon = AppIcon::videoLibrary,
                                 .loadSample = [this] { _loadSampleVideo(); }}));
    addFormWidget(_buildLanguageSelectorCard());
    addFormWidget(_buildAdvancedOptionsCard());
    auto *start = new GradientButton(u"Start AI Dubbing"_s, [this] { runDubbing(); });
    start->setObjectName(u"startDubbingButton"_s);
    addFormWidget(start);
    addFormWidget(_buildPipelineExplanation());
    finishLayout();
}

// The list is built on the first call and then shared, so references into it stay valid until the
// program ends. It must not become empty, because the constructor takes its first entry. Codes
// must stay distinct, as selectLanguage() stops at the first match and refreshForm() marks chips
// by code.
const QList<_DubbingLanguage> &DubbingPage::languages()
{
    static const QList<_DubbingLanguage> list{
        {u"es"_s, u"Spanish"_s, u"Español"_s, u"🇪🇸"_s, u"Spain & Latin America"_s},
        {u"fr"_s, u"French"_s, u"Français"_s, u"🇫🇷"_s, u"France & Global"_s},
        {u"de"_s, u"German"_s, u"Deutsch"_s, u"🇩🇪"_s, u"Germany & Austria"_s},
        {u"hi"_s, u"Hindi"_s, u"हिन्दी"_s, u"🇮🇳"_s, u"India"_s},
        {u"ja"_s, u"Japanese"_s, u"日本語"_s, u"🇯🇵"_s, u"Japan"_s},
        {u"pt"_s, u"Portuguese"_s, u"Português"_s, u"🇧🇷"_s, u"Brazil & Portugal"_s},
        {u"it"_s, u"Italian"_s, u"Italiano"_s, u"🇮🇹"_s, u"Italy"_s},
        {u"ko"_s, u"Korean"_s, u"한국어"_s, u"🇰🇷"_s, u"South Korea"_s},
        {u"ar"_s, u"Arabic"_s, u"العربية"_s, u"🇸🇦"_s, u"Middle East & North Africa"_s},
        {u"zh"_s, u"Chinese"_s, u"中文 (普通话)"_s, u"🇨🇳"_s, u"Mandarin"_s},
        {u"ru"_s, u"Russian"_s, u"Русский"_s, u"🇷🇺"_s, u"Eastern Europe"_s},
        {u"nl"_s, u"Dutch"_s, u"Nederlands"_s, u"🇳🇱"_s, u"Netherlands & Belgium"_s},
    };
    return list;
}

// Joins flag and English name with a space, for example "🇪🇸 Spanish". The form header and the
// progress and completed cards share it, so they name the language in the same way.
QString DubbingPage::languageBadge() const
{
    return _selectedLanguage.flagEmoji + u' ' + _selectedLanguage.englishName;
}

// Makes one chip per language, in list order. The chips get no selected look here; refreshForm()
// sets the checked state, the text style and the check mark.
QWidget *DubbingPage::_buildLanguageSelectorCard()
{
    QVBoxLayout *column = nullptr;
    auto *card = studio_ui::card(&column, u"languageCard"_s);
    auto *header = new QHBoxLayout;
    header->addWidget(studio_ui::heading(u"Target Language"_s), 1);
    _languageBadge = label(languageBadge(), u"body-sm-medium text-accent"_s);
    _languageBadge->setObjectName(u"languageBadge"_s);
    header->addWidget(_languageBadge);
    column->addLayout(header);
    auto *chips = new QWidget;
    auto *flow = new FlowLayout(chips, 8, 8);
    for (const auto &language : languages()) {
        QVBoxLayout *content = nullptr;
        auto *chip = video_job_ui::tile(u"language-"_s + language.languageCode, &content);
        // The code is kept on the chip so that refreshForm() can match it with the selection
        // without relying on the chip's position.
        chip->setProperty("code", language.languageCode);
        content->setContentsMargins(10, 6, 10, 6);
        auto *row = new QHBoxLayout;
        row->setSpacing(6);
        auto *name = video_job_ui::tileLabel(language.flagEmoji + u' ' + language.englishName, u"body-sm"_s);
        name->setObjectName(u"chipName"_s);
        row->addWidget(name);
        auto *check = new IconView(AppIcon::check, ColorRole::primary, 14);
        check->setObjectName(u"chipCheck"_s);
        // Lets a click on the check mark fall through to the chip instead of being caught by the
        // icon.
        check->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(check);
        content->addLayout(row);
        // The handler keeps its own copy of the code, so each chip selects its own language after
        // the loop has moved on.
        connect(chip, &QPushButton::clicked, this, [this, code = language.languageCode] { selectLanguage(code); });
        _languageChips.append(chip);
        flow->addWidget(chip);
    }
    column->addWidget(chips);
    return card;
}

// Builds the three switch rows from a small table that ties each row's text to the page field it
// controls. A toggle writes straight into that field, and _startDubbing() reads it when the
// request is made. No refreshForm() call follows, since nothing else on the form depends on these
// switches.
QWidget *DubbingPage::_buildAdvancedOptionsCard()
{
    QVBoxLayout *column = nullptr;
    auto *card = studio_ui::card(&column, u"optionsCard"_s, 10);
    column->addWidget(studio_ui::heading(u"Dubbing & Synthesis Options"_s));
    struct Switch {
        const char16_t *title;
        const char16_t *line;
        const char16_t *objectName;
        // Points at a member of the page, so the row can both read its initial value and write
        // later changes.
        bool *field;
    };
    const Switch switches[] = {
        {u"Neural Voice Cloning", u"Replicate original speaker voice pitch and timbre in target language",
         u"voiceCloningSwitch", &_voiceCloning},
        {u"SyncLabs AI Lip-Sync", u"Synthetically adjust speaker mouth movements to match translated words",
         u"lipSyncSwitch", &_lipSync},
        {u"Preserve Background Score", u"Separate ambient audio and sound effects from dialogue track",
         u"preserveBackgroundSwitch", &_preserveBackground},
    };
    // Puts dividers between rows only: three rows get two dividers, with none above the first.
    bool first = true;
    for (const auto &item : switches) {
        if (!first)
            column->addWidget(video_job_ui::divider());
        first = false;
        QCheckBox *box = nullptr;
        column->addWidget(video_job_ui::switchRow(&box, QString::fromUtf16(item.title), QString::fromUtf16(item.line),
                                                  QString::fromUtf16(item.objectName)));
        // The box takes the field's value before the signal is connected, so this first setting
        // does not run the handler.
        box->setChecked(*item.field);
        // Captures the field pointer rather than the table entry, because the table is a local
        // array that is gone once this method returns.
        connect(box, &QCheckBox::toggled, this, [field = item.field](bool on) { *field = on; });
    }
    return card;
}

QWidget *DubbingPage::_buildPipelineExplanation()
{
    QVBoxLayout *column = nullptr;
    auto *card = studio_ui::card(&column, u"pipelineExplanation"_s, 12);
    auto *title = new QHBoxLayout;
    title->addWidget(new IconView(AppIcon::infoCircle, ColorRole::primary, 18));
    title->addWidget(studio_ui::heading(u"How AI Dubbing Works"_s), 1);
    column->addLayout(title);
    column->addWidget(video_job_ui::step(1, u"Audio Demuxing"_s, u"Extracts speaker vocal stems from music & ambient noise."_s));
    auto *second = video_job_ui::step(2, u"Neural Voice Cloning"_s,
                                      u"Generates natural translated speech in "_s + _selectedLanguage.englishName + u"."_s);
    // Keeps the first label found inside the step, which refreshForm() rewrites when the language
    // changes. A change to the step's layout that puts another label first would redirect that
    // text.
    _secondStep = second->findChild<QLabel *>();
    column->addWidget(second);
    column->addWidget(video_job_ui::step(3, u"Lip-Sync & Muxing"_s,
                                         u"Aligns video lips and mixes down original background track."_s));
    return card;
}

// Brings each widget that shows the language into line with _selectedLanguage. The two labels are
// null and the chip list is empty until their cards are built, so an earlier call simply skips
// them.
void DubbingPage::refreshForm()
{
    if (_languageBadge)
        _languageBadge->setText(languageBadge());
    if (_secondStep)
        _secondStep->setText(video_job_ui::stepText(
            u"Neural Voice Cloning"_s, u"Generates natural translated speech in "_s + _selectedLanguage.englishName + u"."_s));
    for (auto *chip : _languageChips) {
        // With "ja" selected, only the Japanese chip compares equal: it gets the accent text and a
        // visible check mark, and the other eleven go back to plain text without one.
        const bool on = chip->property("code").toString() == _selectedLanguage.languageCode;
        chip->setChecked(on);
        if (auto *name = chip->findChild<QLabel *>(u"chipName"_s))
            style::setClass(name, on ? u"body-sm-medium text-accent"_s : u"body-sm"_s);
        if (auto *check = chip->findChild<QWidget *>(u"chipCheck"_s))
            check->setVisible(on);
    }
}

// Copies the matching entry into _selectedLanguage. An unknown code leaves the previous choice in
// place. The refresh runs in either case, so clicking the current chip again also sets its checked
// state back from the selection.
void DubbingPage::selectLanguage(const QString &languageCode)
{
    for (const auto &language : languages()) {
        if (language.languageCode == languageCode) {
            _selectedLanguage = language;
            break;
        }
    }
    refreshForm();
}

// Only fills the link field with the sample clip; no job starts until the user presses the start
// button.
void DubbingPage::_loadSampleVideo()
{
    _urlController->setText(video_job_tool::sampleLink(QString::fromUtf16(video_job_tool::sampleClipPath)));
}

// Wraps the coroutine for plain callbacks, which cannot await it. The name passed along identifies
// the task.
void DubbingPage::runDubbing()
{
    detached_task::runDetached(_startDubbing(), u"DubbingPage::startDubbing"_s);
}

// Stops without a request when checkedLink() yields no link. Otherwise the body is put together
// before the wait, so changing the language or a switch while the submission is pending does not
// alter what was sent.
QCoro::Task<> DubbingPage::_startDubbing()
{
    const auto link = checkedLink();
    if (!link)
        co_return;
    // The three switches go with the request, so the backend knows what was asked for.
    const QJsonObject body{{u"video_url"_s, *link},
                           {u"target_language"_s, _selectedLanguage.languageCode},
                           {u"voice_cloning"_s, _voiceCloning},
                           {u"lip_sync"_s, _lipSync},
                           {u"preserve_background"_s, _preserveBackground}};
    co_await submitJson(body);
}

QWidget *DubbingPage::buildProgressCard()
{
    return buildProgressCardFrame(
        {.queuedTitle = u"Dubbing Job Queued"_s,
         .busyTitle = u"Dubbing in Progress"_s,
         .badge = languageBadge(),
         .note = u"Rendering on GPU cluster. You can freely navigate away; the job will complete in the background."_s});
}

QWidget *DubbingPage::buildCompletedCard()
{
    return buildCompletedCardFrame({.title = u"Dubbing Completed!"_s,
                                    .line = u"Successfully dubbed to "_s + languageBadge(),
                                    .notice = u"Preview ready — open in player"_s,
                                    .anotherLabel = u"Dub Another"_s,
                                    .anotherObjectName = u"dubAnotherButton"_s});
}

// Retry goes through runDubbing() again, so the link is checked anew and the request is rebuilt
// from the form's present values rather than repeated from a stored copy.
QWidget *DubbingPage::buildFailedCard()
{
    return buildFailedCardFrame({.title = u"Dubbing Failed"_s,
                                 .fallback = u"An unexpected error occurred while processing the video."_s,
                                 .retry = [this] { runDubbing(); }});
}
