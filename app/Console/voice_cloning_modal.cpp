/*
 * Shows a sheet in which a user turns a speaking sample into a cloned voice, or picks or deletes
 * one cloned earlier. A picked file passes several checks before setSample stores it, and
 * _cloneVoice then sends the stored bytes to the service and reloads the library. The handlers
 * change the members first and then call refreshCreate or refreshLibrary, which bring the widgets
 * into line with them. Network and file steps are coroutines that can outlive the sheet, so they
 * hold a QPointer to the modal and test it after waiting.
 */
#include "Console/voice_cloning_modal.h"

#include "Components/media_length.h"
#include "Platform/media_backend.h"
#include "Services/Api/api_service.h"
#include "Theme/style.h"
#include "UI/Buttons/gradient_button.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/Feedback/v_sheet.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Inputs/v_field.h"
#include "UI/Layout/clear_layout.h"
#include "UI/icon_view.h"
#include "Utils/error_text.h"
#include "Utils/file_content.h"
#include "engine/engine.h"
#include "engine/facilities.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using layout_utils::retire;

namespace {

// Takes a rebuilt widget out of its window at once (a press may still be running in it) and
// deletes it once control is back in the event loop.
constexpr int kDeletedSnackMs = 4000;
// In milliseconds, the same 20 seconds the upload hint asks for. The test against it is strict, so
// a sample of exactly 20000 ms passes and one of 19999 ms does not.
constexpr qint64 kMinSampleMs = 20000;

// Word wrap is on by default; callers that want a single line, such as the sample name and the
// voice cards, turn it off afterwards.
QLabel *wrappedLabel(const QString &text, QWidget *parent, std::initializer_list<const char *> classes)
{
    auto *l = new QLabel(text, parent);
    l->setWordWrap(true);
    for (const char *c : classes)
        style::addClass(l, QString::fromLatin1(c));
    return l;
}

QString errorText(const std::exception &error)
{
    return error_text::sentence(error);
}

// A frame that runs an action when pressed anywhere.
class TapFrame final : public QFrame {
public:
    TapFrame(std::function<void()> onTap, QWidget *parent) : QFrame(parent), _onTap(std::move(onTap))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // Acting on release lets the user back out: the frame keeps receiving the mouse while the
    // button is held, so a release outside its rectangle does nothing. Labels inside the frame
    // pass their mouse events up to it, while push and tool buttons keep theirs, so a click on one
    // of those does not run the action a second time.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _onTap)
            _onTap();
    }

private:
    std::function<void()> _onTap;
};

} // namespace

