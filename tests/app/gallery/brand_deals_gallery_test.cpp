/*
 * Renders the brand deals dashboard, list and editor to gallery pictures from records held by an
 * in-process backend. SetUp signs in a new user, creates a workspace, stores a table of deals
 * through the real API services and attaches two files to the first deal. The tests then only open
 * pages by workspace, and for the editor by deal id, and wait for loading to end before the
 * picture is taken.
 */
#include "Growth/BrandDeals/brand_deal_detail_page.h"
#include "Growth/BrandDeals/brand_deals_dashboard_page.h"
#include "Growth/BrandDeals/brand_deals_list_page.h"
#include "Services/Api/api_service.h"
#include "Services/Api/brand_deals_service.h"
#include "Services/Backend/api_config.h"
#include "Services/State/studio_privacy_service.h"
#include "Services/Storage/preferences.h"
#include "Theme/theme_controller.h"
#include "support/fake_facilities.h"
#include "support/fake_identity_client.h"
#include "support/gallery.h"
#include "support/in_process_backend.h"
#include "support/task_runner.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// A workspace with deals at every stage, in three currencies, one of them with its files.
class BrandDealsGallery : public ::testing::Test {
protected:
    void SetUp() override
    {
        // There is nothing to clear after reopening, because each test gets a new fixture and with
        // it a new temporary directory.
        Preferences::instance().reopen(dir.filePath(u"preferences.ini"_s));
        ThemeController::instance().resetForTesting();
        StudioPrivacyService::instance().resetForTesting();
        installFakeFacilities();
        ApiConfig::setBaseUrlForTesting(backend.baseUrl());
        const auto user = backend.createUser();
        // The sign-in comes after the address is set and before the first API call, so the
        // workspace and deals are created as this user.
        identity->signInAs(user.uid, user.idToken);
        workspace = runTask(ApiService::createWorkspace(QJsonObject{{u"name"_s, u"Northwind Studio"_s}}));
        const QDate today = QDate::currentDate();
        // The table keeps pointers to string literals, which live for the whole program, and gives
        // start dates as day offsets from today. An offset of 6 is next week or so, -30 is about a
        // month ago.
        struct Deal { const char16_t *brand; const char16_t *campaign; double value; const char16_t *currency;
                      const char16_t *status; const char16_t *payment; int startsIn; };
        // The order matters: the first row becomes firstDeal and receives the files below, which
        // are named after it. A new row should go further down.
        const Deal deals[] = {
            {u"Acme Audio", u"Spring Launch", 1500, u"USD", u"confirmed", u"unpaid", 6},
            {u"Bolt Drinks", u"Summer Tour", 980, u"EUR", u"in_progress", u"invoiced", 12},
            {u"Cedar Outdoors", u"Trail Series", 2400, u"GBP", u"completed", u"paid", -30},
            {u"Dune Cosmetics", u"Glow Week", 650, u"USD", u"negotiating", u"unpaid", 20},
            {u"Echo Games", u"Launch Stream", 3200, u"USD", u"paid", u"paid", -60},
            {u"Fable Books", u"Reading Club", 400, u"EUR", u"lead", u"unpaid", 40},
            {u"Grove Coffee", u"Morning Ritual", 720, u"USD", u"cancelled", u"unpaid", 0},
        };
        for (const Deal &d : deals) {
            // The fields that do not vary are the same for each deal. One deliverable is approved
            // and the other pending, so the editor has both states to show.
            QJsonObject fields{{u"brand_name"_s, QString::fromUtf16(d.brand)},
                               {u"campaign_name"_s, QString::fromUtf16(d.campaign)},
                               {u"deal_value"_s, d.value}, {u"currency"_s, QString::fromUtf16(d.currency)},
                               {u"status"_s, QString::fromUtf16(d.status)},
                               {u"payment_status"_s, QString::fromUtf16(d.payment)},
                               {u"start_date"_s, today.addDays(d.startsIn).toString(Qt::ISODate)},
                               {u"platforms"_s, QJsonArray{u"instagram"_s, u"youtube"_s}},
                               {u"brand_contact"_s, QJsonObject{{u"name"_s, u"Dana Reyes"_s}, {u"email"_s, u"dana@example.com"_s}}},
                               {u"deliverables"_s, QJsonArray{
                                    QJsonObject{{u"description"_s, u"1 Instagram Reel"_s}, {u"status"_s, u"approved"_s}},
                                    QJsonObject{{u"description"_s, u"1 YouTube integration"_s}, {u"status"_s, u"pending"_s}}}}};
            // Each deal is created in turn and its id is read from the answer, so a later step can
            // refer to a stored deal.
            const QString id = runTask(BrandDealsService::createDeal(fields, workspace)).value(u"id"_s).toString();
            // Only the first id is kept; later rounds find it set and leave it alone.
            if (firstDeal.isEmpty())
                firstDeal = id;
        }
        // The upload takes a path, so the contract must exist on disk. Its content is just a PDF
        // header and a comment line, enough to stand as a small file.
        const QString contract = file(u"Acme contract.pdf"_s, "%PDF-1.4\n% contract\n");
        // Both uploads need a stored deal, so they come after the loop has set firstDeal.
        runTask(BrandDealsService::uploadContract(contract, firstDeal, u"Acme contract.pdf"_s, workspace));
        const QString brief = file(u"campaign-brief.txt"_s, "Two reels and a story.\n");
        runTask(BrandDealsService::addAttachment(brief, firstDeal, u"campaign-brief.txt"_s, workspace));
    }
    void TearDown() override
    {
        // Cleared while the backend is still alive, since the members are destroyed only after
        // TearDown.
        ApiConfig::setBaseUrlForTesting({});
        StudioPrivacyService::instance().resetForTesting();
    }

