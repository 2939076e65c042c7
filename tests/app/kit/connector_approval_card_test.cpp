/*
 * Covers the card that asks a user to approve a connector action, the service that remembers the
 * answers, and the lookup of a connector's glyph and colour. A press on the card goes through its
 * decision handler, which updates the shared request, records a permission for the workspace and
 * runs the callback given to the constructor. The tests look at each of these ends separately. The
 * permission service and the theme are process-wide, so tests reset what they touch.
 */
#include "Components/connector_approval_card.h"
#include "Services/State/connector_permission_service.h"
#include "Theme/app_theme.h"
#include "Utils/app_error.h"
#include "support/task_runner.h"
#include "support/widget_helpers.h"

#include <QCoroSignal>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

const QString kWs = u"ws-1"_s;

// Shared because the card writes the decision into the request's status, which the tests, and a
// card built later from the same request, read back.
std::shared_ptr<ConnectorApprovalRequest> request(QString id = u"notion"_s, QString status = u"pending"_s)
{
    auto r = std::make_shared<ConnectorApprovalRequest>();
    r->connectorId = std::move(id);
    r->connectorName = u"Notion"_s;
    r->action = u"Create a page"_s;
    r->description = u"Adds the draft as a page of your workspace."_s;
    r->status = std::move(status);
    return r;
}

class ConnectorApprovalCardTest : public ::testing::Test {
protected:
    // Permissions live in a singleton; clearing them on both sides keeps a grant from one test out
    // of the next.
    void SetUp() override { permissions().resetForTesting(); }
    void TearDown() override { permissions().resetForTesting(); }
    static ConnectorPermissionService &permissions() { return ConnectorPermissionService::instance(); }
    // Visibility is asked relative to the card, so this works on a card that was never shown: a
    // button counts unless it or a parent inside the card is hidden.
    static QStringList buttonLabels(QWidget *card)
    {
        QStringList labels;
        for (QPushButton *b : findAll<QPushButton>(card))
            if (b->isVisibleTo(card))
                labels << b->text();
        return labels;
    }
    // A missing label and a hidden one both give an empty string, so an empty result means that no
    // decision is on display.
    static QString strip(QWidget *card)
    {
        auto *label = findByObjectName<QLabel>(card, u"decisionText"_s);
        return label && label->isVisibleTo(card) ? label->text() : QString();
    }
};

TEST_F(ConnectorApprovalCardTest, ShowsTheStateOfTheRequest)
{
    struct Case {
        QString status;
        QString strip;
    };
    const Case cases[] = {
        {u"denied"_s, u"Connector access denied by user."_s},
        {u"allowed"_s, u"Approved for this execution."_s},
        {u"always_allowed"_s, u"Approved (Always Allowed for this workspace)."_s},
    };
    // A request that arrives already decided shows its strip and offers no buttons, while a
    // pending one does the reverse.
    for (const Case &c : cases) {
        ConnectorApprovalCard card(kWs, request(u"notion"_s, c.status), {});
        EXPECT_EQ(strip(&card), c.strip) << qPrintable(c.status);
        EXPECT_TRUE(buttonLabels(&card).isEmpty()) << qPrintable(c.status);
    }
    ConnectorApprovalCard pending(kWs, request(), {});
    EXPECT_EQ(buttonLabels(&pending), (QStringList{u"Deny"_s, u"Allow"_s, u"Always Allow"_s}));
    EXPECT_TRUE(strip(&pending).isEmpty());
    EXPECT_TRUE(findLabel(&pending, u"Connector Tool"_s));
    EXPECT_TRUE(findLabel(&pending, u"Create a page"_s));
    // No parameters, no chip row.
    EXPECT_FALSE(findByObjectName<QWidget>(&pending, u"parameterChips"_s));
}

// Counts the pixels that nearColor accepts with a tolerance of 12, so slightly blended pixels of
// the glyph still count.
int connectorCardPixelsNear(const QImage &image, const QColor &colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += nearColor(image.pixelColor(x, y), colour, 12);
    }
    return count;
}

// A connector without a brand colour of its own (Notion's mark is black or white) is drawn in the
// text colour of the theme it is shown in: white on dark, dark on light, never white on white.
TEST_F(ConnectorApprovalCardTest, AMarkWithoutItsOwnColourShowsOnBothThemes)
{
    for (const bool dark : {true, false}) {
        const AppThemeData theme = dark ? AppTheme::dark() : AppTheme::light();
        // Applied before the card is built, so the glyph is drawn under the theme whose text
        // colour is looked for below.
        AppTheme::instance().apply(theme);
        ConnectorApprovalCard card(kWs, request(u"notion"_s), {});
        card.resize(600, 300);
        card.show();
        auto *glyph = findByObjectName<QWidget>(&card, u"connectorGlyph"_s);
        ASSERT_TRUE(glyph);
        const QImage image = glyph->grab().toImage();
        // A handful of matching pixels is enough: the test asks whether the mark is visible in
        // that colour, not what shape it has.
        EXPECT_GT(connectorCardPixelsNear(image, theme.colors.textPrimary), 5) << (dark ? "dark" : "light");
    }
    // The applied theme is shared by the whole process and would otherwise carry over into later
    // tests.
    AppTheme::instance().clearForTesting();
}

