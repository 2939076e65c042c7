/*
 * Checks the motion graphics page, its render client and its result card, mostly against scripted
 * HTTP answers and once against a live local backend. The helpers that build props, read numbers
 * and parse colours are called directly, with no fixture. Page tests script their answers first
 * and host the page afterwards, because the page asks for its workspaces as it starts. From there
 * a test clicks, waits for a page state, and then compares both what the page shows and what the
 * scripted server received. Status polling runs on a timer, so several tests depend on the order
 * in which answers arrive.
 */
#include "motion_fixture.h"

#include "Services/Api/api_service.h"
#include "Services/Backend/backend_request.h"
#include "UI/Buttons/gradient_button.h"
#include "UI/Feedback/v_sheet.h"
#include "UI/Layout/page_frame.h"
#include "Utils/app_error.h"
#include "VideoStudio/motion_graphics_api_service.h"
#include "VideoStudio/motion_widgets.h"

#include <QJsonArray>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>

using namespace Qt::StringLiterals;
using namespace testing_support;
using motion_testing::StudioTest;
using MotionState = MotionGraphicsPage::_PageState;

namespace {

// A Qt message handler is a plain function pointer and cannot capture, so the recorded lines live
// in this function's static. They outlast a test; clear them before recording.
QStringList &debugLines()
{
    static QStringList lines;
    return lines;
}

// Keeps debug messages and drops the other types unprinted, so warnings are lost while it is
// installed. Put the previous handler back as soon as the watched call is over.
void recordDebug(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtDebugMsg)
        debugLines().append(message);
}

// Gives the bare JSON array that the workspace route answers with; an empty list becomes "[]",
// which stands for an account without workspaces.
QByteArray workspacesJson(const QList<QJsonObject> &workspaces)
{
    QJsonArray list;
    for (const auto &workspace : workspaces)
        list.append(workspace);
    return QJsonDocument(list).toJson(QJsonDocument::Compact);
}

// Has both a colour and a logo, so its brand kit counts as complete. Its brand name differs from
// its name, which shows which of the two the handle is made from.
const QJsonObject acme{{u"id"_s, u"ws-1"_s}, {u"name"_s, u"acme"_s}, {u"brand_name"_s, u"Acme Studio"_s},
                       {u"brand_color"_s, u"#10B981"_s}, {u"logo_url"_s, u"http://x/logo.png"_s}};
// Has a colour but neither brand name nor logo: the handle has to come from the name, and the
// brand kit counts as incomplete.
const QJsonObject beta{{u"id"_s, u"ws-2"_s}, {u"name"_s, u"Beta Lab"_s}, {u"brand_color"_s, u"#E11D48"_s}};

// The motion page on a scripted backend that lists the given workspaces.
class MotionPageTest : public StudioTest {
protected:
    // Scripts the workspace list before hosting, since the page loads as it starts. The wait uses
    // EXPECT because ASSERT needs a function returning void, so a page that timed out is still
    // returned and the test goes on.
    MotionGraphicsPage *open(const QList<QJsonObject> &workspaces)
    {
        useScriptedBackend();
        scripted->answer("GET", u"/workspaces"_s, ScriptedAnswer::json(200, workspacesJson(workspaces)));
        auto *page = host(new MotionGraphicsPage);
        EXPECT_TRUE(waitUntil([&] { return !page->isLoading(); }));
        return page;
    }
    // Makes the next render submission succeed with this job id. The id is spliced into the JSON
    // unescaped, so keep it to plain characters, and script the job's status route separately.
    void startsJob(const QByteArray &id)
    {
        scripted->answer("POST", u"/motion-graphics/render"_s,
                         ScriptedAnswer::json(200, R"({"job_id":")" + id + R"(","status":"queued"})"));
    }
    GradientButton *generate(QWidget *page) { return findByObjectName<GradientButton>(page, u"generateButton"_s); }
};

} // namespace

