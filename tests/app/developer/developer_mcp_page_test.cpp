#include "app/api/api_fixtures.h"

#include "Pages/Settings/developer_mcp_page.h"
#include "support/task_runner.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace testing_support;
using api_tests::LiveBackend;

TEST(DeveloperMcpPageRules, ScopeColoursAndTheScopesSent)
{
    const struct {
        QString scope;
        QString colour;
    } colours[] = {{u"read:workspace"_s, u"#06B6D4"_s}, {u"finance:deals"_s, u"#F59E0B"_s},
                   {u"media:render"_s, u"#8B5CF6"_s},   {u"publish:social"_s, u"#10B981"_s},
                   {u"write:drafts"_s, u"#6366F1"_s},   {u"generate"_s, u"#6366F1"_s},
                   {u"read:publish"_s, u"#06B6D4"_s}};
    for (const auto &c : colours)
        EXPECT_EQ(DeveloperMcpPage::scopeColour(c.scope), c.colour) << c.scope.toStdString();

    // Exactly the checked boxes go out, "generate" among them only when it is checked.
    EXPECT_EQ(DeveloperMcpPage::scopesToSend({false, false, false, false, false, false}), QStringList{});
    EXPECT_EQ(DeveloperMcpPage::scopesToSend({true, false, false, false, true, true}),
              (QStringList{u"read:workspace"_s, u"finance:deals"_s, u"generate"_s}));
}

class DeveloperMcpPageLive : public LiveBackend {
protected:
    QDialog *dialogNamed(const QString &name)
    {
        QDialog *found = nullptr;
        waitUntil([&] {
            found = page.findChild<QDialog *>(name);
            return found && found->isVisible();
        });
        return found;
    }
    QString countText() { return page.findChild<QLabel *>(u"appCount"_s)->text(); }

    DeveloperMcpPage page{nullptr, false};
};

TEST_F(DeveloperMcpPageLive, CreateShowsTheKeyOnceAndTheCardCarriesTheCap)
{
    page.resize(900, 760);
    page.show();
    runTask(page._loadApps());
    EXPECT_EQ(countText(), u"Active Applications (0)"_s);
    EXPECT_NE(page.findChild<QWidget *>(u"emptyState"_s), nullptr);

    QTest::mouseClick(page.findChild<QPushButton *>(u"createApp"_s), Qt::LeftButton);
    auto *dialog = dialogNamed(u"createAppDialog"_s);
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QCheckBox *>(u"scope:write:drafts"_s)->setChecked(false);
    auto *limit = dialog->findChild<QComboBox *>(u"creditLimit"_s);
    limit->setCurrentIndex(limit->findData(25));
    QTest::mouseClick(dialog->findChild<QPushButton *>(u"submit"_s), Qt::LeftButton);

    auto *secret = dialogNamed(u"oneTimeKeyDialog"_s);
    ASSERT_NE(secret, nullptr);
    auto *key = secret->findChild<QLineEdit *>(u"secretKey"_s);
    EXPECT_TRUE(key->text().startsWith(u"vak_"_s));
    EXPECT_EQ(key->echoMode(), QLineEdit::Password);
    QTest::mouseClick(secret->findChild<QWidget *>(u"secretKeyReveal"_s), Qt::LeftButton);
    EXPECT_EQ(key->echoMode(), QLineEdit::Normal);
    EXPECT_TRUE(secret->findChild<QLineEdit *>(u"mcpAddress"_s)->text().endsWith(u"/mcp?key="_s + key->text()));

    ASSERT_TRUE(waitUntil([&] { return !page.isLoading() && page.apps().size() == 1; }));
    const auto app = page.apps().first();
    EXPECT_EQ(app.value(u"daily_credit_limit"_s).toInt(), 25);
    EXPECT_EQ(app.value(u"scopes"_s).toArray(), (QJsonArray{u"read:workspace"_s, u"generate"_s}));
    EXPECT_FALSE(app.contains(u"api_key"_s));
    EXPECT_EQ(page.findChild<QLabel *>(u"usageBadge"_s)->text(), u"0 / 25 credits/day"_s);
}

TEST_F(DeveloperMcpPageLive, ARefusedSwitchStaysPutAndSaysSo)
{
    page.showLoaded({QJsonObject{{u"id"_s, u"missing"_s}, {u"name"_s, u"Ghost"_s}, {u"is_active"_s, u"true"_s}}});
    page.show();
    auto *toggle = page.findChild<QCheckBox *>(u"appSwitch"_s);
    ASSERT_NE(toggle, nullptr);
    // Only the boolean true counts as active.
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_EQ(page.findChild<QLabel *>(u"usageBadge"_s)->text(), u"0 / 100 credits/day"_s);
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_FALSE(toggle->isChecked());
    runTask(page._toggleApp(u"missing"_s, false));
    EXPECT_FALSE(page.findChild<QCheckBox *>(u"appSwitch"_s)->isChecked());
    EXPECT_EQ(page.apps().size(), 1);
}
