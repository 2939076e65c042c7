/*
 * Puts the clip, link, title, overlay and render-done questions to the user and hands each answer
 * back from a coroutine. Dialogs are opened without blocking, their buttons end them with a result
 * code, and the code is awaited through dialog_result. Sheets are a content widget given to
 * VSheet, whose buttons close it with a QVariant that is decoded after the wait. In the optional
 * results nullopt means that no answer was given. Nothing here changes the project itself; the
 * caller acts on the returned value.
 */
#include "SimpleEditor/simple_editor_dialogs.h"

#include "Components/link_opener.h"
#include "UI/Feedback/dialog_result.h"

#include "Services/Backend/api_config.h"
#include "SimpleEditor/range_slider.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Buttons/gradient_button.h"
#include "UI/Feedback/v_sheet.h"
#include "UI/icon_view.h"
#include "engine/engine.h"
#include "engine/facilities.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCoroSignal>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

using namespace Qt::StringLiterals;
using namespace simple_editor;

namespace simple_editor_dialogs {

namespace {

QLabel *label(const QString &text, const QString &classes, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    style::setClass(l, classes);
    l->setWordWrap(true);
    return l;
}

QDialog *dialog(QWidget *context, const QString &name, const QString &title)
{
    // The window owns the dialog, not context, so the dialog can outlast the widget that asked.
    // context is dereferenced here and must not be null.
    auto *d = new QDialog(context->window());
    d->setObjectName(name);
    d->setWindowTitle(title);
    d->setMinimumWidth(380);
    style::setClass(d, u"backdrop"_s);
    return d;
}

// A row of the add-clip sheet: an icon, a title and what the entry does.
QPushButton *entry(AppIcon icon, const QString &title, const QString &subtitle, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    // The title doubles as the object name, so rewording a row also changes the name it can be
    // found by.
    button->setObjectName(title);
    button->setAccessibleName(title);
    button->setCursor(Qt::PointingHandCursor);
    style::setClass(button, u"ghost"_s);
    auto *row = new QHBoxLayout(button);
    // The style sheet's sizes replace a minimum set on the button itself; the layout keeps it
    // 60 high and tall enough for both lines.
    row->setSizeConstraint(QLayout::SetMinimumSize);
    row->setContentsMargins(12, 8, 12, 8);
    // The strut of 44 plus the margins of 8 above and 8 below makes the 60.
    row->addStrut(60 - 16);
    row->setSpacing(14);
    auto *badge = new IconView(icon, ColorRole::primary, 24, button);
    // The icon and both labels let mouse events through, so a click anywhere on the row reaches
    // the button.
    badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(badge);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *t = label(title, u"body-md-medium"_s, button);
    auto *s = label(subtitle, u"body-sm"_s, button);
    t->setAttribute(Qt::WA_TransparentForMouseEvents);
    s->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(t);
    texts->addWidget(s);
    row->addLayout(texts, 1);
    return button;
}

// One line of text with Cancel and a confirming button; the check decides whether the text is
// taken (none) or refused with a reason shown under the field.
QCoro::Task<std::optional<QString>> askText(QWidget *context, QString name, QString title, QString hint,
                                            QString initial, QString confirm,
                                            std::function<std::optional<QString>(const QString &)> problem)
{
    // Turns null if context is destroyed while the dialog is open; the answer is then dropped, as
    // if the user had cancelled.
    QPointer guard = context;
    auto *d = dialog(context, name, title);
    auto *column = new QVBoxLayout(d);
    column->setContentsMargins(20, 20, 20, 16);
    column->setSpacing(10);
    column->addWidget(label(title, u"title-md"_s, d));
    auto *field = new QLineEdit(initial, d);
    field->setObjectName(u"dialogField"_s);
    field->setPlaceholderText(hint);
    column->addWidget(field);
    // Stays empty and hidden until the check refuses a text.
    auto *reason = label({}, u"body-sm text-error"_s, d);
    reason->setObjectName(u"dialogProblem"_s);
    reason->hide();
    column->addWidget(reason);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(u"Cancel"_s, d);
    style::setClass(cancel, u"text small"_s);
    auto *ok = new QPushButton(confirm, d);
    style::setClass(ok, u"primary small"_s);
    // Enter in the field presses this button, so it goes through the same check as a click.
    ok->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    column->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, d, &QDialog::reject);
    QObject::connect(ok, &QPushButton::clicked, d, [d, field, reason, problem] {
        const auto text = field->text().trimmed();
        if (text.isEmpty())
            return;  // a blank text keeps the dialog open
        // An empty check accepts any text that is not blank, which is how askTitle uses it. A
        // refusal shows its reason and leaves the dialog open for another try.
        if (const auto why = problem ? problem(text) : std::nullopt) {
            reason->setText(*why);
            reason->show();
            return;
        }
        d->accept();
    });
    field->setFocus();
    // open() returns at once, so the event loop keeps running while the coroutine waits for the
    // result.
    d->open();
    const int result = co_await dialog_result::of(d);
    // The click handler trims only its own copy, so the text is trimmed again for the caller: "
    // Clip " comes back as "Clip".
    const auto text = field->text().trimmed();
    if (!guard || result != QDialog::Accepted)
        co_return std::nullopt;
    co_return text;
}

} // namespace

