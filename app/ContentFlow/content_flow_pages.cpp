#include "ContentFlow/content_flow_pages.h"

#include "ContentFlow/platform_picker_page.h"
#include "ContentFlow/questions_page.h"
#include "ContentFlow/result_page.h"
#include "LongForm/long_form_pages.h"
#include "Routes/page_registry.h"

#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace pages {

void registerContentFlowPages()
{
    // "workspace" a Workspace; "initialPrompt" the description to start from; "attachedFiles"
    // the paths of files to attach; "platform" the platform already chosen.
    registerPage(u"PlatformPickerPage"_s, [](const PageArgs &args) -> QWidget * {
        return new PlatformPickerPage(workspaceOf(args), optionalText(args, u"initialPrompt"_s),
                                      args.extra.value(u"attachedFiles"_s).toStringList(),
                                      args.extra.value(u"platform"_s).toString());
    });
    // "description", "contentType" (ZodezerOvudType), "workspace", "fixedQuestions", "aiQuestions".
    registerPage(u"ZodezerOvudQuestionsPage"_s, [](const PageArgs &args) -> QWidget * {
        return new ZodezerOvudQuestionsPage(args.extra.value(u"description"_s).toString(),
                                            args.extra.value(u"contentType"_s).value<ZodezerOvudType>(),
                                            workspaceOf(args),
                                            args.extra.value(u"fixedQuestions"_s).value<QList<FixedQuestion>>(),
                                            args.extra.value(u"aiQuestions"_s).toStringList());
    });
    // "contentType", "variantRecords" (maps), "workspace", "source" (the table), "embedded", "saved"
    // (false when incognito mode kept no record).
    registerPage(u"ZodezerOvudResultPage"_s, [](const PageArgs &args) -> QWidget * {
        QList<QJsonObject> records;
        for (const QVariant &record : args.extra.value(u"variantRecords"_s).toList())
            records.append(QJsonObject::fromVariantMap(record.toMap()));
        const auto kept = args.extra.value(u"saved"_s, true).toBool() ? ZodezerOvudKept::Saved : ZodezerOvudKept::NotSaved;
        auto *page = new ZodezerOvudResultPage(args.extra.value(u"contentType"_s).value<ZodezerOvudType>(), records,
                                               workspaceOf(args), args.extra.value(u"source"_s).toString(), kept);
        page->setEmbedded(args.extra.value(u"embedded"_s).toBool());
        return page;
    });
}

} // namespace pages
