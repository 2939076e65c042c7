/*
 * Lets the user submit a text or link post to Reddit, at once or at a chosen time. The base frame
 * supplies the connection, the schedule time, the busy state and the status line, while this class
 * adds the fields and the two send buttons. The constructor builds the fields, fills them from the
 * prefill and then from an edited post, and only then calls start(). Both buttons lead to send(),
 * and _isLink decides throughout whether the URL or the body field counts.
 */
#include "Publishing/reddit_scheduler_page.h"

#include "Publishing/optimal_time_banner.h"
#include "Publishing/post_composer_logic.h"
#include "Services/Api/api_service.h"
#include "Theme/style.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/Inputs/text_limit.h"
#include "Utils/error_text.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QJsonValue>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int kTitleLimit = 300;
constexpr int kBodyLines = 8;
const QColor kRedditOrange(0xFF, 0x45, 0x00);

// Fields not set here keep their defaults, so canDisconnect stays false and scheduling needs an
// idle, connected page. The two lambdas make their requests when called, not while this
// description is built.
PublisherPlatform reddit()
{
    PublisherPlatform p;
    p.id = u"reddit"_s;
    p.pageName = u"RedditSchedulerPage"_s;
    p.title = u"Reddit Scheduler"_s;
    p.name = u"Reddit"_s;
    p.connectLabel = u"Connect Reddit"_s;
    p.afterBrowserText = u"Complete Reddit login in browser, then tap Refresh Status."_s;
    p.connectFailureText = u"Failed to open Reddit connect flow."_s;
    p.statusFailureText = u"Could not load Reddit status."_s;
    p.connectedPrefix = u"Connected as u/"_s;
    p.accountKey = u"username"_s;
    p.fillClass = u"reddit-fill"_s;
    p.status = [] { return ApiService::getRedditStatus(); };
    p.connectUrl = [] { return ApiService::getRedditConnectUrl(); };
    return p;
}

// The values of one send, built before the call (no temporaries inside a co_await expression).
struct Submission {
    QString subreddit, body, title;
    std::optional<QString> url;
};

} // namespace

// The post is copied to the base, not moved, because the code below still reads it to fill the
// fields.
RedditSchedulerPage::RedditSchedulerPage(std::optional<Workspace> workspace, std::optional<SocialPost> post,
                                         Prefill prefill, QWidget *parent)
    : PlatformPublisherFrame(reddit(), std::move(workspace), post, parent)
{
    QVBoxLayout *fields = fieldsLayout();

    fields->addWidget(publishing_ui::textLabel(u"Subreddit"_s, u"title-sm"_s, this));
    _subreddit = new QLineEdit(this);
    _subreddit->setObjectName(u"subredditField"_s);
    _subreddit->setPlaceholderText(u"e.g. SideProject (without r/)"_s);
    fields->addWidget(_subreddit);

    fields->addWidget(publishing_ui::textLabel(u"Title"_s, u"title-sm"_s, this));
    _title = new QLineEdit(this);
    _title->setObjectName(u"titleField"_s);
    _title->setPlaceholderText(u"Post title"_s);
    fields->addWidget(_title);
    _titleCount = publishing_ui::textLabel(QString(), u"body-sm text-tertiary"_s, this);
    _titleCount->setObjectName(u"titleCount"_s);
    _titleCount->setAlignment(Qt::AlignRight);
    fields->addWidget(_titleCount);
    // The limit holds for typing only: a longer title that arrives with the screen stays whole.
    new TextLimit(_title, kTitleLimit);
    // This also runs when setText() changes the title, so prefilled titles are counted like typed
    // ones.
    connect(_title, &QLineEdit::textChanged, this, [this](const QString &text) {
        _titleCount->setText(u"%1/%2"_s.arg(text.size()).arg(kTitleLimit));
    });

    _linkSwitch = new BrandSwitch(u"Text post"_s, kRedditOrange, this);
    _linkSwitch->setObjectName(u"linkPostSwitch"_s);
    connect(_linkSwitch, &QCheckBox::toggled, this, [this](bool on) { setLinkPost(on); });
    fields->addWidget(_linkSwitch, 0, Qt::AlignLeft);

    _url = new QLineEdit(this);
    _url->setObjectName(u"urlField"_s);
    _url->setPlaceholderText(u"https://..."_s);
    fields->addWidget(_url);
    _body = new QPlainTextEdit(this);
    _body->setObjectName(u"bodyField"_s);
    _body->setPlaceholderText(u"Write your post body (optional)..."_s);
    _body->setTabChangesFocus(true);
    _body->setFixedHeight(_body->fontMetrics().lineSpacing() * kBodyLines + 24);
    fields->addWidget(_body);

    _postButton = publishing_ui::sendButton(u"Post Now"_s, u"postNowButton"_s, u"reddit-fill"_s, &_postSpinner, this);
    // The returned task is dropped here. A QCoro task starts at once and runs on without being
    // awaited, so errors have to be handled inside send().
    connect(_postButton, &QPushButton::clicked, this, [this] { _publishNow(); });
    actionsLayout()->addWidget(_postButton, 1);
    _scheduleButton = new QPushButton(u"Schedule Post"_s, this);
    _scheduleButton->setObjectName(u"schedulePostButton"_s);
    _scheduleButton->setCursor(Qt::PointingHandCursor);
    style::addClass(_scheduleButton, u"reddit-tonal"_s);
    connect(_scheduleButton, &QPushButton::clicked, this, [this] { _schedulePost(); });
    actionsLayout()->addWidget(_scheduleButton, 1);

    // Collects the kind of post while the fields are filled; it is applied once, after the last
    // source has spoken.
    bool link = false;
    if (prefill.url) {
        _url->setText(*prefill.url);
        link = true;
    }
    if (prefill.title)
        _title->setText(*prefill.title);
    // An edited post overrides the prefill: its title replaces the prefilled one and its is_link
    // decides the kind, even if a URL was prefilled.
    if (post) {
        const QJsonObject data = post->platformData.value_or(QJsonObject());
        // Going through a variant turns a JSON number into text, 2024 into "2024", and a missing
        // key into an empty string.
        _subreddit->setText(data.value(u"subreddit"_s).toVariant().toString());
        _title->setText(data.value(u"title"_s).toVariant().toString());
        link = data.value(u"is_link"_s) == QJsonValue(true);
        // Without a stored url the post's text serves as the link, matching submissionText(),
        // which saves a link post's URL as its text.
        if (link)
            _url->setText(data.contains(u"url"_s) ? data.value(u"url"_s).toVariant().toString() : post->text);
        else
            _body->setPlainText(post->text);
    }
    // An empty title that stays empty emits no change signal, so the count is written here once,
    // as "0/300".
    _titleCount->setText(u"%1/%2"_s.arg(_title->text().size()).arg(kTitleLimit));
    // Needed for a text post too, since it sets which of the two fields is visible. It comes
    // before start(), which expects finished fields.
    setLinkPost(link);
    start();
}