// Fixes which fields reach the renderer for a template, how they are cleaned, and when the form
// may be submitted.
TEST(MotionGraphicsProps, FollowTheTemplateFieldTable)
{
    using motion_graphics::buildProps;
    // The fields of several templates are filled at once, so a value that leaks into another
    // template's props shows up in the comparisons below.
    MotionGraphicsFields f;
    f.headline = u"  Launch day "_s;
    f.subtext = u"   "_s;
    f.value = u" 2500 "_s;
    f.label = u"Fans"_s;
    f.taglines = u"Plan it.\n\n  Create it.  \r\nPost it.\n"_s;

    // Texts are trimmed, 4.6 seconds is rounded to 5, a blank logo is sent as an empty string, and
    // the subtext of spaces is left out altogether. The filled value, label and taglines do not
    // belong to this template.
    const auto title = buildProps(u"title-card"_s, f, u" #5B4CFF "_s, u" "_s, 4.6);
    EXPECT_EQ(title, (QJsonObject{{u"brandColor"_s, u"#5B4CFF"_s}, {u"logoUrl"_s, u""_s},
                                  {u"durationInSeconds"_s, 5}, {u"headline"_s, u"Launch day"_s}}));
    // The trimmed " 2500 " has to arrive as a JSON number, not as text; isDouble is true for JSON
    // numbers, whole ones included.
    const auto stat = buildProps(u"stat-callout"_s, f, u"#abc"_s, {}, 4);
    EXPECT_TRUE(stat.value(u"value"_s).isDouble());
    EXPECT_EQ(stat.value(u"value"_s).toInteger(), 2500);
    // Taglines are split by line, trimmed and stripped of blank lines: the six pieces of the text,
    // with its empty line and its Windows line ending, leave three entries.
    const auto loop = buildProps(u"brand-showcase-loop"_s, f, u"#abc"_s, {}, 6);
    EXPECT_EQ(loop.value(u"taglines"_s).toArray(), (QJsonArray{u"Plan it."_s, u"Create it."_s, u"Post it."_s}));
    // A template id the table does not know still gets the three shared props and nothing else.
    // keys() returns them sorted, so the expected list is alphabetical.
    EXPECT_EQ(buildProps(u"split-screen"_s, f, u"#abc"_s, {}, 4).keys(),
              (QStringList{u"brandColor"_s, u"durationInSeconds"_s, u"logoUrl"_s}));

    struct Number {
        QString text;
        std::optional<qint64> value;
    };
    // A sign and a hex prefix are read (0x1F is 16 + 15 = 31), while a thousands comma, a fraction
    // and empty text are refused. The largest signed 64-bit number passes; one more, in decimal or
    // as hex 0x8000000000000000, gives no value instead of wrapping round.
    const QList<Number> numbers{{u"10000"_s, 10000},     {u"-42"_s, -42},          {u"+7"_s, 7},
                                {u"0x1F"_s, 31},         {u"1,000"_s, {}},         {u"12.5"_s, {}},
                                {u""_s, {}},             {u"9223372036854775807"_s, std::numeric_limits<qint64>::max()},
                                {u"9223372036854775808"_s, {}}, {u"0x8000000000000000"_s, {}}};
    for (const auto &n : numbers)
        EXPECT_EQ(motion_graphics::readWholeNumber(n.text), n.value) << n.text.toStdString();

    // Validity follows the same reading rules: "12.5" blocks the form though it is a number, and "
    // 12 " passes once trimmed.
    MotionGraphicsFields empty;
    empty.value = u"12.5"_s;
    empty.label = u"Fans"_s;
    EXPECT_FALSE(motion_graphics::formValid(u"stat-callout"_s, empty, u"#abc"_s));
    empty.value = u" 12 "_s;
    EXPECT_TRUE(motion_graphics::formValid(u"stat-callout"_s, empty, u"#abc"_s));
    // A blank brand colour blocks a form that is otherwise complete, and an unknown template is
    // not valid whatever its fields hold.
    EXPECT_FALSE(motion_graphics::formValid(u"stat-callout"_s, empty, u"  "_s));
    EXPECT_FALSE(motion_graphics::formValid(u"split-screen"_s, empty, u"#abc"_s));
    // With no label in the table, the id itself is shown.
    EXPECT_EQ(MotionGraphicsTemplate::label(u"split-screen"_s), u"split-screen"_s);
}

// Three digits are doubled, so #abc is AA BB CC; the hash is optional and outer spaces are
// ignored. Five digits give no colour, and neither does "violet", although QColor itself knows
// that name.
TEST(MotionGraphicsProps, SwatchColourOfBrandTexts)
{
    const QList<std::pair<QString, std::optional<QColor>>> cases{
        {u"#abc"_s, QColor(0xAA, 0xBB, 0xCC)}, {u"10B981"_s, QColor(0x10, 0xB9, 0x81)},
        {u" #10b981 "_s, QColor(0x10, 0xB9, 0x81)}, {u"#12345"_s, std::nullopt},
        {u"violet"_s, std::nullopt},           {u""_s, std::nullopt}};
    for (const auto &[text, colour] : cases)
        EXPECT_EQ(MotionGraphicsPage::_tryParseHex(text), colour) << text.toStdString();
}