TEST_F(ConnectorApprovalCardTest, ParametersBecomeChips)
{
    auto r = request();
    // The title is given first but the chips are expected as count, then title: they follow the
    // order of the keys. The number 3 appears as plain text.
    r->parameters = {{u"title"_s, u"Launch plan"_s}, {u"count"_s, 3}};
    ConnectorApprovalCard card(kWs, r, {});
    QStringList chips;
    for (QLabel *label : findAll<QLabel>(&card))
        if (label->objectName() == u"parameterChip"_s)
            chips << label->text();
    EXPECT_EQ(chips, (QStringList{u"count: 3"_s, u"title: Launch plan"_s}));
}

TEST_F(ConnectorApprovalCardTest, EachChoiceIsRecordedAndHandedBack)
{
    struct Case {
        QString button;
        QString decision;
        QString status;
        ConnectorPermissionStatus recorded;
        bool allowed;
    };
    // Each row follows one button through the word passed to the callback, the status left on the
    // request, the recorded permission and whether a run is allowed. Allow and Always Allow both
    // permit the run but are recorded differently.
    const Case cases[] = {
        {u"Deny"_s, u"deny"_s, u"denied"_s, ConnectorPermissionStatus::denied, false},
        {u"Allow"_s, u"allow"_s, u"allowed"_s, ConnectorPermissionStatus::allowedOnce, true},
        {u"Always Allow"_s, u"always_allow"_s, u"always_allowed"_s, ConnectorPermissionStatus::alwaysAllowed, true},
    };
    for (const Case &c : cases) {
        // All rows use the same workspace and connector, so without this an earlier row's
        // permission would still be there.
        permissions().resetForTesting();
        auto r = request(u"slack"_s);
        QStringList decisions;
        ConnectorApprovalCard card(kWs, r, [&](QString d) -> QCoro::Task<> {
            decisions << d;
            co_return;
        });
        findButton(&card, c.button)->click();
        // The click only starts the work. Waiting for the callback as well as for idle makes sure
        // that the decision really went through.
        ASSERT_TRUE(waitUntil([&] { return !card.isBusy() && !decisions.isEmpty(); }));
        EXPECT_EQ(decisions, QStringList{c.decision});
        EXPECT_EQ(r->status, c.status);
        EXPECT_EQ(permissions().getPermission(kWs, u"slack"_s), c.recorded);
        EXPECT_EQ(permissions().isAllowed(kWs, u"slack"_s), c.allowed);
        // A grant is tied to its workspace: the same connector stays closed in another one.
        EXPECT_FALSE(permissions().isAllowed(u"other"_s, u"slack"_s));
        EXPECT_TRUE(buttonLabels(&card).isEmpty());
        // A message that holds the request shows the decision when it is built again.
        ConnectorApprovalCard rebuilt(kWs, r, {});
        EXPECT_EQ(strip(&rebuilt), strip(&card));
        EXPECT_FALSE(strip(&rebuilt).isEmpty());
    }
}

TEST_F(ConnectorApprovalCardTest, APressWhileBusyIsIgnored)
{
    // Holds the callback open for 20 ms after it starts, which keeps the card busy long enough for
    // the further presses below.
    QTimer gate;
    gate.setSingleShot(true);
    int calls = 0;
    auto r = request();
    ConnectorApprovalCard card(kWs, r, [&](QString) -> QCoro::Task<> {
        ++calls;
        gate.start(20);
        co_await qCoro(&gate, &QTimer::timeout);
    });
    QPushButton *allow = qobject_cast<QPushButton *>(findButton(&card, u"Allow"_s));
    allow->click();
    EXPECT_TRUE(card.isBusy());
    EXPECT_TRUE(findByObjectName<QWidget>(&card, u"decisionSpinner"_s));
    // The button that was pressed is gone; a second press through the handler does nothing.
    runTask(card._handleDecision(u"allow"_s));
    // A different answer on purpose: had it been taken, the status would end as denied and the
    // callback would have run twice.
    runTask(card._handleDecision(u"deny"_s));
    ASSERT_TRUE(waitUntil([&] { return !card.isBusy(); }));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(r->status, u"allowed"_s);
    EXPECT_EQ(permissions().getPermission(kWs, u"notion"_s), ConnectorPermissionStatus::allowedOnce);
}

