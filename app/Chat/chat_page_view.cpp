// The visible side of ChatPage: top bar, message list, empty state, composer and canvas.
#include "Chat/chat_page.h"

#include "Chat/artifact_canvas_panel.h"
#include "Chat/chat_input.h"
#include "Chat/chat_logic.h"
#include "Chat/chat_widgets.h"
#include "Chat/message_bubble.h"
#include "Components/ai_attachment_button.h"
#include "Theme/app_colors.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/Layout/elided_label.h"
#include "UI/Layout/page_frame.h"
#include "UI/accent_ink.h"
#include "UI/icon_view.h"
#include "Utils/detached_task.h"
#include "animations.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using color_math::withOpacity;

// The round send / stop control of the composer.
class SendButton final : public QAbstractButton {
public:
    // Goes through setSending so that the button has an accessible name from the start; it shows
    // no text that a screen reader could fall back on.
    SendButton(QColor accent, QWidget *parent) : QAbstractButton(parent), _accent(accent)
    {
        setObjectName(u"sendButton"_s);
        setFixedSize(40, 40);
        setCursor(Qt::PointingHandCursor);
        setSending(false);
    }
    // Changes the look and the accessible name and nothing else. What a click does is decided in
    // the page's clicked handler, which reads the page's own _sending, so _rebuildComposer has to
    // pass that flag on here to keep the two in step.
    void setSending(bool sending)
    {
        _sending = sending;
        setAccessibleName(sending ? u"Stop generating"_s : u"Send"_s);
        update();
    }
    bool isSendingLook() const { return _sending; }

protected:
    // All coordinates below are fixed numbers for the 40 by 40 size set in the constructor, with
    // the centre at (20, 20). A different size needs new numbers for both symbols.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient g(rect().topLeft(), rect().bottomRight());
        if (_sending) {
            g.setColorAt(0, QColor(0xEF, 0x44, 0x44));
            g.setColorAt(1, QColor(0xB9, 0x1C, 0x1C));
        } else {
            g.setColorAt(0, _accent);
            g.setColorAt(1, withOpacity(_accent, 0.72));
        }
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        // The circle is drawn one pixel inside the widget so that its antialiased edge is not cut
        // off.
        p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        p.setBrush(Qt::white);
        if (_sending) {
            // The stop square is centred: 14 pixels of margin, 12 of square and 14 of margin make
            // up the 40.
            p.drawRoundedRect(QRectF(14, 14, 12, 12), 2, 2);
        } else {
            QPen pen(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
            p.setPen(pen);
            // The vertical coordinate grows downwards, so the shaft runs up from 28 to 12 and both
            // strokes of the head meet at its top end, (20, 12).
            p.drawLine(QPointF(20, 28), QPointF(20, 12));
            p.drawLine(QPointF(14, 18), QPointF(20, 12));
            p.drawLine(QPointF(26, 18), QPointF(20, 12));
        }
    }

private:
    QColor _accent;
    bool _sending = false;
};