namespace voice_cloning {

// A name the sample's file suggested is taken whole the first time the user comes into its
// field, by a click or by Tab, so what they type replaces it instead of being appended to it.
class SuggestedNameSelector final : public QObject {
public:
    // The selector is a child of the line edit it watches, so both go away together and _line
    // stays valid for as long as the filter runs.
    explicit SuggestedNameSelector(QLineEdit *line) : QObject(line), _line(line)
    {
        line->installEventFilter(this);
        // textEdited is sent for the user's typing but not for setText, so filling in the
        // suggestion does not disarm it, while the first typed character does.
        connect(line, &QLineEdit::textEdited, this, [this] { _armed = false; });
    }
    // Call this after the text has been put in the field: setText would drop the selection made
    // here, and the filter compares the field with the stored name. A field that already has the
    // focus gets no FocusIn, so it is selected at once. It stays armed, because a later click
    // would clear that selection.
    void suggest(const QString &name)
    {
        _suggested = name;
        _armed = true;
        if (_line->hasFocus())
            _line->selectAll();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // For a plain click, FocusIn comes first with a mouse reason: the name is disarmed and the
        // selection queued, and the release that follows finds nothing to do. When the window
        // becomes active again, FocusIn selects the name but leaves it armed, so the user's later
        // click, which clears the selection, gets it back on release.
        const auto type = event->type();
        if (watched == _line && _armed && (type == QEvent::FocusIn || type == QEvent::MouseButtonRelease)) {
            // The keyboard coming back with the window (from a file dialog, say) is not the user
            // entering the field: their click still is to come.
            const bool byUser = type == QEvent::MouseButtonRelease
                || static_cast<QFocusEvent *>(event)->reason() != Qt::ActiveWindowFocusReason;
            if (byUser)
                _armed = false;
            // A drag that chose part of the name is the user's own choice.
            if (_line->text() == _suggested && (type == QEvent::FocusIn || !_line->hasSelectedText())) {
                // After the press that gave the focus, which would place the cursor instead. The
                // window may take the keyboard only after the click; the selection waits for it.
                QTimer::singleShot(0, _line, [line = QPointer(_line)] {
                    // The line edit may be destroyed before the queued call runs, hence the
                    // guarded pointer.
                    if (line)
                        line->selectAll();
                });
            }
        }
        // The event is watched but not consumed, so the line edit still handles the focus or click
        // itself.
        return QObject::eventFilter(watched, event);
    }

private:
    QLineEdit *_line;
    QString _suggested;
    bool _armed = false;   // the suggestion stands untouched and has not been selected yet
};

// Cuts at the first dot, not the last, and turns underscores into spaces: "my_voice.final.mp3"
// becomes "My voice". A name that starts with a dot, such as ".mp3", leaves nothing before it and
// gives an empty string, which setSample takes as no suggestion.
QString nameFromFileName(const QString &fileName)
{
    QString base = fileName.section(u'.', 0, 0);
    base.replace(u'_', u' ');
    // This must come before the first character is accessed, since an empty string has none.
    if (base.isEmpty())
        return {};
    base[0] = base[0].toUpper();
    return base;
}

// Uses 1024 bytes to the KB and one decimal, with no larger unit: 1536 bytes give "1.5 KB" and 2
// MiB give "2048.0 KB".
QString sizeText(qint64 bytes)
{
    return QString::number(double(bytes) / 1024.0, 'f', 1) + u" KB"_s;
}

} // namespace voice_cloning

VoiceCloningModal::VoiceCloningModal(VoiceCallback onVoice, QWidget *parent)
    : QWidget(parent), _onVoice(std::move(onVoice))
{
    setObjectName(u"voiceCloningModal"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 4, 24, 24);
    layout->setSpacing(12);
    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(new IconView(AppIcon::mic, ColorRole::primary, 26, this));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(wrappedLabel(u"Instant Voice Cloning"_s, this, {"title-lg"}));
    titles->addWidget(wrappedLabel(u"Clone your authentic voice in 30 seconds"_s, this, {"body-sm", "text-secondary"}));
    header->addLayout(titles, 1);
    auto *close = new QToolButton(this);
    close->setObjectName(u"voiceClose"_s);
    close->setAccessibleName(u"Close"_s);
    close->setIcon(icons::icon(AppIcon::close, colorFor(ColorRole::textSecondary), 18));
    // Closing without a value is what makes show() return nullopt.
    connect(close, &QToolButton::clicked, this, [this] { VSheet::close(this); });
    header->addWidget(close);
    layout->addLayout(header);

    _tabs = new QTabBar(this);
    _tabs->setObjectName(u"voiceTabs"_s);
    _tabs->setExpanding(true);
    _tabs->addTab(u"⚡ Clone New Voice"_s);
    _tabs->addTab(u"My Voices (0)"_s);
    layout->addWidget(_tabs);
    _pages = new QStackedWidget(this);
    // Pages are added in the order of the tabs, because the tab index is used directly as the page
    // index. Tab 0 creates and tab 1 is the library; setCurrentTab and refreshLibrary rely on
    // these numbers.
    _pages->addWidget(_buildCreateTab());
    _pages->addWidget(_buildLibraryTab());
    layout->addWidget(_pages, 1);
    connect(_tabs, &QTabBar::currentChanged, _pages, &QStackedWidget::setCurrentIndex);
    // Both refreshes need the widgets of both tabs, so they come after the pages are built.
    // _loadClones runs last and switches the library to its spinner until the list arrives.
    refreshCreate();
    refreshLibrary();
    _loadClones();
}

