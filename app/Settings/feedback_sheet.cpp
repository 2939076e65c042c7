/*
 * Builds the feedback form and carries one message from the submit button to the backend. open()
 * wraps a new form in a VSheet and remembers the anchor; the drop-down reports labels, which
 * chooseCategory() turns into the value to send. _submit() checks the text, raises _submitting,
 * awaits the two services and then either closes the sheet with thanks or hands the button back
 * with an error. refresh() draws whatever _submitting says, so it has to follow each change of
 * that flag.
 */
#include "Settings/feedback_sheet.h"

#include "Services/Api/feedback_service.h"
#include "Services/State/feedback_prompt_service.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/Feedback/v_sheet.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Inputs/v_dropdown.h"
#include "UI/Inputs/v_field.h"
#include "UI/icons.h"
#include "Utils/error_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Serves as both the minimum and the maximum line count, so the field keeps one height however
// much is typed.
constexpr int kMessageLines = 4;
constexpr int kSheetWidth = 640;
constexpr int kSpinnerSize = 20;

// The label shown and the value sent.
const std::array<std::pair<const char16_t *, const char16_t *>, 3> kCategories = {{
    {u"General Feedback", u"general"},
    {u"Report a Bug", u"bug"},
    {u"Feature Request", u"feature_request"},
}};

// The reverse of chooseCategory(). A value that is not in the table falls back to the first label,
// "General Feedback", so the drop-down has a text to show.
QString labelOf(const QString &value)
{
    for (const auto &[label, sent] : kCategories) {
        if (value == QStringView(sent))
            return QString::fromUtf16(label);
    }
    return QString::fromUtf16(kCategories.front().first);
}

QLabel *fieldLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    style::setClass(label, u"label text-secondary"_s);
    return label;
}

void showPlainSnack(QWidget *context, const QString &message)
{
    showVSnackBar(context, message, SnackBarOptions{}.withDurationMs(FeedbackSheet::kSnackMs));
}

} // namespace

FeedbackSheet::FeedbackSheet(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"feedbackSheet"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 4, 24, 24);
    layout->setSpacing(8);

    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    auto *title = new QLabel(u"Send Feedback"_s, this);
    title->setObjectName(u"feedbackTitle"_s);
    style::setClass(title, u"title-lg"_s);
    head->addWidget(title, 1);
    auto *close = new QToolButton(this);
    close->setObjectName(u"feedbackClose"_s);
    close->setAccessibleName(u"Close"_s);
    close->setToolTip(u"Close"_s);
    close->setAutoRaise(true);
    close->setCursor(Qt::PointingHandCursor);
    close->setIcon(icons::icon(AppIcon::close, AppThemeContext::colors().textSecondary, 20));
    close->setIconSize(QSize(20, 20));
    close->setFixedSize(36, 36);
    // Not a stop of the keyboard, which starts in the form: Escape closes the sheet.
    close->setFocusPolicy(Qt::ClickFocus);
    connect(close, &QToolButton::clicked, this, [this] { VSheet::close(this); });
    head->addWidget(close);
    layout->addLayout(head);
    layout->addSpacing(8);

    layout->addWidget(fieldLabel(u"Category"_s, this));
    QStringList labels;
    for (const auto &category : kCategories)
        labels << QString::fromUtf16(category.first);
    // The drop-down knows only labels: it starts on the label of _category and hands back a label
    // on each change. The labels in kCategories must therefore stay distinct, or two choices would
    // map to the same value.
    _categoryField = new VDropdown(VDropdownOptions{}
                                       .withLabel(labelOf(_category))
                                       .withValue(labelOf(_category))
                                       .withItems(labels)
                                       .withOnChanged([this](const QString &label) { chooseCategory(label); }),
                                   this);
    _categoryField->setObjectName(u"feedbackCategory"_s);
    _categoryField->setAccessibleName(u"Category"_s);
    layout->addWidget(_categoryField);
    layout->addSpacing(8);

    layout->addWidget(fieldLabel(u"Message"_s, this));
    _message = new VField(VFieldOptions{}
                              .withLabel(u"Tell us what you think..."_s)
                              .withMinLines(kMessageLines)
                              .withMaxLines(kMessageLines),
                          this);
    _message->setObjectName(u"feedbackMessage"_s);
    _message->setAccessibleName(u"Message"_s);
    layout->addWidget(_message);
    layout->addSpacing(12);

    _send = new QPushButton(u"Submit Feedback"_s, this);
    _send->setObjectName(u"feedbackSubmit"_s);
    _send->setCursor(Qt::PointingHandCursor);
    _send->setFixedHeight(kButtonHeight);
    style::addClass(_send, u"primary"_s);
    // The spinner is a child of the button and in no layout, so refresh() places it by hand.
    _spinner = new ProgressSpinner(kSpinnerSize, 2, ColorRole::primary, _send);
    _spinner->setFixedColor(Qt::white);
    _spinner->hide();
    connect(_send, &QPushButton::clicked, this, [this] { _submit(); });
    layout->addWidget(_send);
}

