/*
 * Lays out a draft composer as an editor column beside a preview card and runs the saving of the
 * draft. The two build methods leave the layouts _editor and _preview empty for a screen's own
 * widgets, with textField() and videoPicker() making the common inputs. Edits lead to refresh(),
 * which does nothing until ready() has been called and then derives the save button, spinner and
 * error from _saving, canSave() and _errorText. _saveDraft() changes that state around its request
 * and closes the page on success.
 */
#include "Publishing/Posts/draft_composer_frame.h"

#include "Components/auto_save_draft_wrapper.h"
#include "Components/linked_folder_buttons.h"
#include "Components/mic_input_button.h"
#include "Publishing/optimal_time_banner.h"
#include "Publishing/picked_file.h"
#include "Services/Api/api_service.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/Layout/page_frame.h"
#include "UI/Layout/responsive.h"
#include "UI/icon_view.h"
#include "UI/icons.h"
#include "animations.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int kGap = 24;
constexpr int kVideoTileHeight = 120;
// Shared by the file dialog and the linked folder button, so both offer the same kinds of video.
const QStringList kVideoExtensions{u"mp4"_s, u"mov"_s, u"webm"_s};

QScrollArea *scrollFor(QWidget *content, const QString &name, QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setObjectName(name);
    // Lets the content follow the viewport's width. With the horizontal bar switched off below,
    // anything wider than the column would be cut off, which is why long labels here wrap.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A stop of its own would show nothing; the wheel still scrolls it, and Tab brings each field into view.
    scroll->setFocusPolicy(Qt::NoFocus);
    // The scroll area takes ownership of the content, replacing the parent it was built with.
    scroll->setWidget(content);
    return scroll;
}

} // namespace

// A post given here makes this an edit of that post; without one, saving creates a new post. The
// constructor does not refresh, since a screen still has its sections to add.
DraftComposerFrame::DraftComposerFrame(const QString &pageName, QString platformId, QString title, QString previewTitle, QString bannerText,
                                       Workspace workspace, std::optional<SocialPost> post, QWidget *parent)
    : QWidget(parent), _platformId(std::move(platformId)), _workspace(std::move(workspace)), _post(std::move(post))
{
    auto *frame = new PageFrame(this, pageName, {.title = title, .body = PageFrame::Body::fixed});

    auto *body = new QWidget(this);
    body->setObjectName(u"composerBody"_s);
    auto *row = new QHBoxLayout(body);
    const int gutter = responsive::gutterFor(Breakpoint::tablet);
    row->setContentsMargins(gutter, 16, gutter, 16);
    row->setSpacing(kGap);
    _editorScroll = scrollFor(buildEditorColumn(bannerText), u"editorScroll"_s, body);
    _previewScroll = scrollFor(buildPreviewCard(previewTitle), u"previewScroll"_s, body);
    // The stretch factors share the width three to two: with 1000 pixels left after the gap, the
    // editor gets about 600 and the preview 400. When the preview is hidden the editor takes the
    // whole row.
    row->addWidget(_editorScroll, 3);
    row->addWidget(_previewScroll, 2);
    frame->body()->addWidget(body, 1);
    // The icons the screens set follow the theme on their next refresh.
    connect(&AppTheme::instance(), &AppTheme::applied, this, [this] { refresh(); });
}

DraftComposerFrame::~DraftComposerFrame() = default;

bool DraftComposerFrame::isPreviewShown() const
{
    // Asks whether the preview would show if this page were shown, so the answer does not depend
    // on the page itself being on screen yet.
    return _previewScroll->isVisibleTo(this);
}

