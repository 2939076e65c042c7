/*
 * Builds the contents of two sheets that show read-only text with a button to copy it, one for a
 * citation and one for a conversation's memory summary. Each constructor lays out its whole sheet
 * in one pass from its arguments, using the same small helpers for the tile, close button, divider
 * and text box. The widgets keep no fields of their own, so whatever a click needs later is
 * captured by its handler. Closing goes through VSheet::close with the content widget, and copying
 * also leaves a short message on the window that held the sheet.
 */
#include "Chat/chat_sheets.h"

#include "Chat/chat_logic.h"
#include "Chat/chat_widgets.h"
#include "Chat/message_bubble.h"
#include "Theme/app_colors.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Feedback/v_sheet.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/accent_ink.h"
#include "UI/icon_view.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QWidget *tile(const QColor &accent, QWidget *content, QWidget *parent)
{
    auto *t = new TintFrame(accent, 0.16, 0.3, 12, parent);
    t->setFixedSize(44, 44);
    auto *row = new QHBoxLayout(t);
    row->setContentsMargins(0, 0, 0, 0);
    // Adding to the layout reparents the content to the tile, so callers may pass a widget that
    // has no parent yet.
    row->addWidget(content, 0, Qt::AlignCenter);
    return t;
}

QToolButton *closeButton(QWidget *sheetContent)
{
    auto *b = new QToolButton(sheetContent);
    b->setObjectName(u"sheetClose"_s);
    b->setAccessibleName(u"Close"_s);
    b->setAutoRaise(true);
    // The colour is read from the theme once, when the button is built.
    b->setIcon(icons::icon(AppIcon::close, AppThemeContext::colors(sheetContent).textSecondary, 18));
    // The content widget is both the argument that identifies the sheet and the context of the
    // connection, so the handler is dropped when the content is destroyed.
    QObject::connect(b, &QToolButton::clicked, sheetContent, [sheetContent] { VSheet::close(sheetContent); });
    return b;
}

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    style::addClass(line, u"divider"_s);
    return line;
}

QLabel *excerptBox(const QString &text, QWidget *parent)
{
    auto *box = new QLabel(text, parent);
    box->setObjectName(u"sheetExcerpt"_s);
    style::addClass(box, u"chat-excerpt"_s);
    // Plain text keeps Qt from guessing the format: tags inside an excerpt or summary show as
    // typed instead of being rendered.
    box->setTextFormat(Qt::PlainText);
    box->setWordWrap(true);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return box;
}

// Copies, closes the sheet and tells the page underneath.
void copyAndClose(QWidget *content, const QString &text, const QString &message)
{
    // The text may be a reference into the handler of the clicked button, which goes away with the
    // sheet, so it is used before the close.
    QGuiApplication::clipboard()->setText(text);
    // The window is looked up before the close, while the content is still sure to be inside it.
    QWidget *page = content->window();
    VSheet::close(content);
    QPointer<QWidget> target = page;
    // The zero delay moves the message to a later turn of the event loop, after the close call has
    // returned. With the page as context the timer is dropped if the window goes first, and the
    // message string is captured by value because the caller's string is gone by then.
    QTimer::singleShot(0, page, [target, message] {
        if (target)
            showVSnackBar(target, message, SnackBarOptions{}.withDurationMs(4000));
    });
}

} // namespace

// Missing content and content that is not a string both come back as an empty string, so the
// constructor needs one isEmpty test to choose between excerpt and fallback.
QString CitationInspectionSheet::excerptOf(const QJsonObject &citation)
{
    const QJsonValue content = citation.value(u"content"_s);
    return content.isString() ? content.toString() : QString();
}

