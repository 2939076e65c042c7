/*
 * Builds the voice-over screen: the user supplies a video, picks a language, a voice and a speed,
 * and gets a link to the result. Actions change the page's members and then call refresh(), which
 * pushes the state into the widgets and rebuilds the voice cards. A run goes from _generate(),
 * which checks the input, through start(), which uploads the video and obtains a job id, to
 * onJobUpdate(), which receives the polled status. The run number _generation ties replies to
 * their request, so late ones are dropped. Coroutines hold the page through a QPointer, because it
 * may be destroyed while they wait.
 */
#include "Media/voiceover_generator_page.h"

#include "Components/link_opener.h"
#include "Components/linked_folder_buttons.h"
#include "Components/media_widgets.h"
#include "Media/media_client.h"
#include "Media/media_video_widgets.h"
#include "Models/workspace.h"
#include "Routes/page_registry.h"
#include "Services/Api/api_service.h"
#include "Services/Api/zodezer_ovud_service.h"
#include "Services/Backend/job_follower.h"
#include "Services/State/workspace_context_service.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Buttons/gradient_button.h"
#include "UI/Feedback/v_sheet.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Inputs/v_dropdown.h"
#include "UI/Layout/flow_layout.h"
#include "UI/Layout/page_frame.h"
#include "UI/icon_view.h"
#include "UI/motion_effect.h"
#include "Utils/app_error.h"
#include "Utils/detached_task.h"
#include "Utils/file_content.h"
#include "engine/engine.h"
#include "engine/facilities.h"

#include <QBoxLayout>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QVariantMap>

#include <cmath>

using namespace Qt::StringLiterals;
using media_widgets::label;

// Serves both as dropdown text and as the value of _language that switches _currentVoices() to the
// cloned list, so it must differ from the built-in language names.
const QString VoiceoverGeneratorPage::clonedEntry = u"✨ My Cloned Voices"_s;
// Gives the dropdown order. Each name is also a key in builtInVoices() and emojiOf(): a name
// missing from the first would show the "No voices" card, one missing from the second would get
// the globe.
const QStringList VoiceoverGeneratorPage::builtInLanguages = {u"English"_s, u"Hindi"_s,  u"Spanish"_s,  u"French"_s,
                                                              u"German"_s,  u"Portuguese"_s, u"Arabic"_s, u"Japanese"_s,
                                                              u"Korean"_s,  u"Italian"_s};

