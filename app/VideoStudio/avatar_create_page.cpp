/*
 * Collects a name, three face photos and an optional speaking sample, uploads them and shows the
 * outcome. Picked media are held in optionals that refreshSlots mirrors into the boxes, whether
 * they came from a file dialog or a linked folder. _submit checks the form and starts upload,
 * which awaits the service and reports back through setPhase. The form, progress and success views
 * exist from construction on, and refresh shows the one that fits the phase. Coroutines and folder
 * callbacks hold a QPointer, because the page may be gone by the time they run.
 */
#include "VideoStudio/avatar_create_page.h"

#include "Components/linked_folder_buttons.h"
#include "Services/State/workspace_context_service.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Buttons/gradient_button.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/icon_view.h"
#include "UI/motion_effect.h"
#include "Utils/detached_task.h"
#include "Utils/file_content.h"
#include "VideoStudio/avatar_api_service.h"
#include "VideoStudio/avatar_ui.h"
#include "VideoStudio/avatar_widgets.h"
#include "animations.h"
#include "engine/engine.h"
#include "engine/facilities.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// Read when _submit starts the timer, so a change takes effect with the next upload.
int CreateAvatarPage::progressIntervalMs = 5000;
// The texts follow the clock, not the transfer: at 5000 ms a step they change after 5, 10 and 15
// seconds, and the last one stays until the upload ends.
const QStringList CreateAvatarPage::progressTexts = {u"Uploading images…"_s, u"Sending to HeyGen…"_s,
                                                     u"Training avatar…"_s, u"Almost done…"_s};

namespace {

constexpr int kBodyWidth = 1000;
constexpr double kSlotRatio = 0.78;   // width / height
constexpr int kSlotMaxWidth = 220;     // a portrait stays a portrait on a wide window
// These names are the keys that photo and setPhoto compare with. Their order also pairs them by
// index with the labels, _slots and _slotPictures, and it is the order in which folder photos fill
// the slots, so all of these must change together.
const QStringList kSides = {u"front"_s, u"left"_s, u"right"_s};

// A photo slot or the sample box: a card that runs its action when clicked, with a plain or an
// accent border.
class PickBox final : public QFrame {
public:
    // A ratio of 0 turns the height rule off and leaves the height to the caller, as the sample
    // box does.
    PickBox(std::function<void()> onTap, double ratio, QWidget *parent)
        : QFrame(parent), _onTap(std::move(onTap)), _ratio(ratio)
    {
        setCursor(Qt::PointingHandCursor);
    }
    void setFilled(bool filled)
    {
        _filled = filled;
        update();
    }
    bool hasHeightForWidth() const override { return _ratio > 0; }
    // At the full slot width of 220 this gives int(220 / 0.78) = 282.
    int heightForWidth(int width) const override { return _ratio > 0 ? int(width / _ratio) : QFrame::heightForWidth(width); }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The release must still lie inside the card, so dragging off it before letting go cancels
        // the click.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _onTap)
            _onTap();
        QFrame::mouseReleaseEvent(event);
    }
    void resizeEvent(QResizeEvent *event) override
    {
        QFrame::resizeEvent(event);
        // Holds the card at its ratio even where a parent layout does not ask for height by width.
        // The height depends on the width alone, so the resize this may cause settles at the same
        // value.
        if (_ratio > 0)
            setMinimumHeight(heightForWidth(width()));
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto colors = AppThemeContext::colors(this);
        const qreal width = _filled ? 1.5 : 1.0;
        p.setPen(QPen(_filled ? colors.accent : colors.cardBorder, width));
        p.setBrush(colors.surface);
        // The outline is drawn centred on its path, so the rectangle shrinks by half the pen
        // width, 0.75 for a filled card, to keep the stroke from being cut at the widget's edge.
        p.drawRoundedRect(QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2), 14, 14);
    }

private:
    std::function<void()> _onTap;
    double _ratio;
    bool _filled = false;
};