TEST_F(ConnectorApprovalCardTest, AFailingCallbackClearsBusyAndPassesTheError)
{
    auto r = request();
    ConnectorApprovalCard card(kWs, r, [](QString) -> QCoro::Task<> {
        // The co_return after the throw is never reached, but it makes the lambda a coroutine, so
        // the error is carried by the task and surfaces where that is awaited.
        throw AppError(u"The run could not start."_s);
        co_return;
    });
    // Calling the handler directly lets the error reach the caller. The decision itself stands:
    // the strip still reads as approved although the callback failed.
    EXPECT_THROW(runTask(card._handleDecision(u"always_allow"_s)), AppError);
    EXPECT_FALSE(card.isBusy());
    EXPECT_EQ(strip(&card), u"Approved (Always Allowed for this workspace)."_s);
    // A press of the button does not crash either; the card just settles.
    auto second = request(u"figma"_s);
    ConnectorApprovalCard pressed(kWs, second, [](QString) -> QCoro::Task<> {
        throw AppError(u"no"_s);
        co_return;
    });
    // A click has no caller that could receive the error, so here only the settled card and the
    // kept status can be checked.
    findButton(&pressed, u"Deny"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return !pressed.isBusy(); }));
    EXPECT_EQ(second->status, u"denied"_s);
}

TEST_F(ConnectorApprovalCardTest, AllowOnceIsSpentByOneRun)
{
    // Asking isAllowed does not use up the grant, but useForRun does: the first call succeeds and
    // puts the permission back to prompt, so the second is refused.
    permissions().grantAllowOnce(kWs, u"notion"_s);
    EXPECT_TRUE(permissions().isAllowed(kWs, u"notion"_s));
    EXPECT_TRUE(permissions().useForRun(kWs, u"notion"_s));
    EXPECT_FALSE(permissions().isAllowed(kWs, u"notion"_s));
    EXPECT_EQ(permissions().getPermission(kWs, u"notion"_s), ConnectorPermissionStatus::prompt);
    EXPECT_FALSE(permissions().useForRun(kWs, u"notion"_s));

    // A standing grant survives repeated runs, and a denial never lets one through.
    permissions().grantAlwaysAllow(kWs, u"slack"_s);
    EXPECT_TRUE(permissions().useForRun(kWs, u"slack"_s));
    EXPECT_TRUE(permissions().useForRun(kWs, u"slack"_s));
    permissions().deny(kWs, u"figma"_s);
    EXPECT_FALSE(permissions().useForRun(kWs, u"figma"_s));
    EXPECT_EQ(connectorPermissionStatusText(ConnectorPermissionStatus::alwaysAllowed),
              u"ConnectorPermissionStatus.alwaysAllowed"_s);
}

// Ids are compared in lower case but otherwise as written: GDrive and google_drive find the cloud,
// while google-drive with a hyphen falls to the hub glyph in indigo, as an empty id does.
TEST(ConnectorVisual, ByLowerCasedId)
{
    struct Case {
        QString id;
        ConnectorGlyph glyph;
        QColor color;
    };
    const QColor indigo(0x63, 0x66, 0xF1);
    const Case cases[] = {
        {u"GDrive"_s, ConnectorGlyph::cloudCheck, QColor(0x34, 0xA8, 0x53)},
        {u"google_drive"_s, ConnectorGlyph::cloudCheck, QColor(0x34, 0xA8, 0x53)},
        {u"premiere_pro"_s, ConnectorGlyph::clapperboard, indigo},
        {u"Final_Cut_Pro"_s, ConnectorGlyph::clapperboard, indigo},
        {u"notion"_s, ConnectorGlyph::book, QColor()},   // no colour of its own: the theme's text colour
        {u"gsheets"_s, ConnectorGlyph::table, QColor(0x0F, 0x9D, 0x58)},
        {u"calendly"_s, ConnectorGlyph::calendarCheck, QColor(0x00, 0x6B, 0xFF)},
        {u"zapier"_s, ConnectorGlyph::bolt, QColor(0xFF, 0x4A, 0x00)},
        {u"google-drive"_s, ConnectorGlyph::hub, indigo},
        {{}, ConnectorGlyph::hub, indigo},
    };
    for (const Case &c : cases) {
        const ConnectorVisual visual = connectorVisualFor(c.id);
        EXPECT_EQ(visual.glyph, c.glyph) << qPrintable(c.id);
        EXPECT_EQ(visual.color, c.color) << qPrintable(c.id);
    }
}

} // namespace