namespace {

// Takes the gender from the part of the description behind the separator: "American · Male" gives
// "Male". The file name becomes a path under assets/audio/.
_VoiceModel voice(const char *id, const QString &name, const QString &description, const QString &flag,
                  const char *file)
{
    return {QString::fromLatin1(id), name, description, description.section(u" · "_s, 1), flag,
            u"assets/audio/"_s + QString::fromLatin1(file)};
}

// Turns a JSON value of whatever type into display text, so an unexpected type does not fail the
// voice. Missing and null give the fallback, an empty string stays empty, and arrays or objects
// come back as compact JSON.
QString jsonText(const QJsonValue &value, const QString &fallback)
{
    if (value.isUndefined() || value.isNull())
        return fallback;
    if (value.isString())
        return value.toString();
    // A whole number comes out without decimals: 3.0 gives "3".
    if (value.isDouble())
        return QString::number(value.toDouble());
    if (value.isBool())
        return value.toBool() ? u"true"_s : u"false"_s;
    return QString::fromUtf8(QJsonDocument::fromVariant(value.toVariant()).toJson(QJsonDocument::Compact));
}

// The video preview: the painted frame, the picked name, the "Voiceover Added" badge and the
// bar naming the chosen voice.
class VideoPreviewCard final : public QWidget {
public:
    explicit VideoPreviewCard(QWidget *parent = nullptr) : QWidget(parent)
    {
        setObjectName(u"voiceoverPreview"_s);
        // 220 pixels of picture above a 48 pixel voice bar. paintEvent() repeats both numbers, so
        // they must change together.
        setFixedHeight(220 + 48);
        // Painted from the theme's colours, so a switch needs a new picture.
        connect(&AppTheme::instance(), &AppTheme::applied, this, qOverload<>(&QWidget::update));
    }
    // Keeps copies of the page's state for later paints. It has to be called again after a change,
    // which refresh() does.
    void set(std::optional<QString> name, std::optional<_VoiceModel> voice, bool generated)
    {
        _name = std::move(name);
        _voice = std::move(voice);
        _generated = generated;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppColors c = AppThemeContext::colors(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath card;
        card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
        p.fillPath(card, c.card);
        // Pairs with the restore() further down. The two clips intersect, so the picture gets the
        // card's rounded top corners and stops at 220, where the bar begins.
        p.save();
        p.setClipPath(card);
        p.setClipRect(QRect(0, 0, width(), 220), Qt::IntersectClip);
        media_widgets::VideoGridPainter::paint(p, QSizeF(width(), 220));
        QFont small = font();
        small.setPixelSize(12);
        if (_name) {
            icons::paint(p, QRectF(width() / 2.0 - 12, 56, 24, 24), AppIcon::video, QColor(255, 255, 255, 77));
            p.setFont(small);
            p.setPen(QColor(255, 255, 255, 128));
            // The box is 34 high, enough for two lines of 12 pixel text, so the elision allows two
            // line widths less 20 to leave room for word wrap. At a width of 448 that is 400 * 2 -
            // 20 = 780.
            p.drawText(QRectF(24, 146, width() - 48, 34), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                       QFontMetrics(small).elidedText(*_name, Qt::ElideRight, (width() - 48) * 2 - 20));
        }
        if (_generated) {
            QFont badgeFont = small;
            badgeFont.setPixelSize(11);
            badgeFont.setWeight(QFont::DemiBold);
            const QString text = u"Voiceover Added"_s;
            // The 34 is the room around the text: 26 on the left for the icon (8 + 14 and a gap of
            // 4), 6 on the right and 2 spare.
            const double w = QFontMetricsF(badgeFont).horizontalAdvance(text) + 34;
            const QRectF badge(width() - 12 - w, 12, w, 24);
            // Only the badge's background is translucent; the opacity goes back to 1 before the
            // icon and the text are drawn.
            p.setOpacity(0.9);
            p.setPen(Qt::NoPen);
            p.setBrush(c.brandGradient(badge));
            p.drawRoundedRect(badge, 12, 12);
            p.setOpacity(1.0);
            icons::paint(p, QRectF(badge.left() + 8, badge.top() + 5, 14, 14), AppIcon::mic, Qt::white);
            p.setFont(badgeFont);
            p.setPen(Qt::white);
            p.drawText(badge.adjusted(26, 0, -6, 0), Qt::AlignVCenter | Qt::AlignLeft, text);
        }
        // Lifts the clip. Without this the bar below 220 would not be painted at all and the
        // outline would be cut.
        p.restore();
        p.setPen(QPen(c.cardBorder, 1));
        p.setBrush(Qt::NoBrush);
        p.drawPath(card);
        // The half pixel centres the 1 pixel line on a pixel row; at a whole coordinate
        // antialiasing would spread it over two rows.
        p.drawLine(QPointF(0, 220.5), QPointF(width(), 220.5));
        const QRectF bar(14, 220, width() - 28, 48);
        icons::paint(p, QRectF(bar.left(), bar.center().y() - 9, 18, 18), AppIcon::mic,
                     _voice ? c.primary : c.textTertiary);
        QFont f = font();
        f.setPixelSize(13);
        p.setFont(f);
        p.setPen(_voice ? c.textPrimary : c.textTertiary);
        const QString text = _voice ? _voice->flag + u"  "_s + _voice->name + u"  ·  "_s + _voice->description
                                    : u"No voice selected"_s;
        // The text gives up 28 on the left to the icon and 20 on the right to the status dot. The
        // 48 in the elision is their sum, so the three numbers must stay in step.
        p.drawText(bar.adjusted(28, 0, -20, 0), Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetrics(f).elidedText(text, Qt::ElideRight, int(bar.width() - 48)));
        if (_generated) {
            p.setPen(Qt::NoPen);
            p.setBrush(c.success);
            p.drawEllipse(QPointF(bar.right() - 4, bar.center().y()), 4, 4);
        }
    }

private:
    std::optional<QString> _name;
    std::optional<_VoiceModel> _voice;
    bool _generated = false;
};

// One voice card of the grid; the whole card selects, its round button marks the preview.
class VoiceCard final : public QFrame {
public:
    // The marks are fixed at construction and have no setters, because rebuildVoices() makes new
    // cards whenever the state changes.
    VoiceCard(const _VoiceModel &voice, bool selected, bool previewing, std::function<void()> onSelect,
              std::function<void()> onPreview, QWidget *parent)
        : QFrame(parent), _onSelect(std::move(onSelect))
    {
        setObjectName(u"voiceCard_"_s + voice.id);
        setAccessibleName(voice.name);
        setFixedSize(200, 116);
        setCursor(Qt::PointingHandCursor);
        setProperty("selected", selected);
        style::setClass(this, u"voice-card"_s);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(12, 10, 10, 10);
        column->setSpacing(4);
        auto *top = new QHBoxLayout;
        auto *flag = new QLabel(voice.flag, this);
        QFont flagFont = flag->font();
        flagFont.setPixelSize(22);
        flag->setFont(flagFont);
        top->addWidget(flag);
        top->addStretch(1);
        auto *preview = new QToolButton(this);
        preview->setObjectName(u"previewButton"_s);
        preview->setFixedSize(32, 32);
        preview->setIcon(icons::icon(previewing ? AppIcon::close : AppIcon::playScreen, ColorRole::primary));
        preview->setIconSize(QSize(16, 16));
        preview->setToolTip(previewing ? u"Stop preview"_s : u"Play preview"_s);
        preview->setProperty("previewing", previewing);
        style::setClass(preview, u"voice-preview"_s);
        // The button handles its own mouse events, so a click on it does not reach
        // mouseReleaseEvent() and select the card as well.
        connect(preview, &QToolButton::clicked, this, [onPreview] { onPreview(); });
        top->addWidget(preview);
        column->addLayout(top);
        column->addStretch(1);
        column->addWidget(label(voice.name, u"title-sm"_s, this, false));
        column->addWidget(label(voice.description, selected ? u"caption text-accent"_s : u"caption"_s, this, false));
    }

protected:
    // Selects on release and only with the pointer still over the card, so dragging off it cancels
    // the click. _onSelect leads to refresh(), which schedules this very card for deletion, so it
    // should stay the last step.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _onSelect)
            _onSelect();
    }

private:
    std::function<void()> _onSelect;
};

} // namespace

