/*
 * Draws the knowledge base page, its add and view sheets, and the inspiration page in their main
 * states. No server is scripted: the pages are built from a sample workspace and given parsed JSON
 * through calls such as showLoaded, showFetched and showResults. Each state is therefore set
 * directly by the factory, and no test has to wait for loading. The fixture only resets the theme,
 * so every picture starts from the same look.
 */
#include "Models/workspace.h"
#include "Theme/theme_controller.h"
#include "Workspace/KnowledgeBase/add_document_sheet.h"
#include "Workspace/KnowledgeBase/document_viewer_sheet.h"
#include "Workspace/KnowledgeBase/inspiration_page.h"
#include "Workspace/KnowledgeBase/knowledge_base_page.h"
#include "support/gallery.h"

#include <QFileInfo>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// Shared by all full-page pictures. As the object is const, withHeight at a call site gives back
// separate options and leaves this height of 900 alone.
const auto kKnowledgeBaseScreen = gallery::Options{}.withFullPage(true).withHeight(900).withNarrowWidth(700).withWideWidth(1280);

// Turns a JSON array into a list of objects. Text that does not parse, or whose top level is not
// an array, gives an empty list without an error, so a typo in the samples shows up only as an
// empty page.
QList<QJsonObject> objects(const char *json)
{
    QList<QJsonObject> list;
    for (const auto &value : QJsonDocument::fromJson(json).array())
        list.append(value.toObject());
    return list;
}

Workspace sample()
{
    return Workspace::fromJson(QJsonDocument::fromJson(
        R"({"id":"w1","name":"Sunrise","niche":"Speciality coffee","connected_accounts":{"instagram":true}})").object());
}

// The six documents cover the statuses indexed, processing, failed, pending and queued. Only the
// indexed ones carry a chunk_count, and only the failed one carries an error text.
const char *kDocuments = R"([
 {"id":"1","title":"Brand voice and tone","source_type":"brand_guidelines","status":"indexed","chunk_count":4},
 {"id":"2","title":"Spring menu FAQ","source_type":"faq","status":"processing"},
 {"id":"3","title":"Q3 roastery report.pdf","source_type":"pdf","status":"failed",
  "error":"This PDF has no text to read: it may be a scanned image. Paste the text instead."},
 {"id":"4","title":"prices.xlsx","source_type":"xlsx","status":"indexed","chunk_count":2},
 {"id":"5","title":"About us","source_type":"website","status":"pending"},
 {"id":"6","title":"Supplier notes","source_type":"report","status":"queued"}
])";

// Used by both the loaded and the empty picture, so recommendations are present whether or not
// there are documents.
const char *kRecommendations = R"([
 {"source_type":"product_info","label":"Product Info","reason":"Names, prices and what sets them apart."},
 {"source_type":"previous_post","label":"Previous Posts","reason":"Posts that worked show what resonates."},
 {"source_type":"content_calendar","label":"Content Calendar","reason":"Launches and themes ahead."}
])";

class KnowledgeBaseGallery : public ::testing::Test {
protected:
    void SetUp() override { ThemeController::instance().resetForTesting(); }
};

} // namespace

TEST_F(KnowledgeBaseGallery, KnowledgeBase)
{
    gallery::expectWritten(gallery::render(u"knowledge-base-loaded"_s, [] {
        auto *page = new KnowledgeBasePage(sample(), nullptr, false);
        page->showLoaded(objects(kDocuments), objects(kRecommendations));
        return page;
    }, kKnowledgeBaseScreen));
    gallery::expectWritten(gallery::render(u"knowledge-base-empty"_s, [] {
        auto *page = new KnowledgeBasePage(sample(), nullptr, false);
        // An empty document list with recommendations is a different state from the error case
        // below, where both lists are empty and a message is passed as well.
        page->showLoaded({}, objects(kRecommendations));
        return page;
    }, kKnowledgeBaseScreen));
    gallery::expectWritten(gallery::render(u"knowledge-base-error"_s, [] {
        auto *page = new KnowledgeBasePage(sample(), nullptr, false);
        page->showLoaded({}, {}, u"Could not reach the server."_s);
        return page;
    }, kKnowledgeBaseScreen.withHeight(500)));
}