namespace {

QScrollArea *scrollArea(QWidget *parent)
{
    auto *area = new QScrollArea(parent);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    style::addClass(area, u"transparent"_s);
    // The viewport is a widget of its own and would otherwise paint its background over whatever
    // lies behind the area.
    area->viewport()->setAutoFillBackground(false);
    return area;
}

// These buttons show an icon without text, so the tooltip doubles as the accessible name.
QToolButton *topAction(const QString &objectName, const QString &tip, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(objectName);
    b->setToolTip(tip);
    b->setAccessibleName(tip);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// Puts a new widget at the place of the old one and updates the caller's pointer through the
// reference. An empty slot, as on the first build, means the new widget is appended at the end.
void replaceIn(QVBoxLayout *layout, QWidget *&slot, QWidget *fresh, int stretch = 0)
{
    int at = -1;
    if (slot) {
        // The position must be read before the removal, since indexOf gives -1 for a widget that
        // has left the layout.
        at = layout->indexOf(slot);
        layout->removeWidget(slot);
        slot->hide();
        slot->setParent(nullptr);
        // Deletion waits for the event loop, because a rebuild can be started by a signal from a
        // child of this very widget, whose code is then still running.
        slot->deleteLater();
    }
    slot = fresh;
    if (at < 0)
        layout->addWidget(fresh, stretch);
    else
        layout->insertWidget(at, fresh, stretch);
}

} // namespace

// The accent is computed from the _workspace member, not from the parameter, which has been moved
// from by then. This relies on _workspace being declared before _accent in the class, as members
// are initialised in declaration order.
ChatPage::ChatPage(Workspace workspace, QString conversationId, QString title, std::optional<QString> initialPrompt,
                   QWidget *parent, bool loadWhenShown)
    : QWidget(parent)
    , _workspace(std::move(workspace))
    , _conversationId(std::move(conversationId))
    , _initialPrompt(std::move(initialPrompt))
    , _accent(chat_logic::accentOf(_workspace))
    , _loadWhenShown(loadWhenShown)
    , _title(title.isEmpty() ? chat_logic::kNewConversation : title)
{
    // Each start gives one call of flushStreamRender and then the timer rests, so no drawing goes
    // on while no reply is arriving.
    _streamRender.setSingleShot(true);
    _streamRender.setInterval(kStreamRenderMs);
    connect(&_streamRender, &QTimer::timeout, this, [this] { flushStreamRender(); });

    // The chat's own bar (the assistant's mark, what it knows, its actions) is rebuilt with its
    // state inside a holder that stays in the frame.
    _barHost = new QWidget;
    _barHost->setObjectName(u"chatBarHost"_s);
    auto *barColumn = new QVBoxLayout(_barHost);
    barColumn->setContentsMargins(0, 0, 0, 0);
    barColumn->setSpacing(0);
    auto *frame = new PageFrame(this, u"ChatPage"_s, {.title = _title, .body = PageFrame::Body::fixed, .bar = _barHost});
    _layout = frame->body();

    // The composer lives as long as the page: its text and caret survive every rebuild.
    _composer = new QWidget(this);
    _composer->setObjectName(u"chatComposer"_s);
    auto *composerColumn = new QVBoxLayout(_composer);
    composerColumn->setContentsMargins(16, 8, 16, 14);
    composerColumn->setSpacing(8);
    // Holds the changing rows above the input. _rebuildComposer empties and refills this widget
    // alone, which is how the input below it keeps its text and caret.
    _composerTop = new QWidget(_composer);
    _composerTopLayout = new QVBoxLayout(_composerTop);
    _composerTopLayout->setContentsMargins(0, 0, 0, 0);
    _composerTopLayout->setSpacing(8);
    composerColumn->addWidget(_composerTop);
    auto *inputFrame = new TintFrame(std::nullopt, 0, 0, 18, _composer);
    inputFrame->setObjectName(u"chatInputRow"_s);
    auto *row = new QHBoxLayout(inputFrame);
    row->setContentsMargins(8, 6, 6, 6);
    row->setSpacing(8);
    AIAttachmentHandlers handlers;
    // The attachment handlers hold a guarded pointer and test it on every call, so one that
    // arrives after the page is destroyed does nothing.
    QPointer self = this;
    handlers.onSkillsChanged = [self](QList<WorkspaceSkill> skills) { if (self) self->setAttachedSkills(std::move(skills)); };
    handlers.onFilesPicked = [self](QList<PlatformFile> files) { if (self) self->_handleFilesAttached(files); };
    handlers.onStockPhoto = [self](StockImageItem item) { if (self) self->_handleStockImageAttached(item); };
    handlers.onConnector = [self](QString id, QString name) {
        if (!self)
            return;
        const QString current = self->_input->text();
        // setText replaces the whole content, so the current text is put back in front. With "Hi"
        // typed, a source named Notes with id n1 gives "Hi", then "[Connected Source: Notes (n1)]"
        // on its own line and a final line break; an empty input gets no leading line break.
        self->_input->setText(current + (current.isEmpty() ? QString() : u"\n"_s) + u"[Connected Source: "_s + name + u" ("_s
                              + id + u")]\n"_s);
    };
    handlers.onLink = [self](QString link) {
        if (!self)
            return;
        const QString current = self->_input->text();
        // Built like the connector line above: the typed text stays, the link goes on a new line,
        // and the final line break leaves the caret's next line free for the question.
        self->_input->setText(current + (current.isEmpty() ? QString() : u"\n"_s) + u"[Reference Link: "_s + link + u"]\n"_s);
    };
    _attach = new AIAttachmentButton(_workspace.id, _attachedSkills, handlers, 36, inputFrame);
    row->addWidget(_attach, 0, Qt::AlignBottom);
    _input = new ChatInput(inputFrame);
    row->addWidget(_input, 1, Qt::AlignBottom);
    _sendButton = new SendButton(_accent, inputFrame);
    // One button serves both actions. The flag is read at the moment of the click, so the button
    // needs no reconnecting when a reply starts or ends.
    connect(_sendButton, &QAbstractButton::clicked, this, [this] {
        if (_sending)
            _stopGenerating();
        else
            _send();
    });
    row->addWidget(_sendButton, 0, Qt::AlignBottom);
    composerColumn->addWidget(inputFrame);
    connect(_input, &ChatInput::submitted, this, [this] { _send(); });
    connect(_input, &QPlainTextEdit::textChanged, this, [this] { _onInputChanged(); });
    // Typing a character changes both the text and the caret position, so _onInputChanged can run
    // twice for one key press and has to bear being repeated with the same input.
    connect(_input, &QPlainTextEdit::cursorPositionChanged, this, [this] { _onInputChanged(); });

    // Must come after everything above: _render puts the bar into _barHost, the body into _layout
    // and moves _composer, so all three have to exist. As _loading starts out true, the first body
    // shows the spinner.
    _render();
    // The bar, the bubbles and the canvas are drawn in the theme they were built in.
    connect(&AppTheme::instance(), &AppTheme::applied, this, [this] { _render(); });
}

// Measures the window and not the page, so a page beside other content still splits by the full
// window width: 900 is enough, 899 is not. The test of _activeArtifact also protects _buildCanvas,
// which dereferences it.
bool ChatPage::splitView() const
{
    return window()->width() >= kSplitFrom && _canvasOpen && _activeArtifact.has_value();
}

void ChatPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeBadge();
    // Below the split width only the conversation column shows; above it an open canvas returns.
    if (splitView() != _builtSplit) {
        // _render stores the new value in _builtSplit, so the comparison is false on the following
        // resize events and the body is rebuilt once per crossing of the limit, not once per
        // pixel.
        _render();
        return;
    }
    // The empty state puts two suggestions on a line from 700 pixels.
    if (!_loading && _messages.isEmpty() && _emptyColumns != (width() >= 700 ? 2 : 1)) {
        _render();
        return;
    }
    // With the structure unchanged, the existing bubbles are told the new width in place. An entry
    // can be null, as the hash holds guarded pointers to bubbles that may already be deleted.
    for (const auto &bubble : std::as_const(_bubbles)) {
        if (bubble)
            bubble->setScreenWidth(window()->width());
    }
}

