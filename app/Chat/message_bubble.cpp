/*
 * Turns one chat message into a row with a painted bubble, and keeps that bubble current while a
 * reply streams in. The content column has two parts: a body, which is user text, a markdown view
 * or typing dots, and a tail of citations, actions and cards starting at index _tailStart.
 * updateStreamingText changes only the body, while refresh updates the text and rebuilds the tail,
 * so the markdown view survives. Clicks leave through the callbacks in _inputs, which handlers
 * copy when they are built. The bubble does not change the message itself.
 */
#include "Chat/message_bubble.h"

#include "Chat/analytics_card_widget.h"
#include "Chat/chat_cards.h"
#include "Chat/chat_logic.h"
#include "Chat/chat_message.h"
#include "Chat/chat_widgets.h"
#include "Components/connector_approval_card.h"
#include "Services/Backend/network_image_loader.h"
#include "Theme/app_colors.h"
#include "Theme/app_theme.h"
#include "Theme/app_typography.h"
#include "Theme/style.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Layout/elided_label.h"
#include "UI/Layout/flow_layout.h"
#include "UI/accent_ink.h"
#include "UI/icon_view.h"
#include "Utils/detached_task.h"

#include <QClipboard>
#include <QPointer>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using color_math::withOpacity;

namespace {

// A flat button with an optional text. With an empty text it shows only the icon and its
// accessible name is empty, so such callers must set a name themselves.
QToolButton *linkButton(const QString &text, AppIcon icon, const QColor &color, QWidget *parent)
{
    auto *b = new AccentToolButton(color, accent_ink::Look::text, 8, parent);
    b->setText(text);
    b->setAccessibleName(text);
    b->setToolButtonStyle(text.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
    b->setIcon(icons::icon(icon, color, 15));
    b->setIconSize(QSize(15, 15));
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    style::addClass(b, u"chat-link"_s);
    return b;
}

// Runs on after the caller has returned, so both parameters are taken by value: the coroutine
// holds its own URL and a pointer that turns null if the label is destroyed.
QCoro::Task<> loadInto(QPointer<QLabel> box, QString url)
{
    QPixmap pixmap;
    try {
        // Any failure is swallowed here and leaves the pixmap null, which shows as the unavailable
        // text below. Nobody awaits this task in order to handle an exception.
        pixmap = co_await NetworkImageLoader::instance().load(url);
    } catch (...) {
    }
    // The bubble may have been deleted during the download, so the label is checked after the wait
    // and before its first use.
    if (!box)
        co_return;
    if (pixmap.isNull())
        box->setText(u"⚠ image unavailable"_s);
    else
        box->setPixmap(pixmap.scaled(220, 180, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
}

} // namespace

BubbleFrame::BubbleFrame(bool user, QColor accent, QWidget *parent)
    : QWidget(parent)
    , _user(user)
    , _accent(accent)
{
    setObjectName(user ? u"userBubble"_s : u"assistantBubble"_s);
}

void BubbleFrame::paintEvent(QPaintEvent *)
{
    const AppColors c = AppThemeContext::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    constexpr qreal big = 18, small = 4;
    QPainterPath path;
    // The tight corner sits at the bottom on the bubble's own side: right for the user, left for
    // the assistant. The other three use the large radius.
    const qreal bl = _user ? big : small;
    const qreal br = _user ? small : big;
    // The outline runs clockwise from the top left. Each corner is a quadratic curve with the
    // rectangle's corner as control point.
    path.moveTo(r.left() + big, r.top());
    path.lineTo(r.right() - big, r.top());
    path.quadTo(r.topRight(), QPointF(r.right(), r.top() + big));
    path.lineTo(r.right(), r.bottom() - br);
    path.quadTo(r.bottomRight(), QPointF(r.right() - br, r.bottom()));
    path.lineTo(r.left() + bl, r.bottom());
    path.quadTo(r.bottomLeft(), QPointF(r.left(), r.bottom() - bl));
    path.lineTo(r.left(), r.top() + big);
    path.quadTo(r.topLeft(), QPointF(r.left() + big, r.top()));
    if (_user) {
        QLinearGradient g(r.topLeft(), r.bottomRight());
        g.setColorAt(0, _accent);
        g.setColorAt(1, _accent.darker(130));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
    } else {
        p.setPen(QPen(c.cardBorder, 1));
        p.setBrush(c.card);
    }
    p.drawPath(path);
}

// Compares without regard to case and falls back to the folder for an empty or unknown type. The
// citation chips and the citation sheet both call it, so a source has the same icon in both.
AppIcon MessageBubble::_iconForSource(const QString &sourceType)
{
    const QString type = sourceType.toLower();
    if (type == u"pdf"_s)
        return AppIcon::download;
    if (type == u"url"_s || type == u"website"_s)
        return AppIcon::globe;
    if (type == u"notion"_s)
        return AppIcon::explore;
    if (type == u"text"_s || type == u"notes"_s)
        return AppIcon::edit;
    return AppIcon::folder;
}

// Lets a window resize change the width limit without rebuilding the bubble. The new width is
// stored as well, so _inputs agrees with what is shown.
void MessageBubble::setScreenWidth(int screenWidth)
{
    _inputs.screenWidth = screenWidth;
    _frame->setMaximumWidth(maxBubbleWidth(screenWidth));
}

MessageBubble::MessageBubble(const ChatMessage &message, MessageBubbleInputs inputs, QWidget *parent)
    : QWidget(parent)
    , _inputs(std::move(inputs))
    , _user(message.isUser())
{
    setObjectName(u"messageBubble"_s);
    // Stored as a dynamic property, so the id can be read from a plain QWidget pointer.
    setProperty("messageId", message.id);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(10);
    if (_user)
        row->addStretch(1);
    else
        row->addWidget(new AssistantMark(_inputs.accent, 28, this), 0, Qt::AlignTop);

    auto *bubble = new BubbleFrame(_user, _inputs.accent, this);
    bubble->setMaximumWidth(maxBubbleWidth(_inputs.screenWidth));
    _frame = bubble;
    bubble->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    _content = new QVBoxLayout(bubble);
    _content->setContentsMargins(14, 10, 14, 10);
    _content->setSpacing(8);
    // The user's bubble gets no stretch and is pushed right by the stretch before it; a reply
    // takes the free width up to its maximum.
    row->addWidget(bubble, _user ? 0 : 1, Qt::AlignTop);
    if (!_user)
        row->addStretch(0);

    // Typing dots appear only for a message that is still streaming and has no text yet. A
    // finished message without text gets an ordinary, empty body.
    if (!message.content.isEmpty() || !message.streaming) {
        if (_user) {
            _content->addWidget(buildUserBody(message));
        } else {
            // A view handed over from elsewhere is taken instead of a new one. Once reparented it
            // belongs to this bubble and is no longer deleted with its former parent.
            _markdown = _inputs.reuseMarkdown ? _inputs.reuseMarkdown : new MarkdownView(_inputs.accent, false, bubble);
            _markdown->setParent(bubble);
            _markdown->setMarkdown(message.content);
            // setParent hides a widget, so a reused view must be shown again.
            _markdown->show();
            _content->addWidget(_markdown);
        }
    } else {
        auto *typing = new TypingIndicator(_inputs.accent, bubble);
        _typing = typing;
        _content->addWidget(typing);
    }
    // Marks the end of the body. Everything added from here on belongs to the tail and is removed
    // by clearTail.
    _tailStart = _content->count();
    buildTail(message);
}

// Adds the parts below the body in display order; the constructor and refresh both use it. Each
// part must be a widget or a layout that holds widgets directly, because clearTail does not look
// deeper: widgets in a nested layout would be left behind in the bubble.
void MessageBubble::buildTail(const ChatMessage &message)
{
    auto *bubble = _content->parentWidget();
    if (!_user && message.usedKb) {
        auto *line = new QHBoxLayout;
        line->setSpacing(6);
        auto *spark = new IconView(AppIcon::sparkles, ColorRole::primary, 13, bubble);
        spark->setFixedColor(_inputs.accent);
        line->addWidget(spark);
        auto *text = chat_ui::colouredLabel(u"Grounded in your workspace data"_s, u"caption-medium"_s, _inputs.accent, bubble);
        text->setObjectName(u"groundedLine"_s);
        line->addWidget(text);
        line->addStretch(1);
        _content->addLayout(line);
    }
    if (!_user && !message.citations.isEmpty())
        _content->addWidget(buildCitations(message));
    // Rating, copying and regenerating wait until the reply is complete. The row then appears
    // through refresh, since updateStreamingText does not touch the tail.
    if (!_user && !message.content.isEmpty() && !message.streaming)
        _content->addWidget(buildActionRow(message));
    if (message.action)
        _content->addWidget(new ActionConfirmCard(message, _inputs.accent, _inputs.onConfirmAction, _inputs.onCancelAction, bubble));
    if (message.brandProposal)
        _content->addWidget(new ApplyToWorkspaceCard(*message.brandProposal, message.brandProposalStatus.value_or(u"idle"_s),
                                                     _inputs.onApplyBrandProposal, _inputs.onDismissBrandProposal, bubble));
    if (message.analyticsCard)
        _content->addWidget(new AnalyticsCardWidget(*message.analyticsCard, _inputs.accent, _inputs.onFollowUp, bubble));
    if (message.pendingConnectorApproval) {
        // The card gets its own copy of the callback, independent of _inputs, which refresh
        // replaces. Without a callback the coroutine simply finishes.
        auto decide = _inputs.onConnectorDecision;
        _content->addWidget(new ConnectorApprovalCard(_inputs.workspaceId, message.pendingConnectorApproval,
                                                      [decide](QString decision) -> QCoro::Task<> {
                                                          if (decide)
                                                              co_await decide(decision);
                                                      },
                                                      bubble));
    }
}

void MessageBubble::clearTail()
{
    // The index stays the same because each takeAt moves the following items up by one.
    while (_content->count() > _tailStart) {
        QLayoutItem *item = _content->takeAt(_tailStart);
        if (QLayout *line = item->layout()) {
            // takeAt hands over ownership, so each item is deleted here. Deleting an item does not
            // delete its widget, which needs the separate step; a stretch has no widget and only
            // its item goes.
            while (QLayoutItem *part = line->takeAt(0)) {
                if (QWidget *widget = part->widget()) {
                    widget->hide();
                    widget->deleteLater();
                }
                delete part;
            }
        }
        // Later: the part may be the one whose click asked for the refresh.
        if (QWidget *widget = item->widget()) {
            // Deferred deletion leaves the widget alive until the event loop runs again. Hiding it
            // now keeps the old part from showing over the rebuilt tail.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

// Updates the bubble in place if it can. False means nothing was changed, and the caller must
// build a new bubble to show the message; this covers user messages, empty content and a bubble
// that still shows its typing dots.
bool MessageBubble::refresh(const ChatMessage &message, MessageBubbleInputs inputs)
{
    // Only a reply whose text is already shown keeps its body.
    if (_user || !_markdown || message.isUser() || message.content.isEmpty())
        return false;
    // Must come before buildTail, which reads the accent and the callbacks from _inputs.
    _inputs = std::move(inputs);
    _markdown->setMarkdown(message.content);
    clearTail();
    buildTail(message);
    return true;
}

// Shows the text received so far; content is the whole text, not the latest piece. Empty content
// is ignored, so the typing dots stay until there is something to read.
void MessageBubble::updateStreamingText(const QString &content)
{
    if (content.isEmpty())
        return;
    if (!_markdown) {
        if (_typing) {
            // The dots leave and the markdown view takes index 0, one item for another, so
            // _tailStart remains correct.
            _content->removeWidget(_typing);
            _typing->deleteLater();
        }
        _markdown = new MarkdownView(_inputs.accent, false, _content->parentWidget());
        _content->insertWidget(0, _markdown);
    }
    _markdown->setMarkdown(content);
}

// Returns a widget without a parent; the layout it is added to adopts it. From top to bottom it
// holds the chips, attachments, text and edit link, and parts with nothing to show are left out.
QWidget *MessageBubble::buildUserBody(const ChatMessage &message)
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    if (message.command || !message.targetDocTitles.isEmpty()) {
        auto *chips = new QWidget(body);
        chips->setObjectName(u"userChips"_s);
        auto *flow = new FlowLayout(chips, 6, 6);
        flow->setContentsMargins(0, 0, 0, 0);
        const auto addChip = [&](const QString &text) {
            // Translucent white instead of theme colours, because the chip lies on the accent
            // gradient of the user's bubble.
            auto *chip = new TintFrame(QColor(Qt::white), 0.18, 0.3, 8, chips);
            chip->setAccessibleName(text);
            auto *row = new QHBoxLayout(chip);
            row->setContentsMargins(8, 2, 8, 2);
            row->addWidget(chat_ui::colouredLabel(text, u"caption-medium"_s, Qt::white, chip, true));
            flow->addWidget(chip);
        };
        if (message.command)
            addChip(u"/"_s + *message.command);
        for (const QString &title : message.targetDocTitles)
            addChip(u"@ "_s + title);
        column->addWidget(chips);
    }
    if (!message.attachments.isEmpty())
        column->addWidget(buildAttachments(message));
    auto *text = new TextBlock(body);
    text->setObjectName(u"userText"_s);
    text->setContent(message.content, false, AppTypography::bodyMd().font(), Qt::white);
    column->addWidget(text);
    if (_inputs.onEdit) {
        auto *edit = linkButton(u"Edit"_s, AppIcon::edit, withOpacity(Qt::white, 0.85), body);
        edit->setObjectName(u"editMessage"_s);
        // No test for an empty function is needed, since the link is built only when onEdit is
        // set.
        connect(edit, &QToolButton::clicked, this, [onEdit = _inputs.onEdit] { onEdit(); });
        column->addWidget(edit, 0, Qt::AlignRight);
    }
    return body;
}

QWidget *MessageBubble::buildAttachments(const ChatMessage &message)
{
    auto *wrap = new QWidget;
    wrap->setObjectName(u"messageAttachments"_s);
    auto *flow = new FlowLayout(wrap, 6, 6);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const ChatAttachmentPayload &a : message.attachments) {
        if (a.isImage()) {
            auto *box = new QLabel(wrap);
            box->setObjectName(u"imageAttachment"_s);
            box->setAccessibleName(a.name);
            box->setMaximumSize(220, 180);
            style::addClass(box, u"chat-image-attachment"_s);
            QPixmap picture;
            // Local bytes are preferred. If they are absent or cannot be decoded, the URL is
            // tried, and with neither the label keeps just the name.
            if (a.bytes && picture.loadFromData(*a.bytes)) {
                // Scaling by expanding fills the box and lets one side overshoot, then the copy
                // crops from the top left. A 600 by 300 picture becomes 360 by 180, and its left
                // 220 columns are kept.
                box->setPixmap(picture.scaled(220, 180, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation).copy(0, 0, 220, 180));
            } else if (a.url) {
                box->setText(u"🖼 "_s + a.name);
                // The name set above serves as a placeholder until the download replaces it with
                // the picture or the unavailable text.
                detached_task::runDetached(loadInto(box, *a.url), u"MessageBubble.image"_s);
            } else {
                box->setText(u"🖼 "_s + a.name);
            }
            flow->addWidget(box);
        } else {
            auto *chip = chat_ui::chip(u"📄 "_s + a.name, 160, wrap);
            chip->setObjectName(u"fileAttachment"_s);
            flow->addWidget(chip);
        }
    }
    return wrap;
}

QWidget *MessageBubble::buildCitations(const ChatMessage &message)
{
    auto *wrap = new QWidget;
    wrap->setObjectName(u"citations"_s);
    auto *flow = new FlowLayout(wrap, 6, 6);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const QJsonObject &citation : message.citations) {
        // The frame itself is the click target, so icon, title and badge act as one button.
        auto *chip = new TintFrame(_inputs.accent, 0.08, 0.3, 10, wrap);
        chip->setObjectName(u"citationChip"_s);
        const QString title = chat_logic::citationTitle(citation, u"Source"_s);
        chip->setAccessibleName(title);
        auto *row = new QHBoxLayout(chip);
        row->setContentsMargins(8, 3, 8, 3);
        row->setSpacing(5);
        auto *icon = new IconView(_iconForSource(citation.value(u"source_type"_s).toString()), ColorRole::primary, 13, chip);
        icon->setFixedColor(_inputs.accent);
        row->addWidget(icon);
        auto *t = new ElidedLabel(title, chip);
        // Limits the title alone; the icon, badge and arrow add to the chip's width.
        t->setMaximumWidth(160);
        style::addClass(t, u"caption-medium text-primary"_s);
        row->addWidget(t);
        if (const auto percent = chat_logic::similarityPercent(citation)) {
            auto *badge = chat_ui::colouredLabel(u"%1%"_s.arg(*percent), u"caption-medium"_s, QColor(0x10, 0xB9, 0x81), chip, true);
            badge->setObjectName(u"matchBadge"_s);
            row->addWidget(badge);
        }
        auto *arrow = new IconView(AppIcon::chevronUp, ColorRole::textTertiary, 11, chip);
        row->addWidget(arrow);
        // The citation is captured by value, because the loop's reference is not valid at the time
        // of the click.
        chip->setOnTap([onTap = _inputs.onCitationTap, citation] { if (onTap) onTap(citation); });
        flow->addWidget(chip);
    }
    return wrap;
}

// A feedback of 1 colours the upper thumb, -1 the lower one, and other values leave both neutral.
// A click only reports through onFeedback: the colours change when refresh rebuilds the row from
// an updated message.
QWidget *MessageBubble::buildActionRow(const ChatMessage &message)
{
    const AppColors c = AppThemeContext::colors(this);
    auto *bar = new QWidget;
    bar->setObjectName(u"actionRow"_s);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 2, 0, 0);
    row->setSpacing(2);
    auto *up = linkButton({}, AppIcon::thumbUp, message.feedback == 1 ? c.success : c.textTertiary, bar);
    up->setObjectName(u"thumbsUp"_s);
    // Replaces the empty name that linkButton took from the empty text, and says whether the
    // rating is already given.
    up->setAccessibleName(message.feedback == 1 ? u"Rated helpful"_s : u"Helpful"_s);
    connect(up, &QToolButton::clicked, this, [f = _inputs.onFeedback] { if (f) f(1); });
    row->addWidget(up);
    auto *down = linkButton({}, AppIcon::thumbUp, message.feedback == -1 ? c.error : c.textTertiary, bar);
    down->setObjectName(u"thumbsDown"_s);
    down->setAccessibleName(message.feedback == -1 ? u"Rated not helpful"_s : u"Not helpful"_s);
    // The icon set has one thumb; turned over it reads as down.
    down->setIcon(QIcon(icons::pixmap(AppIcon::thumbUp, message.feedback == -1 ? c.error : c.textTertiary, 15)
                            .transformed(QTransform().rotate(180))));
    connect(down, &QToolButton::clicked, this, [f = _inputs.onFeedback] { if (f) f(-1); });
    row->addWidget(down);
    row->addStretch(1);
    // Offered on the latest reply alone, and only when there is a callback, so the menu handlers
    // below can call it without a test.
    if (_inputs.isLatestAssistant && _inputs.onRegenerate) {
        auto *regen = linkButton(u"Regenerate"_s, AppIcon::refresh, c.textSecondary, bar);
        regen->setObjectName(u"regenerateMenu"_s);
        regen->setToolTip(u"Regenerate response"_s);
        regen->setPopupMode(QToolButton::InstantPopup);
        // The button is given as parent because setMenu does not take ownership; this way the menu
        // is deleted with it.
        auto *menu = new QMenu(regen);
        menu->setObjectName(u"regenerateChoices"_s);
        for (const auto &choice : chat_logic::regenerateChoices()) {
            // A menu item is one line and reads "&" as a shortcut mark: double it to show it.
            QAction *action = menu->addAction(QString(choice.title + u" — "_s + choice.subtitle).replace(u'&', u"&&"_s));
            action->setData(choice.value);
            // The choice "retry" is passed on as nullopt, meaning no particular variation. The
            // others hand over their value as it stands.
            connect(action, &QAction::triggered, this, [onRegenerate = _inputs.onRegenerate, value = choice.value] {
                onRegenerate(value == u"retry"_s ? std::nullopt : std::optional<QString>(value));
            });
        }
        regen->setMenu(menu);
        row->addWidget(regen);
    }
    auto *copy = linkButton(u"Copy"_s, AppIcon::copy, c.textSecondary, bar);
    copy->setObjectName(u"copyReply"_s);
    // Copies the message's markdown source, not the rendered text. The string is fixed when the
    // row is built, and refresh builds a new row with the new content.
    connect(copy, &QToolButton::clicked, this, [this, content = message.content] {
        QGuiApplication::clipboard()->setText(content);
        showVSnackBar(this, u"Response copied to clipboard"_s, SnackBarOptions{}.withDurationMs(2000));
    });
    row->addWidget(copy);
    if (_inputs.onOpenCanvas) {
        auto *canvas = linkButton(u"Canvas"_s, AppIcon::sparkles, _inputs.accent, bar);
        canvas->setObjectName(u"openCanvas"_s);
        connect(canvas, &QToolButton::clicked, this, [f = _inputs.onOpenCanvas] { f(); });
        row->addWidget(canvas);
    }
    return bar;
}
