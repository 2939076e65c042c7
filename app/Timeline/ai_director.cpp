/*
 * Runs a chat panel that edits the timeline by keyword rules; no model is called. Typed prompts
 * and quick-action chips meet in _executeInstruction, which shows the user's bubble, marks the
 * panel as thinking and starts a timer. When it fires, ai_director::execute matches the text,
 * edits the shared timeline state and returns a reply with a log of the edits, shown as the
 * assistant's bubble. Each message goes both into _messages and into the bubble column, so the two
 * stay in step.
 */
#include "Timeline/ai_director.h"

#include "Components/mic_input_button.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "Timeline/timeline_state.h"
#include "Timeline/timeline_widgets.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The log line in execute() spells this length out as "3.5s", so change both together.
constexpr double kCutawaySeconds = 3.5;

// One value shared by all panels, returned by reference so that setReplyDelayForTesting can
// overwrite it. It is read when an instruction is sent, so a change does not affect a reply
// already on its way.
std::chrono::milliseconds &replyDelay()
{
    static std::chrono::milliseconds delay = NleAiDirectorPanel::kReplyDelay;
    return delay;
}

// Matches parts of words too, so "pause" also finds "pauses". The words must be in lower case,
// since execute() lowers the text before it calls this.
bool containsAny(const QString &text, std::initializer_list<const char16_t *> words)
{
    for (const char16_t *word : words) {
        if (text.contains(QStringView(word)))
            return true;
    }
    return false;
}

const QStringList kModels{u"Claude 3.7 Sonnet"_s, u"GPT-4o Codex"_s, u"Google Veo 2"_s, u"Kling 2.5"_s,
                          u"Gemini 2.5 Flash"_s};
// A chip sends its own label as the instruction, so each label needs a word that a rule in
// execute() looks for; "📐 Make vertical 9:16" is caught by "vertical". A label without one would
// get the fallback reply.
const QStringList kQuickActions{u"✂️ Trim awkward pauses"_s, u"📐 Make vertical 9:16"_s, u"💬 Add kinetic captions"_s,
                                u"🎞️ Auto B-roll cutaway"_s, u"⚡ Remake cut-for-cut"_s};

} // namespace

namespace ai_director {

// The rules are tested one after another, not as alternatives, so one instruction can run several
// edits. Commands add up, while a later match replaces the reply: "make vertical and trim pauses"
// changes the ratio, tries the split, and answers with the split's text.
Answer execute(const QString &instruction, MultiTrackTimelineNotifier &state)
{
    // Only edits that really happened are logged; rules without an edit say so in the reply.
    const QString text = instruction.trimmed().toLower();
    // This reply survives only when no rule matches, because each rule that matches sets its own.
    Answer answer{u"I could not match that to an edit I can make. Try: make vertical, trim pauses, or add a "
                  u"B-roll cutaway."_s,
                  {}};
    if (containsAny(text, {u"vertical", u"9:16"})) {
        state.setAspectRatio(AspectRatioPreset::vertical_9_16);
        answer.commands << u"Changed timeline aspect ratio to 9:16 (Vertical)"_s;
        answer.reply = u"Reframed your project into 9:16 vertical mode."_s;
    }
    if (containsAny(text, {u"pause", u"trim", u"silence"})) {
        // Read before the split, so the log gives the position the cut was asked for.
        const double at = state.playheadSeconds();
        // The result decides what is reported: on false nothing is logged, and the reply tells the
        // user how to make a cut possible.
        if (state.splitClipAtPlayhead()) {
            answer.commands << u"Split the selected clip at %1s"_s.arg(QString::number(at, 'f', 1));
            answer.reply = u"Split the selected clip at the playhead. Delete the part you do not want."_s;
        } else {
            answer.reply = u"Select a clip and place the playhead inside it, then ask again: I cut at the playhead."_s;
        }
    }
    if (containsAny(text, {u"caption", u"subtitle"}))
        answer.reply = u"Automatic captions are not available yet. Add one with Add Media › Add Kinetic Caption to T1."_s;
    if (containsAny(text, {u"b-roll", u"cutaway"})) {
        // Takes the first B-roll lane in track order. If that one is locked the request ends
        // there; a later B-roll lane is not tried.
        const QList<TimelineTrack> &tracks = state.project().tracks;
        const auto lane = std::find_if(tracks.cbegin(), tracks.cend(),
                                       [](const TimelineTrack &track) { return track.type == TrackType::bRoll; });
        if (lane == tracks.cend()) {
            answer.reply = u"There is no B-roll lane to put a cutaway on; the timeline was not changed."_s;
        } else if (lane->isLocked) {
            answer.reply = u"%1 is locked, so no cutaway was added. Unlock it and ask again."_s.arg(lane->name);
        } else {
            // At the playhead, where the user is looking, even over a cutaway already there.
            const QString laneId = lane->id;
            const double at = state.playheadSeconds();
            TimelineClip clip;
            clip.id = u"ai_broll_"_s + QString::number(state.nowMs());
            clip.trackId = laneId;
            clip.title = u"AI Generated B-Roll Cutaway"_s;
            clip.assetUrl = timeline::sampleVideoUrl(u"city.mp4"_s);
            // With the playhead at 12.0 the clip covers 12.0 to 15.5 seconds.
            clip.timelineStart = at;
            clip.timelineDuration = kCutawaySeconds;
            // laneId is a copy, so nothing after this call relies on the lane iterator, which a
            // change to the track list could invalidate.
            state.addClip(laneId, clip);
            answer.commands << u"Inserted 3.5s B-roll clip onto Track V2 at %1s"_s.arg(QString::number(at, 'f', 1));
            answer.reply = u"Inserted high-impact B-roll overlay into Track V2 above your primary speaker."_s;
        }
    }
    if (text.contains(u"remake"_s))
        answer.reply = u"Cut-for-cut remakes are not available yet; the timeline was not changed."_s;
    return answer;
}

} // namespace ai_director