// Fills the record from one backend entry. Labels may be missing or null, but a value of another
// type throws AppError, and the caller then gets no voice at all.
_VoiceModel _VoiceModel::fromCloned(const QJsonObject &json)
{
    const auto labelsValue = json.value(u"labels"_s);
    if (!labelsValue.isUndefined() && !labelsValue.isNull() && !labelsValue.isObject())
        throw AppError(u"labels is not an object"_s);
    // toObject() gives an empty object for missing or null labels, so the lookups below use their
    // fallbacks and the description reads "Custom · Cloned".
    const QJsonObject labels = labelsValue.toObject();
    _VoiceModel v;
    v.id = ApiService::clonedVoiceId(json);
    v.name = jsonText(json.value(u"name"_s), u"My Cloned Voice"_s);
    v.gender = jsonText(labels.value(u"gender"_s), u"Cloned"_s);
    v.description = jsonText(labels.value(u"accent"_s), u"Custom"_s) + u" · "_s + v.gender;
    v.flag = u"🎙️"_s;
    v.previewUrl = jsonText(json.value(u"preview_url"_s), {});
    return v;
}

// The local static is built on the first call and shared from then on, so the returned reference
// stays valid. Descriptions must keep the " · " separator, because voice() reads the gender from
// behind it.
const QHash<QString, QList<_VoiceModel>> &VoiceoverGeneratorPage::builtInVoices()
{
    static const QHash<QString, QList<_VoiceModel>> table = {
        {u"English"_s,
         {voice("en_us_male_1", u"Marcus"_s, u"American · Male"_s, u"🇺🇸"_s, "marcus_preview.mp3"),
          voice("en_uk_female_1", u"Sophia"_s, u"British · Female"_s, u"🇬🇧"_s, "sophia_preview.mp3"),
          voice("en_au_male_1", u"Liam"_s, u"Australian · Male"_s, u"🇦🇺"_s, "liam_preview.mp3"),
          voice("en_us_female_1", u"Aria"_s, u"American · Female"_s, u"🇺🇸"_s, "aria_preview.mp3")}},
        {u"Hindi"_s,
         {voice("hi_male_1", u"Arjun"_s, u"Indian · Male"_s, u"🇮🇳"_s, "arjun_preview.mp3"),
          voice("hi_female_1", u"Priya"_s, u"Indian · Female"_s, u"🇮🇳"_s, "priya_preview.mp3")}},
        {u"Spanish"_s,
         {voice("es_male_1", u"Carlos"_s, u"Spanish · Male"_s, u"🇪🇸"_s, "carlos_preview.mp3"),
          voice("es_female_1", u"Valeria"_s, u"Latin · Female"_s, u"🇲🇽"_s, "valeria_preview.mp3")}},
        {u"French"_s,
         {voice("fr_male_1", u"Étienne"_s, u"Parisian · Male"_s, u"🇫🇷"_s, "etienne_preview.mp3"),
          voice("fr_female_1", u"Camille"_s, u"Parisian · Female"_s, u"🇫🇷"_s, "camille_preview.mp3")}},
        {u"German"_s,
         {voice("de_male_1", u"Klaus"_s, u"German · Male"_s, u"🇩🇪"_s, "klaus_preview.mp3"),
          voice("de_female_1", u"Lena"_s, u"German · Female"_s, u"🇩🇪"_s, "lena_preview.mp3")}},
        {u"Portuguese"_s,
         {voice("pt_male_1", u"Rafael"_s, u"Brazilian · Male"_s, u"🇧🇷"_s, "rafael_preview.mp3"),
          voice("pt_female_1", u"Beatriz"_s, u"Brazilian · Female"_s, u"🇧🇷"_s, "beatriz_preview.mp3")}},
        {u"Arabic"_s,
         {voice("ar_male_1", u"Omar"_s, u"Gulf · Male"_s, u"🇦🇪"_s, "omar_preview.mp3"),
          voice("ar_female_1", u"Layla"_s, u"Gulf · Female"_s, u"🇦🇪"_s, "layla_preview.mp3")}},
        {u"Japanese"_s,
         {voice("ja_male_1", u"Kenji"_s, u"Tokyo · Male"_s, u"🇯🇵"_s, "kenji_preview.mp3"),
          voice("ja_female_1", u"Yuki"_s, u"Tokyo · Female"_s, u"🇯🇵"_s, "yuki_preview.mp3")}},
        {u"Korean"_s,
         {voice("ko_male_1", u"Junho"_s, u"Seoul · Male"_s, u"🇰🇷"_s, "junho_preview.mp3"),
          voice("ko_female_1", u"Soo-Yeon"_s, u"Seoul · Female"_s, u"🇰🇷"_s, "sooyeon_preview.mp3")}},
        {u"Italian"_s,
         {voice("it_male_1", u"Marco"_s, u"Italian · Male"_s, u"🇮🇹"_s, "marco_preview.mp3"),
          voice("it_female_1", u"Giulia"_s, u"Italian · Female"_s, u"🇮🇹"_s, "giulia_preview.mp3")}},
    };
    return table;
}

