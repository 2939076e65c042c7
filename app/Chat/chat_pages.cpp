/*
 * Fills the page table with two factories, each building its widget from the loosely typed extras
 * that come with a route.
 */
#include "Chat/chat_pages.h"

#include "Chat/chat_list_page.h"
#include "Chat/chat_page.h"
#include "Routes/page_registry.h"

using namespace Qt::StringLiterals;

void registerChatPages()
{
    pages::registerPage(u"ChatListPage"_s, [](const pages::PageArgs &args) -> QWidget * {
        return new ChatListPage(args.extra.value(u"workspace"_s).value<Workspace>());
    });
    pages::registerPage(u"ChatPage"_s, [](const pages::PageArgs &args) -> QWidget * {
        // An absent key gives an invalid QVariant and so nullopt, while a prompt that is present
        // but empty still reaches ChatPage as an empty string.
        const QVariant prompt = args.extra.value(u"initialPrompt"_s);
        return new ChatPage(args.extra.value(u"workspace"_s).value<Workspace>(), args.extra.value(u"conversationId"_s).toString(),
                            args.extra.value(u"title"_s).toString(),
                            prompt.isValid() ? std::optional(prompt.toString()) : std::nullopt);
    });
}