// The message area can change size while the page does not, for instance when rows appear in the
// composer below it. resizeEvent would miss that, so the area is watched here; the event itself is
// passed on unchanged.
bool ChatPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _messageArea && event->type() == QEvent::Resize)
        placeBadge();
    return QWidget::eventFilter(watched, event);
}

// The badge floats over the messages outside any layout, so its place is computed by hand: 16
// pixels from the right edge and 12 from the bottom. In an area of 600 by 400, a badge of 120 by
// 28 lands at (464, 360).
void ChatPage::placeBadge()
{
    if (!_badge || !_messageArea)
        return;
    const QSize size = _badge->sizeHint();
    _badge->setGeometry(_messageArea->width() - size.width() - 16, _messageArea->height() - size.height() - 12, size.width(),
                        size.height());
    // The badge and the scroll area are siblings, and the one higher in the stacking order is
    // painted on top.
    _badge->raise();
}

// Rebuilds the top bar and the whole body from the current state. It is the heavy path, for
// changes of structure such as the canvas opening, loading ending or the theme changing;
// _refreshMessage, _rebuildComposer and _renderTopBar handle smaller changes without it.
void ChatPage::_render()
{
    // The composer is moved into the new body; hiding it on the way drops the keyboard focus.
    const bool typing = _input && _input->hasFocus();
    // The composer sits inside the old body, which replaceIn deletes together with its children.
    // Making it a child of the page first is what keeps the input and its text alive.
    _composer->setParent(this);
    _composer->hide();
    // These point into the body about to be replaced. They stay null when the new body has no
    // message list, and _rebuildMessages takes a null _list as the sign that it must call _render
    // instead.
    _scroll = nullptr;
    _list = nullptr;
    _bubbles.clear();
    QWidget *oldBar = _topBar;
    _topBar = nullptr;
    if (oldBar) {
        _barHost->layout()->removeWidget(oldBar);
        oldBar->hide();
        oldBar->setParent(nullptr);
        oldBar->deleteLater();
    }
    _topBar = _buildTopBar();
    _barHost->layout()->addWidget(_topBar);

    auto *body = new QWidget(this);
    body->setObjectName(u"chatBody"_s);
    auto *row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Remembers which arrangement was built, for resizeEvent to compare with what the current
    // width asks for.
    _builtSplit = splitView();
    // A maximised canvas takes the whole row. The conversation column is not built at all, and the
    // composer waits hidden as a child of the page until a later _render builds the column again.
    if (_builtSplit && _canvasMaximized) {
        row->addWidget(_buildCanvas(true));
    } else {
        row->addWidget(_buildConversationColumn(), 1);
        if (_builtSplit)
            row->addWidget(_buildCanvas(false), 1);
    }
    // On the first call _body is null and the new body is appended; after that it takes the old
    // one's place, with stretch 1 so that it fills the remaining height.
    replaceIn(_layout, _body, body, 1);
    // The focus can be given back only now, after the composer has been shown again inside the new
    // body.
    if (typing)
        _input->setFocus();
}