TEST_F(KnowledgeBaseGallery, Sheets)
{
    const auto sheetOptions = gallery::Options{}.withNarrowWidth(390).withWideWidth(720);
    // The first element spells out std::pair so that the list has a type; the others are converted
    // to it. The names are plain character strings, which is why they are wrapped in
    // QLatin1StringView before being joined to the picture name.
    for (const auto &[name, mode] : {std::pair{"file", AddMode::file}, {"text", AddMode::text}, {"url", AddMode::url}}) {
        gallery::expectWritten(gallery::render(u"kb-add-sheet-"_s + QLatin1StringView(name), [mode] {
            AddDocumentDraft draft;
            draft.mode = mode;
            // File mode gets the source type "pdf" and no title, as if no file had been chosen
            // yet. Text and URL modes both get "faq" and the title "Delivery days".
            draft.sourceType = mode == AddMode::file ? u"pdf"_s : u"faq"_s;
            draft.title = mode == AddMode::file ? QString() : u"Delivery days"_s;
            draft.content = u"We deliver on Fridays."_s;
            return new AddDocumentSheet(u"w1"_s, draft, {});
        }, sheetOptions));
    }
    // The two chunks are the two paragraphs of full_text, and chunk_count is 2 to match. The \n
    // pairs are left alone by the raw string and become line breaks when the JSON is parsed.
    const auto document = QJsonDocument::fromJson(R"({"id":"1","title":"Brand voice and tone","source_type":"brand_guidelines",
        "status":"indexed","full_text":"Warm, plain and short. We say coffee, never beverage.\n\nAvoid exclamation marks.",
        "chunks":[{"chunk_index":0,"content":"Warm, plain and short. We say coffee, never beverage."},
                  {"chunk_index":1,"content":"Avoid exclamation marks."}],
        "chunk_count":2,"created_at":"2026-03-01T09:30:00Z"})").object();
    for (const bool editing : {false, true}) {
        gallery::expectWritten(gallery::render(editing ? u"kb-document-editor"_s : u"kb-document-viewer"_s, [document, editing] {
            auto *viewer = new DocumentViewerSheet(u"w1"_s, document, {}, nullptr, false);
            // The document is filled in before editing is switched, so setEditing(true) works on a
            // sheet that already holds the full text.
            viewer->showFetched(document);
            viewer->setEditing(editing);
            return viewer;
        }, gallery::Options{}.withNarrowWidth(390).withWideWidth(860)));
    }
}

TEST_F(KnowledgeBaseGallery, Inspiration)
{
    // No results are passed, so this is the page as it looks before a search.
    gallery::expectWritten(gallery::render(u"inspiration-prompt"_s, [] { return new InspirationPage(sample()); }, kKnowledgeBaseScreen));
    gallery::expectWritten(gallery::render(u"inspiration-results"_s, [] {
        auto *page = new InspirationPage(sample());
        // Each result has fewer fields than a complete one: the first has all four, the second has
        // no account or source_note, and the third has only an account.
        page->showResults(objects(R"([
          {"account":"@quietcrumb.bakery","content_type":"Reel, 15 seconds","pattern":"Silent close-ups of dough being shaped, cut to a beat.","source_note":"Sample data: an invented account from the studio's built-in catalogue, not a live search."},
          {"content_type":"Carousel","pattern":"Each slide states a myth and busts it."},
          {"account":"@liftwithlena"}
        ])"));
        return page;
    }, kKnowledgeBaseScreen));
    gallery::expectWritten(gallery::render(u"inspiration-empty"_s, [] {
        auto *page = new InspirationPage(sample());
        // Passing an empty list is not the same as skipping the call: it puts the page in the
        // state after a search that found nothing.
        page->showResults({});
        return page;
    }, kKnowledgeBaseScreen.withHeight(600)));
}