// Playback is stopped here, while the modal's widgets still exist: if stopping reports a state
// change, the handler ends in refreshCreate, which touches them.
VoiceCloningModal::~VoiceCloningModal()
{
    if (_player)
        _player->stop();
}

// The voice can reach the caller in two ways. The callback runs after a successful clone, with the
// sheet still open, and again when a voice is chosen with "Use Voice"; the returned value is set
// just by that choice. A caller that handles both must expect the same voice twice.
QCoro::Task<std::optional<QJsonObject>> VoiceCloningModal::show(QWidget *context, VoiceCallback onVoice)
{
    auto *modal = new VoiceCloningModal(std::move(onVoice));
    const VSheetOptions options{.label = u"Instant Voice Cloning"_s, .maxWidth = 680, .maxHeightFraction = 0.88};
    const auto result = co_await VSheet::open(context, modal, options);
    if (!result || !result->canConvert<QJsonObject>())
        co_return std::nullopt;
    co_return result->value<QJsonObject>();
}

int VoiceCloningModal::currentTab() const
{
    return _tabs->currentIndex();
}

void VoiceCloningModal::setCurrentTab(int index)
{
    _tabs->setCurrentIndex(index);
}

QString VoiceCloningModal::tabText(int index) const
{
    return _tabs->tabText(index);
}

void VoiceCloningModal::setName(const QString &name)
{
    _nameField->setText(name);
}

QString VoiceCloningModal::name() const
{
    return _nameField->text();
}

void VoiceCloningModal::setDescription(const QString &description)
{
    _descriptionField->setText(description);
}