QWidget *tipsBanner(QWidget *parent)
{
    auto *box = new QFrame(parent);
    box->setObjectName(u"tipsBanner"_s);
    style::addClass(box, u"tinted"_s);
    style::addClass(box, u"radius-sm"_s);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(4);
    column->addWidget(avatar_ui::text(u"📸  Tips for the best avatar"_s, u"title-sm"_s, box));
    for (const auto &tip : {u"Face fully visible, well-lit, neutral background"_s, u"No sunglasses, hats, or heavy make-up"_s,
                            u"Front = straight ahead · Left/Right = 45° profiles"_s,
                            u"Higher resolution photos = better quality avatar"_s})
        column->addWidget(avatar_ui::text(u"• "_s + tip, u"body-sm text-secondary"_s, box));
    return box;
}

// Loads the whole file into memory, as the upload needs its bytes, and keeps only the bare file
// name, from which the service later takes the extension. A file that cannot be opened gives
// nullopt, and the pickers then leave the slot as it was.
std::optional<CreateAvatarPage::PickedMedia> readPicked(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return CreateAvatarPage::PickedMedia{file.readAll(), QFileInfo(path).fileName()};
}

} // namespace

CreateAvatarPage::CreateAvatarPage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"CreateAvatarPage"_s);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 24);
    column->setSpacing(0);
    // Creates _form and _errorSlot, which refresh uses at the end of this constructor.
    buildForm(column);

    _progress = new QWidget(body);
    _progress->setObjectName(u"progressView"_s);
    _progress->setFixedHeight(320);
    auto *progress = new QVBoxLayout(_progress);
    progress->setSpacing(14);
    progress->addStretch(1);
    progress->addWidget(new ProgressSpinner(40, 3.5, ColorRole::accent, _progress), 0, Qt::AlignHCenter);
    _progressLabel = avatar_ui::text(_progressText, u"title-md"_s, _progress);
    _progressLabel->setObjectName(u"progressText"_s);
    _progressLabel->setAlignment(Qt::AlignCenter);
    progress->addWidget(_progressLabel);
    auto *keepOpen = avatar_ui::text(u"Please keep the app open."_s, u"body-md text-secondary"_s, _progress);
    keepOpen->setAlignment(Qt::AlignCenter);
    progress->addWidget(keepOpen);
    progress->addStretch(1);
    column->addWidget(_progress);

    _success = new QWidget(body);
    _success->setObjectName(u"successView"_s);
    // Left empty here: showSuccess fills it once there is an avatar to show.
    _successColumn = new QVBoxLayout(_success);
    column->addWidget(_success);
    column->addStretch(1);
    avatar_ui::scaffold(this, u"Create My Avatar"_s, body, kBodyWidth);

    _progressTimer = new QTimer(this);
    connect(_progressTimer, &QTimer::timeout, this, [this] {
        // Stops at the last text instead of wrapping round; later ticks do nothing until upload
        // stops the timer.
        if (_progressIndex < progressTexts.size() - 1) {
            ++_progressIndex;
            _progressText = progressTexts.at(_progressIndex);
            _progressLabel->setText(_progressText);
            motion::entrance(_progressLabel, 0, 350, 0);
        }
    });
    // Needs all three views to exist, so it comes last; it hides the two that do not belong to the
    // starting phase.
    refresh();
}