// setChecked() emits toggled, which calls this method again; on that second pass the switch
// already agrees, so the recursion ends there. The hidden field keeps its text, so switching back
// brings it up again.
void RedditSchedulerPage::setLinkPost(bool link)
{
    _isLink = link;
    if (_linkSwitch->isChecked() != link)
        _linkSwitch->setChecked(link);
    _linkSwitch->setText(link ? u"Link post"_s : u"Text post"_s);
    _url->setVisible(link);
    _body->setVisible(!link);
}

QString RedditSchedulerPage::submissionText() const
{
    return _isLink ? _url->text().trimmed() : _body->toPlainText().trimmed();
}

void RedditSchedulerPage::refreshControls()
{
    // A call before the buttons are built does nothing.
    if (!_postButton)
        return;
    _postButton->setEnabled(canSend());
    _scheduleButton->setEnabled(canSend());
    // The spinner takes the place of the label during any busy spell of the frame, not just while
    // posting.
    _postButton->setText(isBusy() ? QString() : u"Post Now"_s);
    _postSpinner->setVisible(isBusy());
}

// The constructor reads these same keys back when the post is edited, so a renamed key has to
// change in both places.
QJsonObject RedditSchedulerPage::platformData() const
{
    return {{u"subreddit"_s, post_composer::subredditName(_subreddit->text())},
            {u"title"_s, _title->text().trimmed()},
            {u"is_link"_s, _isLink},
            {u"url"_s, _url->text().trimmed()}};
}

QJsonObject RedditSchedulerPage::editBody() const
{
    return {{u"text"_s, submissionText()}, {u"platform_data"_s, platformData()}};
}

// Writes the status line only when there is a problem; on success the old text stays until send()
// clears it.
bool RedditSchedulerPage::_validate()
{
    const auto problem = post_composer::redditProblem(_subreddit->text(), _title->text(), _isLink, _url->text());
    if (problem)
        setStatus(*problem);
    return !problem;
}

QCoro::Task<> RedditSchedulerPage::_publishNow()
{
    co_await send(false);
}

QCoro::Task<> RedditSchedulerPage::_schedulePost()
{
    co_await send(true);
}

QCoro::Task<> RedditSchedulerPage::send(bool scheduling)
{
    // canSend() is tested again here, so a call that does not come from an enabled button is
    // refused as well. Validation runs second and leaves no message when sending is not possible
    // anyway.
    if (!canSend() || !_validate())
        co_return;
    // The page can be destroyed during any of the waits below, so self is checked after each one
    // before a member is touched.
    QPointer self = this;
    if (!co_await readyToSend(scheduling) || !self)
        co_return;
    // Begins only after the user's go-ahead, so the early returns above have no busy count to
    // undo.
    beginBusy();
    setStatus(QString());
    // The fields are read once, after the last question. Typed "/r/SideProject" goes out as
    // "SideProject".
    const Submission submission{post_composer::subredditName(_subreddit->text()),
                                _isLink ? QString() : _body->toPlainText().trimmed(), _title->text().trimmed(),
                                _isLink ? std::optional(_url->text().trimmed()) : std::nullopt};
    // Time and record are taken before the request starts, so both belong to the same send as the
    // submission.
    const QDateTime when = scheduleTime();
    const Record into = record(scheduling);
    try {
        if (scheduling) {
            const QJsonObject answer = co_await ApiService::scheduleRedditPost(
                when, submission.subreddit, submission.body, submission.title, submission.url, into.socialPostId,
                into.workspaceId, platformData(), into.localUtcOffset);
            if (!self)
                co_return;
            // Reached only when the request did not throw, so a failed attempt does not count as a
            // first send when readyToSend() decides whether to ask.
            markSent();
            setStatus(post_composer::scheduledText(answer));
        } else {
            co_await ApiService::publishRedditNow(submission.subreddit, submission.body, submission.title,
                                                  submission.url, into.socialPostId, into.workspaceId,
                                                  platformData(), into.localUtcOffset);
            if (!self)
                co_return;
            markSent();
            setStatus(u"Posted successfully to Reddit."_s);
        }
    } catch (const std::exception &error) {
        // A failure can also arrive after the page is gone; then there is no status line left to
        // write to.
        if (!self)
            co_return;
        setStatus((scheduling ? u"Schedule failed: "_s : u"Publish failed: "_s) + error_text::sentence(error));
    }
    // Success and a caught failure both meet here to balance beginBusy(). The returns inside the
    // try block and the handler skip it only when the page no longer exists.
    if (self)
        endBusy();
}
