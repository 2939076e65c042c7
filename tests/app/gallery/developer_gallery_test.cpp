/*
 * Draws the developer MCP page, the custom MCP page and their dialogs from data written here,
 * without a scripted server or a fixture. Each builder creates a page with a null first argument,
 * fills it through showLoaded, and then selects a tab or opens a dialog if the picture needs one.
 * Dialogs are children of their page, so dialogOf detaches them before they are drawn alone. What
 * a builder returns is a new widget for gallery::render to draw.
 */
#include "Developer/custom_mcp_page.h"
#include "Developer/developer_mcp_page.h"
#include "support/gallery.h"

#include <QDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

const auto kDeveloperScreen = gallery::Options{}.withFullPage(true).withHeight(760);
// Dialogs keep their own minimum width, so both pictures are at least that wide.
const auto kDialog = gallery::Options{}.withNarrowWidth(680).withWideWidth(820).withHeight(720);

// A page's dialog on its own: taken out of the page that opened it, which then goes.
QWidget *dialogOf(QWidget *page, const QString &name)
{
    // Looks the dialog up by object name among the page's descendants, so it must still exist,
    // parented to the page, when the opening call has returned.
    auto *dialog = page->findChild<QDialog *>(name);
    if (!dialog) {
        // If no dialog has that name, the page is still deleted and an empty widget takes its
        // place, so the caller gets a valid pointer in both cases.
        delete page;
        return new QWidget;
    }
    // Detaching comes before the delete because a QWidget deletes its children; in the other order
    // the returned pointer would dangle. Passing Qt::Widget also replaces the dialog's own window
    // flags.
    dialog->setParent(nullptr, Qt::Widget);
    delete page;
    return dialog;
}

// The tools_count of 2 matches the two entries in tools_cache. The echo tool has one input
// property, text, and add has two, a and b, which gives the sandbox dialog below two inputs to
// work with.
const QJsonObject kServer{
    {u"id"_s, u"s1"_s}, {u"name"_s, u"Local tools"_s}, {u"status"_s, u"connected"_s}, {u"tools_count"_s, 2},
    {u"server_url"_s, u"http://127.0.0.1:9731/mcp"_s},
    {u"tools_cache"_s,
     QJsonArray{QJsonObject{{u"name"_s, u"echo"_s}, {u"description"_s, u"Gives the text back."_s},
                            {u"inputSchema"_s, QJsonObject{{u"properties"_s, QJsonObject{{u"text"_s, QJsonObject{}}}}}}},
                QJsonObject{{u"name"_s, u"add"_s}, {u"description"_s, u"Adds a and b."_s},
                            {u"inputSchema"_s, QJsonObject{{u"properties"_s,
                                                            QJsonObject{{u"a"_s, QJsonObject{}}, {u"b"_s, QJsonObject{}}}}}}}}},
};

} // namespace

TEST(DeveloperGallery, DeveloperMcpPage)
{
    gallery::expectWritten(gallery::render(u"developer-mcp-empty"_s, [] {
        auto *page = new DeveloperMcpPage(nullptr, false);
        // An empty list still counts as loaded data, so this gives the empty state and not a
        // loading one.
        page->showLoaded({});
        return page;
    }, kDeveloperScreen));
    gallery::expectWritten(gallery::render(u"developer-mcp-apps"_s, [] {
        auto *page = new DeveloperMcpPage(nullptr, false);
        // The first app fills in the optional fields, with 10 of its 25 daily credits used. The
        // second is inactive and leaves out the description, key prefix, limits and last use, so
        // the page must cope with missing keys.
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
    }, kDeveloperScreen));
}

TEST(DeveloperGallery, ConnectAiAgentsTab)
{
    gallery::expectWritten(gallery::render(u"developer-mcp-agents"_s, [] {
        auto *page = new DeveloperMcpPage(nullptr, false);
        page->showLoaded({});
        page->selectTab(1);
        return page;
    }, kDeveloperScreen));
    gallery::expectWritten(gallery::render(u"developer-mcp-agents-config"_s, [] {
        auto *page = new DeveloperMcpPage(nullptr, false);
        page->showLoaded({});
        page->selectTab(1);
        // The key field is looked up by object name after the tab is selected, and filled before a
        // platform is picked, so the drawn page has both a key and a chosen platform.
        page->findChild<QLineEdit *>(u"savedKey"_s)->setText(u"vak_3fQx9aLmR2"_s);
        page->selectPlatform(3);
        return page;
    }, kDeveloperScreen));
}