CitationInspectionSheet::CitationInspectionSheet(QJsonObject citation, Workspace, QColor accent,
                                                 std::function<void()> onOpenKnowledgeBase, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"CitationInspectionSheet"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 4, 20, 20);
    column->setSpacing(12);
    const QString title = chat_logic::citationTitle(citation, u"Document Citation"_s);
    const QString sourceType = citation.value(u"source_type"_s).toString();

    auto *head = new QHBoxLayout;
    head->setSpacing(12);
    auto *icon = new IconView(MessageBubble::_iconForSource(sourceType), ColorRole::primary, 20);
    icon->setFixedColor(accent);
    head->addWidget(tile(accent, icon, this), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *badges = new QHBoxLayout;
    badges->setSpacing(8);
    // A citation without a source type is labelled KNOWLEDGE BASE, since the upper-casing covers
    // the fallback too.
    auto *source = chat_ui::colouredLabel((sourceType.isEmpty() ? u"Knowledge Base"_s : sourceType).toUpper(), u"overline"_s,
                                          accent, this, true);
    source->setObjectName(u"citationSource"_s);
    badges->addWidget(source);
    // The badge depends on whether a percentage exists, not on how high it is.
    if (const auto percent = chat_logic::similarityPercent(citation)) {
        auto *match = chat_ui::colouredLabel(u"%1% match"_s.arg(*percent), u"caption-medium"_s, QColor(0x10, 0xB9, 0x81), this, true);
        match->setObjectName(u"citationMatch"_s);
        badges->addWidget(match);
    }
    badges->addStretch(1);
    texts->addLayout(badges);
    auto *titleLabel = chat_ui::label(title, u"title-md text-primary"_s, this);
    titleLabel->setObjectName(u"citationTitle"_s);
    titleLabel->setWordWrap(true);
    // Room for two wrapped lines and 4 spare pixels: a line spacing of 22 gives 2 * 22 + 4 = 48.
    // The rest of a longer title is cut off.
    titleLabel->setMaximumHeight(titleLabel->fontMetrics().lineSpacing() * 2 + 4);
    texts->addWidget(titleLabel);
    head->addLayout(texts, 1);
    head->addWidget(closeButton(this), 0, Qt::AlignTop);
    column->addLayout(head);
    column->addWidget(divider(this));

    auto *quote = new QHBoxLayout;
    auto *mark = chat_ui::colouredLabel(u"❝"_s, u"title-md"_s, accent, this);
    quote->addWidget(mark);
    quote->addWidget(chat_ui::label(u"GROUNDED PASSAGE / EXCERPT"_s, u"overline"_s, this), 1);
    column->addLayout(quote);
    const QString excerpt = excerptOf(citation);
    // Without an excerpt the box holds a general sentence naming the title, so it is never blank
    // for that reason.
    column->addWidget(excerptBox(excerpt.isEmpty()
                                     ? u"This passage from \"%1\" was referenced by the assistant to verify facts, style, and brand "
                                       "rules for this workspace."_s.arg(title)
                                     : excerpt,
                                 this));
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    // The button exists only for a real excerpt; the fallback sentence above is not offered as a
    // quotation to copy.
    if (!excerpt.isEmpty()) {
        auto *copy = new QPushButton(u"Copy Excerpt"_s, this);
        copy->setObjectName(u"copyExcerpt"_s);
        copy->setIcon(icons::icon(AppIcon::copy, AppThemeContext::colors(this).textSecondary, 16));
        connect(copy, &QPushButton::clicked, this,
                [this, excerpt] { copyAndClose(this, excerpt, u"Excerpt copied to clipboard"_s); });
        buttons->addWidget(copy, 1);
    }
    auto *open = new AccentButton(u"Open Knowledge Base"_s, accent, accent_ink::Look::filled, 12, this);
    open->setObjectName(u"openKnowledgeBase"_s);
    open->setIcon(icons::icon(AppIcon::folder, Qt::white, 16));
    open->setStyleSheet(u"border: none; padding: 10px 16px; font-weight: 600;"_s);
    connect(open, &QPushButton::clicked, this, [this, onOpenKnowledgeBase] {
        // The sheet is told to close before the callback runs, so the callback can open another
        // page without the sheet staying on top. An empty callback is skipped, because calling an
        // empty std::function throws.
        VSheet::close(this);
        if (onOpenKnowledgeBase)
            onOpenKnowledgeBase();
    });
    buttons->addWidget(open, 1);
    column->addLayout(buttons);
}

ThreadMemoryInspectionSheet::ThreadMemoryInspectionSheet(QString summary, QColor accent, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"ThreadMemoryInspectionSheet"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 4, 20, 20);
    column->setSpacing(12);
    auto *head = new QHBoxLayout;
    head->setSpacing(12);
    // Created without a parent; the tile's layout adopts it two lines below.
    auto *brain = new QLabel(u"🧠"_s);
    brain->setStyleSheet(u"font-size: 20px; background: transparent;"_s);
    head->addWidget(tile(accent, brain, this), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(chat_ui::colouredLabel(u"ROLLING MEMORY ACTIVE"_s, u"overline"_s, accent, this, true));
    texts->addWidget(chat_ui::label(u"Thread Long-Term Context"_s, u"title-md text-primary"_s, this));
    // Fixed text, not computed from the conversation. It has to agree with the 8-turn window named
    // in the note further down: with 20 turns, N-8 means turns 1 to 12 are in the summary.
    auto *line = chat_ui::label(u"Preserved decisions, guidelines, and context from turns 1 to N-8."_s, u"caption"_s, this);
    line->setWordWrap(true);
    texts->addWidget(line);
    head->addLayout(texts, 1);
    head->addWidget(closeButton(this), 0, Qt::AlignTop);
    column->addLayout(head);
    column->addWidget(divider(this));
    column->addWidget(excerptBox(summary, this));
    auto *info = new QHBoxLayout;
    info->setSpacing(8);
    info->addWidget(new IconView(AppIcon::infoOutline, ColorRole::textTertiary, 16, this), 0, Qt::AlignTop);
    auto *note = chat_ui::label(u"Older conversation turns outside the 8-turn sliding window are continuously condensed "
                                "asynchronously so the AI never forgets earlier instructions."_s,
                                u"caption"_s, this);
    note->setWordWrap(true);
    info->addWidget(note, 1);
    column->addLayout(info);
    auto *copy = new QPushButton(u"Copy Thread Summary"_s, this);
    copy->setObjectName(u"copySummary"_s);
    copy->setIcon(icons::icon(AppIcon::copy, AppThemeContext::colors(this).textSecondary, 16));
    // The summary is captured by value because the constructor's argument is gone by the time of
    // the click.
    connect(copy, &QPushButton::clicked, this,
            [this, summary] { copyAndClose(this, summary, u"Thread summary copied to clipboard"_s); });
    column->addWidget(copy);
}