// Each row closes the sheet with its AddSource as an int, and the number is cast back after the
// wait. A sheet that closes without a choice gives nullopt.
QCoro::Task<std::optional<AddSource>> askAddClipSource(QWidget *context)
{
    auto *content = new QWidget;
    content->setObjectName(u"addClipSheet"_s);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 4, 20, 20);
    column->setSpacing(6);
    column->addWidget(label(u"Add Clip to Timeline"_s, u"title-md"_s, content));
    const struct {
        AppIcon icon;
        QString title;
        QString subtitle;
        AddSource source;
    } entries[] = {
        {AppIcon::folder, u"Pick Video from Device"_s, u"Select an MP4, MOV, or WEBM file"_s, AddSource::device},
        {AppIcon::video, u"Add Sample Stock Clip"_s, u"Instantly test with pre-rendered HD video"_s, AddSource::sample},
        {AppIcon::link, u"Enter Direct Video URL"_s, u"Paste an HTTPS link to any MP4 file"_s, AddSource::link},
    };
    for (const auto &e : entries) {
        auto *button = entry(e.icon, e.title, e.subtitle, content);
        // An int because it travels through the sheet's QVariant result, and copied into the
        // handler because clicks arrive after the loop has ended.
        const int value = int(e.source);
        QObject::connect(button, &QPushButton::clicked, content, [content, value] { VSheet::close(content, value); });
        column->addWidget(button);
    }
    const VSheetOptions options{u"Add Clip to Timeline"_s};
    const auto chosen = co_await VSheet::open(context, content, options);
    if (!chosen)
        co_return std::nullopt;
    co_return static_cast<AddSource>(chosen->toInt());
}

// Pictures are offered beside videos, so the caller has to handle a still image as well as a clip.
// The selector's optional is passed on unchanged.
QCoro::Task<std::optional<QString>> pickMediaFile()
{
    const QList<engine::FileFilter> filters{
        {u"Videos"_s, {u"mp4"_s, u"mov"_s, u"webm"_s, u"m4v"_s, u"mkv"_s}},
        {u"Pictures"_s, {u"png"_s, u"jpg"_s, u"jpeg"_s, u"webp"_s, u"gif"_s}}};
    co_return co_await engine::facility<engine::FileSelector>().openFile(u"Choose a video"_s, filters);
}

QCoro::Task<std::optional<StockSample>> askSample(QWidget *context)
{
    QPointer guard = context;
    auto *d = dialog(context, u"samplePickerDialog"_s, u"Select a Sample Clip"_s);
    auto *column = new QVBoxLayout(d);
    column->setContentsMargins(20, 20, 20, 16);
    column->setSpacing(6);
    column->addWidget(label(u"Select a Sample Clip"_s, u"title-md"_s, d));
    const auto samples = stockSamples();
    for (int i = 0; i < samples.size(); ++i) {
        // The cast drops the fraction, so a clip of 12.9 seconds reads as 12 seconds.
        auto *button = entry(AppIcon::video, samples[i].title,
                             u"%1 seconds"_s.arg(int(samples[i].duration)), d);
        // Rejected is 0 and Accepted is 1, so the rows start at 2 and cannot be mistaken for
        // either. The third row, i = 2, ends with 4, and 4 - 1 - 1 gives 2 again below.
        QObject::connect(button, &QPushButton::clicked, d, [d, i] { d->done(QDialog::Accepted + 1 + i); });
        column->addWidget(button);
    }
    d->open();
    const int result = co_await dialog_result::of(d);
    const int index = result - QDialog::Accepted - 1;
    // Cancelling gives result 0 and so index -2, which is turned away here together with any code
    // past the last row.
    if (!guard || index < 0 || index >= samples.size())
        co_return std::nullopt;
    co_return samples[index];
}