void NleAiDirectorPanel::setReplyDelayForTesting(std::chrono::milliseconds delay)
{
    replyDelay() = delay;
}

NleAiDirectorPanel::NleAiDirectorPanel(MultiTrackTimelineNotifier *state, QWidget *parent)
    : QWidget(parent), _state(state)
{
    setObjectName(u"nleAiDirectorPanel"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);

    auto *header = new QHBoxLayout;
    auto *title = new QLabel(u"✨  AI Director"_s, this);
    style::addClass(title, u"title-sm"_s);
    auto *models = new QComboBox(this);
    models->setObjectName(u"directorModel"_s);
    models->addItems(kModels);
    connect(models, &QComboBox::currentTextChanged, this, [this](const QString &model) { _selectedModel = model; });
    header->addWidget(title, 1);
    header->addWidget(models);
    layout->addLayout(header);

    _scroll = new QScrollArea(this);
    _scroll->setObjectName(u"directorMessages"_s);
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    style::addClass(_scroll, u"transparent"_s);
    // Created without a parent because setWidget() hands it to the scroll area, which then owns
    // it.
    auto *host = new QWidget;
    _bubbles = new QVBoxLayout(host);
    _bubbles->setContentsMargins(0, 0, 0, 0);
    _bubbles->setSpacing(8);
    // This stretch takes the spare height below the bubbles and holds them at the top. It must
    // stay the last item, as appendBubble counts on it.
    _bubbles->addStretch(1);
    _scroll->setWidget(host);
    layout->addWidget(_scroll, 1);

    auto *chipScroll = new QScrollArea(this);
    chipScroll->setWidgetResizable(true);
    chipScroll->setFrameShape(QFrame::NoFrame);
    chipScroll->setFixedHeight(48);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    style::addClass(chipScroll, u"transparent"_s);
    auto *chips = new QWidget;
    auto *chipRow = new QHBoxLayout(chips);
    chipRow->setContentsMargins(0, 0, 0, 0);
    chipRow->setSpacing(6);
    for (const QString &action : kQuickActions) {
        auto *chip = new QPushButton(action, chips);
        style::addClass(chip, u"chip"_s);
        timeline::keepTextWhole(chip);
        // The label is captured by value, so the handler does not depend on the loop variable.
        connect(chip, &QPushButton::clicked, this, [this, action] { _executeInstruction(action); });
        chipRow->addWidget(chip);
    }
    chipScroll->setWidget(chips);
    layout->addWidget(chipScroll);

    auto *promptRow = new QFrame(this);
    style::addClass(promptRow, u"surface radius-lg"_s);
    auto *row = new QHBoxLayout(promptRow);
    row->setContentsMargins(8, 4, 4, 4);
    _prompt = new QLineEdit(promptRow);
    _prompt->setObjectName(u"directorPrompt"_s);
    _prompt->setPlaceholderText(u"Ask AI Director (e.g. trim pauses, make vertical)…"_s);
    style::addClass(_prompt, u"bare"_s);
    auto *mic = new MicInputButton(PromptField(_prompt), 16, u"Speak instruction to AI Director"_s, {}, promptRow);
    connect(_prompt, &QLineEdit::returnPressed, this, [this] { _executeInstruction(_prompt->text()); });
    _send = new QToolButton(promptRow);
    _send->setObjectName(u"directorSend"_s);
    _send->setAccessibleName(u"Send"_s);
    _send->setFixedSize(32, 32);
    connect(_send, &QToolButton::clicked, this, [this] {
        // While a reply is pending the button shows "…" and a click on it does nothing.
        if (!_thinking)
            _executeInstruction(_prompt->text());
    });
    row->addWidget(mic);
    row->addWidget(_prompt, 1);
    row->addWidget(_send);
    layout->addWidget(promptRow);

    const DirectorMessage greeting{u"assistant"_s,
                                   u"I am your AI Director. Tell me how you want to shape this timeline — I can trim "
                                   u"pauses, reframe to vertical 9:16, overlay kinetic captions, or cut to dynamic B-roll."_s,
                                   {}};
    // Comes after the widgets are built: appendBubble needs _bubbles, and refreshSend needs _send.
    // The greeting has no commands, so it gets no log label.
    _messages << greeting;
    appendBubble(greeting);
    refreshSend();
}

