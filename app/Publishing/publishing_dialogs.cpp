/*
 * Builds modal dialogs in code and wraps each in a coroutine that resumes with the user's answer.
 * Both questions take the same path: create the dialog over the caller's window, fill its layout,
 * add the button row, size and open it, then await the result. The dialog is opened without
 * blocking, so the event loop keeps running during the wait and a caller must check that its own
 * widget still exists afterwards.
 */
#include "Publishing/publishing_dialogs.h"

#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Feedback/dialog_result.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace publishing_dialogs {

namespace {

// The parent is the top-level window, not the context widget, so the dialog belongs to the window
// and is destroyed with it. The context must not be null; both callers test that first.
QDialog *dialogOver(QWidget *context, const QString &name, const QString &title)
{
    auto *dialog = new QDialog(context->window());
    dialog->setObjectName(name);
    dialog->setModal(true);
    dialog->setWindowTitle(title);
    dialog->setMinimumWidth(360);
    dialog->setMaximumWidth(520);
    return dialog;
}

// The stretch pushes both buttons to the right, Cancel first. confirmOut is written
// unconditionally, so it must point to a variable; the dialog owns the button.
QHBoxLayout *buttonRow(QDialog *dialog, const QString &confirmLabel, bool destructive, QPushButton **confirmOut)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    row->addStretch(1);
    auto *cancel = new QPushButton(u"Cancel"_s, dialog);
    cancel->setObjectName(u"dialogCancel"_s);
    style::addClass(cancel, u"text"_s);
    auto *accept = new QPushButton(confirmLabel, dialog);
    accept->setObjectName(u"dialogConfirm"_s);
    style::addClass(accept, destructive ? u"danger"_s : u"primary"_s);
    for (QPushButton *b : {cancel, accept}) {
        b->setCursor(Qt::PointingHandCursor);
        row->addWidget(b);
    }
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(accept, &QPushButton::clicked, dialog, &QDialog::accept);
    *confirmOut = accept;
    return row;
}

// Call it once the layout is complete, as the size comes from the contents. A hint of 700 is
// clamped to the maximum of 520.
void openSized(QDialog *dialog)
{
    const int width = std::clamp(dialog->sizeHint().width(), dialog->minimumWidth(), dialog->maximumWidth());
    // Wrapped text needs more height at a smaller width, so the height is asked for the clamped
    // width. A result of 0 or less means the layout has no such dependence, and the plain hint is
    // used.
    dialog->resize(width, dialog->heightForWidth(width) > 0 ? dialog->heightForWidth(width) : dialog->sizeHint().height());
    dialog->open();
}

} // namespace

QCoro::Task<std::optional<QString>> askEnhancement(QWidget *context, bool hasDraft)
{
    if (!context)
        co_return std::nullopt;
    QPointer<QDialog> dialog = dialogOver(context, u"enhanceDialog"_s, u"Enhance with AI"_s);
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 24, 24, 20);
    layout->setSpacing(12);
    auto *title = new QLabel(u"Enhance with AI"_s, dialog);
    style::addClass(title, u"heading-sm"_s);
    layout->addWidget(title);
    auto *field = new QPlainTextEdit(dialog);
    field->setObjectName(u"enhanceField"_s);
    // Tab moves on to the buttons instead of typing a tab into the text.
    field->setTabChangesFocus(true);
    field->setPlaceholderText(hasDraft ? u"What should change or be added?"_s : u"What should this post be about?"_s);
    field->setFixedHeight(field->fontMetrics().lineSpacing() * 3 + 20);
    layout->addWidget(field);
    QPushButton *generate = nullptr;
    layout->addLayout(buttonRow(dialog, u"Generate"_s, false, &generate));
    // The text is copied out at the moment of acceptance. The coroutine shares ownership of the
    // string, so it can be read after the wait without touching the field or the dialog.
    auto typed = std::make_shared<QString>();
    QObject::connect(dialog, &QDialog::accepted, dialog, [field, typed] { *typed = field->toPlainText().trimmed(); });
    openSized(dialog);
    field->setFocus();
    const int result = co_await dialog_result::of(dialog);
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    // Accepting a blank field gives an empty string, which callers can tell apart from the none of
    // a cancel.
    co_return *typed;
}

QCoro::Task<bool> confirm(QWidget *context, QString title, QString text, QString confirmLabel, bool destructive)
{
    if (!context)
        co_return false;
    QPointer<QDialog> dialog = dialogOver(context, u"confirmDialog"_s, title);
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 24, 24, 20);
    layout->setSpacing(12);
    auto *heading = new QLabel(title, dialog);
    style::addClass(heading, u"heading-sm"_s);
    layout->addWidget(heading);
    auto *body = new QLabel(text, dialog);
    body->setWordWrap(true);
    style::addClass(body, u"body-md"_s);
    layout->addWidget(body);
    QPushButton *accept = nullptr;
    layout->addLayout(buttonRow(dialog, confirmLabel, destructive, &accept));
    openSized(dialog);
    const int result = co_await dialog_result::of(dialog);
    // Every result other than Accepted counts as no.
    co_return result == QDialog::Accepted;
}

} // namespace publishing_dialogs
