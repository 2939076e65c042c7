/*
 * Builds the form of a page that captions a video in a chosen style, sends it as a job and shows
 * that job's progress, failure or result. The constructor builds the cards; after that the form
 * state lives in members such as _sourceMode, _selectedFile and _selectedPreset. Clicks change
 * those members and refreshForm() paints them back onto the widgets, so the members decide and the
 * widgets follow. On submit, _generateKineticCaptions() checks the source, copies the settings and
 * hands submit() a builder that makes either a JSON request for a link or a multipart one for a
 * local file. The build...Card() overrides read the job's state at the moment they are called.
 */
#include "VideoTools/kinetic_captions_page.h"

#include "Components/long_form_common.h"
#include "Components/studio_widgets.h"
#include "Services/Backend/backend_request.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Buttons/gradient_button.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/Inputs/v_field.h"
#include "UI/Layout/elided_label.h"
#include "UI/icon_view.h"
#include "Utils/detached_task.h"
#include "VideoTools/video_job_tool_widgets.h"
#include "engine/engine.h"
#include "engine/facilities.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QJsonObject>
#include <QLabel>
#include <QMimeDatabase>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>

using namespace Qt::StringLiterals;
using long_form_ui::label;
using video_job_tool::JobStatus;

namespace {

// The shown text is itself the value sent as "language", so rewording or translating an entry
// changes the request too.
const QStringList kLanguages{u"English"_s, u"Spanish"_s, u"French"_s, u"German"_s, u"Hindi"_s};
// Each pair holds the shown text and the value sent as "position": choosing "Middle (Eye-Level)"
// sends "middle". The text can be reworded freely, the value cannot.
const QList<std::pair<QString, QString>> kPositions{
    {u"Bottom (Standard)"_s, u"bottom"_s}, {u"Middle (Eye-Level)"_s, u"middle"_s}, {u"Top"_s, u"top"_s}};


} // namespace

KineticCaptionsPage::KineticCaptionsPage(QString workspaceId, QWidget *parent)
    : VideoJobToolPage(video_job_tool::kineticCaptions(), std::move(workspaceId), parent)
{
    // buildFrame() returns the layout that takes the banner, so it has to run first. The options
    // card comes last of the three because it creates _submitButton, which refreshForm() takes as
    // the sign that the form is complete.
    auto *body = buildFrame(u"Kinetic Caption Studio"_s);
    body->addWidget(_buildHeaderBanner());
    addFormWidget(_buildVideoInputCard());
    addFormWidget(_buildPresetsCard());
    addFormWidget(_buildOptionsCard());
    finishLayout();
}

// The list is built once, on the first call, and lives until the program ends, so the returned
// reference stays valid. A preset's id does three jobs: refreshForm() matches tiles by it, the
// request sends it as "effect", and presetBadge() derives the badge from it.
const QList<KineticPreset> &KineticCaptionsPage::presets()
{
    static const QList<KineticPreset> list{
        {u"kinetic-dravik"_s, u"Dravik"_s, u"Bold yellow/green active word highlights + bouncy scale."_s, QColor(0xFF, 0xE6, 0x00)},
        {u"kinetic-quenby"_s, u"Quenby"_s, u"Clean editorial serif with subtle background highlight box."_s, QColor(0xF3, 0xF4, 0xF6)},
        {u"kinetic-karaoke-glow"_s, u"Karaoke Glow"_s, u"Neon glowing text outline synced to speech cadence."_s, QColor(0xEC, 0x48, 0x99)},
        {u"kinetic-vexo-bounce"_s, u"MrVexo Pop"_s, u"High-energy dynamic pop with auto-emoji injection."_s, QColor(0x3B, 0x82, 0xF6)},
        {u"kinetic-minimal-box"_s, u"Minimalist Pill"_s, u"Crisp white subtitle pill bar with smooth line fade."_s, QColor(0x94, 0xA3, 0xB8)},
        {u"kinetic-cyberpunk"_s, u"Cyberpunk Neon"_s, u"Glitch accent with cyan and magenta split tones."_s, QColor(0x06, 0xB6, 0xD4)},
    };
    return list;
}

