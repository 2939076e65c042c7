/*
 * Supplies the growth pages with shared widgets, such as texts, chips, cards and the topic field,
 * and with shared actions for opening another page or copying text. The card builders return
 * widgets without a parent, which belong to the caller until a layout takes them. Opening a page
 * runs as a detached coroutine that passes one text to the new page under a named key.
 */
#include "Growth/growth_ui.h"

#include "Components/long_form_common.h"
#include "Components/studio_widgets.h"
#include "Routes/page_registry.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Inputs/v_field.h"
#include "UI/Layout/flow_layout.h"
#include "Utils/detached_task.h"
#include "animations.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/Feedback/tint_badge.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/icon_view.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QFrame>
#include <QJsonValue>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace growth_ui {

QLabel *text(const QString &content, const QString &classes, QWidget *parent)
{
    auto *label = new QLabel(content, parent);
    label->setWordWrap(true);
    // Plain text keeps markup in posts or backend answers from being rendered: "<b>" shows as
    // typed.
    label->setTextFormat(Qt::PlainText);
    style::setClass(label, classes);
    return label;
}

QToolButton *choiceChip(const QString &label, std::function<void()> onPressed, QWidget *parent)
{
    auto *chip = long_form_ui::chip(label, parent);
    // The chip is also the connection's context, so the handler goes away with it. An empty
    // function is allowed and makes the click do nothing.
    QObject::connect(chip, &QToolButton::clicked, chip, [onPressed = std::move(onPressed)] {
        if (onPressed)
            onPressed();
    });
    return chip;
}

QFrame *loadingCard(const QString &objectName, const QString &title, const QString &line)
{
    QVBoxLayout *column = nullptr;
    auto *card = studio_ui::card(&column, objectName);
    column->setAlignment(Qt::AlignHCenter);
    column->addWidget(new ProgressSpinner(28, 3.0, ColorRole::primary, card), 0, Qt::AlignHCenter);
    auto *heading = text(title, u"title-md text-primary"_s, card);
    heading->setAlignment(Qt::AlignHCenter);
    column->addWidget(heading);
    auto *below = text(line, u"body-md"_s, card);
    // Derived from the card's name, so a card called "scan" has its line under "scanLine".
    below->setObjectName(objectName + u"Line"_s);
    below->setAlignment(Qt::AlignHCenter);
    column->addWidget(below);
    return card;
}

// Has two forms. With a title, the heading sits beside the icon and the message below in the
// normal text colour; without one, the message takes the heading's place and the error colour.
QFrame *errorCard(const QString &objectName, const QString &title, const QString &message, QVBoxLayout **layout)
{
    auto *card = new QFrame;
    card->setObjectName(objectName);
    style::setClass(card, u"card"_s);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(8);
    auto *head = new QHBoxLayout;
    head->addWidget(new IconView(AppIcon::errorOutline, ColorRole::error, 18, card));
    if (!title.isEmpty())
        head->addWidget(text(title, u"title-sm text-error"_s, card), 1);
    auto *messageLabel = text(message, title.isEmpty() ? u"body-md text-error"_s : u"body-md text-primary"_s, card);
    messageLabel->setObjectName(objectName + u"Message"_s);
    messageLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (title.isEmpty()) {
        head->addWidget(messageLabel, 1);
        column->addLayout(head);
    } else {
        column->addLayout(head);
        column->addWidget(messageLabel);
    }
    // Lets the caller add more below the message, such as a retry button; pass null when nothing
    // follows.
    if (layout)
        *layout = column;
    return card;
}

QFrame *emptyCard(const QString &objectName, AppIcon icon, const QString &title, const QString &line)
{
    QVBoxLayout *column = nullptr;
    auto *card = studio_ui::card(&column, objectName);
    column->setContentsMargins(24, 28, 24, 28);
    column->addWidget(new IconView(icon, ColorRole::textTertiary, 44, card), 0, Qt::AlignHCenter);
    auto *heading = text(title, u"title-md text-primary"_s, card);
    heading->setAlignment(Qt::AlignHCenter);
    column->addWidget(heading);
    auto *below = text(line, u"body-md"_s, card);
    below->setAlignment(Qt::AlignHCenter);
    column->addWidget(below);
    return card;
}

VField *topicField(QWidget *page, const QString &hint)
{
    auto *clear = new QToolButton;
    clear->setObjectName(u"clearTopicButton"_s);
    clear->setIcon(icons::icon(AppIcon::close, AppThemeContext::colors(page).textSecondary, 16));
    clear->setToolTip(u"Clear"_s);
    clear->setAccessibleName(u"Clear"_s);
    clear->setAutoRaise(true);
    // The field starts empty, so there is nothing to clear yet; the change handler shows the
    // button once there is text.
    clear->setVisible(false);
    // The field keeps the change handler, and this guarded pointer lets it notice when the button
    // has been deleted first.
    QPointer<QToolButton> button = clear;
    auto *field = new VField(VFieldOptions{}
                                 .withHint(hint)
                                 .withMinLines(2)
                                 .withMaxLines(3)
                                 .withSuffix(clear)
                                 .withOnChanged([button](const QString &text) {
                                     if (button)
                                         button->setVisible(!text.isEmpty());
                                 }));
    field->setObjectName(u"topicField"_s);
    QObject::connect(clear, &QToolButton::clicked, field, [field] { field->clear(); });
    return field;
}