void CreateAvatarPage::buildForm(QVBoxLayout *column)
{
    _form = new QWidget;
    _form->setObjectName(u"createForm"_s);
    auto *form = new QVBoxLayout(_form);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(12);
    form->addWidget(tipsBanner(_form));

    form->addWidget(AvatarSectionLabel(u"Avatar Name"_s, _form));
    _name = new QLineEdit(_form);
    _name->setObjectName(u"avatarNameField"_s);
    _name->setPlaceholderText(u"e.g. My Professional Avatar"_s);
    _name->setAccessibleName(u"Avatar Name"_s);
    form->addWidget(_name);

    // Read once while the form is built: without an active workspace at that moment, neither
    // folder button is created.
    const auto active = WorkspaceContextService::instance().activeWorkspace();
    // The callbacks below capture this guard instead of the bare page, and test it before they
    // touch a member.
    QPointer self = this;
    auto *photosRow = new QHBoxLayout;
    photosRow->addWidget(AvatarSectionLabel(u"Face Photos  (all three required)"_s, _form), 1);
    if (active) {
        // A folder photo names no side, so takeFolderPhoto chooses the slot; the slot's own click,
        // by contrast, carries its side.
        photosRow->addWidget(new LinkedFolderButton(active->id, QStringList{u"jpg"_s, u"jpeg"_s, u"png"_s, u"webp"_s},
                                                    [self](QByteArray bytes, QString name) {
                                                        if (self)
                                                            self->takeFolderPhoto({bytes, name});
                                                    },
                                                    true, _form));
    }
    form->addLayout(photosRow);
    form->addWidget(avatar_ui::text(u"Clear, well-lit photos. Neutral background. No glasses."_s,
                                    u"body-sm text-muted"_s, _form));

    auto *slotRow = new QHBoxLayout;
    slotRow->setSpacing(12);
    const QList<std::pair<QString, AppIcon>> labels = {
        {u"Front"_s, AppIcon::user}, {u"Left"_s, AppIcon::chevronLeft}, {u"Right"_s, AppIcon::chevronRight}};
    for (int i = 0; i < 3; ++i) {
        const auto side = kSides.at(i);
        // The side is captured by value, as the loop variable is gone by the time of a click. The
        // picker is a coroutine and runs detached, so the click handler does not wait for the
        // dialog.
        auto *box = new PickBox([self, side] {
            if (self)
                detached_task::runDetached(self->_pickImage(side), u"CreateAvatarPage::pickImage"_s);
        }, kSlotRatio, _form);
        box->setObjectName(side + u"Slot"_s);
        box->setAccessibleName(labels.at(i).first);
        auto *stack = new QVBoxLayout(box);
        stack->setContentsMargins(2, 2, 2, 2);
        auto *picture = new AvatarImage(std::nullopt, labels.at(i).second, AvatarImage::Shape::rounded, {360, 460}, box);
        // The picture covers the card, so without this it and its children would take the clicks
        // meant for the PickBox beneath.
        picture->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The empty face below brings its own icon, so the picture must not draw a second one.
        picture->setShowsPlaceholderIcon(false);
        stack->addWidget(picture);
        // The empty face: icon, label and hint over the picture's place.
        auto *empty = new QWidget(picture);
        // refreshSlots finds this widget by its name and uses the result without a null test, so
        // the two names must stay the same.
        empty->setObjectName(u"emptyFace"_s);
        auto *emptyColumn = new QVBoxLayout(empty);
        emptyColumn->addStretch(1);
        emptyColumn->addWidget(new IconView(labels.at(i).second, ColorRole::textTertiary, 30, empty), 0, Qt::AlignHCenter);
        auto *label = avatar_ui::text(labels.at(i).first, u"label-md"_s, empty);
        label->setAlignment(Qt::AlignCenter);
        emptyColumn->addWidget(label);
        auto *hint = avatar_ui::text(u"Tap to upload"_s, u"caption text-muted"_s, empty);
        hint->setAlignment(Qt::AlignCenter);
        emptyColumn->addWidget(hint);
        emptyColumn->addStretch(1);
        auto *emptyLayout = new QVBoxLayout(picture);
        emptyLayout->setContentsMargins(0, 0, 0, 0);
        emptyLayout->addWidget(empty);
        picture->setCaption(labels.at(i).first);
        slotRow->addWidget(box, 1);
        _slots.append(box);
        _slotPictures.append(picture);
    }
    // Portraits stay portrait-sized on a wide window.
    auto *slotBox = new QWidget(_form);
    slotBox->setLayout(slotRow);
    slotRow->setContentsMargins(0, 0, 0, 0);
    // Three slots and the two gaps between them: 3 * 220 + 2 * 12 = 684.
    slotBox->setMaximumWidth(3 * kSlotMaxWidth + 2 * slotRow->spacing());
    form->addWidget(slotBox);

    auto *sampleRow = new QHBoxLayout;
    sampleRow->addWidget(AvatarSectionLabel(u"Speaking Sample  (optional, improves lip-sync)"_s, _form), 1);
    if (active) {
        sampleRow->addWidget(new LinkedFolderButton(active->id, QStringList{u"mp4"_s, u"mov"_s, u"webm"_s},
                                                    [self](QByteArray bytes, QString name) {
                                                        if (self)
                                                            self->setSample({bytes, name});
                                                    },
                                                    true, _form));
    }
    form->addLayout(sampleRow);
    // Ratio 0, because this box is a row with the fixed height set below, not a portrait.
    auto *sampleBox = new PickBox([self] {
        if (self)
            detached_task::runDetached(self->_pickVideo(), u"CreateAvatarPage::pickVideo"_s);
    }, 0, _form);
    _sampleBox = sampleBox;
    _sampleBox->setObjectName(u"sampleBox"_s);
    _sampleBox->setFixedHeight(54);
    auto *sampleLine = new QHBoxLayout(_sampleBox);
    sampleLine->setContentsMargins(16, 0, 16, 0);
    sampleLine->addWidget(new IconView(AppIcon::video, ColorRole::accent, 20, _sampleBox));
    _sampleText = avatar_ui::text(u"Upload 10–30 sec speaking video"_s, u"body-md"_s, _sampleBox);
    _sampleText->setObjectName(u"sampleText"_s);
    sampleLine->addWidget(_sampleText, 1);
    form->addWidget(_sampleBox);

    // An empty place between the fields and the button; refresh puts the error banner here and
    // clears it again.
    _errorSlot = new QVBoxLayout;
    form->addLayout(_errorSlot);
    auto *submit = AvatarGradBtn(u"Create Avatar →"_s, [this] { _submit(); }, false, _form);
    submit->setObjectName(u"createAvatarButton"_s);
    form->addSpacing(4);
    form->addWidget(submit);
    column->addWidget(_form);
}