// Unknown entries get a globe. refresh() puts this emoji and two spaces in front of the entry's
// name, and the dropdown's callback cuts them off again.
QString VoiceoverGeneratorPage::emojiOf(const QString &entry)
{
    static const QHash<QString, QString> emoji = {
        {clonedEntry, u"🎙️"_s},   {u"English"_s, u"🇬🇧"_s}, {u"Hindi"_s, u"🇮🇳"_s},    {u"Spanish"_s, u"🇪🇸"_s},
        {u"French"_s, u"🇫🇷"_s},  {u"German"_s, u"🇩🇪"_s},  {u"Portuguese"_s, u"🇧🇷"_s}, {u"Arabic"_s, u"🇦🇪"_s},
        {u"Japanese"_s, u"🇯🇵"_s}, {u"Korean"_s, u"🇰🇷"_s},  {u"Italian"_s, u"🇮🇹"_s},
    };
    return emoji.value(entry, u"🌐"_s);
}

// Adding 0.5 before floor() rounds halves up, and the 1e-9 keeps a half that floating point holds
// slightly too low from falling down. 1.25 gives floor(13.0) / 10 = 1.3.
QString VoiceoverGeneratorPage::speedText(double speed)
{
    // One decimal, half-way values going up (0.75 shows as 0.8).
    const double shown = std::floor(speed * 10 + 0.5 + 1e-9) / 10;
    // The word follows the exact speed, not the rounded one: 0.75 is "Slow" although it shows as
    // 0.8. Each limit belongs to the slower word, so 1.0 is "Normal" and 1.5 is "Fast".
    const QString word = speed <= 0.75 ? u"Slow"_s : speed <= 1.0 ? u"Normal"_s : speed <= 1.5 ? u"Fast"_s : u"Very Fast"_s;
    return QString::number(shown, 'f', 1) + u"× · "_s + word;
}

