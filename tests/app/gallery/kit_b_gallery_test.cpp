/*
 * Draws the export bar, preset pills, connector approval cards and project attachments into
 * gallery pictures, using data built in memory. Each factory stacks its widgets with
 * gallery::column, adding captions where a picture holds different parts, and expectWritten checks
 * the outcome. The fixture points preferences at a temporary file and resets the singletons first,
 * so pictures do not depend on what an earlier test stored.
 */
#include "Components/connector_approval_card.h"
#include "Components/project_attachments_section.h"
#include "Models/workspace.h"
#include "Services/State/connector_permission_service.h"
#include "Services/State/workspace_context_service.h"
#include "Services/Storage/preferences.h"
#include "Theme/style.h"
#include "Theme/theme_controller.h"
#include "Widgets/export_action_bar.h"
#include "Widgets/quick_preset_pills.h"
#include "support/gallery.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

using gallery::caption;
using gallery::column;

// Builds a request for one card. The strings are taken by value and moved into place, the
// description is the same for every request, and leaving parameters out gives an empty map.
std::shared_ptr<ConnectorApprovalRequest> request(QString id, QString name, QString action, QString status,
                                                  QVariantMap parameters = {})
{
    auto r = std::make_shared<ConnectorApprovalRequest>();
    r->connectorId = std::move(id);
    r->connectorName = std::move(name);
    r->action = std::move(action);
    r->description = u"The assistant wants to read and write pages in your connected workspace."_s;
    r->parameters = std::move(parameters);
    r->status = std::move(status);
    return r;
}

class KitBGallery : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Preferences move to the temporary file before the resets below, so anything those
        // services store while resetting goes there and not into the user's own settings.
        Preferences::instance().reopen(dir.filePath(u"preferences.ini"_s));
        Preferences::instance().clear();
        ThemeController::instance().resetForTesting();
        WorkspaceContextService::instance().resetForTesting();
        ConnectorPermissionService::instance().resetForTesting();
    }
    void TearDown() override
    {
        // These services are singletons that outlive the fixture, so their state is dropped here
        // before the next test suite runs.
        WorkspaceContextService::instance().resetForTesting();
        ConnectorPermissionService::instance().resetForTesting();
    }
    // GoogleTest builds a new fixture object for each test, so every test has its own directory.
    // It is deleted with the fixture, after TearDown.
    QTemporaryDir dir;
};

TEST_F(KitBGallery, ExportBarAndPresetPills)
{
    gallery::expectWritten(gallery::render(u"kit-b-export-and-presets"_s, [] {
        // The same field is placed in the column and given to the pills, so the pills act on the
        // field that is visible in the picture.
        auto *prompt = new QLineEdit(u"Write a post about saving for a first home"_s);
        return column({caption(u"Export action bar"_s),
                       new ExportActionBar(u"Result"_s, u"trend_report.txt"_s, u"Trend report"_s),
                       caption(u"Quick preset pills"_s), prompt, new QuickPresetPills(prompt)});
    }));
}

TEST_F(KitBGallery, ConnectorApprovalCards)
{
    gallery::expectWritten(gallery::render(u"kit-b-connector-approval"_s, [] {
        // Mixes text values with a number, so the card has to show more than one kind of QVariant.
        // Only the first card gets these; the other three have no parameters.
        const QVariantMap parameters{{u"database"_s, u"Content Calendar"_s}, {u"title"_s, u"Launch week plan"_s},
                                     {u"limit"_s, 10}};
        // One card for each of four statuses: pending, always_allowed, allowed and denied. The ids
        // also vary in form, with capitals in "GDrive" and an underscore in "premiere_pro".
        return column({
            new ConnectorApprovalCard(u"ws"_s,
                                      request(u"notion"_s, u"Notion"_s, u"Create a page"_s, u"pending"_s, parameters),
                                      {}),
            new ConnectorApprovalCard(u"ws"_s,
                                      request(u"GDrive"_s, u"Google Drive"_s, u"List files"_s, u"always_allowed"_s),
                                      {}),
            new ConnectorApprovalCard(
                u"ws"_s, request(u"premiere_pro"_s, u"Premiere Pro"_s, u"Open a sequence"_s, u"allowed"_s), {}),
            new ConnectorApprovalCard(u"ws"_s, request(u"slack"_s, u"Slack"_s, u"Post a message"_s, u"denied"_s), {}),
        });
    }));
}

TEST_F(KitBGallery, ProjectAttachmentsSection)
{
    gallery::expectWritten(gallery::render(u"kit-b-project-attachments"_s, [] {
        // Fills only the id, name and icon; the other fields of WorkspaceSkill keep their
        // defaults. The second skill below passes an empty icon.
        auto skill = [](QString id, QString name, QString icon) {
            WorkspaceSkill s;
            s.id = std::move(id);
            s.name = std::move(name);
            s.icon = std::move(icon);
            return s;
        };
        // The entries mix file types with material that is not a file, such as "youtube", "link",
        // "notion" and "gdrive". The first name is far longer than the rest, which shows how a row
        // copes with text that may not fit.
        const QList<ProjectAttachment> attachments = {
            ProjectAttachment(u"Q3 brand guidelines – final approved version for all regional teams.pdf"_s, u"pdf"_s, 1258291),
            ProjectAttachment(u"script_notes.docx"_s, u"docx"_s, 48213),
            ProjectAttachment(u"audience.csv"_s, u"csv"_s, 512),
            ProjectAttachment(u"render_thumbs.py"_s, u"py"_s, 2300),
            ProjectAttachment(u"Stock_Red_car.jpg"_s, u"jpg"_s, 250000),
            ProjectAttachment(u"YouTube Video Reference"_s, u"youtube"_s, 28),
            ProjectAttachment(u"Web Resource Link"_s, u"link"_s, 31),
            ProjectAttachment(u"Notion Context"_s, u"notion"_s, 1024),
            ProjectAttachment(u"Google Drive Context"_s, u"gdrive"_s, 1024),
            ProjectAttachment(u"scan.bmp"_s, u"bmp"_s, 90000),
        };
        // Only workspaceId is named, so the attachments and skills keep their default values and
        // the section is drawn with nothing attached.
        auto *empty = new ProjectAttachmentsSection({.workspaceId = u"ws"_s});
        // Designated initializers must follow the order in which the members are declared, so
        // attachments, skills and workspaceId cannot be swapped here.
        auto *full = new ProjectAttachmentsSection(
            {.attachments = attachments,
             .skills = {skill(u"1"_s, u"Brand voice"_s, u"🎙️"_s), skill(u"2"_s, u"No emojis"_s, {}),
                        skill(u"3"_s, u"Hook first"_s, u"🪝"_s)},
             .workspaceId = u"ws"_s});
        return column({caption(u"Nothing attached"_s), empty, caption(u"Files, material and skills"_s), full}, 24);
    }));
}

} // namespace
