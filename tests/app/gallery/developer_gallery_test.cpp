#include "Pages/Settings/developer_mcp_page.h"
#include "support/gallery.h"

#include <QFileInfo>
#include <QJsonArray>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

void expectWritten(const QStringList &paths)
{
    ASSERT_EQ(paths.size(), 4);
    for (const QString &path : paths)
        EXPECT_GT(QFileInfo(path).size(), 1000) << path.toStdString();
}

const auto kScreen = gallery::Options{}.withFullPage(true).withHeight(760);

} // namespace

TEST(DeveloperGallery, DeveloperMcpPage)
{
    expectWritten(gallery::render(u"developer-mcp-empty"_s, [] {
        auto *page = new DeveloperMcpPage(nullptr, false);
        page->showLoaded({});
        return page;
    }, kScreen));
    expectWritten(gallery::render(u"developer-mcp-apps"_s, [] {
        auto *page = new DeveloperMcpPage(nullptr, false);
        page->showLoaded({
            QJsonObject{{u"id"_s, u"a"_s}, {u"name"_s, u"Claude Connector"_s}, {u"description"_s, u"Scripts at night"_s},
                        {u"is_active"_s, true}, {u"api_key_prefix"_s, u"vak_3fQx9aLm"_s},
                        {u"scopes"_s, QJsonArray{u"read:workspace"_s, u"finance:deals"_s, u"generate"_s}},
                        {u"daily_credit_limit"_s, 25}, {u"credits_used_today"_s, 10},
                        {u"approval_required"_s, true}, {u"locked_workspace_id"_s, u"w1"_s},
                        {u"last_used_at"_s, u"2026-12-17T09:30:00Z"_s}},
            QJsonObject{{u"id"_s, u"b"_s}, {u"name"_s, u"Old script bot"_s}, {u"is_active"_s, false},
                        {u"scopes"_s, QJsonArray{u"media:render"_s, u"publish:social"_s}}},
        });
        return page;
    }, kScreen));
}