QList<std::pair<QString, QString>> KineticCaptionsPage::sampleLinks()
{
    return {{u"Productivity Hook"_s, video_job_tool::sampleLink(u"/gtv-videos-bucket/sample/ForBiggerBlazes.mp4"_s)},
            {u"Tech Breakdown"_s, video_job_tool::sampleLink(u"/gtv-videos-bucket/sample/ForBiggerJoyBlazes.mp4"_s)}};
}

// Makes the badge from the id, not from the preset's display name: "kinetic-karaoke-glow" becomes
// "KARAOKE-GLOW", and "kinetic-vexo-bounce" becomes "VEXO-BOUNCE" although its tile reads "MrVexo
// Pop". An id without the prefix is only put in capitals.
QString KineticCaptionsPage::presetBadge(const QString &presetId)
{
    QString text = presetId;
    // The 8 removed below is the length of "kinetic-", so the two must change together.
    const auto at = text.indexOf(u"kinetic-"_s);
    if (at >= 0)
        text.remove(at, 8);
    return text.toUpper();
}

QWidget *KineticCaptionsPage::_buildHeaderBanner()
{
    return studio_ui::banner(AppIcon::subtitles, u"Viral Kinetic Captions & Dynamic Emojis"_s,
                             u"Select a signature creator style and burn synchronized animated typography directly into "
                             "your video."_s);
}

// Makes one of the two source tabs and registers it twice: in _sourceTabs, so that refreshForm()
// can mark the active one, and in _inputs, so that it is disabled while a job runs.
QPushButton *KineticCaptionsPage::_buildSourceTab(const QString &text, _VideoSourceMode mode, AppIcon icon)
{
    QVBoxLayout *content = nullptr;
    auto *tab = video_job_ui::tile(mode == _VideoSourceMode::upload ? u"uploadTab"_s : u"urlTab"_s, &content);
    auto *row = new QHBoxLayout;
    row->setAlignment(Qt::AlignCenter);
    auto *iconView = new IconView(icon, ColorRole::textSecondary, 18);
    // Lets a click on the icon fall through to the button beneath it; otherwise the icon would be
    // the widget that receives it.
    iconView->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(iconView);
    row->addWidget(video_job_ui::tileLabel(text, u"body-md-medium"_s));
    content->addLayout(row);
    // refreshForm() reads this property back and compares it with _sourceMode to decide which tab
    // is checked.
    tab->setProperty("mode", int(mode));
    // A click on a checkable button flips its check before clicked is emitted. setSourceMode()
    // ends in refreshForm(), which sets the check again from _sourceMode, so clicking the active
    // tab leaves it checked.
    connect(tab, &QPushButton::clicked, this, [this, mode] { setSourceMode(mode); });
    _sourceTabs.append(tab);
    _inputs.append(tab);
    return tab;
}