QWidget *quickIdeas(const QStringList &ideas, VField *field)
{
    auto *box = new QWidget;
    box->setObjectName(u"quickIdeas"_s);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(text(u"Quick Ideas:"_s, u"label-md"_s, box));
    auto *flow = new FlowLayout(nullptr, 8, 8);
    for (const QString &idea : ideas) {
        // The chip holds a plain pointer to the field, so the field has to live as long as the
        // chips can be clicked. An idea replaces the field's text rather than adding to it.
        auto *chip = choiceChip(idea, [field, idea] { field->setText(idea); }, box);
        // An idea is an action, not a choice, so a clicked chip must not stay marked.
        chip->setCheckable(false);
        flow->addWidget(chip);
    }
    column->addLayout(flow);
    return box;
}

// Gives a page a place it can empty and refill on its own; the caller gets the box to insert and,
// through layout, which must not be null, the column to fill.
QWidget *slot(QVBoxLayout **layout)
{
    auto *box = new QWidget;
    *layout = new QVBoxLayout(box);
    (*layout)->setContentsMargins(0, 0, 0, 0);
    (*layout)->setSpacing(12);
    return box;
}

QVBoxLayout *readableColumn(QVBoxLayout *body, int maxWidth)
{
    // A row of stretch, column and stretch: the row's layout then asks the column's height at
    // the width the column really gets, so wrapped texts keep their lines.
    auto *row = new QWidget;
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(0);
    auto *column = new QWidget(row);
    column->setObjectName(u"readableColumn"_s);
    column->setMaximumWidth(maxWidth);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    // Copies the body's spacing as it is now; a later change to the body does not carry over.
    layout->setSpacing(body->spacing());
    rowLayout->addStretch(0);
    rowLayout->addWidget(column, 1);
    rowLayout->addStretch(0);
    body->addWidget(row);
    return layout;
}

namespace {

// The arguments are named locals: GCC 12 destroys temporaries inside a co_await twice.
QCoro::Task<> push(QPointer<QWidget> context, QString page, QString key, QString text)
{
    const QString route = u"/"_s + page;
    // Copies the strings, so the function holds all it needs whenever the navigation calls it. The
    // text reaches the page as a single entry in its extra arguments.
    const std::function<QWidget *()> build = [page, key, text] {
        return pages::create(page, {.extra = {{key, text}}});
    };
    // Null when the context widget is already gone.
    QWidget *const from = context.data();
    co_await animations::navigateTo(from, route, build);
}

} // namespace

void openTeleprompter(QWidget *context, const QString &script)
{
    // Returns without waiting for the page to open. The key "initialScript" has to match the one
    // the teleprompter page looks up.
    detached_task::runDetached(push(context, u"TeleprompterPage"_s, u"initialScript"_s, script),
                               u"growth_ui::openTeleprompter"_s);
}

void openWizard(QWidget *context, const QString &prompt)
{
    detached_task::runDetached(push(context, u"PlatformPickerPage"_s, u"initialPrompt"_s, prompt),
                               u"growth_ui::openWizard"_s);
}

QWidget *sampleBadge(QWidget *parent)
{
    auto *badge = new TintBadge(u"Sample figures"_s, ColorRole::warning, 11, TintBadge::Look::tinted, parent);
    badge->setObjectName(u"sampleBadge"_s);
    badge->setToolTip(u"Invented by the local backend to try the tool out; nothing was measured."_s);
    return badge;
}

QString textOf(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    // Uses at most six significant digits: 12 gives "12" and 0.5 gives "0.5", but 1234567 gives
    // "1.23457e+06".
    if (value.isDouble())
        return QString::number(value.toDouble());
    if (value.isBool())
        return value.toBool() ? u"true"_s : u"false"_s;
    // Null, missing values, arrays and objects all give an empty string, so a caller cannot tell
    // them from empty text.
    return {};
}

void copyText(QWidget *context, const QString &content, const QString &message)
{
    // Replaces whatever the clipboard held, then confirms it on the context widget for two
    // seconds.
    QApplication::clipboard()->setText(content);
    showVSnackBar(context, message, SnackBarOptions{}.withDurationMs(2000).withIcon(AppIcon::checkCircle).withIsSuccess(true));
}

} // namespace growth_ui