// Returns a reference, so an unknown side needs an object that outlives the call; the static empty
// optional serves for that. The reference shows the live slot and changes with the next setPhoto
// for that side.
const std::optional<CreateAvatarPage::PickedMedia> &CreateAvatarPage::photo(const QString &side) const
{
    static const std::optional<PickedMedia> none;
    return side == u"front"_s ? _front : side == u"left"_s ? _left : side == u"right"_s ? _right : none;
}

// Replaces whatever the side held. An unknown side drops the media and skips the redraw, since
// nothing has changed.
void CreateAvatarPage::setPhoto(const QString &side, PickedMedia media)
{
    if (side == u"front"_s)
        _front = std::move(media);
    else if (side == u"left"_s)
        _left = std::move(media);
    else if (side == u"right"_s)
        _right = std::move(media);
    else
        return;
    refreshSlots();
}

void CreateAvatarPage::setSample(PickedMedia media)
{
    _sample = std::move(media);
    refreshSlots();
}

// Fills the first free slot in the order of kSides: with front and right taken, the photo goes to
// left. Once all three are taken, it replaces the front one, so a further pick still has a visible
// effect.
void CreateAvatarPage::takeFolderPhoto(PickedMedia media)
{
    for (const auto &side : kSides) {
        if (!photo(side)) {
            setPhoto(side, std::move(media));
            return;
        }
    }
    setPhoto(u"front"_s, std::move(media));
}

// The side is a by-value parameter so that it survives the wait for the dialog. A cancelled dialog
// gives no path and leaves the slot untouched.
QCoro::Task<> CreateAvatarPage::_pickImage(QString side)
{
    QPointer self = this;
    const QList<engine::FileFilter> filters{{u"Images"_s, {u"jpg"_s, u"jpeg"_s, u"png"_s, u"webp"_s}}};
    const auto path = co_await engine::facility<engine::FileSelector>().openFile(u"Choose a photo"_s, filters);
    // The page may have been closed while the dialog was open, so self is tested before any member
    // is used.
    if (!self || !path || path->isEmpty())
        co_return;
    // A refusal is a text for the user, and it is shown before the file is read into memory.
    if (const auto refused = file_content::refusal(*path, file_content::Kind::image)) {
        showVSnackBar(self, *refused, SnackBarOptions{}.withIsError(true));
        co_return;
    }
    if (auto media = readPicked(*path))
        setPhoto(side, std::move(*media));
}

