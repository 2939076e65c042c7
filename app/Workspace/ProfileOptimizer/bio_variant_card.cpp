/*
 * Builds a card for one generated bio entirely in its constructor, from a JSON option whose text
 * drives the body label, the character counter and the copy button. The counter's wording and its
 * error colour both come from the stored option and limit, so those are set before any widget is
 * made. Nothing here updates the widgets afterwards, so a change of busy state or text needs a new
 * card. Applying is left to the caller's callback, while copying is handled by the card itself.
 */
#include "Workspace/ProfileOptimizer/bio_variant_card.h"

#include "Components/page_chrome.h"
#include "Services/State/studio_ergonomics_service.h"
#include "Theme/app_theme.h"
#include "Theme/literal_text_style.h"
#include "Theme/style.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/icons.h"
#include "Workspace/ProfileOptimizer/profile_logic.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

BioVariantCard::BioVariantCard(QJsonObject option, int charLimit, QString applyLabel, std::function<void()> onApply,
                               bool busy, QWidget *parent)
    : TintPanel(std::nullopt, 0, 0, 14, parent)
    , _option(std::move(option))
    , _charLimit(charLimit)
    , _busy(busy)
{
    setObjectName(u"bioVariantCard"_s);
    const AppColors c = AppThemeContext::colors(this);
    // The option parameter was moved from in the initialiser list, so the constructor body has to
    // read the member. A missing or non-string text becomes an empty string.
    const QString text = _option.value(u"text"_s).toString();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(8);

    auto *head = new QHBoxLayout;
    auto *pill = new QLabel(profile_logic::styleLabel(_option.value(u"style"_s).toString()), this);
    pill->setObjectName(u"bioStylePill"_s);
    style::addClass(pill, u"chip small"_s);
    head->addWidget(pill);
    head->addStretch();
    auto *counter = new QLabel(counterText(), this);
    counter->setObjectName(u"bioCounter"_s);
    style::addClass(counter, isOverLimit() ? u"label-sm text-error"_s : u"label-sm text-tertiary"_s);
    head->addWidget(counter);
    column->addLayout(head);

    auto *body = new QLabel(text, this);
    body->setObjectName(u"bioText"_s);
    // QLabel's default format detects rich text by itself, so a bio containing something like <b>
    // would lose those characters on screen. Plain text shows it exactly as it will be copied.
    body->setTextFormat(Qt::PlainText);
    body->setWordWrap(true);
    body->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    style::addClass(body, u"body-md text-primary"_s);
    column->addWidget(body);

    const QString rationale = _option.value(u"rationale"_s).toString();
    // An option with no rationale, or one that is not a string, reads as empty here and gets no
    // row at all, which avoids a lone sparkle icon.
    if (!rationale.isEmpty()) {
        auto *why = new QHBoxLayout;
        auto *sparkle = new QLabel(this);
        sparkle->setPixmap(icons::pixmap(AppIcon::sparkles, c.primary, 14));
        why->addWidget(sparkle, 0, Qt::AlignTop);
        auto *line = new QLabel(rationale, this);
        line->setObjectName(u"bioRationale"_s);
        line->setTextFormat(Qt::PlainText);
        line->setWordWrap(true);
        style::addClass(line, u"body-sm"_s);
        why->addWidget(line, 1);
        column->addLayout(why);
    }

    auto *actions = new QHBoxLayout;
    // "&" would mark a shortcut letter.
    auto *apply = new QPushButton(applyLabel, this);
    apply->setProperty("label", applyLabel);
    apply->setObjectName(u"bioApply"_s);
    apply->setCursor(Qt::PointingHandCursor);
    style::addClass(apply, u"primary small"_s);
    // While busy the button is disabled and its click is never connected, so the callback cannot
    // run from this card. The spinner sits in a layout inside the button, held at the left by the
    // stretch after it.
    if (busy) {
        auto *spinner = new ProgressSpinner(14, 2, ColorRole::textOnPrimary, apply);
        auto *inside = new QHBoxLayout(apply);
        inside->setContentsMargins(12, 0, 0, 0);
        inside->addWidget(spinner, 0, Qt::AlignVCenter);
        inside->addStretch();
        apply->setEnabled(false);
    } else {
        apply->setIcon(icons::icon(AppIcon::check, c.textOnPrimary, 16));
        // The callback is copied into the lambda because the constructor's parameter is gone by
        // the time of a click. Calling an empty std::function would throw, hence the test.
        connect(apply, &QPushButton::clicked, this, [onApply] {
            if (onApply)
                onApply();
        });
    }
    literal_text::keepWhole(apply);
    actions->addWidget(apply, 1);
    auto *copy = page_chrome::ghostIconButton(AppIcon::copy, u"Copy"_s, u"bioCopy"_s, this);
    QPointer<BioVariantCard> self = this;
    // The text is captured by value, so the copy does not depend on the label. The guarded pointer
    // is tested after the feedback call, and the snack bar is skipped if the card has been
    // destroyed by then.
    connect(copy, &QToolButton::clicked, this, [self, text] {
        QApplication::clipboard()->setText(text);
        StudioErgonomicsService::instance().feedbackCopy();
        if (self)
            showVSnackBar(self, u"Copied to clipboard"_s);
    });
    actions->addWidget(copy);
    column->addLayout(actions);
}

QString BioVariantCard::counterText() const
{
    // QString::size counts UTF-16 units, so an emoji outside the basic plane adds two. The limit
    // check measures the same way, which keeps the number and its colour in agreement.
    return u"%1/%2"_s.arg(_option.value(u"text"_s).toString().size()).arg(_charLimit);
}

bool BioVariantCard::isOverLimit() const
{
    return profile_logic::exceedsLimit(_option.value(u"text"_s).toString(), _charLimit);
}