// Returns a bar without a parent, built from the title, the memory summary and the artifact as
// they are now. The caller adds it to _barHost and stores it in _topBar; changes of state show up
// only after another build.
QWidget *ChatPage::_buildTopBar()
{
    const AppColors c = AppThemeContext::colors(this);
    auto *bar = new QWidget;
    bar->setObjectName(u"chatTopBar"_s);
    bar->setFixedHeight(60);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 8, 12, 8);
    row->setSpacing(8);
    auto *back = topAction(u"chatBack"_s, u"Back"_s, bar);
    back->setIcon(icons::icon(AppIcon::chevronLeft, c.textPrimary, 22));
    back->setIconSize(QSize(22, 22));
    connect(back, &QToolButton::clicked, this, [this] { animations::safePop(this); });
    row->addWidget(back);
    row->addWidget(new AssistantMark(_accent, 32, bar));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto *title = new ElidedLabel(_title, bar);
    title->setObjectName(u"chatTitle"_s);
    style::addClass(title, u"title-md text-primary"_s);
    texts->addWidget(title);
    auto *knows = new ElidedLabel(u"Knows everything in "_s + chat_logic::displayNameOf(_workspace), bar);
    knows->setObjectName(u"chatKnows"_s);
    style::addClass(knows, u"caption"_s);
    texts->addWidget(knows);
    row->addLayout(texts, 1);
    // A summary that is missing, empty or only whitespace gives no pill.
    if (_memorySummary && !_memorySummary->trimmed().isEmpty()) {
        auto *pill = new TintFrame(_accent, 0.14, 0.35, 14, bar);
        pill->setObjectName(u"memoryPill"_s);
        pill->setToolTip(u"View Thread Memory"_s);
        pill->setAccessibleName(u"Memory Active"_s);
        auto *pillRow = new QHBoxLayout(pill);
        pillRow->setContentsMargins(10, 4, 10, 4);
        pillRow->addWidget(chat_ui::colouredLabel(u"🧠 Memory Active"_s, u"caption-medium"_s, _accent, pill, true));
        // Goes through runLater, as the other actions here do, so that the tap handler is not
        // doing its work while the tapped widget is still handling the event.
        pill->setOnTap([this] { runLater([this] { _showMemorySheet(); }); });
        row->addWidget(pill);
    }
    // The button depends on there being an artifact, not on the canvas being open. Closing the
    // canvas leaves _activeArtifact set, which is what makes reopening possible.
    if (_activeArtifact) {
        const bool open = _canvasOpen;
        auto *canvas = topAction(u"canvasButton"_s, open ? u"Close Canvas"_s : u"Re-open Canvas Deliverable"_s, bar);
        canvas->setIcon(icons::icon(open ? AppIcon::build : AppIcon::sparkles, open ? _accent : c.textSecondary, 20));
        canvas->setIconSize(QSize(20, 20));
        connect(canvas, &QToolButton::clicked, this, [this] {
            runLater([this] {
                // Reads the live flag rather than the captured value, which served only for the
                // icon and the tooltip, so the action fits the state at the time it runs.
                if (_canvasOpen) {
                    _canvasOpen = false;
                    // Reset together with _canvasOpen so that a closed canvas leaves no maximised
                    // state behind.
                    _canvasMaximized = false;
                    _render();
                } else if (_activeArtifact) {
                    _openCanvas(*_activeArtifact);
                }
            });
        });
        row->addWidget(canvas);
    }
    return bar;
}

// Replaces the bar alone, for a changed title, summary or artifact; the message list keeps its
// scroll position and the composer its focus. Before the first _render there is no bar and nothing
// happens.
void ChatPage::_renderTopBar()
{
    if (!_topBar)
        return;
    QWidget *fresh = _buildTopBar();
    _barHost->layout()->removeWidget(_topBar);
    _topBar->hide();
    _topBar->setParent(nullptr);
    _topBar->deleteLater();
    _topBar = fresh;
    _barHost->layout()->addWidget(fresh);
}

