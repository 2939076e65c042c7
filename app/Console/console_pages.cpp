/*
 * Makes the console and the voice cloning modal available by page name, and tells VField which
 * button to build for each prompt tool. The registered lambdas are factories that build a new
 * widget per call.
 */
#include "Console/console_pages.h"

#include "Components/magic_prompt_button.h"
#include "Components/mic_input_button.h"
#include "Components/prompt_history_button.h"
#include "Console/creation_console.h"
#include "Console/voice_cloning_modal.h"
#include "Routes/page_registry.h"
#include "UI/Inputs/v_field.h"

using namespace Qt::StringLiterals;

void registerConsolePages()
{
    pages::registerPage(u"CreationConsole"_s, [](const pages::PageArgs &args) -> QWidget * {
        // The key is the one under which CreationConsole itself hands a workspace on. Without such
        // an entry the variant does not convert and the console gets none; it then uses the active
        // workspace when it opens the timeline editor.
        const QVariant workspace = args.extra.value(u"workspace"_s);
        return new CreationConsole(nullptr, workspace.canConvert<Workspace>() ? std::optional(workspace.value<Workspace>())
                                                                              : std::nullopt);
    });
    // Opened in a sheet; the sheet's result is the chosen voice as a map.
    pages::registerPage(u"VoiceCloningModal"_s, [](const pages::PageArgs &) -> QWidget * { return new VoiceCloningModal; });
    VField::setPromptToolFactory([](VField *field, PromptTool tool, const QString &taskType, int iconSize) -> QWidget * {
        const PromptField target(field->editor());
        switch (tool) {
        case PromptTool::history: return new PromptHistoryButton(target, taskType, field);
        case PromptTool::improver: return new MagicPromptButton(target, taskType, std::nullopt, field);
        case PromptTool::dictation: return new MicInputButton(target, iconSize, u"Speak instead of typing"_s, {}, field);
        }
        return nullptr;
    });
}
