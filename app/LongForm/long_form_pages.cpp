/*
 * Connects page names to factories that build the long-form widgets from a loosely typed argument
 * map. Each factory reads its values from args.extra by key, converts them and passes them to a
 * constructor. The two helpers keep an absent value apart from a real one where the page needs to
 * know the difference.
 */
#include "LongForm/long_form_pages.h"

#include "LongForm/building_video_page.h"
#include "LongForm/format_picker_page.h"
#include "LongForm/long_form_wizard_page.h"
#include "LongForm/plan_review_page.h"
#include "LongForm/timeline_editor_page.h"
#include "Routes/page_registry.h"

using namespace Qt::StringLiterals;

namespace pages {

std::optional<Workspace> workspaceOf(const PageArgs &args)
{
    const auto value = args.extra.value(u"workspace"_s);
    // Without this check, value() would return a default-constructed Workspace for a missing or
    // foreign value, and the page would take it for a real one.
    if (value.canConvert<Workspace>())
        return value.value<Workspace>();
    return std::nullopt;
}

std::optional<QString> optionalText(const PageArgs &args, const QString &key)
{
    const auto value = args.extra.value(key);
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    // An empty text is still a value: "" comes back as "", not as nullopt.
    return value.toString();
}

void registerLongFormPages()
{
    // "platform" is a ContentPlatform; "initialPrompt" a text.
    registerPage(u"FormatPickerPage"_s, [](const PageArgs &args) -> QWidget * {
        return new FormatPickerPage(args.extra.value(u"platform"_s).value<ContentPlatform>(), workspaceOf(args),
                                    optionalText(args, u"initialPrompt"_s));
    });
    registerPage(u"LongFormWizardPage"_s, [](const PageArgs &args) -> QWidget * {
        // A missing description arrives as "", so the page cannot tell absent from empty.
        return new LongFormWizardPage(workspaceOf(args), args.extra.value(u"initialDescription"_s).toString());
    });
    registerPage(u"PlanReviewPage"_s, [](const PageArgs &args) -> QWidget * {
        return new PlanReviewPage(args.extra.value(u"plan"_s).value<VideoPlan>(), workspaceOf(args));
    });
    registerPage(u"BuildingVideoPage"_s, [](const PageArgs &args) -> QWidget * {
        // Missing texts become "" and a missing or unreadable sceneCount becomes 0.
        return new BuildingVideoPage(args.extra.value(u"planId"_s).toString(), workspaceOf(args),
                                     args.extra.value(u"table"_s).toString(), args.extra.value(u"id"_s).toString(),
                                     args.extra.value(u"sceneCount"_s).toInt());
    });
    registerPage(u"TimelineEditorPage"_s, [](const PageArgs &args) -> QWidget * {
        return new TimelineEditorPage(args.extra.value(u"videoPlanId"_s).toString(), workspaceOf(args),
                                      optionalText(args, u"videoLink"_s), args.extra.value(u"recordTable"_s).toString(),
                                      args.extra.value(u"recordId"_s).toString(), {});
    });
}

} // namespace pages
