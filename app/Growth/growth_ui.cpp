#include "Growth/growth_ui.h"

#include "Components/long_form_common.h"
#include "Components/studio_widgets.h"
#include "Theme/style.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/icon_view.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QFrame>
#include <QLabel>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace growth_ui {

QVBoxLayout *pageBody(QWidget *page, const QString &objectName, const QString &title, qreal maxWidth)
{
    page->setObjectName(objectName);
    style::setClass(page, u"page"_s);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(long_form_ui::appBar(page, title, [page] { studio_ui::closePage(page); }));
    auto *body = studio_ui::scrollingBody(page, layout, maxWidth);
    body->setSpacing(16);
    return body;
}

QLabel *text(const QString &content, const QString &classes, QWidget *parent)
{
    auto *label = new QLabel(content, parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    style::setClass(label, classes);
    return label;
}

QToolButton *choiceChip(const QString &label, std::function<void()> onPressed, QWidget *parent)
{
    auto *chip = long_form_ui::chip(label, parent);
    chip->setText(QString(label).replace(u'&', u"&&"_s));   // a lone "&" would mark a shortcut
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
    below->setObjectName(objectName + u"Line"_s);
    below->setAlignment(Qt::AlignHCenter);
    column->addWidget(below);
    return card;
}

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

void copyText(QWidget *context, const QString &content, const QString &message)
{
    QApplication::clipboard()->setText(content);
    showVSnackBar(context, message, SnackBarOptions{}.withDurationMs(2000).withIcon(AppIcon::checkCircle).withIsSuccess(true));
}

} // namespace growth_ui
