/*
 * Registers the media tool screens under string keys, each with a factory that builds a new widget
 * on every call and ignores its arguments. The widgets are created without a parent, so whoever
 * calls a factory must take ownership. The keys are plain text, so renaming a class does not
 * change its key.
 */
#include "Media/media_pages.h"

#include "Media/caption_generator_page.h"
#include "Media/image_tool_pages.h"
#include "Media/music_suggester_page.h"
#include "Media/voiceover_generator_page.h"
#include "Routes/page_registry.h"

using namespace Qt::StringLiterals;

namespace pages {

void registerMediaPages()
{
    registerPage(u"TextToImagePage"_s, [](const PageArgs &) -> QWidget * { return new TextToImagePage; });
    registerPage(u"ImageToImagePage"_s, [](const PageArgs &) -> QWidget * { return new ImageToImagePage; });
    registerPage(u"AspectRatioPage"_s, [](const PageArgs &) -> QWidget * { return new AspectRatioPage; });
    registerPage(u"RemoveBgPage"_s, [](const PageArgs &) -> QWidget * { return new RemoveBgPage; });
    registerPage(u"CaptionGeneratorPage"_s, [](const PageArgs &) -> QWidget * { return new CaptionGeneratorPage; });
    registerPage(u"MusicSuggesterPage"_s, [](const PageArgs &) -> QWidget * { return new MusicSuggesterPage; });
    registerPage(u"VoiceoverGeneratorPage"_s, [](const PageArgs &) -> QWidget * { return new VoiceoverGeneratorPage; });
}

} // namespace pages