// Covers what the client makes of status codes and bodies: which answers count as success, which
// message a failure carries, and how ids and bodies are sent.
TEST_F(StudioTest, RenderClientJudgesAnswersAndEncodesIds)
{
    useScriptedBackend();
    scripted->answer("GET", u"/motion-graphics/status/j404"_s, ScriptedAnswer::json(404, R"({"detail":"Job not found"})"));
    scripted->answer("GET", u"/motion-graphics/status/j502"_s,
                     ScriptedAnswer::text(502, "<html>Bad Gateway</html>", "text/html"));
    scripted->answer("GET", u"/motion-graphics/status/j201"_s, ScriptedAnswer::json(201, R"({"status":"done","result_url":null})"));
    // No content is a success code with nothing to decode, so the failure has to come from the
    // decoding step.
    scripted->answer("GET", u"/motion-graphics/status/j204"_s, ScriptedAnswer::text(204, ""));
    // The job id has the wrong JSON type here. That is an error, unlike a missing id, which takes
    // its default.
    scripted->answer("GET", u"/motion-graphics/status/jnum"_s, ScriptedAnswer::json(200, R"({"job_id":7})"));
    // The route is scripted in its encoded form. If "a/b?c" were sent raw, the slash would split
    // the path and the question mark would begin a query, and this answer would not be matched.
    scripted->answer("GET", u"/motion-graphics/status/a%2Fb%3Fc"_s, ScriptedAnswer::json(200, R"({})"));

    // Runs one poll and turns its AppError into the message. No value means the poll succeeded; an
    // exception of another type would escape and fail the test.
    const auto failure = [](QString id) -> std::optional<QString> {
        try {
            runTask(MotionGraphicsApiService::pollStatus(id));
        } catch (const AppError &error) {
            return error.message();
        }
        return std::nullopt;
    };
    // The handler is process-wide, so it is installed around a single call and put back before the
    // recorded lines are examined.
    debugLines().clear();
    const auto previous = qInstallMessageHandler(recordDebug);
    EXPECT_EQ(failure(u"j404"_s), u"Job not found"_s);
    qInstallMessageHandler(previous);
    EXPECT_TRUE(debugLines().contains(u"pollStatus: HTTP 404: Job not found"_s)) << debugLines().join(u'|').toStdString();
    // The HTML body holds no detail to quote, so the status code itself becomes the message.
    EXPECT_EQ(failure(u"j502"_s), u"502"_s);
    EXPECT_TRUE(failure(u"j204"_s).has_value());  // passes the check, then fails to decode
    EXPECT_TRUE(failure(u"jnum"_s).has_value());
    // 201 is accepted like 200, and a JSON null link is read as no link, so a job can be done
    // without having a video.
    const auto created = runTask(MotionGraphicsApiService::pollStatus(u"j201"_s));
    EXPECT_TRUE(created.isDone());
    EXPECT_FALSE(created.resultUrl);
    // An id is one path segment, whatever it holds; missing members take their defaults.
    const auto bare = runTask(MotionGraphicsApiService::pollStatus(u"a/b?c"_s));
    EXPECT_EQ(bare.jobId, QString());
    EXPECT_EQ(bare.status, u"queued"_s);

    scripted->answer("POST", u"/motion-graphics/render"_s, ScriptedAnswer::json(200, R"({"job_id":"r1","status":"queued"})"));
    const auto started = runTask(MotionGraphicsApiService::startRender(u"title-card"_s, u"ws-1"_s, {{u"k"_s, 1}}));
    EXPECT_EQ(started.jobId, u"r1"_s);
    const auto sent = requestsTo("POST", u"/motion-graphics/render"_s);
    // Stops here if the request was not sent exactly once, since first() on an empty list is not
    // allowed.
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.first().jsonBody(), (QJsonObject{{u"template_id"_s, u"title-card"_s}, {u"workspace_id"_s, u"ws-1"_s},
                                                 {u"props"_s, QJsonObject{{u"k"_s, 1}}}}));
    EXPECT_EQ(sent.first().header("Authorization"), "Bearer token-1");
}