// Follows the same steps as _pickImage, but there is only one sample, so a new pick replaces the
// old one.
QCoro::Task<> CreateAvatarPage::_pickVideo()
{
    QPointer self = this;
    const QList<engine::FileFilter> filters{{u"Videos"_s, {u"mp4"_s, u"mov"_s, u"webm"_s}}};
    const auto path = co_await engine::facility<engine::FileSelector>().openFile(u"Choose a speaking sample"_s, filters);
    if (!self || !path || path->isEmpty())
        co_return;
    if (const auto refused = file_content::refusal(*path, file_content::Kind::video)) {
        showVSnackBar(self, *refused, SnackBarOptions{}.withIsError(true));
        co_return;
    }
    if (auto media = readPicked(*path))
        setSample(std::move(*media));
}

// Redraws every box from the stored media, so it may be called after any change and any number of
// times. Code that sets one of the optionals directly must call it, or the boxes show the old
// state.
void CreateAvatarPage::refreshSlots()
{
    for (int i = 0; i < 3; ++i) {
        const auto &held = photo(kSides.at(i));
        auto *box = static_cast<PickBox *>(_slots.at(i));
        box->setFilled(held.has_value());
        auto *picture = _slotPictures.at(i);
        // Empty bytes take the previous picture away, and the empty face then appears in its
        // place.
        picture->setBytes(held ? held->bytes : QByteArray());
        picture->findChild<QWidget *>(u"emptyFace"_s)->setVisible(!held);
    }
    static_cast<PickBox *>(_sampleBox)->setFilled(_sample.has_value());
    _sampleText->setText(_sample ? u"Video selected ✓"_s : u"Upload 10–30 sec speaking video"_s);
}

void CreateAvatarPage::_submit()
{
    const auto name = _name->text().trimmed();
    // Listed in the order of the form; the first failure is reported alone and ends the attempt,
    // so the user sees one message at a time. The sample is not checked because it is optional.
    // Passing all four is what allows upload to dereference the photos.
    const QList<std::pair<bool, QString>> checks = {{name.isEmpty(), u"Enter an avatar name."_s},
                                                    {!_front, u"Upload a front-facing photo."_s},
                                                    {!_left, u"Upload a left-side photo."_s},
                                                    {!_right, u"Upload a right-side photo."_s}};
    for (const auto &[failed, text] : checks) {
        if (failed) {
            showVSnackBar(this, text);
            return;
        }
    }
    // Clears what an earlier failed attempt left behind, so that a retry begins with the first
    // progress text.
    _errorText.reset();
    _progressIndex = 0;
    _progressText = progressTexts.first();
    _progressLabel->setText(_progressText);
    // Phase and timer are set before the upload starts, because upload stops the timer and sets
    // the final phase itself. If it ended early, doing this afterwards would put the page back
    // into progress. Hiding the form here also keeps the button from starting a second upload.
    setPhase(CreateState::uploading);
    _progressTimer->start(progressIntervalMs);
    detached_task::runDetached(upload(name), u"CreateAvatarPage::submit"_s);
}