// Builds both columns and calls refresh() only when the widgets exist, since refresh() uses them
// without null checks. The cloned voices are requested last in a detached task, so the page is
// usable with the built-in voices before they arrive.
VoiceoverGeneratorPage::VoiceoverGeneratorPage(QWidget *parent) : QWidget(parent)
{
    auto *frame = new PageFrame(this, u"VoiceoverGeneratorPage"_s,
                                {.title = u"Voiceover Generator"_s,
                                 .subtitle = u"Add AI voiceover to your video in any language."_s,
                                 .body = PageFrame::Body::fixed});
    QPointer self = this;
    QList<QWidget *> left{new media_widgets::SectionLabel(u"Upload Video"_s)};
    _tile = new media_video::VideoUploadTile(
        {u"Tap to upload your video"_s, u"MP4, MOV, AVI, WEBM — works on all platforms"_s, u"Tap to replace"_s, 0, 1},
        [self] {
            if (self)
                detached_task::runDetached(self->_pickVideo(), u"VoiceoverGeneratorPage::pickVideo"_s);
        });
    left << _tile;
    // The button needs a workspace id, so it is left out when no workspace is active. The check is
    // made once, at construction; a workspace activated later does not add the button to this
    // page.
    if (const auto workspace = WorkspaceContextService::instance().activeWorkspace())
        left << new LinkedFolderButton(workspace->id, QStringList{u"mp4"_s, u"mov"_s, u"webm"_s},
                                       [self](QByteArray bytes, QString name) {
                                           if (!self)
                                               return;
                                           self->_videoName = name;
                                           self->_videoBytes = bytes;
                                           self->refresh();
                                       });
    left << new media_widgets::HowItWorksCard(
        {{AppIcon::upload, u"Upload your video — works on mobile, desktop & web"_s},
         {AppIcon::user, u"Pick a language and an AI voice persona"_s},
         {AppIcon::settings, u"Adjust narration speed and generate the voiceover"_s},
         {AppIcon::download, u"Download the video with the voiceover baked in"_s}});
    left << new media_widgets::SectionLabel(u"Voiceover Language"_s);
    // The entry reads like "🇩🇪  German", and taking everything behind the first double space
    // returns "German". clonedEntry contains single spaces only, so it survives the cut whole.
    _languageDropdown = new VDropdown(VDropdownOptions{}.withLabel(u"Voiceover Language"_s).withOnChanged(
        [self](const QString &entry) {
            if (self)
                self->_onLanguageChanged(entry.section(u"  "_s, 1));
        }));
    _languageDropdown->setObjectName(u"voiceoverLanguage"_s);
    left << _languageDropdown;
    auto *voiceHeading = new QWidget;
    auto *voiceRow = new QHBoxLayout(voiceHeading);
    voiceRow->setContentsMargins(0, 0, 0, 0);
    voiceRow->addWidget(new media_widgets::SectionLabel(u"Voice & Accent"_s), 1);
    auto *clone = new QPushButton(u"+ Clone My Voice"_s, voiceHeading);
    clone->setObjectName(u"cloneVoiceButton"_s);
    clone->setIcon(icons::icon(AppIcon::user, ColorRole::primary));
    clone->setIconSize(QSize(16, 16));
    style::addClass(clone, u"text small"_s);
    connect(clone, &QPushButton::clicked, this, [self] {
        if (self)
            detached_task::runDetached(self->_openVoiceCloner(), u"VoiceoverGeneratorPage::clone"_s);
    });
    voiceRow->addWidget(clone);
    left << voiceHeading;
    _voiceGrid = new QWidget;
    _voiceGrid->setObjectName(u"voiceGrid"_s);
    new FlowLayout(_voiceGrid, 10, 10);
    left << _voiceGrid;
    left << new media_widgets::SectionLabel(u"Narration Speed"_s);
    auto *speedCard = new QFrame;
    speedCard->setObjectName(u"speedCard"_s);
    style::setClass(speedCard, u"card"_s);
    auto *speedColumn = new QVBoxLayout(speedCard);
    speedColumn->setContentsMargins(16, 14, 16, 14);
    auto *speedTop = new QHBoxLayout;
    speedTop->addWidget(label(u"Speed"_s, u"title-sm"_s, speedCard, false));
    speedTop->addStretch(1);
    _speedChip = label({}, u"label-md text-accent"_s, speedCard, false);
    _speedChip->setObjectName(u"speedChip"_s);
    speedTop->addWidget(_speedChip);
    speedColumn->addLayout(speedTop);
    _speedSlider = new QSlider(Qt::Horizontal, speedCard);
    _speedSlider->setObjectName(u"speedSlider"_s);
    // Seven steps of 0.25 starting at 0.5: step 0 is 0.5, step 2 is 1.0 and step 6 is 2.0.
    // setSpeed() does the reverse calculation.
    _speedSlider->setRange(0, 6);
    // Step 2 matches the initial _speed of 1.0. It is set before the signal is connected;
    // otherwise setSpeed() would call refresh() while the preview card and the button are still
    // null.
    _speedSlider->setValue(2);
    connect(_speedSlider, &QSlider::valueChanged, this, [this](int step) { setSpeed(0.5 + 0.25 * step); });
    speedColumn->addWidget(_speedSlider);
    auto *ticks = new QHBoxLayout;
    for (const auto &tick : {u"0.5×"_s, u"1.0×"_s, u"1.5×"_s, u"2.0×"_s}) {
        ticks->addWidget(label(tick, u"caption"_s, speedCard, false));
        ticks->addStretch(1);
    }
    // The loop puts a stretch behind each label, and dropping the last one leaves "2.0×" at the
    // right edge. takeAt() hands over the item, so it has to be deleted here.
    delete ticks->takeAt(ticks->count() - 1);
    speedColumn->addLayout(ticks);
    left << speedCard;

    _previewCard = new VideoPreviewCard;
    _button = new GradientButton(u"Generate Voiceover"_s, {});
    _button->setObjectName(u"generateVoiceoverButton"_s);
    _errorBanner = new media_widgets::ErrorBanner;
    _downloadRow = new QFrame;
    _downloadRow->setObjectName(u"downloadRow"_s);
    style::setClass(_downloadRow, u"voice-download"_s);
    auto *downloadLine = new QHBoxLayout(_downloadRow);
    downloadLine->setContentsMargins(14, 10, 10, 10);
    downloadLine->addWidget(new IconView(AppIcon::checkCircle, ColorRole::success, 18, _downloadRow));
    downloadLine->addWidget(label(u"Voiceover ready!"_s, u"body-md-medium text-success"_s, _downloadRow, false), 1);
    auto *download = new QPushButton(u"Download"_s, _downloadRow);
    download->setObjectName(u"downloadVoiceover"_s);
    style::addClass(download, u"text small"_s);
    // The URL is read on the click, not when the handler is connected, so the button opens the
    // result of the latest run.
    connect(download, &QPushButton::clicked, this, [self] {
        if (self && self->_resultUrl)
            link_opener::openLink(self, *self->_resultUrl, link_opener::Kind::file);
    });
    downloadLine->addWidget(download);

    frame->body()->addWidget(new media_video::AdaptiveToolLayout(
        left, {new media_widgets::SectionLabel(u"Preview"_s), _previewCard, _button, _errorBanner, _downloadRow}, 420));
    int delay = 50;
    // Staggers the entrance of the left column: the delays run 50, 70, 90 and so on, and stop
    // growing at 310.
    for (auto *block : std::as_const(left)) {
        motion::entrance(block, delay, 400, 0.05);
        delay = qMin(310, delay + 20);
    }
    refresh();
    detached_task::runDetached(_loadClonedVoices(), u"VoiceoverGeneratorPage::loadClonedVoices"_s);
}