QCoro::Task<std::optional<QString>> askLink(QWidget *context)
{
    // Read once when the dialog is built and copied into the check, so each press of Add tests the
    // link against the same base.
    const QString base = ApiConfig::baseUrl();
    return askText(context, u"videoUrlDialog"_s, u"Enter Video URL"_s, u"https://example.com/videos/clip.mp4"_s, {},
                   u"Add"_s, [base](const QString &link) { return linkProblem(link, base); });
}

QCoro::Task<std::optional<QString>> askTitle(QWidget *context, QString current)
{
    // The field starts with the current title and the check is empty, so only a blank title is
    // held back. Saving without a change returns the current title, trimmed.
    return askText(context, u"renameProjectDialog"_s, u"Rename Project"_s, u"Project title..."_s, current, u"Save"_s,
                   {});
}

// There are three outcomes: nullopt when the sheet closes without a result, a default OverlayEdit
// when the overlay is removed or its text is blank, and an OverlayEdit holding the new overlay
// otherwise. A caller must keep the first two apart, since only the second is an answer.
QCoro::Task<std::optional<OverlayEdit>> askOverlay(QWidget *context, OverlayDraft draft)
{
    auto *content = new QWidget;
    content->setObjectName(u"overlaySheet"_s);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 4, 20, 20);
    column->setSpacing(10);

    auto *header = new QHBoxLayout;
    header->addWidget(label(u"Text Overlay"_s, u"title-md"_s, content), 1);
    if (draft.hadOverlay) {
        auto *remove = new QPushButton(u"Remove"_s, content);
        remove->setObjectName(u"removeOverlayButton"_s);
        remove->setIcon(icons::icon(AppIcon::trash, ColorRole::error));
        remove->setIconSize({16, 16});
        style::setClass(remove, u"text small"_s);
        // Only the remove key is sent, so text, position and times edited in the sheet are
        // discarded.
        QObject::connect(remove, &QPushButton::clicked, content,
                         [content] { VSheet::close(content, QVariantMap{{u"remove"_s, true}}); });
        header->addWidget(remove);
    }
    column->addLayout(header);

    column->addWidget(label(u"Overlay Text"_s, u"label-md"_s, content));
    auto *text = new QLineEdit(draft.text, content);
    text->setObjectName(u"overlayTextField"_s);
    text->setPlaceholderText(u"Enter text to display on video..."_s);
    column->addWidget(text);

    column->addWidget(label(u"Position on Screen"_s, u"label-md"_s, content));
    auto *chips = new QHBoxLayout;
    auto *group = new QButtonGroup(content);
    // Checking one chip unchecks the others, so the row agrees with the single stored position.
    group->setExclusive(true);
    // Shared by the chip handlers, which write it, and the Apply handler, which reads it. A draft
    // position that matches none of the three chips leaves them all unchecked and is returned as
    // it came unless one is clicked.
    auto position = std::make_shared<QString>(draft.position);
    const QList<std::pair<QString, QString>> choices = {
        {u"top"_s, u"Top"_s}, {u"center"_s, u"Center"_s}, {u"bottom"_s, u"Bottom"_s}};
    for (const auto &[value, name] : choices) {
        auto *chip = new QPushButton(name, content);
        chip->setObjectName(u"positionChip-"_s + value);
        chip->setCheckable(true);
        chip->setChecked(*position == value);
        style::setClass(chip, u"chip"_s);
        group->addButton(chip);
        QObject::connect(chip, &QPushButton::clicked, content, [position, value, chip] {
            *position = value;
            chip->setChecked(true);
        });
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    column->addLayout(chips);

    auto *range = label(overlayRangeText(draft.start, draft.end), u"body-sm-medium"_s, content);
    range->setObjectName(u"overlayRangeText"_s);
    column->addWidget(range);
    auto *slider = new RangeSlider(content);
    slider->setObjectName(u"overlayRangeSlider"_s);
    slider->setAccessibleName(u"Time range"_s);
    // The range goes first because setValues clamps to the maximum held at that moment, which
    // starts at 1. In the other order a draft of 3 to 6 would collapse to 1 to 1.
    slider->setRange(draft.maximum, sliderSteps(draft.maximum));
    slider->setValues(draft.start, draft.end);
    // Filled from the draft because setValues emits nothing. If the slider is not touched, Apply
    // returns the draft's own times without snapping them to a step.
    auto times = std::make_shared<std::pair<double, double>>(draft.start, draft.end);
    QObject::connect(slider, &RangeSlider::valuesChanged, content, [times, range](double start, double end) {
        *times = {start, end};
        range->setText(overlayRangeText(start, end));
    });
    column->addWidget(slider);

    auto *apply = new GradientButton(u"Apply Overlay"_s, {}, content);
    apply->setObjectName(u"applyOverlayButton"_s);
    // The field, position and times are read when the button is pressed, so the map carries their
    // latest state. The keys must match those read after the wait.
    apply->setOnPressed([content, text, position, times] {
        VSheet::close(content, QVariantMap{{u"text"_s, text->text().trimmed()},
                                           {u"position"_s, *position},
                                           {u"start"_s, times->first},
                                           {u"end"_s, times->second}});
    });
    column->addWidget(apply);

    const VSheetOptions options{u"Text Overlay"_s};
    const auto closed = co_await VSheet::open(context, content, options);
    if (!closed)
        co_return std::nullopt;
    const auto values = closed->toMap();
    const auto caption = values.value(u"text"_s).toString();
    // Apply sends no remove key, and the missing entry reads as false. Blank text therefore counts
    // as removal even when Apply was pressed.
    if (values.value(u"remove"_s).toBool() || caption.isEmpty())
        co_return OverlayEdit{};
    TextOverlay overlay;
    overlay.text = caption;
    overlay.position = values.value(u"position"_s).toString();
    overlay.startTime = values.value(u"start"_s).toDouble();
    overlay.endTime = values.value(u"end"_s).toDouble();
    co_return OverlayEdit{overlay};
}