// The form is created without a parent and handed to VSheet. The anchor has to be stored before
// the await, because _submit() reads it while the sheet is up.
QCoro::Task<> FeedbackSheet::open(QWidget *anchor)
{
    auto *sheet = new FeedbackSheet;
    sheet->_anchor = anchor;
    const VSheetOptions options{.label = u"Send Feedback"_s, .maxWidth = kSheetWidth, .maxHeightFraction = 1.0};
    co_await VSheet::open(anchor, sheet, options);
}

// A label that matches no entry leaves the category as it was.
void FeedbackSheet::chooseCategory(const QString &label)
{
    for (const auto &[shown, sent] : kCategories) {
        if (label == QStringView(shown))
            _category = QString::fromUtf16(sent);
    }
}

// Inside a VSheet the sheet's open state decides; a form placed elsewhere, without a sheet around
// it, counts as shown while it is visible.
bool FeedbackSheet::stillShown() const
{
    const VSheet *sheet = VSheet::of(this);
    return sheet ? sheet->isOpen() : isVisible();
}

QCoro::Task<> FeedbackSheet::_submit()
{
    // The flag is raised before the first await, so a second call during a running send ends here
    // and one message is not sent twice.
    if (_submitting)
        co_return;
    // Whitespace alone counts as empty, and the trimmed text is what gets sent.
    const QString message = _message->text().trimmed();
    if (message.isEmpty()) {
        showPlainSnack(this, u"Please enter a message"_s);
        co_return;
    }
    _submitting = true;
    refresh();
    // What this send carries is fixed now; the drop-down stays usable meanwhile.
    const QString category = _category;
    // The form can be destroyed during either await. After them, members may be touched only once
    // self has been checked.
    QPointer self = this;
    // Chosen before the awaits, while the form surely exists: the anchor if it is still alive,
    // else the form's own window. It outlives the closed sheet, which could not carry the thanks
    // itself.
    QPointer<QWidget> thanksOn = _anchor ? _anchor.data() : window();
    std::exception_ptr failure;
    try {
        co_await FeedbackService::submitFeedback(category, message);
        // Reached only when the submission returned without throwing, so a failed send does not
        // mark feedback as shared.
        co_await FeedbackPromptService::markShared();
        if (self && self->stillShown()) {
            VSheet::close(self);
            if (thanksOn)
                showPlainSnack(thanksOn, u"Thank you for your feedback!"_s);
        }
    } catch (...) {
        // Kept rather than shown here, so that the check below for a closed or destroyed form
        // comes before any use of this.
        failure = std::current_exception();
    }
    if (!self || !self->stillShown())
        co_return;   // closed meanwhile: the send completed, but nothing more is shown
    if (failure)
        showPlainSnack(this, u"Error: "_s + error_text::raised(failure));
    // The typed message is left in the field, so after an error the user can press the button
    // again.
    _submitting = false;
    refresh();
}

void FeedbackSheet::refresh()
{
    _send->setEnabled(!_submitting);
    _send->setText(_submitting ? QString() : u"Submit Feedback"_s);
    // The visible text is emptied while sending; the accessible name keeps the button readable to
    // a screen reader.
    _send->setAccessibleName(u"Submit Feedback"_s);
    // Centred for the button's present size: at a height of 48 the 20 px spinner starts at y = 14.
    // The width depends on the sheet, hence the calculation at each refresh.
    _spinner->move((_send->width() - kSpinnerSize) / 2, (_send->height() - kSpinnerSize) / 2);
    _spinner->setVisible(_submitting);
}
