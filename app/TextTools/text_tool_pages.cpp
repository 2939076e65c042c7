/*
 * Fills the page table with the eight writing tools, each under its class name and with a factory
 * that builds a new page per request. Five factories ignore the arguments. The script and hook
 * pages are built first and then prefilled through startFrom, while the repurposing page takes its
 * source in the constructor.
 */
#include "TextTools/text_tool_pages.h"

#include "Routes/page_registry.h"
#include "TextTools/hashtag_and_repurpose_pages.h"
#include "TextTools/writing_tool_pages.h"

using namespace Qt::StringLiterals;

namespace pages {

namespace {

// A tool the creation console opens starts from its "initialPrompt" and "platform".
template<typename Page>
QWidget *startedFrom(Page *page, const PageArgs &args)
{
    // An absent key reads as an invalid QVariant, whose toString() is empty, and startFrom leaves
    // the form as it is for empty texts.
    page->startFrom(args.extra.value(u"initialPrompt"_s).toString(), args.extra.value(u"platform"_s).toString());
    return page;
}

} // namespace

void registerTextToolPages()
{
    registerPage(u"ScriptGeneratorPage"_s,
                 [](const PageArgs &args) -> QWidget * { return startedFrom(new ScriptGeneratorPage, args); });
    registerPage(u"IdeasGeneratorPage"_s, [](const PageArgs &) -> QWidget * { return new IdeasGeneratorPage; });
    registerPage(u"DescriptionGeneratorPage"_s, [](const PageArgs &) -> QWidget * { return new DescriptionGeneratorPage; });
    registerPage(u"HashtagGeneratorPage"_s, [](const PageArgs &) -> QWidget * { return new HashtagGeneratorPage; });
    registerPage(u"HookGeneratorPage"_s,
                 [](const PageArgs &args) -> QWidget * { return startedFrom(new HookGeneratorPage, args); });
    registerPage(u"TitleGeneratorPage"_s, [](const PageArgs &) -> QWidget * { return new TitleGeneratorPage; });
    registerPage(u"EditingAssistantPage"_s, [](const PageArgs &) -> QWidget * { return new EditingAssistantPage; });
    // "initialScript" the source text, "projectName" the badge's name; the workspace by id.
    registerPage(u"ContentRepurposingPage"_s, [](const PageArgs &args) -> QWidget * {
        // Validity keeps an absent script (nullopt) apart from one that was passed but is empty;
        // the name and the workspace id treat empty as absent.
        const auto source = args.extra.value(u"initialScript"_s);
        const QString name = args.extra.value(u"projectName"_s).toString();
        return new ContentRepurposingPage(source.isValid() ? std::optional<QString>(source.toString()) : std::nullopt,
                                          name.isEmpty() ? u"This project"_s : name,
                                          args.workspaceId.isEmpty() ? std::nullopt : std::optional<QString>(args.workspaceId));
    });
}

} // namespace pages