QWidget *VoiceCloningModal::_buildCreateTab()
{
    auto *tab = new QWidget(this);
    auto *layout = new QVBoxLayout(tab);
    layout->setContentsMargins(0, 12, 0, 0);
    layout->setSpacing(10);

    // The whole frame opens the file dialog, also when a sample is already shown, so the buttons
    // inside are extra ways to the same step, apart from play.
    auto *upload = new TapFrame([this] { _pickAudioFile(); }, tab);
    upload->setObjectName(u"voiceUpload"_s);
    style::addClass(upload, u"surface"_s);
    auto *uploadLayout = new QVBoxLayout(upload);
    uploadLayout->setContentsMargins(18, 18, 18, 18);
    // This widget and _uploadReady share the frame; refreshCreate shows one of them, depending on
    // whether a sample is held.
    _uploadEmpty = new QWidget(upload);
    auto *empty = new QVBoxLayout(_uploadEmpty);
    empty->setContentsMargins(0, 0, 0, 0);
    empty->setSpacing(6);
    empty->addWidget(new IconView(AppIcon::upload, ColorRole::primary, 30, _uploadEmpty), 0, Qt::AlignCenter);
    auto *uploadTitle = wrappedLabel(u"Upload Speaking Sample"_s, _uploadEmpty, {"title-md"});
    uploadTitle->setAlignment(Qt::AlignCenter);
    empty->addWidget(uploadTitle);
    auto *uploadHint = wrappedLabel(u"MP3, WAV, M4A, or MP4 · 20 to 60 seconds of clear speech"_s, _uploadEmpty,
                             {"body-sm", "text-secondary"});
    uploadHint->setAlignment(Qt::AlignCenter);
    empty->addWidget(uploadHint);
    auto *browse = new QPushButton(u"Browse Audio File"_s, _uploadEmpty);
    browse->setObjectName(u"voiceBrowse"_s);
    style::addClass(browse, u"small"_s);
    connect(browse, &QPushButton::clicked, this, [this] { _pickAudioFile(); });
    empty->addWidget(browse, 0, Qt::AlignCenter);
    uploadLayout->addWidget(_uploadEmpty);

    _uploadReady = new QWidget(upload);
    auto *ready = new QHBoxLayout(_uploadReady);
    ready->setContentsMargins(0, 0, 0, 0);
    ready->setSpacing(12);
    ready->addWidget(new IconView(AppIcon::musicNote, ColorRole::primary, 28, _uploadReady));
    auto *readyTexts = new QVBoxLayout;
    _sampleName = wrappedLabel(QString(), _uploadReady, {"body-md-medium"});
    _sampleName->setObjectName(u"voiceSampleName"_s);
    _sampleName->setWordWrap(false);
    _sampleInfo = wrappedLabel(QString(), _uploadReady, {"body-sm", "text-success"});
    _sampleInfo->setObjectName(u"voiceSampleInfo"_s);
    readyTexts->addWidget(_sampleName);
    readyTexts->addWidget(_sampleInfo);
    ready->addLayout(readyTexts, 1);
    _play = new QToolButton(_uploadReady);
    _play->setObjectName(u"voicePlay"_s);
    _play->setAccessibleName(u"Play sample"_s);
    connect(_play, &QToolButton::clicked, this, [this] { _toggleAudioPreview(); });
    ready->addWidget(_play);
    auto *replace = new QToolButton(_uploadReady);
    replace->setObjectName(u"voiceReplace"_s);
    replace->setToolTip(u"Replace File"_s);
    replace->setIcon(icons::icon(AppIcon::refresh, colorFor(ColorRole::textSecondary), 18));
    connect(replace, &QToolButton::clicked, this, [this] { _pickAudioFile(); });
    ready->addWidget(replace);
    uploadLayout->addWidget(_uploadReady);
    layout->addWidget(upload);

    _scriptToggle = new QToolButton(tab);
    _scriptToggle->setObjectName(u"voiceScriptToggle"_s);
    _scriptToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    _scriptToggle->setAutoRaise(true);
    _scriptToggle->setText(u"Need a script to record? Tap to read sample speech"_s);
    connect(_scriptToggle, &QToolButton::clicked, this, [this] {
        _scriptOpen = !_scriptOpen;
        refreshCreate();
    });
    layout->addWidget(_scriptToggle);
    _script = wrappedLabel(u"“Welcome! Today we are exploring how AI transforms digital media for creators. When recording your "
                    "voice sample, speak naturally at your normal conversational pace, keep your distance steady from the "
                    "mic, and avoid echo or background music. In just 30 seconds, your unique voice timbre and cadence "
                    "are captured.”"_s,
                    tab, {"body-sm", "text-secondary"});
    _script->setObjectName(u"voiceScript"_s);
    QFont italic = _script->font();
    italic.setItalic(true);
    _script->setFont(italic);
    layout->addWidget(_script);

    layout->addWidget(wrappedLabel(u"Voice Name"_s, tab, {"label"}));
    _nameField = new VField(VFieldOptions{}.withLabel(u"e.g. Maya's Studio Podcast Voice"_s), tab);
    _nameField->setObjectName(u"voiceName"_s);
    // The filter goes on the inner line edit rather than on the field around it, because that is
    // the widget that receives the focus and mouse events.
    _nameSuggestion = new voice_cloning::SuggestedNameSelector(_nameField->lineEdit());
    layout->addWidget(_nameField);
    layout->addWidget(wrappedLabel(u"Accent / Tone Description (Optional)"_s, tab, {"label"}));
    _descriptionField = new VField(VFieldOptions{}.withLabel(u"e.g. American energetic, clear articulation, podcast mic"_s), tab);
    _descriptionField->setObjectName(u"voiceDescription"_s);
    layout->addWidget(_descriptionField);

    _errorStrip = new QFrame(tab);
    style::addClass(_errorStrip, u"surface"_s);
    auto *strip = new QHBoxLayout(_errorStrip);
    strip->setContentsMargins(12, 8, 12, 8);
    strip->addWidget(new IconView(AppIcon::errorOutline, ColorRole::error, 18, _errorStrip));
    _errorLabel = wrappedLabel(QString(), _errorStrip, {"body-sm", "text-error"});
    _errorLabel->setObjectName(u"voiceError"_s);
    strip->addWidget(_errorLabel, 1);
    layout->addWidget(_errorStrip);

    _cloneButton = new GradientButton(u"Clone My Voice"_s, [this] { _cloneVoice(); }, tab);
    _cloneButton->setObjectName(u"voiceCloneButton"_s);
    layout->addWidget(_cloneButton);
    auto *note = wrappedLabel(u"Once cloned, this voice is saved permanently in your Voice Library."_s, tab, {"caption", "text-tertiary"});
    note->setAlignment(Qt::AlignCenter);
    layout->addWidget(note);
    layout->addStretch(1);
    return tab;
}