// Builds both source panels at once, whichever mode is active. refreshForm() later chooses the
// panel, and inside the upload panel either the pick area or the picked file's row.
QWidget *KineticCaptionsPage::_buildVideoInputCard()
{
    QVBoxLayout *column = nullptr;
    auto *card = studio_ui::card(&column, u"videoInputCard"_s);
    column->addWidget(studio_ui::heading(u"Source Video Deliverable"_s));
    auto *tabs = new QHBoxLayout;
    tabs->setSpacing(10);
    tabs->addWidget(_buildSourceTab(u"Upload Video"_s, _VideoSourceMode::upload, AppIcon::videoFile), 1);
    tabs->addWidget(_buildSourceTab(u"Video URL"_s, _VideoSourceMode::url, AppIcon::link), 1);
    column->addLayout(tabs);

    // The order of the pages matters: the upload panel is added first and gets index 0, the link
    // panel second and gets index 1, and refreshForm() selects them by these numbers.
    _sourceStack = new QStackedWidget;
    // Upload: the pick area, or the picked file's row.
    auto *upload = new QWidget;
    auto *uploadColumn = new QVBoxLayout(upload);
    uploadColumn->setContentsMargins(0, 0, 0, 0);
    QVBoxLayout *pickContent = nullptr;
    auto *pick = video_job_ui::tile(u"pickVideoArea"_s, &pickContent);
    // This tile starts an action instead of standing for a choice, so it must not stay checked
    // after a click.
    pick->setCheckable(false);
    // Centred by stretches, not by the layout's alignment, which would shrink the lines to their
    // narrowest and wrap the hint inside a wide area.
    pickContent->addStretch(1);
    auto *cloud = new IconView(AppIcon::upload, ColorRole::primary, 32);
    cloud->setAttribute(Qt::WA_TransparentForMouseEvents);
    pickContent->addWidget(cloud, 0, Qt::AlignHCenter);
    auto *pickTitle = video_job_ui::tileLabel(u"Select Video from Device"_s, u"body-md-medium"_s);
    pickTitle->setAlignment(Qt::AlignCenter);
    pickContent->addWidget(pickTitle);
    auto *pickLine = video_job_ui::tileLabel(u"MP4, MOV up to 80MB (Recommended: 9:16 or 16:9 under 90s)"_s, u"caption"_s);
    pickLine->setAlignment(Qt::AlignCenter);
    pickContent->addWidget(pickLine);
    pickContent->addStretch(1);
    connect(pick, &QPushButton::clicked, this, [this] { runPick(); });
    _pickArea = pick;
    _inputs.append(pick);
    uploadColumn->addWidget(pick);

    // Shares the upload panel with the pick area; refreshForm() shows exactly one of the two,
    // depending on whether _selectedFile is set.
    _pickedRow = new QFrame;
    _pickedRow->setObjectName(u"pickedFileRow"_s);
    style::setClass(_pickedRow, u"surface radius-sm"_s);
    auto *picked = new QHBoxLayout(_pickedRow);
    picked->setContentsMargins(12, 8, 8, 8);
    picked->addWidget(new IconView(AppIcon::checkCircle, ColorRole::success, 22));
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    _pickedName = new ElidedLabel;
    _pickedName->setObjectName(u"pickedFileName"_s);
    style::setClass(_pickedName, u"body-md-medium"_s);
    names->addWidget(_pickedName);
    _pickedSize = label({}, u"caption"_s);
    _pickedSize->setObjectName(u"pickedFileSize"_s);
    names->addWidget(_pickedSize);
    picked->addLayout(names, 1);
    auto *replace = studio_ui::iconButton(AppIcon::refresh, u"Replace video"_s, [this] { runPick(); });
    replace->setObjectName(u"replaceVideoButton"_s);
    auto *remove = studio_ui::iconButton(AppIcon::trash, u"Remove"_s, [this] { _clearSelectedVideo(); });
    remove->setObjectName(u"removeVideoButton"_s);
    // Both buttons count as inputs, so the file cannot be replaced or removed while its job is
    // busy.
    _inputs << replace << remove;
    picked->addWidget(replace);
    picked->addWidget(remove);
    uploadColumn->addWidget(_pickedRow);
    _sourceStack->addWidget(upload);

    // Link: the field and the sample chips.
    auto *link = new QWidget;
    auto *linkColumn = new QVBoxLayout(link);
    linkColumn->setContentsMargins(0, 0, 0, 0);
    linkColumn->setSpacing(10);
    _urlController = new VField(
        VFieldOptions{}.withHint(u"https://storage.example.com/bucket/video.mp4"_s).withIcon(AppIcon::link));
    _urlController->setObjectName(u"videoUrlField"_s);
    _inputs.append(_urlController);
    linkColumn->addWidget(_urlController);
    auto *chips = new QHBoxLayout;
    chips->setSpacing(8);
    for (const auto &[chipLabel, chipLink] : sampleLinks()) {
        auto *chip = new QPushButton(chipLabel);
        chip->setObjectName(u"sampleChip"_s);
        style::setClass(chip, u"chip"_s);
        chip->setIcon(icons::icon(AppIcon::playScreen, AppThemeContext::colors().primary, 14));
        chip->setCursor(Qt::PointingHandCursor);
        // The link is copied into the handler because sampleLinks() returns a temporary list,
        // which is gone once the loop ends, long before a click.
        connect(chip, &QPushButton::clicked, this, [this, target = chipLink] { _loadSample(target); });
        _inputs.append(chip);
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    linkColumn->addLayout(chips);
    _sourceStack->addWidget(link);
    column->addWidget(_sourceStack);
    return card;
}

// Lays out one tile per entry of presets(), so a new preset needs only a new entry there. Each
// tile carries its id as a property, by which refreshForm() finds the selected one.
QWidget *KineticCaptionsPage::_buildPresetsCard()
{
    QVBoxLayout *column = nullptr;
    auto *card = studio_ui::card(&column, u"presetsCard"_s);
    auto *header = new QHBoxLayout;
    header->addWidget(studio_ui::heading(u"Choose Preset Style"_s), 1);
    header->addWidget(label(u"Remotion Engine"_s, u"caption text-accent"_s));
    column->addLayout(header);
    auto *grid = new QGridLayout;
    grid->setSpacing(10);
    int index = 0;
    for (const auto &preset : presets()) {
        QVBoxLayout *content = nullptr;
        auto *tile = video_job_ui::tile(u"preset-"_s + preset.id, &content);
        tile->setProperty("preset", preset.id);
        auto *top = new QHBoxLayout;
        top->setSpacing(8);
        auto *dot = video_job_ui::dot(preset.color);
        // The dot, the name and the description all let the mouse through, so that the whole area
        // of the tile reacts as one button.
        dot->setAttribute(Qt::WA_TransparentForMouseEvents);
        top->addWidget(dot);
        auto *name = new ElidedLabel(preset.name);
        name->setAttribute(Qt::WA_TransparentForMouseEvents);
        style::setClass(name, u"body-md-medium"_s);
        top->addWidget(name, 1);
        content->addLayout(top);
        auto *description = new ClippedLabel(preset.description, 2);
        description->setAttribute(Qt::WA_TransparentForMouseEvents);
        style::setClass(description, u"caption"_s);
        content->addWidget(description);
        connect(tile, &QPushButton::clicked, this, [this, id = preset.id] { setSelectedPreset(id); });
        _presetTiles.append(tile);
        _inputs.append(tile);
        // Fills two columns row by row: index 3 goes to row 1, column 1, and the six presets make
        // three rows.
        grid->addWidget(tile, index / 2, index % 2);
        ++index;
    }
    // Equal stretch keeps the columns equally eager to grow, so that a longer description does not
    // claim the spare width for its own column.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    column->addLayout(grid);
    return card;
}

QWidget *KineticCaptionsPage::_buildOptionsCard()
{
    QVBoxLayout *column = nullptr;
    auto *card = studio_ui::card(&column, u"optionsCard"_s);
    column->addWidget(studio_ui::heading(u"Typography & Formatting Rules"_s));
    column->addWidget(video_job_ui::switchRow(&_emojiSwitch, u"Auto-Emoji Injection (🔥, 🚀, 💡, 💰)"_s,
                                u"Automatically places animated emojis over high-velocity keywords"_s, u"autoEmojiSwitch"_s));
    // The switch takes its first state from the member, and the handler is connected only
    // afterwards, so this call does not write back. The switch below follows the same order.
    _emojiSwitch->setChecked(_autoEmojis);
    connect(_emojiSwitch, &QCheckBox::toggled, this, [this](bool on) { _autoEmojis = on; });
    column->addWidget(video_job_ui::divider());
    column->addWidget(video_job_ui::switchRow(&_backgroundSwitch, u"Active Word Pop & Highlight"_s,
                                u"Highlights each spoken word in sync with speech rhythm"_s, u"wordPopSwitch"_s));
    _backgroundSwitch->setChecked(_showBackground);
    // This switch, labelled as word pop and highlight, is what ends up in the request as
    // "show_bg".
    connect(_backgroundSwitch, &QCheckBox::toggled, this, [this](bool on) { _showBackground = on; });
    column->addWidget(video_job_ui::divider());
    auto *lists = new QHBoxLayout;
    lists->setSpacing(12);
    auto *positionColumn = new QVBoxLayout;
    positionColumn->addWidget(label(u"Caption Position"_s, u"body-sm-medium"_s));
    _positionList = new QComboBox;
    _positionList->setObjectName(u"positionList"_s);
    for (const auto &[text, value] : kPositions)
        _positionList->addItem(text, value);
    // Connected after the items are added: the first item added to an empty combo box becomes
    // current and emits this signal, which would overwrite _position during construction. Until
    // the user picks another entry, _position keeps its initial value, so that value and the first
    // entry of kPositions need to agree. The same goes for _language and kLanguages.
    connect(_positionList, &QComboBox::currentIndexChanged, this,
            [this](int) { _position = _positionList->currentData().toString(); });
    positionColumn->addWidget(_positionList);
    lists->addLayout(positionColumn, 1);
    auto *languageColumn = new QVBoxLayout;
    languageColumn->addWidget(label(u"Spoken Language"_s, u"body-sm-medium"_s));
    _languageList = new QComboBox;
    _languageList->setObjectName(u"languageList"_s);
    _languageList->addItems(kLanguages);
    connect(_languageList, &QComboBox::currentIndexChanged, this,
            [this](int) { _language = _languageList->currentText(); });
    languageColumn->addWidget(_languageList);
    lists->addLayout(languageColumn, 1);
    column->addLayout(lists);
    _inputs << _emojiSwitch << _backgroundSwitch << _positionList << _languageList;
    // Left out of _inputs on purpose, as refreshForm() drives this button through setLoading()
    // instead of setEnabled().
    _submitButton = new GradientButton(u"Burn Kinetic Captions"_s, [this] { runGenerate(); });
    _submitButton->setObjectName(u"burnCaptionsButton"_s);
    column->addWidget(_submitButton);
    return card;
}

// Brings every form widget in line with the members and the job's status. It only reads state, so
// it can be called again at any time without changing what will be submitted.
void KineticCaptionsPage::refreshForm()
{
    // The submit button is the last form widget created. While it is null, the stack, the pick
    // area or the picked row may not exist yet, and the lines below would dereference null
    // pointers.
    if (!_submitButton)
        return;
    const bool busy = video_job_tool::isBusy(status());
    for (auto *input : _inputs)
        input->setEnabled(!busy);
    _submitButton->setLoading(busy, u"Rendering Kinetic Captions..."_s);
    // Exactly one tab matches, since each carries a different mode.
    for (auto *tab : _sourceTabs)
        tab->setChecked(tab->property("mode").toInt() == int(_sourceMode));
    for (auto *tile : _presetTiles)
        tile->setChecked(tile->property("preset").toString() == _selectedPreset);
    _sourceStack->setCurrentIndex(_sourceMode == _VideoSourceMode::upload ? 0 : 1);
    _pickArea->setVisible(!_selectedFile);
    _pickedRow->setVisible(bool(_selectedFile));
    if (_selectedFile) {
        _pickedName->setText(_selectedFile->name);
        _pickedSize->setText(video_job_tool::megabytes(_selectedFile->size));
    }
}

// Switches the visible panel only. A picked file and a typed link both survive the change, and on
// submit the mode decides which of them is used.
void KineticCaptionsPage::setSourceMode(_VideoSourceMode mode)
{
    _sourceMode = mode;
    refreshForm();
}

void KineticCaptionsPage::setSelectedPreset(const QString &id)
{
    _selectedPreset = id;
    refreshForm();
}

// Stores the absolute path, so the file is still found if the working directory changes before the
// submit. Size and readability are not judged here; _generateKineticCaptions() checks them when
// the file is about to be sent.
void KineticCaptionsPage::setSelectedFile(const QString &path)
{
    const QFileInfo info(path);
    _selectedFile = PickedFile{info.fileName(), info.size(), info.absoluteFilePath()};
    clearErrorMessage();
    refresh();
}

void KineticCaptionsPage::_clearSelectedVideo()
{
    _selectedFile.reset();
    clearErrorMessage();
    refresh();
}

// Makes the sample the one source: it moves to the link panel, fills the field and drops a picked
// file, so going back to the upload tab shows the empty pick area.
void KineticCaptionsPage::_loadSample(const QString &link)
{
    _sourceMode = _VideoSourceMode::url;
    _urlController->setText(link);
    _selectedFile.reset();
    clearErrorMessage();
    refresh();
}

// A click handler cannot await, so the coroutine is started detached, under a name that identifies
// the task.
void KineticCaptionsPage::runPick()
{
    detached_task::runDetached(_pickVideoFile(), u"KineticCaptionsPage::pickVideoFile"_s);
}

QCoro::Task<> KineticCaptionsPage::_pickVideoFile()
{
    // The page may be destroyed while the user is still choosing a file. The guarded pointer turns
    // null in that case, so after the await members are reached only through self and only once it
    // has been tested.
    QPointer self = this;
    try {
        const auto path = co_await pickVideoFile();
        // Without a path there is nothing to take over, and a file picked earlier stays selected.
        if (!self || !path)
            co_return;
        self->setSelectedFile(*path);
    } catch (const std::exception &error) {
        if (self)
            self->showMessage(u"Failed to pick video: "_s + QString::fromUtf8(error.what()));
    }
}

void KineticCaptionsPage::runGenerate()
{
    detached_task::runDetached(_generateKineticCaptions(), u"KineticCaptionsPage::generateKineticCaptions"_s);
}

// Checks the source, freezes the settings in local copies and submits them. Both the submit button
// and "Try Again" on the failed card come here, so a retry goes through all the checks again and
// uses the form as it stands then.
QCoro::Task<> KineticCaptionsPage::_generateKineticCaptions()
{
    const QString link = linkText();
    const bool upload = _sourceMode == _VideoSourceMode::upload;
    if (upload && !_selectedFile) {
        showMessage(u"Please select a video file to caption."_s);
        co_return;
    }
    if (!upload && link.isEmpty()) {
        showMessage(tool().emptyLinkText);
        co_return;
    }
    // A copy, so the fresh size set below does not alter _selectedFile. It stays empty in link
    // mode even if a file is still selected, and that emptiness is what later picks the JSON
    // request.
    std::optional<PickedFile> file = upload ? _selectedFile : std::nullopt;
    if (file) {
        // Refused here rather than after minutes of sending what the backend turns away.
        const QFileInfo info(file->path);
        // The file may have been moved, deleted or locked since it was picked, so it is looked up
        // again. isFile() also refuses a folder.
        if (!info.isFile() || !info.isReadable()) {
            showMessage(u"The selected video can no longer be read. Please pick it again."_s);
            co_return;
        }
        // The size is read again because the file may have grown or shrunk since it was picked. A
        // file of exactly maxUploadBytes still passes; one byte more is refused.
        file->size = info.size();
        if (file->size > video_job_tool::maxUploadBytes) {
            showMessage(u"The video is %1; the server takes videos up to %2."_s.arg(
                video_job_tool::megabytes(file->size), video_job_tool::megabytes(video_job_tool::maxUploadBytes)));
            co_return;
        }
    }
    // Remembers the style of this job for the badge of the completed card, because the user may
    // select another tile once the form is enabled again. It is set after the checks, so a refused
    // attempt leaves the previous badge alone.
    _renderedPreset = _selectedPreset;
    const auto path = tool().path;
    const auto timeout = tool().timeout;
    const QString language = _language;
    const QString position = _position;
    const QString effect = _selectedPreset;
    const bool showBg = _showBackground;
    const bool emojis = _autoEmojis;
    // Builds the request once the workspace id is known, as that is its only parameter. Everything
    // else is captured by value and no member of the page is touched, so later changes to the form
    // cannot alter this job.
    const RequestBuilder build = [=](const QString &workspaceId) {
        if (!file) {
            return backend_request::Request{.method = "POST",
                                            .path = path,
                                            .body = QJsonObject{{u"workspace_id"_s, workspaceId},
                                                                {u"video_url"_s, link},
                                                                {u"language"_s, language},
                                                                {u"position"_s, position},
                                                                {u"effect"_s, effect},
                                                                {u"show_bg"_s, showBg},
                                                                {u"auto_emojis"_s, emojis}},
                                            .timeout = timeout};
        }
        backend_request::MultipartBody form;
        // Form fields are text, so the two switches are spelled out as "true" or "false" here,
        // while the JSON body above carries real booleans. A new setting has to be added to both
        // branches.
        form.fields = {{u"language"_s, language},
                       {u"position"_s, position},
                       {u"effect"_s, effect},
                       {u"workspace_id"_s, workspaceId},
                       {u"show_bg"_s, showBg ? u"true"_s : u"false"_s},
                       {u"auto_emojis"_s, emojis ? u"true"_s : u"false"_s}};
        // Streamed from the file, with the type it really has.
        form.files = {backend_request::FilePart{.field = u"video"_s,
                                                .fileName = file->name,
                                                .contentType = QMimeDatabase().mimeTypeForFile(file->path).name(),
                                                .filePath = file->path}};
        // A large upload takes as long as the line needs; only a stalled one is given up.
        return backend_request::Request{.method = "POST",
                                        .path = path,
                                        .multipart = form,
                                        .inactivity = video_job_tool::uploadInactivity};
    };
    co_await submit(build);
}

// Shows percentage, message and job id as they are when the card is built. The percentage appears
// twice, in the label and in the bar, and both are taken from progress().
QWidget *KineticCaptionsPage::buildProgressCard()
{
    QVBoxLayout *column = nullptr;
    auto *card = studio_ui::card(&column, u"progressCard"_s, 10);
    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    top->addWidget(new ProgressSpinner(16, 2.0, ColorRole::primary));
    top->addWidget(label(u"Rendering Subtitles"_s, u"body-md-medium"_s), 1);
    auto *percent = label(u"%1%"_s.arg(progress()), u"body-md-medium text-accent"_s);
    percent->setObjectName(u"progressPercent"_s);
    top->addWidget(percent);
    column->addLayout(top);
    auto *bar = new QProgressBar;
    bar->setObjectName(u"progressBar"_s);
    bar->setRange(0, 100);
    bar->setValue(progress());
    bar->setTextVisible(false);
    column->addWidget(bar);
    auto *message = label(progressMessage(), u"body-sm"_s);
    message->setObjectName(u"progressMessage"_s);
    column->addWidget(message);
    // There is no id until the job has one, so the line is left out instead of showing an empty
    // id.
    if (jobId()) {
        auto *job = label(u"Job ID: "_s + *jobId(), u"caption"_s);
        job->setObjectName(u"jobIdLabel"_s);
        column->addWidget(job);
    }
    return card;
}

// The general text appears only when no error message is set at all; a message that is set but
// empty would be shown as it is.
QWidget *KineticCaptionsPage::buildFailedCard()
{
    QVBoxLayout *column = nullptr;
    auto *card = studio_ui::card(&column, u"errorCard"_s, 10);
    auto *top = new QHBoxLayout;
    top->addWidget(new IconView(AppIcon::errorCircle, ColorRole::error, 24));
    top->addWidget(label(u"Caption Burning Failed"_s, u"title-sm text-error"_s), 1);
    column->addLayout(top);
    auto *detail = label(errorMessage().value_or(u"An error occurred during video captioning."_s), u"body-md"_s);
    detail->setObjectName(u"errorMessage"_s);
    column->addWidget(detail);
    auto *retry = new QPushButton(u"Try Again"_s);
    retry->setObjectName(u"tryAgainButton"_s);
    retry->setCursor(Qt::PointingHandCursor);
    // Runs the current form again, not a stored request, so a preset or file changed since the
    // failure takes effect.
    connect(retry, &QPushButton::clicked, this, [this] { runGenerate(); });
    column->addWidget(retry, 0, Qt::AlignLeft);
    return card;
}

// Adapts to what the job delivered: the preview, the video row and the subtitle row each appear
// only if there is something to put in them.
QWidget *KineticCaptionsPage::buildCompletedCard()
{
    QVBoxLayout *column = nullptr;
    auto *card = studio_ui::card(&column, u"completedCard"_s, 12);
    auto *top = new QHBoxLayout;
    top->addWidget(new IconView(AppIcon::checkCircle, ColorRole::success, 24));
    top->addWidget(label(u"Captions Burned Successfully"_s, u"title-sm"_s), 1);
    auto *badge = label(presetBadge(_renderedPreset), u"overline text-accent"_s);
    badge->setObjectName(u"presetBadge"_s);
    top->addWidget(badge);
    column->addLayout(top);
    if (QWidget *preview = buildPreviewView())
        column->addWidget(preview);
    // The notice stands in for a preview that could not be played. It does not depend on the
    // links, so the buttons below can still open or copy the video.
    if (videoFailed()) {
        auto *panel = new QFrame;
        panel->setObjectName(u"previewNotice"_s);
        style::setClass(panel, u"surface radius-sm"_s);
        auto *row = new QHBoxLayout(panel);
        row->addWidget(new IconView(AppIcon::videoFile, ColorRole::textSecondary, 22));
        row->addWidget(label(u"Video generated and stored in cloud repository."_s, u"body-sm"_s), 1);
        column->addWidget(panel);
    }
    const auto links = result();
    if (!links.video.isEmpty()) {
        auto *row = new QHBoxLayout;
        auto *open = new QPushButton(u"Open Video Deliverable"_s);
        open->setObjectName(u"openVideoButton"_s);
        style::setClass(open, u"primary"_s);
        open->setIcon(icons::icon(AppIcon::globe, Qt::white, 16));
        open->setCursor(Qt::PointingHandCursor);
        // The handler keeps its own copy of the link, since links is a local that ends with this
        // method while the button lives on.
        connect(open, &QPushButton::clicked, this, [this, link = links.video] { openResult(link); });
        row->addWidget(open, 1);
        auto *copy = studio_ui::iconButton(AppIcon::copy, u"Copy video URL"_s, [this, link = links.video] {
            copyResult(link);
        });
        copy->setObjectName(u"copyVideoButton"_s);
        row->addWidget(copy);
        column->addLayout(row);
    }
    // The row is created if at least one subtitle link exists, and the loop then skips an empty
    // one: with only links.srt set, the row holds just the "Download .SRT" button, at full width.
    if (!links.srt.isEmpty() || !links.vtt.isEmpty()) {
        auto *row = new QHBoxLayout;
        for (const auto &[text, link, name] : {std::tuple{u"Download .SRT"_s, links.srt, u"downloadSrtButton"_s},
                                               std::tuple{u"Download .VTT"_s, links.vtt, u"downloadVttButton"_s}}) {
            if (link.isEmpty())
                continue;
            auto *button = new QPushButton(text);
            button->setObjectName(name);
            button->setIcon(icons::icon(AppIcon::download, AppThemeContext::colors().primary, 16));
            button->setCursor(Qt::PointingHandCursor);
            connect(button, &QPushButton::clicked, this, [this, link = link] { openResult(link); });
            row->addWidget(button, 1);
        }
        column->addLayout(row);
    }
    auto *another = studio_ui::textButton(AppIcon::refresh, u"Caption Another Video"_s, [this] { _resetForm(); });
    another->setObjectName(u"captionAnotherButton"_s);
    column->addWidget(another, 0, Qt::AlignRight);
    return card;
}