// Requires all three photos, which _submit has checked. Ends in one of two ways while the page
// lives: error with a text, or done with the created avatar.
QCoro::Task<> CreateAvatarPage::upload(QString name)
{
    QPointer self = this;
    // Copied before the wait, so the arguments do not depend on the page's members while the
    // request runs.
    const auto front = *_front, left = *_left, right = *_right;
    const auto sample = _sample ? std::optional(_sample->bytes) : std::nullopt;
    std::optional<AvatarModel> created;
    std::exception_ptr failure;
    try {
        created = co_await AvatarApiService::createCustomAvatar(name, front.bytes, front.fileName, left.bytes,
                                                                left.fileName, right.bytes, right.fileName, sample);
    } catch (...) {
        // Kept rather than handled here, so that success and failure both pass the test of self
        // below before the page is touched.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Stopped for either outcome; otherwise the timer would go on changing a label that is no
    // longer shown.
    _progressTimer->stop();
    if (failure) {
        _errorText = avatar_ui::errorText(failure);
        setPhase(CreateState::error);
        co_return;
    }
    // Stored before setPhase, which builds the success view from it.
    _created = created;
    setPhase(CreateState::done);
}

// The way to change the phase after construction, as it also brings the views in line and plays
// the entrance of the one now shown.
void CreateAvatarPage::setPhase(CreateState phase)
{
    _phase = phase;
    // Built before refresh makes the view visible, so it does not appear empty first.
    if (phase == CreateState::done)
        showSuccess();
    refresh();
    // Both idle and error fall to the form, which is also what refresh shows for them.
    QWidget *shown = phase == CreateState::uploading ? _progress : phase == CreateState::done ? _success : _form;
    motion::entrance(shown, 0, phase == CreateState::done ? 400 : phase == CreateState::uploading ? 300 : 250, 0);
}

void CreateAvatarPage::refresh()
{
    // The form stays up in the error phase with its name and photos, so the user can try again
    // without picking them anew.
    _form->setVisible(_phase == CreateState::idle || _phase == CreateState::error);
    _progress->setVisible(_phase == CreateState::uploading);
    _success->setVisible(_phase == CreateState::done);
    // Cleared on every call, so repeated calls do not stack banners and leaving the error phase
    // removes the last one.
    avatar_ui::clear(_errorSlot);
    if (_phase == CreateState::error && _errorText) {
        // Dismissing the banner drops the text and returns to idle; the entered data are not
        // touched.
        _errorSlot->addWidget(new AvatarErrorBanner(*_errorText, [this] {
            _errorText.reset();
            setPhase(CreateState::idle);
        }, _form));
    }
}

void CreateAvatarPage::showSuccess()
{
    // Rebuilt from scratch on each call, so widgets and stretches from an earlier success do not
    // pile up.
    avatar_ui::clear(_successColumn);
    _success->setMinimumHeight(380);
    _successColumn->setSpacing(12);
    _successColumn->addStretch(1);
    const auto thumbnail = _created ? _created->avatar_thumbnail : std::nullopt;
    auto *picture = new AvatarImage(thumbnail, AppIcon::user, AvatarImage::Shape::round, {192, 192}, _success);
    picture->setObjectName(u"createdPicture"_s);
    // The icon stands in only when the answer carried no thumbnail.
    picture->setShowsPlaceholderIcon(!thumbnail);
    picture->setFixedSize(96, 96);
    _successColumn->addWidget(picture, 0, Qt::AlignHCenter);
    _successColumn->addWidget(new IconView(AppIcon::checkCircle, ColorRole::success, 32, _success), 0, Qt::AlignHCenter);
    auto *title = avatar_ui::text(u"Avatar Created!"_s, u"heading-md"_s, _success);
    title->setAlignment(Qt::AlignCenter);
    _successColumn->addWidget(title);
    // A general wording covers the case that no avatar is stored.
    const auto name = _created ? _created->avatar_name : u"Your avatar"_s;
    auto *line = avatar_ui::text(u"\""_s + name + u"\" is ready.\nUse it to generate videos."_s,
                                 u"body-md text-secondary"_s, _success);
    line->setObjectName(u"createdLine"_s);
    line->setAlignment(Qt::AlignCenter);
    _successColumn->addWidget(line);
    auto *use = AvatarGradBtn(u"Use My Avatar →"_s, [this] { animations::safePop(this); }, false, _success);
    use->setObjectName(u"useMyAvatar"_s);
    _successColumn->addWidget(use);
    _successColumn->addStretch(1);
}