// Builds just the empty host and its layout. refreshLibrary fills them, and does so again on each
// change, so no pointer to a card is kept.
QWidget *VoiceCloningModal::_buildLibraryTab()
{
    _libraryHost = new QWidget(this);
    _library = new QVBoxLayout(_libraryHost);
    _library->setContentsMargins(0, 12, 0, 0);
    _library->setSpacing(10);
    return _libraryHost;
}

// Derives the state of the create tab from the members, so it can be called at any time after the
// tab is built and repeated without harm. Code that changes the sample, the error, the script or
// the playing or cloning flag has to call it for the change to be seen.
void VoiceCloningModal::refreshCreate()
{
    const bool hasSample = _sampleBytes.has_value();
    _uploadEmpty->setVisible(!hasSample);
    _uploadReady->setVisible(hasSample);
    if (hasSample) {
        _sampleName->setText(_sampleFileName.value_or(u"audio_sample.mp3"_s));
        _sampleInfo->setText(voice_cloning::sizeText(_sampleSize) + u" · Sample ready for cloning"_s);
    }
    _play->setIcon(icons::icon(_playing ? AppIcon::close : AppIcon::playScreen, colorFor(ColorRole::primary), 20));
    _play->setToolTip(_playing ? u"Pause"_s : u"Play"_s);
    _script->setVisible(_scriptOpen);
    _scriptToggle->setIcon(icons::icon(_scriptOpen ? AppIcon::chevronUp : AppIcon::lightbulb, colorFor(ColorRole::warning), 16));
    _errorStrip->setVisible(_errorMessage.has_value());
    _errorLabel->setText(_errorMessage.value_or(QString()));
    _cloneButton->setLoading(_cloning, u"Synthesizing Voice Timbre..."_s);
    // Showing or hiding the script, the error or the sample changes the height, so the sheet has
    // to be laid out again. During construction the modal has not been given to a sheet yet, hence
    // the null check.
    if (VSheet *sheet = VSheet::of(this))
        sheet->relayout();
}