    // Writes the bytes to a file in the temporary directory and returns its path. The file is
    // closed when the local object goes out of scope, so the data is flushed before the caller
    // uploads it. A failed open marks the test as failed but does not stop it.
    QString file(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return path;
    }
    static gallery::Options screen(int height)
    {
        return gallery::Options{}.withFullPage(true).withNarrowWidth(700).withWideWidth(1440).withHeight(height);
    }
    // Works for each page type that has isLoading(), and returns a plain QWidget so the builders
    // all have the same result type. A wait that runs out still returns the page.
    template<typename Page>
    static QWidget *settled(Page *page)
    {
        (void)waitUntil([page] { return !page->isLoading(); });
        return page;
    }

    // Declared first and so destroyed last, after the backend and the identity client.
    QTemporaryDir dir;
    ScopedFakeIdentity identity;
    InProcessBackend backend;
    QString workspace;
    QString firstDeal;
};

} // namespace

TEST_F(BrandDealsGallery, Dashboard)
{
    gallery::expectWritten(gallery::render(u"brand-deals-dashboard"_s,
                                  [this] { return settled(new BrandDealsDashboardPage(workspace)); }, screen(1100)));
}

TEST_F(BrandDealsGallery, DealList)
{
    gallery::expectWritten(gallery::render(u"brand-deals-list"_s, [this] { return settled(new BrandDealsListPage(workspace)); },
                                  screen(1000)));
    BrandDealsListPage::Opening opening;
    // Of the seven stored deals only Fable Books is a lead, so the filtered list should hold one
    // row, which is why half the height is enough.
    opening.status = u"lead"_s;
    gallery::expectWritten(gallery::render(u"brand-deals-list-filtered"_s,
                                  [this, opening] { return settled(new BrandDealsListPage(workspace, opening)); },
                                  screen(500)));
}

TEST_F(BrandDealsGallery, DealEditor)
{
    // Without a deal id the editor opens for a new deal; the same page class serves the next
    // picture with a stored one.
    gallery::expectWritten(gallery::render(u"brand-deal-new"_s,
                                  [this] { return settled(new BrandDealDetailPage(workspace, std::nullopt)); },
                                  screen(1250)));
    // The first deal is the one with a contract and an attachment, so its editor shows the file
    // sections filled and needs more height.
    gallery::expectWritten(gallery::render(u"brand-deal-saved"_s,
                                  [this] { return settled(new BrandDealDetailPage(workspace, firstDeal)); },
                                  screen(1900)));
}