// Ends the polling together with the page. A start() that is still waiting for its upload is not
// stopped here; it finds its QPointer null when it resumes and returns.
VoiceoverGeneratorPage::~VoiceoverGeneratorPage()
{
    if (_handle)
        _handle->cancel();
}

// The cloned entry comes first, and only while there are cloned voices. refresh() asks again each
// time, so it appears as soon as they are loaded.
QStringList VoiceoverGeneratorPage::_availableLanguages() const
{
    QStringList entries;
    if (!_clonedVoices.isEmpty())
        entries.append(clonedEntry);
    entries.append(builtInLanguages);
    return entries;
}

// Decides what the grid shows. A language without a table row gives an empty list, which
// rebuildVoices() turns into the "No voices" card.
QList<_VoiceModel> VoiceoverGeneratorPage::_currentVoices() const
{
    if (_language == clonedEntry)
        return _clonedVoices;
    return builtInVoices().value(_language);
}

// Runs at construction and again after a voice was cloned. An empty answer or a failure keeps the
// current list and shows no message, as the built-in voices do not depend on it.
QCoro::Task<> VoiceoverGeneratorPage::_loadClonedVoices()
{
    QPointer self = this;
    try {
        const auto list = co_await ApiService::listClonedVoices();
        if (!self || list.isEmpty())
            co_return;
        // Collected apart from the member, so an entry that throws midway does not leave half a
        // list in _clonedVoices.
        QList<_VoiceModel> voices;
        for (const auto &json : list)
            voices.append(_VoiceModel::fromCloned(json));
        self->_clonedVoices = voices;
        self->refresh();
    } catch (const std::exception &) {
    }
}

// Waits for the cloning sheet to close and then selects the voice it reports. Nothing happens if
// the sheet's page is not registered, or if it closes without a result or with an empty map.
QCoro::Task<> VoiceoverGeneratorPage::_openVoiceCloner()
{
    if (!pages::has(u"VoiceCloningModal"_s))
        co_return;
    QPointer self = this;
    VSheet::Options options;
    options.label = u"Instant Voice Cloner"_s;
    const auto result = co_await VSheet::open(this, pages::create(u"VoiceCloningModal"_s), options);
    if (!self || !result)
        co_return;
    // The sheet reports a cloned voice as its result map.
    const QJsonObject reported = QJsonObject::fromVariantMap(result->toMap());
    if (reported.isEmpty())
        co_return;
    // The reload has to come first, because takeClonedVoice() looks the id up in _clonedVoices.
    // The page may be destroyed during this second wait, so self is tested once more afterwards.
    co_await self->_loadClonedVoices();
    // The reported map either wraps the voice under "voice" or is the voice itself; both forms are
    // accepted.
    if (self)
        self->takeClonedVoice(reported.contains(u"voice"_s) ? reported.value(u"voice"_s).toObject() : reported);
}

// The reported object supplies only the id. The selected voice is the matching entry of the loaded
// list, so its texts are the same as those on its card.
void VoiceoverGeneratorPage::takeClonedVoice(const QJsonObject &voice)
{
    _language = clonedEntry;
    const QString id = ApiService::clonedVoiceId(voice);
    for (const auto &v : std::as_const(_clonedVoices))
        if (v.id == id) {
            _selectedVoice = v;
            break;
        }
    refresh();
}

// Voices belong to one language, so the selection and the preview mark are cleared. _generate()
// then asks for a voice again instead of sending one from the previous language.
void VoiceoverGeneratorPage::_onLanguageChanged(const QString &entry)
{
    _language = entry;
    _selectedVoice.reset();
    _previewVoiceId.reset();
    refresh();
}

// Keeps a copy, as the argument lives in a card that refresh() is about to replace.
void VoiceoverGeneratorPage::_selectVoice(const _VoiceModel &voice)
{
    _selectedVoice = voice;
    refresh();
}

// Only one id is kept, so marking a second voice unmarks the first, and toggling the same voice
// clears the mark. An empty optional equals no id, so the first toggle always sets it.
void VoiceoverGeneratorPage::_togglePreview(const _VoiceModel &voice)
{
    if (_previewVoiceId == voice.id)
        _previewVoiceId.reset();
    else
        _previewVoiceId = voice.id;
    refresh();
}

// A speed between two steps is kept as given while the slider moves to the nearest step: 1.1 gives
// lround(2.4) = 2, the step for 1.0.
void VoiceoverGeneratorPage::setSpeed(double speed)
{
    _speed = speed;
    const int step = int(std::lround((speed - 0.5) / 0.25));
    if (_speedSlider->value() != step) {
        // Without the blocker, valueChanged would call setSpeed() again with the step's own value
        // and turn that 1.1 into 1.0.
        const QSignalBlocker block(_speedSlider);
        _speedSlider->setValue(step);
    }
    refresh();
}