// Rebuilds the tab from scratch in one of three forms, tested in this order: spinner while
// loading, invitation when there are no voices, otherwise a card for each voice. Loading comes
// first so that an empty list is not announced before the answer is in. The count in the tab title
// is updated in all three, so during a reload it still shows the former number.
void VoiceCloningModal::refreshLibrary()
{
    _tabs->setTabText(1, u"My Voices ("_s + QString::number(_voices.size()) + u")"_s);
    // takeAt hands over the layout item but not its widget, so the two are disposed of separately.
    // Spacing and stretch items have no widget.
    while (QLayoutItem *item = _library->takeAt(0)) {
        if (QWidget *w = item->widget())
            retire(w);
        delete item;
    }
    if (_loadingVoices) {
        _library->addStretch(1);
        _library->addWidget(new ProgressSpinner(28, 3, ColorRole::primary, _libraryHost), 0, Qt::AlignCenter);
        _library->addStretch(1);
        return;
    }
    if (_voices.isEmpty()) {
        _library->addSpacing(16);
        _library->addWidget(new IconView(AppIcon::musicNote, ColorRole::textTertiary, 40, _libraryHost), 0, Qt::AlignCenter);
        auto *title = wrappedLabel(u"No Cloned Voices Yet"_s, _libraryHost, {"title-md"});
        title->setAlignment(Qt::AlignCenter);
        _library->addWidget(title);
        auto *text = wrappedLabel(u"Upload a 30s speaking sample in the \"Clone New Voice\" tab to generate your personal voice clone."_s,
                           _libraryHost, {"body-sm", "text-secondary"});
        text->setAlignment(Qt::AlignCenter);
        _library->addWidget(text);
        auto *first = new QPushButton(u"Clone Your First Voice"_s, _libraryHost);
        first->setObjectName(u"voiceCloneFirst"_s);
        connect(first, &QPushButton::clicked, this, [this] { setCurrentTab(0); });
        _library->addWidget(first, 0, Qt::AlignCenter);
        _library->addStretch(1);
        return;
    }
    for (const QJsonObject &voice : std::as_const(_voices)) {
        auto *card = new QFrame(_libraryHost);
        card->setObjectName(u"voiceCard"_s);
        style::addClass(card, u"card"_s);
        auto *row = new QHBoxLayout(card);
        row->setContentsMargins(14, 10, 10, 10);
        row->setSpacing(12);
        row->addWidget(wrappedLabel(u"🎙️"_s, card, {"title-lg"}));
        auto *texts = new QVBoxLayout;
        auto *first = new QHBoxLayout;
        const QJsonValue name = voice.value(u"name"_s);
        auto *nameLabel = wrappedLabel(name.isString() ? name.toString() : u"Cloned Voice"_s, card, {"body-md-medium"});
        nameLabel->setWordWrap(false);
        first->addWidget(nameLabel);
        auto *badge = wrappedLabel(u"CLONED"_s, card, {"caption-medium", "text-success"});
        first->addWidget(badge);
        first->addStretch(1);
        texts->addLayout(first);
        const QJsonValue description = voice.value(u"description"_s);
        // A missing, non-text or empty description falls back to the fixed text, so the card's
        // second line is not blank.
        auto *descriptionLabel = wrappedLabel(description.isString() && !description.toString().isEmpty()
                                           ? description.toString() : u"Personal Clone"_s,
                                       card, {"body-sm", "text-secondary"});
        descriptionLabel->setWordWrap(false);
        texts->addWidget(descriptionLabel);
        row->addLayout(texts, 1);
        auto *remove = new QToolButton(card);
        remove->setObjectName(u"voiceDelete"_s);
        remove->setToolTip(u"Delete Voice"_s);
        remove->setIcon(icons::icon(AppIcon::trash, colorFor(ColorRole::error), 18));
        const QString id = ApiService::clonedVoiceId(voice);
        // The id and, below, the voice are captured by value, because _voices may be replaced by a
        // reload while the card is still on screen.
        connect(remove, &QToolButton::clicked, this, [this, id] { _deleteVoice(id); });
        row->addWidget(remove);
        auto *use = new QPushButton(u"Use Voice"_s, card);
        use->setObjectName(u"voiceUse"_s);
        style::addClass(use, u"primary"_s);
        style::addClass(use, u"small"_s);
        connect(use, &QPushButton::clicked, this, [this, voice] { useVoice(voice); });
        row->addWidget(use);
        _library->addWidget(card);
    }
    _library->addStretch(1);
}

// Used for the first load and after each clone or delete. A failed request is not reported: the
// list keeps what it held before, which at the first load means the empty state appears. The flag
// is cleared after both outcomes, otherwise the spinner would stay.
QCoro::Task<> VoiceCloningModal::_loadClones()
{
    QPointer self = this;
    _loadingVoices = true;
    refreshLibrary();
    try {
        QList<QJsonObject> voices = co_await ApiService::listClonedVoices();
        if (!self)
            co_return;
        _voices = std::move(voices);
    } catch (const std::exception &) {
        if (!self)
            co_return;
    }
    _loadingVoices = false;
    refreshLibrary();
}

// Stores a sample that has already been checked; no test of size, type or length is made here. Any
// error on show is cleared, since the new sample replaces the failed attempt.
void VoiceCloningModal::setSample(const QString &fileName, const QByteArray &bytes)
{
    _sampleBytes = bytes;
    _sampleFileName = fileName;
    _sampleSize = bytes.size();
    _errorMessage.reset();
    // A name is suggested just for a blank field, where spaces alone count as blank. Text already
    // there is kept, including an earlier suggestion: after "my_voice.mp3", replacing the file
    // with "other.wav" leaves "My voice".
    if (_nameField->text().trimmed().isEmpty()) {
        const QString suggested = voice_cloning::nameFromFileName(fileName);
        if (!suggested.isEmpty()) {
            _nameField->setText(suggested);
            _nameSuggestion->suggest(suggested);
        }
    }
    refreshCreate();
}