// True only when the user chose to post and context still exists at the end. Closing to keep
// editing gives false.
QCoro::Task<bool> showRenderDone(QWidget *context, QString resultUrl)
{
    QPointer guard = context;
    auto *d = dialog(context, u"renderSuccessDialog"_s, u"Render Complete!"_s);
    // Only its own buttons close it.
    d->setWindowFlag(Qt::WindowCloseButtonHint, false);
    auto *column = new QVBoxLayout(d);
    column->setContentsMargins(20, 20, 20, 16);
    column->setSpacing(10);
    auto *head = new QHBoxLayout;
    head->addWidget(new IconView(AppIcon::checkCircle, ColorRole::success, 24, d));
    head->addWidget(label(u"Render Complete!"_s, u"title-md"_s, d), 1);
    column->addLayout(head);
    column->addWidget(label(u"Your video timeline has been rendered into a final MP4 export."_s, u"body-md"_s, d));
    const auto button = [d](AppIcon icon, const QString &text, const QString &classes) {
        auto *b = new QPushButton(text, d);
        b->setObjectName(text);
        // The class string also picks the icon colour: white on a primary button, the primary
        // colour on the others.
        if (classes.contains(u"primary"_s))
            b->setIcon(icons::icon(icon, Qt::white, 16));
        else
            b->setIcon(icons::icon(icon, ColorRole::primary));
        b->setIconSize({16, 16});
        style::setClass(b, classes);
        b->setMinimumHeight(40);
        return b;
    };
    auto *open = button(AppIcon::download, u"Open / Download Video"_s, u"primary"_s);
    auto *post = button(AppIcon::send, u"Post to Social / Workspace"_s, u"small"_s);
    // "&&" shows one ampersand; a single one would mark a shortcut letter.
    auto *keep = new QPushButton(u"Close & Keep Editing"_s, d);
    keep->setObjectName(u"Close & Keep Editing"_s);
    style::setClass(keep, u"text small"_s);
    column->addWidget(open);
    column->addWidget(post);
    column->addWidget(keep);
    // Opening the video does not end the dialog, so the user can still post it or go back to
    // editing afterwards.
    QObject::connect(open, &QPushButton::clicked, d, [d, resultUrl] { link_opener::openLink(d, resultUrl, link_opener::Kind::file); });
    QObject::connect(post, &QPushButton::clicked, d, [d] { d->done(QDialog::Accepted); });
    // The result is 10, which is not Accepted, so the wait below ends in false.
    QObject::connect(keep, &QPushButton::clicked, d, [d] { d->done(QDialog::Rejected + 10); });
    // Escape and a click outside do not close it.
    struct EscapeGuard final : QObject {
        using QObject::QObject;
        bool eventFilter(QObject *, QEvent *event) override
        {
            // Returning true swallows the key press before QDialog's own handler, which would
            // reject the dialog. Other events pass through.
            return event->type() == QEvent::KeyPress
                   && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape;
        }
    };
    // The dialog is the filter's parent, so it is destroyed along with the dialog. A key press
    // that the focused button ignores travels up to the dialog, where the filter meets it.
    d->installEventFilter(new EscapeGuard(d));
    d->open();
    const int result = co_await dialog_result::of(d);
    co_return guard && result == QDialog::Accepted;
}

} // namespace simple_editor_dialogs