// Replaces the video and clears the result and error that belonged to the old one. The bytes may
// be absent when a path is given; _generate() then reads the file itself.
void VoiceoverGeneratorPage::setVideo(QString name, std::optional<QByteArray> bytes, std::optional<QString> path)
{
    _videoName = name;
    _videoBytes = std::move(bytes);
    _videoPath = std::move(path);
    _generated = false;
    _resultUrl.reset();
    _error.reset();
    // A voice-over still being made belongs to the previous video; it is dropped.
    if (_generating) {
        // Covers the upload phase, when this run has no handle to cancel yet: if run 3 is waiting,
        // the number becomes 4 and start() gives up when it resumes. Cancelling the handle covers
        // the polling phase.
        ++_generation;
        if (_handle)
            _handle->cancel();
        _generating = false;
    }
    refresh();
}

// Closing the dialog without a choice, or choosing a file that is refused, leaves the present
// video and its result alone.
QCoro::Task<> VoiceoverGeneratorPage::_pickVideo()
{
    QPointer self = this;
    const QList<engine::FileFilter> filters{{u"Videos"_s, {u"mp4"_s, u"mov"_s, u"avi"_s, u"webm"_s, u"mkv"_s, u"m4v"_s}}};
    const auto path = co_await engine::facility<engine::FileSelector>().openFile(u"Choose a video"_s, filters);
    if (!self || !path || path->isEmpty())
        co_return;
    // A returned value is the message for the user; an empty optional lets the file through.
    if (const auto refused = file_content::refusal(*path, file_content::Kind::video)) {
        showVSnackBar(self, *refused, SnackBarOptions{}.withIsError(true));
        co_return;
    }
    QFile file(*path);
    // Stays unset if the file cannot be opened, which differs from an empty file with zero bytes.
    // The path is passed on either way, so _generate() can try to read it later.
    std::optional<QByteArray> bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    self->setVideo(QFileInfo(*path).fileName(), bytes, *path);
}