QWidget *DraftComposerFrame::buildEditorColumn(const QString &bannerText)
{
    auto *column = new QWidget(this);
    column->setObjectName(u"editorColumn"_s);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 4, 0);
    layout->setSpacing(14);

    auto *banner = new QFrame(column);
    banner->setObjectName(u"comingSoonBanner"_s);
    style::addClass(banner, u"surface radius-sm"_s);
    auto *bannerRow = new QHBoxLayout(banner);
    bannerRow->setContentsMargins(14, 12, 14, 12);
    bannerRow->setSpacing(10);
    bannerRow->addWidget(new IconView(AppIcon::history, ColorRole::textSecondary, 18, banner), 0, Qt::AlignTop);
    auto *message = new QLabel(bannerText, banner);
    message->setObjectName(u"bannerText"_s);
    message->setWordWrap(true);
    style::addClass(message, u"body-sm text-secondary"_s);
    bannerRow->addWidget(message, 1);
    layout->addWidget(banner);

    // Stays empty here and keeps its place between the banner and the error line, so whatever a
    // screen adds lands above the error and the buttons.
    _editor = new QVBoxLayout;
    _editor->setSpacing(10);
    layout->addLayout(_editor);

    _error = new QLabel(column);
    _error->setObjectName(u"errorText"_s);
    _error->setWordWrap(true);
    style::addClass(_error, u"body-sm text-error"_s);
    _error->hide();
    layout->addWidget(_error);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(12);
    _publish = new QPushButton(u"Publish — Coming Soon"_s, column);
    _publish->setObjectName(u"publishComingSoonButton"_s);
    _publish->setEnabled(false);
    actions->addWidget(_publish, 1);
    _save = new QPushButton(u"Save Draft"_s, column);
    _save->setObjectName(u"saveDraftButton"_s);
    _save->setCursor(Qt::PointingHandCursor);
    style::addClass(_save, u"primary"_s);
    // A layout inside the button centres the spinner over the place of the text; refresh() blanks
    // the text while saving so the two do not overlap.
    auto *inside = new QHBoxLayout(_save);
    inside->setContentsMargins(0, 0, 0, 0);
    _spinner = new ProgressSpinner(18, 2, ColorRole::textOnPrimary, _save);
    _spinner->setFixedColor(Qt::white);
    _spinner->hide();
    inside->addWidget(_spinner, 0, Qt::AlignCenter);
    // A QCoro task starts at once and runs on after the returned object is dropped, so the click
    // handler need not keep it.
    connect(_save, &QPushButton::clicked, this, [this] { _saveDraft(); });
    actions->addWidget(_save, 1);
    layout->addLayout(actions);
    layout->addStretch(1);
    return column;
}

QWidget *DraftComposerFrame::buildPreviewCard(const QString &previewTitle)
{
    auto *holder = new QWidget(this);
    auto *holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    auto *card = new QFrame(holder);
    card->setObjectName(u"previewCard"_s);
    style::addClass(card, u"card"_s);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(20, 18, 20, 20);
    layout->setSpacing(16);
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(new IconView(AppIcon::visibility, ColorRole::primary, 18, card));
    auto *title = new QLabel(previewTitle, card);
    title->setObjectName(u"previewTitle"_s);
    style::addClass(title, u"title-sm"_s);
    header->addWidget(title, 1);
    layout->addLayout(header);
    _preview = new QVBoxLayout;
    _preview->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(_preview);
    holderLayout->addWidget(card);
    // Takes up the spare height, so the card keeps its natural height at the top instead of
    // stretching down the column.
    holderLayout->addStretch(1);
    return holder;
}

void DraftComposerFrame::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Only visibility changes with the width. The preview's widgets stay alive, and
    // refreshScreen() still runs while they are hidden.
    _previewScroll->setVisible(width() >= kPreviewFrom);
}

void DraftComposerFrame::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The action row is made before the screen's sections above it.
    if (!_focusOrdered) {
        _focusOrdered = true;
        // Waits for the first show because the screen's fields do not exist yet in this class's
        // constructor. The flag keeps later shows from ordering the buttons again.
        publishing_ui::placeLastInTabOrder(this, {_publish, _save});
    }
}