// Follows one render from the loaded brand through submission and polling to the result, and back
// to the form.
TEST_F(MotionPageTest, RendersForTheFirstWorkspaceAndOffersTheClip)
{
    auto *page = open({acme, beta});
    EXPECT_EQ(page->workspace()->id, u"ws-1"_s);
    // The handle is the brand name in lower case without its space: "Acme Studio" gives
    // @acmestudio, where the plain name would have given @acme.
    EXPECT_EQ(page->fields().handle, u"@acmestudio"_s);
    EXPECT_EQ(page->brandColorText(), u"#10B981"_s);
    EXPECT_TRUE(findByText(page, u"Brand color + logo applied automatically"_s));
    EXPECT_EQ(page->duration(), 4);
    EXPECT_EQ(textOf(findByObjectName<QWidget>(page, u"durationValue"_s)), u"4s"_s);

    startsJob("r1");
    // Three polls in order: a 503 must not end the job, a queued answer keeps the polling going,
    // and the third delivers the clip. If a failed poll were taken as final, the page would land
    // in the error state instead.
    scripted->answerInTurn("GET", u"/motion-graphics/status/r1"_s,
                           {ScriptedAnswer::json(503, R"({"detail":"busy"})"), ScriptedAnswer::json(200, R"({"status":"queued"})"),
                            ScriptedAnswer::json(200, R"({"status":"done","result_url":"http://x/clip.mp4"})")});
    generate(page)->click();
    ASSERT_TRUE(waitUntil([&] { return page->state() == MotionState::done; }));
    // The untouched form submits its preset headline, the workspace's brand and the template's
    // four seconds. There is no subtext key.
    EXPECT_EQ(requestsTo("POST", u"/motion-graphics/render"_s).first().jsonBody().value(u"props"_s).toObject(),
              (QJsonObject{{u"brandColor"_s, u"#10B981"_s}, {u"logoUrl"_s, u"http://x/logo.png"_s},
                           {u"durationInSeconds"_s, 4}, {u"headline"_s, u"Big Announcement"_s}}));
    EXPECT_TRUE(isShown(findLabel(page, u"Asset Ready!"_s)));
    EXPECT_TRUE(findLabel(page, u"Your Title Card has been rendered."_s));
    EXPECT_FALSE(isShown(findByObjectName<QWidget>(page, u"motionForm"_s)));
    // 100 ms is five of the fixture's 20 ms periods, so a timer still running would raise the
    // count.
    const int polls = int(requestsTo("GET", u"/motion-graphics/status/r1"_s).size());
    pump(100);
    EXPECT_EQ(requestsTo("GET", u"/motion-graphics/status/r1"_s).size(), polls);  // the timer stopped

    // Going back resets the state but keeps what was entered, so a variation needs no retyping.
    click(findButton(page, u"Make another"_s));
    EXPECT_EQ(page->state(), MotionState::idle);
    EXPECT_EQ(page->fields().headline, u"Big Announcement"_s);
    EXPECT_TRUE(isShown(generate(page)));
}

// Goes through the ways a job can end without a clip and checks the message shown for each.
TEST_F(MotionPageTest, EndingsWithoutAVideoOrJobAreErrorsThatCanBeRetried)
{
    struct Case {
        const char *name;
        QByteArray start;
        QByteArray status;
        QString message;
    };
    // The job's own error is shown if there is one, and a fixed text otherwise. An accepted
    // submission without a job id has nothing to poll, so it is reported as a failed submission.
    const QList<Case> cases{
        {"done without a link", R"({"job_id":"r1"})", R"({"status":"done"})",
         u"The render finished without a video. Please try again."_s},
        {"failed with its error", R"({"job_id":"r1"})", R"({"status":"failed","error":"Font missing"})", u"Font missing"_s},
        {"failed without an error", R"({"job_id":"r1"})", R"({"status":"failed"})", u"Render failed."_s},
        {"accepted without a job id", R"({"status":"queued"})", R"({"status":"queued"})",
         u"Submission failed. Please try again."_s},
    };
    // One page serves all the cases: from the second on, a round starts in the error state of the
    // one before, which is what proves that a retry works.
    auto *page = open({acme});
    for (const auto &c : cases) {
        scripted->answer("POST", u"/motion-graphics/render"_s, ScriptedAnswer::json(200, c.start));
        scripted->answer("GET", u"/motion-graphics/status/r1"_s, ScriptedAnswer::json(200, c.status));
        generate(page)->click();
        ASSERT_TRUE(waitUntil([&] { return page->state() == MotionState::error; })) << c.name;
        EXPECT_EQ(page->errorMessage(), c.message) << c.name;
        EXPECT_TRUE(isShown(findLabel(page, c.message))) << c.name;
        EXPECT_TRUE(generate(page)->isActionable()) << c.name;
    }
    // When the submission itself is refused, the server's detail is not shown; the user gets the
    // same fixed text as for a missing job id.
    scripted->answer("POST", u"/motion-graphics/render"_s, ScriptedAnswer::json(500, R"({"detail":"Renderer offline"})"));
    generate(page)->click();
    ASSERT_TRUE(waitUntil([&] { return page->state() == MotionState::error; }));
    EXPECT_EQ(page->errorMessage(), u"Submission failed. Please try again."_s);
}

// Polls can overlap: the timer sends a second read while the first is still being answered. An
// answer must therefore be matched to the current job before it is applied.
TEST_F(MotionPageTest, LateStatusOfAnEarlierJobIsDropped)
{
    auto *page = open({acme});
    startsJob("old");
    // The first read of the old job answers slowly with "done"; the next one fails the job.
    scripted->answerInTurn("GET", u"/motion-graphics/status/old"_s,
                           {ScriptedAnswer::trickle(200, {R"({"status":"done",)", R"("result_url":"http://x/old.mp4"})"},
                                                    std::chrono::milliseconds(400), "application/json"),
                            ScriptedAnswer::json(200, R"({"status":"failed"})")});
    generate(page)->click();
    // The quick second read ends the old job while its first read is still trickling in.
    ASSERT_TRUE(waitUntil([&] { return page->state() == MotionState::error; }));
    startsJob("new");
    scripted->answer("GET", u"/motion-graphics/status/new"_s, ScriptedAnswer::json(200, R"({"status":"queued"})"));
    generate(page)->click();
    // Both conditions are needed: the state alone could be seen before the new job's id has taken
    // over.
    ASSERT_TRUE(waitUntil([&] { return page->jobId() == u"new"_s && page->state() == MotionState::processing; }));
    pump(600);  // the slow answer for the old job arrives meanwhile
    // Had the late "done" been applied, the page would now offer old.mp4 as the new job's result.
    EXPECT_EQ(page->state(), MotionState::processing);
    EXPECT_FALSE(page->resultUrl());
}

// Covers how template and brand decide the visible fields, the duration and whether generating is
// possible.
TEST_F(MotionPageTest, FormFollowsTemplateAndBrand)
{
    QJsonObject colourOnly = beta;
    auto *page = open({colourOnly});
    // A brand colour without a logo asks for the brand kit, yet the colour is rendered.
    EXPECT_TRUE(findByText(page, u"Set your Brand Kit once"_s));
    EXPECT_EQ(page->_buildProps().value(u"brandColor"_s).toString(), u"#E11D48"_s);
    // A single workspace offers no change.
    EXPECT_FALSE(findLabel(page, u"Change"_s));
    EXPECT_EQ(page->fields().handle, u"@betalab"_s);

    // Chips are named after their template id. Choosing one swaps the visible fields, so the
    // headline gives way to value and label.
    click(findByObjectName<QToolButton>(page, u"templateChip_stat-callout"_s));
    EXPECT_EQ(page->templateId(), u"stat-callout"_s);
    EXPECT_TRUE(isShown(findByObjectName<QLineEdit>(page, u"valueField"_s)));
    EXPECT_FALSE(isShown(findByObjectName<QLineEdit>(page, u"headlineField"_s)));
    EXPECT_FALSE(generate(page)->isActionable());  // the label is still empty
    typeText(findByObjectName<QLineEdit>(page, u"labelField"_s), u"New Followers"_s);
    EXPECT_TRUE(generate(page)->isActionable());
    auto *value = findByObjectName<QLineEdit>(page, u"valueField"_s);
    // The comma makes the value unreadable as a whole number, which turns the button off again
    // although both fields are filled.
    value->setText(u"1,000"_s);
    EXPECT_FALSE(generate(page)->isActionable());
    value->setText(u"1000"_s);

    click(findByObjectName<QToolButton>(page, u"templateChip_brand-showcase-loop"_s));
    EXPECT_EQ(page->duration(), 6);
    // Moves the duration off the template's default of 6, so that the second click on the same
    // chip has something to restore.
    page->_setDuration(9);
    click(findByObjectName<QToolButton>(page, u"templateChip_brand-showcase-loop"_s));
    EXPECT_EQ(page->duration(), 6);  // the chosen chip again puts its default back
    EXPECT_EQ(textOf(findByObjectName<QWidget>(page, u"durationValue"_s)), u"6s"_s);
}

TEST_F(MotionPageTest, AnEmptyBrandColourKeepsGenerateOff)
{
    QJsonObject blank = beta;
    blank.insert(u"brand_color"_s, u""_s);
    auto *page = open({blank});
    EXPECT_EQ(page->brandColorText(), QString());
    EXPECT_FALSE(generate(page)->isActionable());
}

// Everything taken from the old workspace has to be replaced, including what the new one lacks.
TEST_F(MotionPageTest, SwitchingWorkspaceTakesItsBrand)
{
    auto *page = open({acme, beta});
    click(findByObjectName<QWidget>(page, u"workspaceCard"_s));
    QWidget *row = nullptr;
    // Searches from the top-level window because the chooser need not be a child of the page, and
    // waits because the row may not exist right after the click.
    ASSERT_TRUE(waitUntil([&] { return (row = findByObjectName<QWidget>(navigator.get()->window(), u"workspaceRow_ws-2"_s)); }));
    EXPECT_TRUE(findByText(navigator.get(), u"Choose a workspace"_s));
    click(row);
    ASSERT_TRUE(waitUntil([&] { return page->workspace()->id == u"ws-2"_s; }));
    EXPECT_EQ(page->brandColorText(), u"#E11D48"_s);
    // Beta Lab has no logo, so the first workspace's logo has to be cleared; otherwise it would be
    // rendered into the other brand's clip.
    EXPECT_EQ(page->logoText(), QString());
    EXPECT_EQ(page->fields().handle, u"@betalab"_s);
}

// A page opened while a render is running picks that job up and follows it without a new
// submission.
TEST_F(MotionPageTest, ResumesTheRunningRenderUnderTheChosenTemplate)
{
    useScriptedBackend();
    scripted->answer("GET", u"/workspaces"_s, ScriptedAnswer::json(200, workspacesJson({acme})));
    // Scripted before hosting, like the workspaces, because the page asks for a running job on its
    // own.
    scripted->answer("GET", u"/jobs/active"_s, ScriptedAnswer::json(200, R"({"id":"run-9","feature":"motion_graphics_gen"})"));
    scripted->answer("GET", u"/motion-graphics/status/run-9"_s,
                     ScriptedAnswer::json(200, R"({"status":"done","result_url":"http://x/lower.mp4"})"));
    auto *page = host(new MotionGraphicsPage);
    ASSERT_TRUE(waitUntil([&] { return page->state() == MotionState::done; }));
    EXPECT_EQ(requestsTo("GET", u"/jobs/active"_s).first().rawQuery, u"feature=motion_graphics_gen"_s);
    // Neither answer names a template, so the text uses the page's current choice, here the
    // initial Title Card, whatever the clip's file name suggests.
    EXPECT_TRUE(findLabel(page, u"Your Title Card has been rendered."_s));
}

// A successful but empty list is the case in which the page offers to create a workspace.
TEST_F(MotionPageTest, NoWorkspaceOffersToCreateOne)
{
    useScriptedBackend();
    scripted->answer("GET", u"/workspaces"_s, ScriptedAnswer::json(200, workspacesJson({})));
    auto *page = host(new MotionGraphicsPage);
    ASSERT_TRUE(waitUntil([&] { return page->hasNoWorkspace(); }));
    EXPECT_TRUE(isShown(findLabel(page, u"Create a workspace to get started"_s)));
    EXPECT_TRUE(isShown(findButton(page, u"Create Workspace"_s)));
}

// Workspaces that could not be asked for (signed out, a server error) are not "no workspace":
// the page says why and its retry asks again.
TEST_F(MotionPageTest, AFailedWorkspaceListOffersARetryNotACreate)
{
    for (const bool signedOut : {true, false}) {
        SCOPED_TRACE(signedOut ? "signed out" : "server error");
        useScriptedBackend();
        // The server would answer this round properly, so the error can come only from the missing
        // sign-in.
        if (signedOut) {
            scripted->answer("GET", u"/workspaces"_s, ScriptedAnswer::json(200, workspacesJson({acme})));
            runTask(identity->signOut());
        } else {
            // The first request fails and the second succeeds, so the page recovers only if its
            // retry really sends a new request.
            scripted->answerInTurn("GET", u"/workspaces"_s,
                                   {ScriptedAnswer::json(500, R"({"detail":"down"})"),
                                    ScriptedAnswer::json(200, workspacesJson({acme}))});
        }
        // Hosting replaces the fixture's navigator, and with it the one from the round before.
        auto *page = host(new MotionGraphicsPage);
        auto *frame = PageFrame::of(page);
        ASSERT_TRUE(waitUntil([&] { return frame->loadState() == PageFrame::LoadState::error; }));
        EXPECT_FALSE(page->hasNoWorkspace());
        EXPECT_FALSE(isShown(findLabel(page, u"Create a workspace to get started"_s)));

        // The retry needs a user again; without this sign-in it would fail for the same reason as
        // the first load.
        if (signedOut)
            identity->signInAs(u"user-1"_s, u"token-1"_s);
        click(findByObjectName<QPushButton>(page, u"retryButton"_s));
        ASSERT_TRUE(waitUntil([&] { return !page->isLoading() && page->workspace(); }));
        EXPECT_EQ(frame->loadState(), PageFrame::LoadState::idle);
        EXPECT_EQ(page->workspace()->id, u"ws-1"_s);
    }
}

// The link comes from a server answer, so the card checks its scheme and host before handing it to
// the system.
TEST_F(StudioTest, ResultCardOpensOnlyWebLinks)
{
    VideoResultCard web(u"Asset Ready!"_s, u"Done."_s, u"https://cdn.example/clip.mp4"_s);
    EXPECT_TRUE(web.watch());
    VideoResultCard local(u"Asset Ready!"_s, u"Done."_s, u"file:///etc/passwd"_s);
    EXPECT_FALSE(local.watch());
    // A web scheme without a host is refused too, and the card says why.
    VideoResultCard hostless(u"Asset Ready!"_s, u"Done."_s, u"https:///clip.mp4"_s);
    EXPECT_FALSE(hostless.watch());
    // Three cards were asked to open but one link reached the launcher: the refused ones stop
    // before it.
    ASSERT_EQ(facilities.urlLauncher->launched.size(), 1);
    EXPECT_EQ(facilities.urlLauncher->launched.first(), QUrl(u"https://cdn.example/clip.mp4"_s));
    EXPECT_EQ(VideoResultCard::watchFailureText(u"file:///etc/passwd"_s), u"This video link cannot be opened."_s);
    EXPECT_EQ(VideoResultCard::watchFailureText(u"https:///clip.mp4"_s), u"This video link cannot be opened."_s);
    // Now the link is fine but nothing opens it. The failure text differs from that of a refused
    // link and includes the address, so the user can still get to the video.
    facilities.urlLauncher->accepts = [](const QUrl &) { return false; };
    EXPECT_FALSE(web.watch());
    EXPECT_EQ(VideoResultCard::watchFailureText(u"https://cdn.example/clip.mp4"_s),
              u"No app could open the video. Its address: https://cdn.example/clip.mp4"_s);
}

// Runs the whole path against a real local server: creating the workspace, submitting, polling and
// receiving the link.
TEST_F(StudioTest, MotionGraphicRendersOnTheLocalBackend)
{
    useLiveBackend();
    // Has to exist before the page is hosted, since the page loads the list as it starts and takes
    // its workspace from it.
    const QString workspaceId = runTask(ApiService::createWorkspace({{u"name"_s, u"Acme Studio"_s}}));
    ASSERT_FALSE(workspaceId.isEmpty());
    auto *page = host(new MotionGraphicsPage);
    ASSERT_TRUE(waitUntil([&] { return !page->isLoading(); }));
    ASSERT_EQ(page->workspace()->id, workspaceId);
    page->_setDuration(2);
    findByObjectName<GradientButton>(page, u"generateButton"_s)->click();
    // Waits for either ending, so a failed render is reported at once with its message instead of
    // using up the 90 seconds.
    ASSERT_TRUE(waitUntil([&] { return page->state() == MotionState::done || page->state() == MotionState::error; },
                          std::chrono::seconds(90)));
    ASSERT_EQ(page->state(), MotionState::done) << page->errorMessage().value_or(QString()).toStdString();
    // The link has to be absolute and lie under this server's address.
    EXPECT_TRUE(page->resultUrl()->startsWith(live->baseUrl() + u"/editor/renders/"_s));
}
