#include "Settings/support_pages.h"

#include "Routes/page_registry.h"
#include "Services/State/feedback_prompt_service.h"
#include "Settings/feedback_sheet.h"
#include "Settings/legal_documents.h"
#include "Settings/legal_pages.h"
#include "Utils/detached_task.h"

using namespace Qt::StringLiterals;

namespace pages {

void registerSupportPages()
{
    registerOpener(u"FeedbackSheet"_s, [](QWidget *context, const OpenArgs &) {
        detached_task::runDetached(FeedbackSheet::open(context), u"FeedbackSheet.open"_s);
        // Opening the form already counts as sharing: the in-app prompt stops whether or not
        // anything is sent.
        detached_task::runDetached(FeedbackPromptService::markShared(), u"FeedbackPromptService.markShared"_s);
    });
    registerPage(u"LegalHubPage"_s, [](const PageArgs &) -> QWidget * { return new LegalHubPage; });
    // One document by its id in "document": "privacy", "terms" or "cookies".
    registerPage(u"LegalDocumentPage"_s, [](const PageArgs &args) -> QWidget * {
        const auto *item = legal_documents::find(args.extra.value(u"document"_s).toString());
        return item ? new LegalDocumentPage(item->title, item->body) : nullptr;
    });
}

} // namespace pages