// Requires _activeArtifact to be set. _render meets this by calling it only when _builtSplit is
// true, which splitView grants only with an artifact present.
ArtifactCanvasPanel *ChatPage::_buildCanvas(bool maximized)
{
    QPointer self = this;
    _canvas = new ArtifactCanvasPanel(
        _workspace, *_activeArtifact,
        [self] {
            // The page is tested twice, here and inside the deferred function, because it can be
            // destroyed between the two. The work is deferred because _render deletes the panel
            // that is calling.
            if (self)
                self->runLater([self] {
                    if (!self)
                        return;
                    self->_canvasOpen = false;
                    self->_canvasMaximized = false;
                    self->_render();
                });
        },
        maximized,
        [self, maximized] {
            if (self)
                self->runLater([self, maximized] {
                    if (!self)
                        return;
                    // Uses the mode this panel was built with, not the current flag. A panel built
                    // beside the conversation thus asks for the maximised one and the reverse, and
                    // two quick taps on the same panel ask for the same result.
                    self->_canvasMaximized = !maximized;
                    self->_render();
                });
        },
        [self](ArtifactData edited) {
            if (self)
                self->_activeArtifact = edited;
        });
    return _canvas;
}

QWidget *ChatPage::_buildConversationColumn()
{
    auto *column = new QWidget;
    column->setObjectName(u"conversationColumn"_s);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Must come before _rebuildComposer, which sets the text of _badge: the badge of the new
    // message area has to exist by then.
    layout->addWidget(_buildMessageArea(), 1);
    _composer->setParent(column);
    layout->addWidget(_composer);
    // _render hid the composer explicitly, and a widget hidden that way does not reappear with its
    // new parent.
    _composer->show();
    _rebuildComposer();
    return column;
}

// Builds one of three contents: spinner, empty state or list. Loading is tested first, because an
// empty list during loading does not yet mean an empty conversation. Only the last case sets
// _scroll and _list.
QWidget *ChatPage::_buildMessageArea()
{
    _messageArea = new QWidget;
    _messageArea->setObjectName(u"messageArea"_s);
    _messageArea->installEventFilter(this);
    auto *layout = new QVBoxLayout(_messageArea);
    layout->setContentsMargins(0, 0, 0, 0);
    if (_loading) {
        auto *spinner = new ProgressSpinner(32, 3, ColorRole::primary, _messageArea);
        spinner->setObjectName(u"chatLoading"_s);
        spinner->setFixedColor(_accent);
        layout->addWidget(spinner, 0, Qt::AlignCenter);
    } else if (_messages.isEmpty()) {
        layout->addWidget(_buildEmptyState());
    } else {
        _scroll = scrollArea(_messageArea);
        _scroll->setObjectName(u"messageList"_s);
        auto *content = new QWidget;
        content->setObjectName(u"messageListContent"_s);
        content->setAutoFillBackground(false);
        _list = new QVBoxLayout(content);
        _list->setContentsMargins(20, 16, 20, 16);
        _list->setSpacing(6);
        // The stretch stays the last item and takes up spare height, so a short conversation sits
        // at the top. Code that adds bubbles must insert them before it.
        _list->addStretch(1);
        _scroll->setWidget(content);
        connect(_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { _onScroll(); });
        // A new or growing bubble changes the scroll range only once it has been laid out, so
        // following the end is done here and not where the message is added.
        connect(_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int max) {
            if (_pinBottom) {
                // setValue emits valueChanged at once and so runs _onScroll within the call. The
                // flag is up for exactly that time, marking the move as the page's own and not the
                // user's.
                _settingScroll = true;
                _scroll->verticalScrollBar()->setValue(max);
                _settingScroll = false;
            }
            _onScroll();
        });
        layout->addWidget(_scroll);
        addMessages();
    }
    _badge = _buildScrollToBottomBadge();
    _badge->setParent(_messageArea);
    // The spinner and the empty state have no list to scroll, so the badge stays hidden there
    // whatever the flag says.
    _badge->setVisible(_showScrollToBottom && _scroll);
    placeBadge();
    return _messageArea;
}

// Creates the bubble and records it under the message id, but leaves adding it to the list to the
// caller. The text view offered for reuse is passed on for assistant messages and ignored for
// others.
MessageBubble *ChatPage::makeBubble(int index, MarkdownView *reuse)
{
    MessageBubbleInputs in = bubbleInputs(index);
    in.reuseMarkdown = _messages[index].isAssistant() ? reuse : nullptr;
    auto *bubble = new MessageBubble(_messages[index], std::move(in));
    _bubbles.insert(_messages[index].id, bubble);
    return bubble;
}