// To be called once a screen has added its widgets. Until then refresh() returns early, so text
// set in a field during construction, or a theme change, cannot reach canSave() or refreshScreen()
// too soon.
void DraftComposerFrame::ready()
{
    _ready = true;
    refresh();
}

void DraftComposerFrame::refresh()
{
    if (!_ready)
        return;
    // While a save runs canSave() is not even asked. Idle with a valid draft, the button is
    // enabled and primary; idle without one, it is disabled and plain; saving, it is disabled but
    // still primary.
    const bool savable = !_saving && canSave();
    _save->setEnabled(savable);
    // Waiting for its precondition it stands back like "Publish — Coming Soon" beside it; while
    // saving it keeps its colour under the spinner.
    style::toggleClass(_save, u"primary"_s, savable || _saving);
    _save->setText(_saving ? QString() : u"Save Draft"_s);
    _spinner->setVisible(_saving);
    // The message outlives further typing, because only the next save attempt clears _errorText.
    _error->setText(_errorText);
    _error->setVisible(!_errorText.isEmpty());
    // Comes last, when the frame's own widgets already show the current state.
    refreshScreen();
}

QLabel *DraftComposerFrame::sectionLabel(const QString &text)
{
    auto *label = new QLabel(text, this);
    // Plain text keeps Qt from reading markup into the string, so angle brackets appear as typed.
    label->setTextFormat(Qt::PlainText);
    style::addClass(label, u"label-md"_s);
    return label;
}

QLabel *DraftComposerFrame::noteLabel(const QString &text)
{
    auto *label = new QLabel(text, this);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    style::addClass(label, u"body-sm text-tertiary"_s);
    return label;
}

// Wraps a field the screen made with its microphone button, an optional auto-saved draft and an
// optional counter below. The returned box still has to be put into a layout by the caller.
QWidget *DraftComposerFrame::textField(QPlainTextEdit *field, const QString &hint, int lines,
                                       const std::optional<QString> &draftKey, QWidget *counter)
{
    auto *box = new QWidget(this);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    field->setPlaceholderText(hint);
    // Tab moves on to the next control instead of typing a tab character, which keeps the form
    // usable by keyboard.
    field->setTabChangesFocus(true);
    // Fixes the height from the font: 4 lines at a spacing of 17 pixels give 68 + 22 = 90. Longer
    // text scrolls inside the field.
    field->setFixedHeight(field->fontMetrics().lineSpacing() * lines + 22);
    auto *fieldRow = new QWidget(box);
    auto *rowLayout = new QHBoxLayout(fieldRow);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(4);
    rowLayout->addWidget(field, 1);
    auto *mic = new MicInputButton(PromptField(field), 20, u"Speak instead of typing"_s,
                                   [this](const QString &) { refresh(); }, fieldRow);
    mic->setObjectName(u"micButton"_s);
    rowLayout->addWidget(mic, 0, Qt::AlignTop);
    // Each edit runs the whole refresh, which is how the save button follows canSave() as the user
    // types.
    connect(field, &QPlainTextEdit::textChanged, this, [this] { refresh(); });
    if (draftKey)
        column->addWidget(new AutoSaveDraftWrapper(*draftKey, field, fieldRow, box));
    else
        column->addWidget(fieldRow);
    if (counter)
        column->addWidget(counter);
    return box;
}