// The checks run from cheap to costly: size, opening, content type, then length. A file that fails
// one sets the error and returns before setSample, so a sample chosen earlier stays in place and
// can still be cloned.
QCoro::Task<> VoiceCloningModal::_pickAudioFile()
{
    QPointer self = this;
    std::optional<QString> path;
    try {
        const QList<engine::FileFilter> filters = {
            {u"Audio"_s, {u"mp3"_s, u"wav"_s, u"m4a"_s, u"mp4"_s, u"aac"_s, u"ogg"_s}}};
        path = co_await engine::facility<engine::FileSelector>().openFile(u"Choose a speaking sample"_s, filters);
    } catch (const std::exception &error) {
        if (self) {
            _errorMessage = u"Failed to pick audio: "_s + errorText(error);
            refreshCreate();
        }
        co_return;
    }
    // No path means the dialog was cancelled, which leaves the sample and any message as they
    // were.
    if (!self || !path)
        co_return;
    // A file of exactly kMaxSampleBytes is accepted; the same constant caps the read below, so no
    // more than that gets into memory even if the file grows in between.
    QFile file(*path);
    // The size is checked before anything is read, so a huge file is never loaded.
    if (file.size() > kMaxSampleBytes) {
        _errorMessage = u"Failed to pick audio: the sample is larger than 20 MB."_s;
        refreshCreate();
        co_return;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        _errorMessage = u"Failed to pick audio: "_s + file.errorString();
        refreshCreate();
        co_return;
    }
    const QByteArray bytes = file.read(kMaxSampleBytes);
    if (bytes.isEmpty())
        co_return;
    if (const auto refused = file_content::refusal(*path, file_content::Kind::audioOrVideo)) {
        _errorMessage = *refused;
        refreshCreate();
        co_return;
    }
    // The hint asks for 20 seconds at least; a shorter sample would clone a poor voice.
    const std::optional<qint64> length = co_await media_length::ofFile(*path, bytes);
    // Measuring the length waits as well, so the modal has to be checked a second time before its
    // members are used.
    if (!self)
        co_return;
    // A length that could not be determined does not block the sample. A known one of 12340 ms is
    // refused and shown as "12.3 seconds".
    if (length && *length < kMinSampleMs) {
        _errorMessage = u"The sample is only %1 seconds long. Please choose at least 20 seconds of clear speech."_s
                            .arg(QString::number(double(*length) / 1000.0, 'f', 1));
        refreshCreate();
        co_return;
    }
    setSample(QFileInfo(*path).fileName(), bytes);
}

// Starts the sample from the beginning or stops it, depending on _playing. That flag is not set
// here: it follows the state the player reports, so the icon also returns to play when the sample
// ends by itself.
QCoro::Task<> VoiceCloningModal::_toggleAudioPreview()
{
    if (!_sampleBytes)
        co_return;
    try {
        // The player is created at the first use and kept, so the signals are connected once and
        // do not pile up with further presses.
        if (!_player) {
            _player = media::createPlayer(this);
            _player->enableAudioOutput();
            connect(_player, &media::Player::playbackStateChanged, this, [this](media::PlaybackState state) {
                _playing = state == media::PlaybackState::Playing;
                refreshCreate();
            });
            connect(_player, &media::Player::errorOccurred, this, [this] {
                showVSnackBar(this, u"Audio sample: "_s + _sampleFileName.value_or(u"audio"_s) + u" loaded"_s);
            });
        }
        if (_playing) {
            _player->stop();
            co_return;
        }
        delete _buffer;
        // The player reads from this device during playback, so the buffer is a member rather than
        // a local. It holds its own share of the bytes, so clearing the sample after a clone does
        // not take the data away from it.
        _buffer = new QBuffer(this);
        _buffer->setData(*_sampleBytes);
        _buffer->open(QIODevice::ReadOnly);
        // The file name tells the player the sample's real type.
        _player->setSourceDevice(_buffer, QUrl(u"sample:"_s + _sampleFileName.value_or(u"sample.mp3"_s)));
        _player->play();
    } catch (const std::exception &) {
        showVSnackBar(this, u"Audio sample: "_s + _sampleFileName.value_or(u"audio"_s) + u" loaded"_s);
    }
}