// Gathers what a bubble needs besides its message. The callbacks capture the message id and look
// up the index when they run, since positions can shift between building the bubble and the click.
MessageBubbleInputs ChatPage::bubbleInputs(int index)
{
    const ChatMessage &m = _messages[index];
    MessageBubbleInputs in;
    in.accent = _accent;
    in.workspaceId = _workspace.id;
    bool laterAssistant = false;
    // Only the last assistant message counts as the latest. For user, assistant, user, assistant,
    // index 1 finds a later one at index 3 and gets false, while index 3 finds none and gets true.
    for (int j = index + 1; j < _messages.size(); ++j)
        laterAssistant = laterAssistant || _messages[j].isAssistant();
    in.isLatestAssistant = m.isAssistant() && !laterAssistant;
    in.screenWidth = window()->width();
    const QString id = m.id;
    QPointer self = this;
    // Wraps an action so that it runs through runLater and only if the page still exists both at
    // the click and when its turn comes. This matters because many of the actions replace the
    // bubble that was clicked.
    const auto later = [self](std::function<void(ChatPage *)> fn) {
        return [self, fn] {
            if (self)
                self->runLater([self, fn] { if (self) fn(self); });
        };
    };
    in.onConfirmAction = later([id](ChatPage *p) { detached_task::runDetached(p->_confirmAction(id), u"ChatPage.confirm"_s); });
    in.onCancelAction = later([id](ChatPage *p) { detached_task::runDetached(p->_cancelAction(id), u"ChatPage.cancel"_s); });
    in.onApplyBrandProposal =
        later([id](ChatPage *p) { detached_task::runDetached(p->_applyBrandProposal(id), u"ChatPage.apply"_s); });
    in.onDismissBrandProposal = later([id](ChatPage *p) { p->_dismissBrandProposal(id); });
    in.onConnectorDecision = [self, id](QString decision) -> QCoro::Task<> {
        // The card finishes its own work first; the follow-up rebuilds the list under it.
        if (self)
            self->runLater([self, id, decision] {
                if (self)
                    detached_task::runDetached(self->_handleConnectorDecision(id, decision), u"ChatPage.connector"_s);
            });
        // Nothing is awaited here, so the card's own wait ends at once and the decision is handled
        // separately in the detached task.
        co_return;
    };
    in.onCitationTap = [self](QJsonObject citation) { if (self) self->_showCitationSheet(citation); };
    in.onFollowUp = [self](QString text) { if (self) self->runLater([self, text] { if (self) self->_sendSuggestion(text); }); };
    if (m.isUser()) {
        in.onEdit = later([id](ChatPage *p) { p->_startEditing(p->indexOf(id)); });
    } else if (m.isAssistant()) {
        in.onFeedback = [self, id](int value) { if (self) self->runLater([self, id, value] { if (self) self->_toggleFeedback(id, value); }); };
        // A message that asks for a connector decision is not a reply yet: nothing to regenerate.
        if (!m.pendingConnectorApproval) {
            in.onRegenerate = [self, id](std::optional<QString> instruction) {
                if (self)
                    self->runLater([self, id, instruction] { if (self) self->_regenerateResponse(instruction, self->indexOf(id)); });
            };
        }
        in.onOpenCanvas = later([id](ChatPage *p) {
            // The message is looked up at the time of the tap, so the canvas gets its content as
            // it is then, and a message that has since been removed opens nothing.
            if (const ChatMessage *message = p->find(id))
                p->_openCanvas(chat_logic::artifactForCanvas(message->id, message->content));
        });
    }
    return in;
}

// Expects a list holding nothing but its stretch. Inserting at count - 1 puts each bubble just
// before the stretch: the first goes to 0 with a count of 1, the second to 1 with a count of 2, so
// the order of _messages is kept.
void ChatPage::addMessages()
{
    for (int i = 0; i < _messages.size(); ++i)
        _list->insertWidget(_list->count() - 1, makeBubble(i));
}

void ChatPage::_rebuildMessages()
{
    // Without a list, or with no messages left to show in it, the message area needs a different
    // content altogether, which only _render can build.
    if (!_list || _messages.isEmpty()) {
        _render();
        return;
    }
    for (const auto &bubble : std::as_const(_bubbles)) {
        if (bubble) {
            _list->removeWidget(bubble);
            bubble->hide();
            // The bubble is taken out and hidden now but deleted later, as the rebuild may have
            // come from one of its own signals.
            bubble->deleteLater();
        }
    }
    _bubbles.clear();
    addMessages();
}

// Takes the cheapest way that works: the bubble updates itself, or it is replaced by a new one
// that takes over its text view, or, if the message or its bubble cannot be found, the whole list
// is rebuilt.
void ChatPage::_refreshMessage(const QString &id)
{
    const int index = indexOf(id);
    MessageBubble *old = bubbleFor(id);
    if (index < 0 || !old || !_list) {
        _rebuildMessages();
        return;
    }
    // A reply's text stays where it is: a long one is not laid out and polished again.
    if (old->refresh(_messages[index], bubbleInputs(index)))
        return;
    const int at = _list->indexOf(old);
    _list->removeWidget(old);
    // The old bubble is deleted only when control returns to the event loop, so its text view is
    // still there for the new bubble created below.
    MarkdownView *view = old->markdownView();
    old->hide();
    old->deleteLater();
    _list->insertWidget(at, makeBubble(index, view));
}

