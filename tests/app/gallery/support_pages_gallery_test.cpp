/*
 * Draws the feedback sheet and the legal pages as gallery pictures. The sheet is opened over the
 * window that SheetWindowFixture provides and is arranged by a callback before it is shot, while
 * the legal pages are built alone and go through gallery::render.
 */
#include "../workspace/workspace_switcher_fixture.h"

#include "Settings/feedback_sheet.h"
#include "Settings/legal_documents.h"
#include "Settings/legal_pages.h"
#include "Theme/app_theme.h"
#include "Theme/theme_controller.h"
#include "UI/Inputs/v_dropdown.h"
#include "UI/Inputs/v_field.h"
#include "Utils/detached_task.h"
#include "support/gallery.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;
using namespace testing_support;
using namespace workspace_testing;

namespace {

gallery::Options page(int height)
{
    return gallery::Options{}.withNarrowWidth(700).withWideWidth(1440).withHeight(height).withFullPage(true);
}

} // namespace

// The feedback sheet over a page of the window, in both themes, at 1440 and 700 pixels wide.
class SupportPagesGallery : public SheetWindowFixture {
protected:
    void TearDown() override
    {
        // The theme is shared by the whole process, so it is cleared for the next test. This
        // override replaces the one in the base class, which therefore has to be called explicitly
        // to take its window down.
        AppTheme::instance().clearForTesting();
        SheetWindowFixture::TearDown();
    }
    // Works in two steps handed to the base fixture: the first opens the sheet over home, the
    // second finds the open sheet and lets arrange fill it in. Opening runs detached, so the test
    // can go on to the second step while the sheet is up.
    void shootFeedback(const QString &name, const std::function<void(FeedbackSheet *)> &arrange)
    {
        shootSheetInEachLook(
            name, [this] { detached_task::runDetached(FeedbackSheet::open(home), u"gallery.feedback"_s); },
            [this, arrange] { arrange(openSheet()->findChild<FeedbackSheet *>()); });
    }
};

TEST_F(SupportPagesGallery, FeedbackSheetEmptyAndFilledIn)
{
    shootFeedback(u"feedback-sheet"_s, [](FeedbackSheet *) {});
    shootFeedback(u"feedback-sheet-filled"_s, [](FeedbackSheet *sheet) {
        sheet->findChild<VDropdown *>(u"feedbackCategory"_s)->choose(u"Report a Bug"_s);
        sheet->findChild<VField *>(u"feedbackMessage"_s)
            ->setText(u"Exporting a 4K video froze at 90% twice today.\nThe second time I had the captions panel open."_s);
    });
}

TEST_F(SupportPagesGallery, LegalHubAndDocuments)
{
    gallery::expectWritten(gallery::render(u"legal-hub"_s, [] { return new LegalHubPage; }, page(520)), 0);
    const struct {
        const char *id;
        int height;
    } documents[] = {{"privacy", 7400}, {"terms", 4200}, {"cookies", 2200}};
    for (const auto &document : documents) {
        const legal_documents::_LegalItem *item = legal_documents::find(QString::fromLatin1(document.id));
        // The builder below reads the title and body through this pointer, so an unknown id stops
        // the test here.
        ASSERT_NE(item, nullptr);
        gallery::expectWritten(gallery::render(u"legal-"_s + QString::fromLatin1(document.id),
                                      [item] { return new LegalDocumentPage(item->title, item->body); },
                                      page(document.height)), 0);
    }
}