// Offers two ways to a video, the file dialog behind the tile and the linked folder button, and
// both end in setVideo(). The tile is handed back through the pointer, which must not be null, so
// that the screen can update it later with showVideoOnTile().
QWidget *DraftComposerFrame::videoPicker(const QString &emptyText, QToolButton **tile)
{
    auto *box = new QWidget(this);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *button = new QToolButton(box);
    button->setObjectName(u"videoTile"_s);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setFixedHeight(kVideoTileHeight);
    button->setIconSize(QSize(32, 32));
    button->setCursor(Qt::PointingHandCursor);
    style::addClass(button, u"chip"_s);
    connect(button, &QToolButton::clicked, this, [this] { _pickVideo(); });
    column->addWidget(button);
    // The callback holds a QPointer because the bytes may arrive after the page has gone. Empty
    // bytes are dropped, so they cannot replace a video chosen earlier.
    column->addWidget(new LinkedFolderButton(
                          _workspace.id, kVideoExtensions,
                          [self = QPointer(this)](QByteArray bytes, QString name) {
                              if (self && !bytes.isEmpty())
                                  self->setVideo(std::move(bytes), name);
                          },
                          false, box),
                      0, Qt::AlignLeft);
    *tile = button;
    showVideoOnTile(button, emptyText, false, std::nullopt);
    return box;
}

void DraftComposerFrame::showVideoOnTile(QToolButton *tile, const QString &emptyText, bool hasVideo,
                                         const std::optional<QString> &fileName)
{
    // The colours are drawn into the icon, so the tile has to be updated again after a theme
    // change; the refresh connected in the constructor gives the screen that chance.
    const AppColors c = AppThemeContext::colors();
    tile->setIcon(icons::icon(hasVideo ? AppIcon::playScreen : AppIcon::camera,
                              hasVideo ? c.primary : c.textTertiary, 32));
    // A video whose name is missing or empty still shows that something is attached.
    tile->setText(hasVideo ? (fileName && !fileName->isEmpty() ? *fileName : u"Video attached"_s) : emptyText);
    tile->setAccessibleName(tile->text());
}

QCoro::Task<> DraftComposerFrame::_pickVideo()
{
    // The page may be closed while the dialog is open, so members are touched after the wait only
    // if this pointer still holds.
    QPointer self = this;
    auto picked = co_await picked_file::choose(u"Choose a video"_s, u"Videos"_s, kVideoExtensions);
    // A cancelled or unreadable pick leaves the screen as it was, without a word.
    if (self && picked.file)
        setVideo(std::move(picked.file->bytes), picked.file->name);
}

QCoro::Task<> DraftComposerFrame::_saveDraft()
{
    // Checked again here, so a second call during a save cannot send the draft twice, and a call
    // without a valid draft does nothing.
    if (_saving || !canSave())
        co_return;
    QPointer self = this;
    _saving = true;
    _errorText.clear();
    refresh();
    try {
        // Taken inside the try block, so an exception from draft() also ends in the error line and
        // does not leave the button stuck in its saving state.
        const Draft saved = draft();
        if (!_post) {
            QJsonObject body{{u"workspace_id"_s, _workspace.id},
                             {u"platform"_s, _platformId},
                             {u"text"_s, saved.text},
                             {u"status"_s, u"draft"_s}};
            // A new post leaves the key out when there is no platform data, whereas the update
            // below sends an explicit null.
            if (saved.platformData)
                body.insert(u"platform_data"_s, *saved.platformData);
            co_await ApiService::createSocialPost(body);
        } else {
            // Copied into the coroutine, as is the body, so neither depends on the page once the
            // request is under way.
            const QString id = _post->id;
            const QJsonObject body{
                {u"text"_s, saved.text},
                {u"platform_data"_s, saved.platformData ? QJsonValue(*saved.platformData) : QJsonValue(QJsonValue::Null)}};
            co_await ApiService::updateSocialPost(id, body);
        }
    } catch (const std::exception &) {
        // The request can fail after the page was closed, and then there is no state left to
        // restore.
        if (!self)
            co_return;
        // Back to idle with the fields untouched, so the user can press the button again.
        _saving = false;
        _errorText = kSaveFailedText;
        refresh();
        co_return;
    }
    if (!self)
        co_return;
    _saving = false;
    // Closes the page and passes true to whoever opened it as the sign of a saved draft. A failed
    // save never gets here, so the page stays open with its text.
    animations::popWithResult(this, true);
}