// Gives null for an unknown id and also for a bubble that has been deleted, so callers have to
// check.
MessageBubble *ChatPage::bubbleFor(const QString &messageId) const
{
    return _bubbles.value(messageId).data();
}

QWidget *ChatPage::_buildScrollToBottomBadge()
{
    auto *badge = new TintFrame(std::nullopt, 0, 0, 16);
    badge->setObjectName(u"scrollToBottomBadge"_s);
    auto *row = new QHBoxLayout(badge);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(6);
    auto *arrow = new IconView(AppIcon::chevronDown, ColorRole::primary, 14, badge);
    arrow->setFixedColor(_accent);
    row->addWidget(arrow);
    // The text fits the sending state at build time; _rebuildComposer changes it when that state
    // changes while the badge stays.
    row->addWidget(chat_ui::label(_sending ? u"New message..."_s : u"Jump to bottom"_s, u"caption-medium text-primary"_s, badge));
    badge->setOnTap([this] { _scrollToBottom(true); });
    return badge;
}

QWidget *ChatPage::_buildEmptyState()
{
    auto *area = scrollArea(nullptr);
    area->setObjectName(u"chatEmptyState"_s);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);
    auto *hero = new TintFrame(_accent, 0.10, 0.3, 20, content);
    hero->setObjectName(u"chatEmptyHero"_s);
    auto *heroColumn = new QVBoxLayout(hero);
    heroColumn->setContentsMargins(20, 20, 20, 20);
    heroColumn->setSpacing(10);
    heroColumn->addWidget(new AssistantMark(_accent, 44, hero));
    heroColumn->addWidget(chat_ui::label(u"Your workspace brain"_s, u"heading-sm"_s, hero));
    auto *text = chat_ui::label(u"I can see everything in "_s + chat_logic::displayNameOf(_workspace)
                                    + u" — your brand profile, connected accounts, every draft, scheduled and published post "
                                      "with its engagement, your content plan, projects, brand deals and every file in your "
                                      "knowledge base. Ask me anything, or tell me what to write."_s,
                                u"body-md"_s, hero);
    text->setWordWrap(true);
    heroColumn->addWidget(text);
    column->addWidget(hero);
    column->addWidget(chat_ui::label(u"TRY ASKING"_s, u"overline"_s, content));
    auto *grid = new QWidget(content);
    grid->setObjectName(u"suggestionGrid"_s);
    auto *gridLayout = new QGridLayout(grid);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->setSpacing(12);
    const int available = std::max(0, width() - (splitView() ? width() / 2 : 0));
    const int perRow = available >= 700 ? 2 : 1;
    _emptyColumns = perRow;
    int i = 0;
    for (const chat_logic::PromptCard &card : chat_logic::emptyStateSuggestions()) {
        auto *tile = new TintFrame(std::nullopt, 0, 0, 16, grid);
        tile->setObjectName(u"suggestionCard"_s);
        tile->setAccessibleName(card.label);
        auto *row = new QHBoxLayout(tile);
        row->setContentsMargins(14, 12, 14, 12);
        row->setSpacing(12);
        auto *icon = new QLabel(card.icon, tile);
        icon->setStyleSheet(u"font-size: 20px; background: transparent;"_s);
        row->addWidget(icon, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(chat_ui::label(card.label, u"body-md-medium"_s, tile));
        auto *prompt = chat_ui::label(card.prompt, u"caption"_s, tile);
        prompt->setWordWrap(true);
        // Room for two lines of the prompt plus two pixels: a line spacing of 15 gives 32. Longer
        // prompts are cut off on the card, but a tap sends the full text.
        prompt->setMaximumHeight(prompt->fontMetrics().lineSpacing() * 2 + 2);
        texts->addWidget(prompt);
        row->addLayout(texts, 1);
        auto *arrow = new IconView(AppIcon::chevronRight, ColorRole::primary, 16, tile);
        arrow->setFixedColor(_accent);
        row->addWidget(arrow, 0, Qt::AlignVCenter);
        // The tap handler outlives this loop, so it gets its own copy of the prompt and not a
        // reference to the card.
        const QString text = card.prompt;
        tile->setOnTap([this, text] { runLater([this, text] { _sendSuggestion(text); }); });
        // Fills the grid line by line. With two per line, the fourth card (i = 3) goes to row 1,
        // column 1; with one per line, to row 3, column 0.
        gridLayout->addWidget(tile, i / perRow, i % perRow);
        ++i;
    }
    column->addWidget(grid);
    column->addStretch(1);
    area->setWidget(content);
    return area;
}