TEST(DeveloperGallery, CustomMcpPage)
{
    gallery::expectWritten(gallery::render(u"custom-mcp-empty"_s, [] {
        auto *page = new CustomMcpPage(nullptr, false);
        page->showLoaded({}, {});
        return page;
    }, kDeveloperScreen));
    gallery::expectWritten(gallery::render(u"custom-mcp-servers"_s, [] {
        auto *page = new CustomMcpPage(nullptr, false);
        // Builds one preset entry; the description is the same for each, so the cards differ in
        // name, category and colour.
        const auto preset = [](const QString &name, const QString &category, const QString &colour) {
            return QJsonObject{{u"name"_s, name}, {u"category"_s, category}, {u"color"_s, colour},
                               {u"description"_s, u"A server that takes a token in the Authorization header."_s}};
        };
        // The first list holds the servers, the second the presets. One server is connected with
        // 12 tools; the other uses sse, is in error and has no description or tool count. The last
        // preset has neither category nor colour.
        page->showLoaded(
            {QJsonObject{{u"id"_s, u"1"_s}, {u"name"_s, u"Notion Marketing DB"_s}, {u"description"_s, u"Campaign notes"_s},
                         {u"server_url"_s, u"https://mcp.notion.example/mcp"_s}, {u"status"_s, u"connected"_s},
                         {u"tools_count"_s, 12}, {u"is_active"_s, true}},
             QJsonObject{{u"id"_s, u"2"_s}, {u"name"_s, u"Legacy tools"_s}, {u"transport"_s, u"sse"_s},
                         {u"server_url"_s, u"http://127.0.0.1:9000/sse"_s}, {u"status"_s, u"error"_s}}},
            {preset(u"GitHub"_s, u"Developer"_s, u"#0EA5E9"_s), preset(u"Postgres"_s, u"Data"_s, u"#10B981"_s),
             preset(u"Slack"_s, QString(), QString())});
        return page;
    }, kDeveloperScreen));
}

TEST(DeveloperGallery, CustomMcpDialogs)
{
    gallery::expectWritten(gallery::render(u"custom-mcp-add-dialog"_s, [] {
        auto *page = new CustomMcpPage(nullptr, false);
        page->showLoaded({}, {});
        // Opens the dialog from a preset with bearer authentication, so its name, address and
        // token hint come from this object.
        page->_showAddCustomMcpDialog(QJsonObject{{u"name"_s, u"Bearer token"_s}, {u"auth_type"_s, u"bearer"_s},
                                                  {u"default_url"_s, u"https://mcp.example.com/mcp"_s},
                                                  {u"token_hint"_s, u"Your personal access token"_s}});
        return dialogOf(page, u"addServerDialog"_s);
    }, kDialog));
    gallery::expectWritten(gallery::render(u"custom-mcp-tools-dialog"_s, [] {
        auto *page = new CustomMcpPage(nullptr, false);
        page->showLoaded({kServer}, {});
        // The same server object goes into the page and the dialog, so the tools shown belong to a
        // server the page knows.
        page->_showDiscoveredToolsDialog(kServer);
        return dialogOf(page, u"toolsDialog"_s);
    }, kDialog));
    gallery::expectWritten(gallery::render(u"custom-mcp-sandbox-dialog"_s, [] {
        auto *page = new CustomMcpPage(nullptr, false);
        page->showLoaded({kServer}, {});
        page->_showToolSandboxDialog(kServer, u"add"_s);
        return dialogOf(page, u"sandboxDialog"_s);
    }, kDialog));
}

TEST(DeveloperGallery, ConnectionSheet)
{
    gallery::expectWritten(gallery::render(u"developer-mcp-connect-sheet"_s, [] {
        auto *page = new DeveloperMcpPage(nullptr, false);
        page->showLoaded({QJsonObject{{u"id"_s, u"a"_s}, {u"name"_s, u"Research bot"_s},
                                      {u"api_key_prefix"_s, u"vak_3fQx9a"_s}}});
        // Just one app is loaded, because findChild returns a single match; with several apps the
        // button could belong to another one.
        page->findChild<QPushButton *>(u"appConnect"_s)->click();
        return dialogOf(page, u"connectDialog"_s);
    }, kDialog));
}