// Checks for a running job, then the video, then the voice, and reports only the first thing
// missing. This is the one place that raises _generating, before start() begins, so a second press
// returns at once.
void VoiceoverGeneratorPage::_generate()
{
    if (_generating)
        return;
    if (!_videoBytes && !_videoPath) {
        showVSnackBar(this, u"Please upload a video first."_s);
        return;
    }
    if (!_selectedVoice) {
        showVSnackBar(this, u"Please pick a voice first."_s);
        return;
    }
    QByteArray bytes;
    QString name = _videoName.value_or(u"video.mp4"_s);
    // Bytes already in memory take priority over the path, which is read only when there are none.
    if (_videoBytes) {
        bytes = *_videoBytes;
    } else {
        QFile file(*_videoPath);
        if (file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
    }
    _generating = true;
    _generated = false;
    _resultUrl.reset();
    _error.reset();
    refresh();
    // Language, voice and speed are handed over as they are now, so changing them during the run
    // does not alter the request.
    detached_task::runDetached(start(_selectedVoice->id, _language, _speed, bytes, name),
                                    u"VoiceoverGeneratorPage::generate"_s);
}

// Takes its arguments by value, because a coroutine keeps such copies in its own frame. References
// to the caller's locals would dangle once _generate() has returned and the upload is still
// waiting.
QCoro::Task<> VoiceoverGeneratorPage::start(QString voiceId, QString language, double speed, QByteArray bytes,
                                            QString name)
{
    QPointer self = this;
    // Makes this the current run; the local copy is compared with the member after the wait and
    // again on each job update.
    const int generation = ++_generation;
    std::optional<QString> jobId;
    // Covers answers that bring no better text: a 200 without a usable job_id, or another status
    // whose body has no string under "detail".
    QString failure = u"The voiceover could not be started. Please try again."_s;
    try {
        media_client::Upload upload;
        upload.fields = {{u"voice_id"_s, voiceId}, {u"language"_s, language}, {u"speed"_s, media_video::decimalText(speed)}};
        upload.files.append({u"video"_s, bytes, name});
        const media_client::Limits limits{.inactivity = std::chrono::seconds(60)};
        const auto answer = co_await media_client::postMultipart(u"/voiceover/generate"_s, upload, limits);
        if (answer.status == 200) {
            const auto id = answer.object().value(u"job_id"_s);
            if (id.isString() && !id.toString().isEmpty())
                jobId = id.toString();
        } else if (const auto document = QJsonDocument::fromJson(answer.body);
                   document.isObject() && document.object().value(u"detail"_s).isString()) {
            failure = document.object().value(u"detail"_s).toString();
        }
    } catch (const std::exception &) {
        failure = u"Something went wrong. Check your connection."_s;
    }
    // self is tested first, because _generation cannot be read through a null pointer. A stale run
    // must change nothing, not even _generating, which may belong to a newer run by now.
    if (!self || generation != self->_generation)
        co_return;
    if (!jobId) {
        self->_generating = false;
        self->_error = failure;
        self->refresh();
        co_return;
    }
    // Stops an earlier run's polling before its handle is overwritten, since the page could not
    // cancel it afterwards.
    if (self->_handle)
        self->_handle->cancel();
    // The callback carries the run number along, so onJobUpdate() can tell this job's updates from
    // those of a later one.
    self->_handle = ZodezerOvudService::pollJob(*jobId, [self, generation](const QString &status,
                                                                        const std::optional<QString> &url,
                                                                        const std::optional<QString> &error) {
        if (self)
            self->onJobUpdate(generation, status, url, error);
    });
}

// Acts only on the final statuses "done", "completed" and "failed". With others the page stays in
// its generating state and the polling goes on.
void VoiceoverGeneratorPage::onJobUpdate(int generation, const QString &status, const std::optional<QString> &resultUrl,
                                         const std::optional<QString> &error)
{
    // Drops updates of an older run, and repeats that follow a final status: the handle is kept
    // after cancelling, so it still answers cancelled().
    if (generation != _generation || !_handle || _handle->cancelled())
        return;
    if (status == u"done"_s || status == u"completed"_s) {
        _handle->cancel();
        _generating = false;
        // "Ready" only with a video to show for it.
        if (resultUrl && !resultUrl->isEmpty()) {
            _generated = true;
            _resultUrl = resultUrl;
        } else {
            _error = u"The voiceover finished, but no video came back. Please try again."_s;
        }
        refresh();
    } else if (status == u"failed"_s) {
        _handle->cancel();
        _generating = false;
        // The text reported with the job is preferred; the fixed sentence stands in when there is
        // none.
        _error = error.value_or(u"Voiceover generation failed."_s);
        refresh();
    }
}

// Writes the whole state to the widgets in one pass, so a caller only changes members and then
// calls this. It may run often, even on each slider step, so it must not change the state itself.
void VoiceoverGeneratorPage::refresh()
{
    _tile->setVideoName(_videoName);
    QStringList entries;
    for (const auto &entry : _availableLanguages())
        entries.append(emojiOf(entry) + u"  "_s + entry);
    _languageDropdown->setItems(entries);
    // Has to be put together exactly like the items above, because contains() compares the full
    // text. A language that is not on offer leaves the dropdown without a value.
    const QString current = emojiOf(_language) + u"  "_s + _language;
    _languageDropdown->setValue(entries.contains(current) ? std::optional(current) : std::nullopt);
    _speedChip->setText(speedText(_speed));
    // The member is a plain QWidget because the card's class is local to this source. The cast
    // holds as long as the constructor stores nothing else in it.
    static_cast<VideoPreviewCard *>(_previewCard)->set(_videoName, _selectedVoice, _generated);
    _button->setLabel(_generated ? u"Regenerate Voiceover"_s : u"Generate Voiceover"_s);
    QPointer self = this;
    // Always pressable: pressed without its video or voice, it says which is missing.
    _button->setOnPressed([self] { if (self) self->_generate(); });
    _button->setLoading(_generating);
    auto *banner = static_cast<media_widgets::ErrorBanner *>(_errorBanner);
    banner->setVisible(_error.has_value());
    banner->setText(_error.value_or(QString()));
    // Must be read before setVisible(), so that the entrance plays when the row goes from hidden
    // to shown and not on each later refresh. isVisibleTo() gives the row's own state even while
    // the page is not on screen.
    const bool showRow = _generated && !_downloadRow->isVisibleTo(this);
    _downloadRow->setVisible(_generated);
    if (showRow)
        motion::entrance(_downloadRow, 0, 300, 0.2);
    rebuildVoices();
}

// Replaces the cards as a whole instead of updating them, which also brings the selection and
// preview marks up to date.
void VoiceoverGeneratorPage::rebuildVoices()
{
    auto *layout = _voiceGrid->layout();
    // takeAt() gives up the layout item, which is deleted here, but that does not delete its
    // widget. The widget gets deleteLater(), because this often runs inside the click handler of
    // one of these cards.
    while (auto *item = layout->takeAt(0)) {
        if (auto *w = item->widget())
            w->deleteLater();
        delete item;
    }
    const auto voices = _currentVoices();
    if (voices.isEmpty()) {
        auto *empty = new QFrame(_voiceGrid);
        empty->setObjectName(u"noVoices"_s);
        style::setClass(empty, u"card"_s);
        auto *row = new QHBoxLayout(empty);
        row->setContentsMargins(16, 14, 16, 14);
        row->addWidget(label(u"No voices available for this language yet."_s, u"body-md"_s, empty));
        empty->setMinimumWidth(300);
        layout->addWidget(empty);
        return;
    }
    QPointer self = this;
    // Cards are marked by id, so a selected voice is still recognised after the cloned list was
    // reloaded. Each callback holds its own copy of the voice, as the local list ends with this
    // method.
    for (const auto &v : voices) {
        const bool selected = _selectedVoice && _selectedVoice->id == v.id;
        const bool previewing = _previewVoiceId == v.id;
        layout->addWidget(new VoiceCard(
            v, selected, previewing, [self, v] { if (self) self->_selectVoice(v); },
            [self, v] { if (self) self->_togglePreview(v); }, _voiceGrid));
    }
}