// Brings the send button, the skills, the badge and the rows above the input in line with the
// current state. It leaves _input alone, so it can run while the user is typing.
void ChatPage::_rebuildComposer()
{
    if (_sendButton)
        _sendButton->setSending(_sending);
    if (_attach)
        _attach->setSkills(_attachedSkills);
    if (_badge) {
        // The badge's label follows the sending state.
        if (auto *label = _badge->findChild<QLabel *>())
            label->setText(_sending ? u"New message..."_s : u"Jump to bottom"_s);
    }
    // takeAt hands over the layout item, which is deleted here, but not its widget. The widget is
    // deleted later, since its own button may have led to this call; the loop ends when takeAt
    // returns null.
    while (QLayoutItem *item = _composerTopLayout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // Until it is deleted the widget is still a child of _composerTop without a place in
            // the layout, and would show through among the new rows.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    const AppColors c = AppThemeContext::colors(this);
    if (_sending) {
        auto *row = new QWidget(_composerTop);
        row->setObjectName(u"thinkingRow"_s);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(4, 0, 4, 0);
        auto *spinner = new ProgressSpinner(14, 2, ColorRole::primary, row);
        spinner->setFixedColor(_accent);
        h->addWidget(spinner);
        h->addWidget(chat_ui::label(u"Assistant is thinking..."_s, u"caption"_s, row));
        h->addStretch(1);
        auto *stop = new QPushButton(u"Stop"_s, row);
        stop->setObjectName(u"stopLink"_s);
        stop->setCursor(Qt::PointingHandCursor);
        stop->setIcon(icons::icon(AppIcon::close, c.error, 14));
        style::addClass(stop, u"chat-stop"_s);
        connect(stop, &QPushButton::clicked, this, [this] { runLater([this] { _stopGenerating(); }); });
        h->addWidget(stop);
        _composerTopLayout->addWidget(row);
    }
    if (!_attachedSkills.isEmpty()) {
        QPointer self = this;
        _composerTopLayout->addWidget(new AIAttachedSkillsBar(_attachedSkills, [self](WorkspaceSkill removed) {
            if (!self)
                return;
            self->runLater([self, removed] {
                if (!self)
                    return;
                // Works on a copy and hands it to setAttachedSkills, the same way in that the
                // attachment button uses. A skill must match in both id and name to be removed, so
                // one that shares just one of them stays.
                QList<WorkspaceSkill> skills = self->_attachedSkills;
                skills.removeIf([&](const WorkspaceSkill &s) { return s.id == removed.id && s.name == removed.name; });
                self->setAttachedSkills(skills);
            });
        }, _composerTop));
    }
    // Tests whether an index is set, not its value, so editing the first message, index 0, shows
    // the banner too.
    if (_editingIndex) {
        auto *banner = new TintFrame(_accent, 0.12, 0.4, 12, _composerTop);
        banner->setObjectName(u"editingBanner"_s);
        auto *h = new QHBoxLayout(banner);
        h->setContentsMargins(10, 6, 6, 6);
        auto *icon = new IconView(AppIcon::edit, ColorRole::primary, 14, banner);
        icon->setFixedColor(_accent);
        h->addWidget(icon);
        auto *text = new AccentLabel(u"Editing previous prompt — sending will branch from here"_s, _accent, banner);
        text->setElided(true);
        style::addClass(text, u"caption-medium"_s);
        h->addWidget(text, 1);
        auto *close = new QToolButton(banner);
        close->setObjectName(u"cancelEditing"_s);
        close->setAccessibleName(u"Cancel editing"_s);
        close->setAutoRaise(true);
        close->setIcon(icons::icon(AppIcon::close, _accent, 14));
        connect(close, &QToolButton::clicked, this, [this] { runLater([this] { _cancelEditing(); }); });
        h->addWidget(close);
        _composerTopLayout->addWidget(banner);
    }
    if (!_stagedAttachments.isEmpty())
        _composerTopLayout->addWidget(_buildStagedAttachmentsRibbon());
    if (_showMentions)
        _composerTopLayout->addWidget(_buildMentionsOverlay());
    if (_showSlashCommands)
        _composerTopLayout->addWidget(_buildSlashCommandsOverlay());
    if (!_targetedDocs.isEmpty())
        _composerTopLayout->addWidget(_buildTargetedDocsRibbon());
    // An empty holder is hidden, so the column does not spend its spacing of 8 pixels above the
    // input for nothing.
    _composerTop->setVisible(_composerTopLayout->count() > 0);
}