// Draws the button from _thinking, so call it after each change of that flag.
void NleAiDirectorPanel::refreshSend()
{
    _send->setText(_thinking ? u"…"_s : u"↑"_s);
    style::setClass(_send, u"director-send"_s);
}

void NleAiDirectorPanel::appendBubble(const DirectorMessage &message)
{
    // Any role other than exactly "user" is drawn as the assistant's.
    const bool user = message.role == u"user"_s;
    auto *holder = new QWidget;
    auto *column = new QVBoxLayout(holder);
    // Bubbles keep to their side by a margin on the other one, so long texts still wrap in full.
    column->setContentsMargins(user ? 36 : 0, 0, user ? 0 : 36, 0);
    column->setSpacing(4);
    auto *bubble = new QLabel(message.content);
    bubble->setObjectName(user ? u"userBubble"_s : u"assistantBubble"_s);
    bubble->setWordWrap(true);
    bubble->setTextInteractionFlags(Qt::TextSelectableByMouse);
    style::setClass(bubble, user ? u"director-bubble director-user"_s : u"director-bubble"_s);
    column->addWidget(bubble);
    if (!message.commands.isEmpty()) {
        // The log is one label: a count, then a line for each command. It is left out when nothing
        // was edited.
        QString log = u"⚡ Ran %1 commands"_s.arg(message.commands.size());
        for (const QString &command : message.commands)
            log += u"\n• "_s + command;
        auto *badge = new QLabel(log);
        badge->setObjectName(u"executionLog"_s);
        badge->setWordWrap(true);
        style::setClass(badge, u"director-log"_s);
        column->addWidget(badge);
    }
    // Inserts before the closing stretch. For the greeting the count is 1, giving index 0; for the
    // next message it is 2, giving index 1.
    _bubbles->insertWidget(_bubbles->count() - 1, holder);
}

// The new bubble is not laid out yet when this is called, so the scroll bar's maximum is still the
// old one. A zero timer waits for the event loop to come round before reading it.
void NleAiDirectorPanel::_scrollToBottom()
{
    QPointer self = this;
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->_scroll->verticalScrollBar()->setValue(self->_scroll->verticalScrollBar()->maximum());
    });
}

// Blank input is dropped before anything changes: no bubble, no timer, and the prompt keeps its
// spaces.
void NleAiDirectorPanel::_executeInstruction(const QString &instruction)
{
    const QString text = instruction.trimmed();
    if (text.isEmpty())
        return;
    _prompt->clear();
    const DirectorMessage asked{u"user"_s, text, {}};
    _messages << asked;
    appendBubble(asked);
    _thinking = true;
    refreshSend();
    _scrollToBottom();
    QPointer self = this;
    // The edit happens when the timer fires, not when the user asks, so it uses the playhead and
    // the selection of that later moment.
    QTimer::singleShot(replyDelay(), this, [self, text] {
        // Checked again after the wait because execute() takes the state by reference and must not
        // be given a null one.
        if (!self || !self->_state)
            return;
        const ai_director::Answer answer = ai_director::execute(text, *self->_state);
        const DirectorMessage reply{u"assistant"_s, answer.reply, answer.commands};
        // Cleared before refreshSend(), which would otherwise draw the "…" again.
        self->_thinking = false;
        self->_messages << reply;
        self->appendBubble(reply);
        self->refreshSend();
        self->_scrollToBottom();
    });
}