// The name is checked before the sample, so when both are missing the user is asked for the name
// first. If the request fails, the sample and both fields are kept for another try; they are
// cleared after a success.
QCoro::Task<> VoiceCloningModal::_cloneVoice()
{
    const QString name = _nameField->text().trimmed();
    if (name.isEmpty()) {
        _errorMessage = u"Please enter a name for your voice."_s;
        refreshCreate();
        co_return;
    }
    if (!_sampleBytes) {
        _errorMessage = u"Please select or upload an audio sample."_s;
        refreshCreate();
        co_return;
    }
    // Set before the request so that the button shows its loading state while it runs; both the
    // error path and the success path have to reset it.
    _cloning = true;
    _errorMessage.reset();
    refreshCreate();
    QPointer self = this;
    QJsonObject answer;
    try {
        answer = co_await ApiService::cloneVoice(*_sampleBytes, _descriptionField->text().trimmed(),
                                                 _sampleFileName.value_or(u"voice_sample.mp3"_s), name);
    } catch (const std::exception &error) {
        if (self) {
            _cloning = false;
            _errorMessage = errorText(error);
            refreshCreate();
        }
        co_return;
    }
    // The service's answer may wrap the voice or be the voice itself: {"voice": {"name": "A"}}
    // gives the inner object, while {"name": "A"} is used as it stands.
    const QJsonObject voice = answer.value(u"voice"_s).isObject() ? answer.value(u"voice"_s).toObject() : answer;
    if (_onVoice)
        _onVoice(voice);
    if (!self)
        co_return;
    _cloning = false;
    _sampleBytes.reset();
    _sampleFileName.reset();
    _sampleSize = 0;
    _nameField->clear();
    _descriptionField->clear();
    refreshCreate();
    // The reload puts the spinner up before the tab changes, so the user lands on a loading
    // library rather than on the old list.
    _loadClones();
    setCurrentTab(1);
    // The typed name was copied at the start, so it is still there as a fallback although the
    // field has been cleared.
    const QString clonedName = voice.value(u"name"_s).isString() ? voice.value(u"name"_s).toString() : name;
    showVSnackBar(this, u"Voice \""_s + clonedName + u"\" cloned successfully!"_s,
                  SnackBarOptions{}.withIsSuccess(true));
}

// The id is taken by value so that the coroutine owns it: the card whose button passed it can be
// rebuilt while the request runs. An exception leaves the list alone, whereas an answer, even a
// negative one, reloads it to show what the service now holds.
QCoro::Task<> VoiceCloningModal::_deleteVoice(QString id)
{
    QPointer self = this;
    bool deleted = false;
    try {
        deleted = co_await ApiService::deleteClonedVoice(id);
    } catch (const std::exception &error) {
        if (self)
            showVSnackBar(this, u"Couldn't delete the voice: "_s + errorText(error), SnackBarOptions{}.withIsError(true));
        co_return;
    }
    if (!self)
        co_return;
    _loadClones();
    if (deleted)
        showVSnackBar(this, u"Voice deleted."_s, SnackBarOptions{}.withDurationMs(kDeletedSnackMs));
    else
        showVSnackBar(this, u"Couldn't delete the voice. Please try again."_s, SnackBarOptions{}.withIsError(true));
}

// Hands the voice to the callback first and then closes the sheet with the same voice as a variant
// map, which show() turns back into a JSON object for its caller.
void VoiceCloningModal::useVoice(const QJsonObject &voice)
{
    if (_onVoice)
        _onVoice(voice);
    VSheet::close(this, voice.toVariantMap());
}
