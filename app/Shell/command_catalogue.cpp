/*
 * Builds the list of commands a palette can offer and answers searches over it. Fixed tables of
 * quick actions, tools and navigation entries are made once on first use and then only read;
 * build() drops the entries whose page is not available, turns the rest into items with a ready
 * onExecute, and puts one row per workspace after the quick actions. filterItems() then ranks such
 * a list against a typed query. The items hold copies of the workspace data and handlers they were
 * built with, so a change of active workspace or of handlers needs a new build(). The id strings
 * tie the parts together: pageOf() and paletteIdToToolName() look commands up by the same ids the
 * tables give them.
 */
#include "Shell/command_catalogue.h"

#include "Theme/accent_tokens.h"
#include "Theme/theme_controller.h"

#include <QHash>
#include <QVariant>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// What running a command does. Only openPage uses the page and args of its FixedCommand; each of
// the others maps to one handler in Actions and ignores both. A new value needs a case in
// itemFrom(), or its items get no onExecute, and a look at available(), which lets unknown kinds
// through.
enum class Act { openPage, copyLastPrompt, openPromptHistory, toggleTheme, openSettings };
// workspaceValue: the active workspace itself, as "workspace", for pages that read it whole.
enum class Args { none, workspaceId, briefWorkspace, workspaceValue };

// One row of the static tables, free of workspace and handlers, so the same row serves each
// build(). itemFrom() joins it with the current state to make the item that is shown.
struct FixedCommand {
    // Must be unique across the three tables, since pageOf() stops at the first match. Changing
    // one also changes what paletteIdToToolName() returns for it.
    QString id{};
    QString title{};
    QString subtitle{};
    // Has to be written in lower case: matchRank() lowers the query, the title and the subtitle
    // but compares keywords as they stand, so a capital letter here could never match.
    QStringList keywords{};
    AppIcon icon = AppIcon::star;
    // Holds a finished colour rather than a token. It is looked up while the static table is being
    // filled, so the lookup runs once per row and not at each build().
    QColor accent{};
    CommandCategory category = CommandCategory::quickActions;
    std::optional<QString> keyHint{};
    // openPage is the default that tool() and nav() rely on, as neither sets an action itself.
    Act action = Act::openPage;
    // Stays empty for commands that open no page; pageOf() then returns an empty string for them,
    // the same answer it gives for an unknown id.
    QString page{};
    // Which workspace data itemFrom() packs into the page arguments. It has no effect unless
    // action is openPage.
    Args args = Args::none;
};

// Display text only; nothing here binds a key to it.
const QString kEnterHint = u"↵ Enter"_s;

// Makes a quick action, the one kind of row that chooses its own action and key hint. There is no
// Args parameter, so a page opened from here gets no workspace data. The strings are taken by
// value and moved, which lets the literals in the table pass through without a deep copy.
FixedCommand quick(QString id, QString title, QString subtitle, QStringList keywords, AppIcon icon,
                   AccentToken accent, std::optional<QString> hint, Act action, QString page = {})
{
    FixedCommand c;
    c.id = std::move(id);
    c.title = std::move(title);
    c.subtitle = std::move(subtitle);
    c.keywords = std::move(keywords);
    c.icon = icon;
    c.accent = accentColor(accent);
    c.category = CommandCategory::quickActions;
    c.keyHint = std::move(hint);
    c.action = action;
    c.page = std::move(page);
    return c;
}

// Makes a tool row, which opens its page through the default action and carries no key hint. Pass
// args when the page needs the workspace; left out, the page is opened with default arguments.
FixedCommand tool(QString id, QString title, QString subtitle, QStringList keywords, AppIcon icon,
                  AccentToken accent, QString page, Args args = Args::none)
{
    FixedCommand c;
    c.id = std::move(id);
    c.title = std::move(title);
    c.subtitle = std::move(subtitle);
    c.keywords = std::move(keywords);
    c.icon = icon;
    c.accent = accentColor(accent);
    c.category = CommandCategory::tools;
    c.page = std::move(page);
    c.args = args;
    return c;
}

// Same as tool() but filed under the settings category, which also covers plain navigation such as
// Home and Chat.
FixedCommand nav(QString id, QString title, QString subtitle, QStringList keywords, AppIcon icon,
                 AccentToken accent, QString page, Args args = Args::none)
{
    FixedCommand c;
    c.id = std::move(id);
    c.title = std::move(title);
    c.subtitle = std::move(subtitle);
    c.keywords = std::move(keywords);
    c.icon = icon;
    c.accent = accentColor(accent);
    c.category = CommandCategory::settings;
    c.page = std::move(page);
    c.args = args;
    return c;
}

// The order written here is the order build() emits and the order filterItems() keeps between
// equal ranks. As a function-local static the list is filled on the first call, thread-safely, and
// the reference stays valid for the rest of the program, which pageOf() needs when it takes its
// address.
const QList<FixedCommand> &quickActions()
{
    static const QList<FixedCommand> list = {
        quick(u"copy_last_prompt"_s, u"Copy Last Prompt"_s,
              u"Copies the most recent prompt from your studio history to clipboard"_s,
              {u"copy"_s, u"last"_s, u"prompt"_s, u"history"_s, u"clipboard"_s, u"recent"_s},
              AppIcon::copy, AccentToken::violet, kEnterHint, Act::copyLastPrompt),
        quick(u"attach_skill"_s, u"Attach Skill"_s,
              u"Configure custom AI prompt instructions, formulas, and skills"_s,
              {u"attach"_s, u"skill"_s, u"custom"_s, u"instructions"_s, u"rules"_s, u"persona"_s, u"skills"_s},
              AppIcon::sparkles, AccentToken::amber, kEnterHint, Act::openPage, u"SkillsHubPage"_s),
        quick(u"audio_voice_settings"_s, u"Audio & Voice Settings"_s,
              u"Configure Rizad Orid dictation, Whisper API, and device STT engines"_s,
              {u"audio"_s, u"voice"_s, u"wispr"_s, u"whisper"_s, u"dictation"_s, u"speech"_s, u"microphone"_s, u"mic"_s},
              AppIcon::mic, AccentToken::mint, kEnterHint, Act::openPage, u"VoiceDictationSettingsPage"_s),
        quick(u"studio_insights"_s, u"Studio Insights & Activity"_s,
              u"View output velocity, hours saved, weekly activity & streak heatmap"_s,
              {u"insights"_s, u"analytics"_s, u"streak"_s, u"heatmap"_s, u"velocity"_s, u"output"_s,
               u"creations"_s, u"assets"_s, u"options"_s, u"history"_s},
              AppIcon::diagnostics, AccentToken::sky, kEnterHint, Act::openPage, u"InsightsPage"_s),
        quick(u"prompt_history"_s, u"Open Prompt History"_s,
              u"Browse previous prompt iterations and roll back changes"_s,
              {u"prompt"_s, u"history"_s, u"rollback"_s, u"previous"_s, u"undo"_s, u"recent"_s},
              AppIcon::history, AccentToken::lavender, std::nullopt, Act::openPromptHistory),
        quick(u"toggle_theme"_s, u"Toggle Dark / Light Theme"_s, u"Switch studio UI between Dark and Light mode"_s,
              {u"theme"_s, u"dark"_s, u"light"_s, u"mode"_s, u"appearance"_s},
              AppIcon::lightbulb, AccentToken::sun, std::nullopt, Act::toggleTheme),
    };
    return list;
}

// A new tool should keep the "tool_" prefix, because paletteIdToToolName() recognises ids outside
// namedTools() by it alone. The last argument depends on what the page takes: workspaceId always
// yields an id, with a default when no workspace is active, while workspaceValue yields nothing at
// all in that case.
const QList<FixedCommand> &tools()
{
    static const QList<FixedCommand> list = {
        tool(u"tool_script"_s, u"New Script"_s, u"High-converting viral video & social script writer"_s,
             {u"new"_s, u"script"_s, u"writer"_s, u"video"_s, u"youtube"_s, u"tiktok"_s, u"reels"_s, u"text"_s},
             AppIcon::edit, AccentToken::violet, u"ScriptGeneratorPage"_s),
        tool(u"tool_remove_bg"_s, u"Remove BG"_s, u"Instant AI background removal for photos and thumbnails"_s,
             {u"remove"_s, u"bg"_s, u"background"_s, u"transparent"_s, u"cutout"_s, u"eraser"_s, u"image"_s},
             AppIcon::image, AccentToken::mint, u"RemoveBgPage"_s),
        tool(u"tool_video_ideas"_s, u"Video Ideas"_s, u"Viral content ideation engine backed by YouTube & TikTok trends"_s,
             {u"video"_s, u"ideas"_s, u"viral"_s, u"brainstorm"_s, u"topics"_s, u"creator"_s, u"hooks"_s},
             AppIcon::lightbulb, AccentToken::amber, u"IdeasGeneratorPage"_s),
        tool(u"tool_captions"_s, u"Auto Captions"_s, u"Burn kinetic animated captions with word-level sync"_s,
             {u"auto"_s, u"captions"_s, u"subtitles"_s, u"kinetic"_s, u"burn"_s, u"srt"_s, u"video"_s},
             AppIcon::forum, AccentToken::sky, u"CaptionGeneratorPage"_s),
        tool(u"tool_text_to_image"_s, u"Text to Image"_s, u"Ultra-realistic 4K AI image generator with Flux and Imagen"_s,
             {u"text"_s, u"image"_s, u"generator"_s, u"flux"_s, u"imagen"_s, u"photos"_s, u"art"_s, u"draw"_s},
             AppIcon::image, AccentToken::magenta, u"TextToImagePage"_s),
        tool(u"tool_voiceover"_s, u"Voiceover (TTS)"_s, u"Natural neural voiceovers in 50+ accents and languages"_s,
             {u"voiceover"_s, u"tts"_s, u"text to speech"_s, u"voice"_s, u"audio"_s, u"actor"_s, u"elevenlabs"_s},
             AppIcon::mic, AccentToken::coral, u"VoiceoverGeneratorPage"_s),
        tool(u"tool_faceless_video"_s, u"Faceless Video Gen"_s, u"Autonomous pipeline: script, voiceover, stock footage & subtitles"_s,
             {u"faceless"_s, u"video"_s, u"gen"_s, u"generator"_s, u"shorts"_s, u"reels"_s, u"b-roll"_s, u"full video"_s},
             AppIcon::video, AccentToken::violet, u"FacelessVideoPage"_s),
        tool(u"tool_motion_graphics"_s, u"Motion Graphics"_s, u"Studio kinetic typography, lower thirds, and Remotion animations"_s,
             {u"motion"_s, u"graphics"_s, u"remotion"_s, u"animation"_s, u"typography"_s, u"kinetic"_s, u"lower thirds"_s},
             AppIcon::magicWand, AccentToken::mint, u"MotionGraphicsPage"_s),
        tool(u"tool_avatar_studio"_s, u"Zirazu Voruzu"_s, u"Digital twin talking avatars with ultra-smooth lip sync"_s,
             {u"avatar"_s, u"studio"_s, u"talking"_s, u"digital twin"_s, u"presenter"_s, u"lip sync"_s},
             AppIcon::user, AccentToken::amber, u"AvatarStudioPage"_s),
        tool(u"tool_storyboard_studio"_s, u"Storyboard Studio"_s, u"Visual scene-by-scene planning, shot lists, and pacing marks"_s,
             {u"storyboard"_s, u"studio"_s, u"scene"_s, u"shot list"_s, u"director"_s, u"pacing"_s},
             AppIcon::camera, AccentToken::sky, u"StoryboardStudioPage"_s),
        tool(u"tool_viral_cloner"_s, u"Viral Video Cloner"_s, u"Deconstruct any top-performing viral video and remake it for your niche"_s,
             {u"viral"_s, u"cloner"_s, u"remake"_s, u"breakdown"_s, u"clone"_s, u"competitor"_s, u"tiktok"_s},
             AppIcon::copy, AccentToken::magenta, u"ViralVideoClonerPage"_s),
        tool(u"tool_product_to_video"_s, u"Product to Video"_s, u"Generate high-converting e-commerce ad videos directly from a product URL"_s,
             {u"product"_s, u"video"_s, u"ad"_s, u"ecommerce"_s, u"shopify"_s, u"amazon"_s, u"commercial"_s},
             AppIcon::briefcase, AccentToken::coral, u"ProductToVideoPage"_s),
        tool(u"tool_timeline_editor"_s, u"Timeline Editor"_s, u"Cloud multi-track editor for trimming, stitching, and media sequencing"_s,
             {u"timeline"_s, u"editor"_s, u"video editor"_s, u"cut"_s, u"trim"_s, u"splice"_s, u"tracks"_s},
             AppIcon::video, AccentToken::violet, u"MultiTrackTimelineEditorPage"_s),
        tool(u"tool_viral_hooks"_s, u"Viral Hook Generator"_s, u"Craft 3-second retention hooks to maximize watch time"_s,
             {u"hook"_s, u"generator"_s, u"hooks"_s, u"retention"_s, u"watch time"_s, u"first 3 seconds"_s},
             AppIcon::magicWand, AccentToken::mint, u"HookGeneratorPage"_s),
        tool(u"tool_bg_music"_s, u"Background Music"_s, u"AI background scoring tailored to your video tone and pacing"_s,
             {u"music"_s, u"background"_s, u"audio"_s, u"soundtrack"_s, u"sound"_s, u"score"_s},
             AppIcon::musicNote, AccentToken::amber, u"MusicSuggesterPage"_s),
        tool(u"tool_title_gen"_s, u"Title & SEO Generator"_s, u"Algorithmic click-through titles with search volume optimization"_s,
             {u"title"_s, u"seo"_s, u"youtube"_s, u"headline"_s, u"click through"_s, u"ctr"_s},
             AppIcon::star, AccentToken::sky, u"TitleGeneratorPage"_s),
        tool(u"tool_image_to_image"_s, u"Image to Image"_s, u"Restyle, remix, and generate variations from reference images"_s,
             {u"image"_s, u"variation"_s, u"restyle"_s, u"remix"_s, u"filter"_s, u"photo"_s},
             AppIcon::image, AccentToken::magenta, u"ImageToImagePage"_s),
        tool(u"tool_aspect_ratio"_s, u"Aspect Ratio Expansion"_s, u"Outpaint and resize images seamlessly across horizontal and vertical ratios"_s,
             {u"aspect"_s, u"ratio"_s, u"resize"_s, u"outpaint"_s, u"expand"_s, u"9:16"_s, u"16:9"_s, u"1:1"_s},
             AppIcon::explore, AccentToken::coral, u"AspectRatioPage"_s),
        tool(u"tool_description"_s, u"Description Generator"_s, u"Generate rich, engaging video descriptions with timestamps and links"_s,
             {u"description"_s, u"copy"_s, u"youtube"_s, u"caption"_s, u"details"_s, u"timestamps"_s},
             AppIcon::edit, AccentToken::violet, u"DescriptionGeneratorPage"_s),
        tool(u"tool_hashtags"_s, u"Hashtag Generator"_s, u"Curate high-performing broad and niche tags for distribution"_s,
             {u"hashtag"_s, u"tags"_s, u"instagram"_s, u"tiktok"_s, u"keywords"_s, u"explore"_s},
             AppIcon::hashTag, AccentToken::mint, u"HashtagGeneratorPage"_s),
        tool(u"tool_editing_assistant"_s, u"Editing Assistant"_s, u"Generate pacing guides, cut lists, sound effects, and B-roll notes"_s,
             {u"editing"_s, u"assistant"_s, u"cut"_s, u"b-roll"_s, u"sfx"_s, u"pacing"_s, u"editor"_s},
             AppIcon::build, AccentToken::amber, u"EditingAssistantPage"_s),
        tool(u"tool_teleprompter"_s, u"Teleprompter"_s, u"Auto-scrolling prompt prompter with speech rate and mirror mode"_s,
             {u"teleprompter"_s, u"prompter"_s, u"scroll"_s, u"rehearse"_s, u"speech"_s, u"read"_s, u"camera"_s},
             AppIcon::playScreen, AccentToken::sky, u"TeleprompterPage"_s),
        tool(u"tool_kinetic_captions"_s, u"Kinetic Captions"_s, u"Alex Dravik styled animated viral captions with word-level sync"_s,
             {u"kinetic"_s, u"captions"_s, u"subtitles"_s, u"dravik"_s, u"animated"_s, u"video"_s},
             AppIcon::forum, AccentToken::magenta, u"KineticCaptionsPage"_s, Args::workspaceId),
        tool(u"tool_repurpose_video"_s, u"Repurpose Video"_s, u"Convert long-form YouTube & podcast videos into vertical clips"_s,
             {u"repurpose"_s, u"clips"_s, u"shorts"_s, u"reels"_s, u"podcast"_s, u"cut"_s, u"long to short"_s},
             AppIcon::refresh, AccentToken::coral, u"RepurposeVideoPage"_s, Args::workspaceId),
        tool(u"tool_competitor_radar"_s, u"Competitor Radar"_s, u"Track competitor channels, viral spikes, and outlier formats"_s,
             {u"competitor"_s, u"radar"_s, u"spy"_s, u"benchmark"_s, u"channel"_s, u"trends"_s},
             AppIcon::explore, AccentToken::violet, u"CompetitorRadarPage"_s, Args::workspaceId),
        tool(u"tool_contract_scanner"_s, u"Contract Scanner"_s, u"Scan creator sponsorships and brand deal agreements for legal risks"_s,
             {u"contract"_s, u"scanner"_s, u"legal"_s, u"sponsor"_s, u"brand deal"_s, u"terms"_s, u"agreement"_s},
             AppIcon::verified, AccentToken::mint, u"ContractScannerPage"_s, Args::workspaceId),
        tool(u"tool_thumbnail_predictor"_s, u"Thumbnail Predictor"_s, u"Predict click-through rate (CTR) and simulate visual contrast"_s,
             {u"thumbnail"_s, u"predictor"_s, u"ctr"_s, u"ab test"_s, u"cover"_s, u"youtube"_s},
             AppIcon::image, AccentToken::amber, u"ThumbnailPredictorPage"_s),
        tool(u"tool_b_roll_assembler"_s, u"B-Roll Assembler"_s, u"Match stock footage and b-roll clips to your script cues"_s,
             {u"b-roll"_s, u"broll"_s, u"stock"_s, u"footage"_s, u"assembler"_s, u"video"_s},
             AppIcon::video, AccentToken::sky, u"BRollAssemblerPage"_s, Args::workspaceId),
        tool(u"tool_carousel_gen"_s, u"Carousel Generator"_s, u"Generate multi-slide visual decks for LinkedIn & Instagram"_s,
             {u"carousel"_s, u"slides"_s, u"linkedin"_s, u"instagram"_s, u"pdf"_s, u"deck"_s},
             AppIcon::folder, AccentToken::magenta, u"CarouselPage"_s, Args::workspaceId),
        tool(u"tool_ab_hooks"_s, u"A/B Hook Generator"_s, u"Generate and score high-curiosity contrarian video hooks"_s,
             {u"ab"_s, u"hook"_s, u"hooks"_s, u"test"_s, u"score"_s, u"retention"_s, u"opener"_s},
             AppIcon::magicWand, AccentToken::coral, u"AbHookPage"_s, Args::workspaceId),
        tool(u"tool_shorts_factory"_s, u"Shorts Factory"_s, u"Batch automated pipeline for vertical short-form reels"_s,
             {u"shorts"_s, u"factory"_s, u"batch"_s, u"reels"_s, u"tiktok"_s, u"pipeline"_s},
             AppIcon::playScreen, AccentToken::violet, u"ShortsFactoryPage"_s, Args::workspaceId),
        tool(u"tool_long_form"_s, u"Long-Form Video"_s, u"Plan a long-form video step by step: length, voice, visuals and style"_s,
             {u"long-form"_s, u"long form"_s, u"longform"_s, u"youtube"_s, u"documentary"_s, u"wizard"_s, u"video"_s},
             AppIcon::video, AccentToken::sky, u"LongFormWizardPage"_s, Args::workspaceValue),
        tool(u"tool_content_repurposing"_s, u"Content Repurposing"_s, u"Turn your script into a platform-native post"_s,
             {u"repurpose"_s, u"repurposing"_s, u"script"_s, u"post"_s, u"platform"_s, u"adapt"_s},
             AppIcon::refresh, AccentToken::coral, u"ContentRepurposingPage"_s),
        tool(u"tool_brief_engine"_s, u"Content Brief Engine"_s, u"Multi-platform campaign brief intake and package creator"_s,
             {u"brief"_s, u"intake"_s, u"campaign"_s, u"package"_s, u"multiplatform"_s, u"strategy"_s},
             AppIcon::business, AccentToken::mint, u"BriefIntakePage"_s, Args::briefWorkspace),
        tool(u"tool_draft_composer"_s, u"Draft Composer"_s, u"Write a post against its platform's limit, save, schedule or publish it"_s,
             {u"draft"_s, u"composer"_s, u"post"_s, u"editor"_s, u"write"_s, u"schedule"_s},
             AppIcon::edit, AccentToken::violet, u"DraftEditorPage"_s, Args::workspaceValue),
        tool(u"tool_linkedin_scheduler"_s, u"LinkedIn Scheduler"_s, u"Connect LinkedIn and publish or schedule a post with an image"_s,
             {u"linkedin"_s, u"scheduler"_s, u"publish"_s, u"schedule"_s, u"post"_s},
             AppIcon::send, AccentToken::linkedIn, u"LinkedInSchedulerPage"_s, Args::workspaceValue),
        tool(u"tool_reddit_scheduler"_s, u"Reddit Scheduler"_s, u"Connect Reddit and post or schedule a text or link submission"_s,
             {u"reddit"_s, u"subreddit"_s, u"scheduler"_s, u"publish"_s, u"schedule"_s, u"post"_s},
             AppIcon::send, AccentToken::reddit, u"RedditSchedulerPage"_s, Args::workspaceValue),
        tool(u"tool_youtube_upload"_s, u"YouTube Upload"_s, u"Connect YouTube and upload a video now or for a chosen time"_s,
             {u"youtube"_s, u"upload"_s, u"video"_s, u"publish"_s, u"schedule"_s},
             AppIcon::video, AccentToken::youtube, u"YoutubeUploadPage"_s, Args::workspaceValue),
    };
    return list;
}

// Settings is the shell's own dialog, not a page of the table.
FixedCommand settingsCommand()
{
    // The empty page is deliberate: the row borrows nav() for its category and text only.
    FixedCommand c = nav(u"nav_settings"_s, u"Settings"_s, u"Studio preferences, theme, profile, and system accounts"_s,
                         {u"settings"_s, u"preferences"_s, u"account"_s, u"options"_s, u"profile"_s},
                         AppIcon::settings, AccentToken::slate, QString());
    // Has to replace the openPage default left by nav(). Otherwise available() would ask about an
    // empty page name, and running the command would try to open one.
    c.action = Act::openSettings;
    return c;
}

// Mixes page rows with the Settings dialog row, which sits third, after Home and Chat. They can
// share one table because each row carries its own action.
const QList<FixedCommand> &settingsCommands()
{
    static const QList<FixedCommand> list = {
        nav(u"nav_home"_s, u"Home"_s, u"Back to the studio's home: console, tools and recent activity"_s,
            {u"home"_s, u"start"_s, u"dashboard"_s, u"main"_s}, AppIcon::home, AccentToken::violet, u"HomePage"_s),
        nav(u"nav_chat"_s, u"Chat"_s, u"Talk with the assistant about your workspace's content"_s,
            {u"chat"_s, u"assistant"_s, u"conversation"_s, u"ask"_s, u"messages"_s},
            AppIcon::forum, AccentToken::mint, u"ChatListPage"_s, Args::workspaceValue),
        settingsCommand(),
        nav(u"nav_calendar"_s, u"Content Calendar"_s, u"Plan, schedule, and automate upcoming multi-platform posts"_s,
            {u"calendar"_s, u"schedule"_s, u"planner"_s, u"publish"_s, u"posts"_s, u"content"_s},
            AppIcon::calendar, AccentToken::sky, u"ContentCalendarPage"_s),
        nav(u"nav_projects"_s, u"Projects"_s, u"View saved drafts, exported videos, and media assets"_s,
            // New Project starts from the Projects page, so asking for it finds that page.
            {u"projects"_s, u"folder"_s, u"drafts"_s, u"files"_s, u"library"_s, u"assets"_s, u"new project"_s,
             u"project"_s},
            AppIcon::folder, AccentToken::amber, u"ProjectsPage"_s),
        nav(u"nav_workspaces"_s, u"Workspaces Hub"_s, u"Manage client accounts, brand kits, tones, and team members"_s,
            {u"workspaces"_s, u"clients"_s, u"brands"_s, u"team"_s, u"agency"_s},
            AppIcon::business, AccentToken::violet, u"WorkspaceListPage"_s),
        nav(u"nav_studio_safety"_s, u"Studio Safety & Guardrails"_s,
            u"Content moderation and safety rules applied to every generation"_s,
            {u"safety"_s, u"guardrails"_s}, AppIcon::verified, AccentToken::mint, u"StudioSafetySettingsPage"_s),
        nav(u"nav_developer_mcp"_s, u"Developer & MCP Integration"_s,
            u"Model Context Protocol servers, Claude, Antigravity, and API keys"_s,
            {u"developer"_s, u"mcp"_s, u"claude"_s, u"antigravity"_s, u"api"_s, u"keys"_s, u"tools"_s},
            AppIcon::build, AccentToken::magenta, u"DeveloperMcpPage"_s),
        nav(u"nav_history"_s, u"Generation History"_s, u"Inspect complete timeline of generated media and exports"_s,
            {u"history"_s, u"generations"_s, u"timeline"_s, u"outputs"_s, u"logs"_s},
            AppIcon::history, AccentToken::coral, u"HistoryPage"_s),
    };
    return list;
}

// Tool names that cannot be had by cutting the prefix off the id. For example "tool_viral_hooks"
// is "hookGenerator" and "tool_bg_music" is "backgroundMusic", where cutting would give
// "viral_hooks" and "bg_music". Tools not listed here, such as "tool_shorts_factory", take the cut
// form.
const QHash<QString, QString> &namedTools()
{
    static const QHash<QString, QString> map = {
        {u"tool_script"_s, u"script"_s}, {u"tool_remove_bg"_s, u"removeBg"_s},
        {u"tool_video_ideas"_s, u"ideas"_s}, {u"tool_captions"_s, u"captions"_s},
        {u"tool_text_to_image"_s, u"textToImage"_s}, {u"tool_voiceover"_s, u"voiceover"_s},
        {u"tool_faceless_video"_s, u"facelessVideo"_s}, {u"tool_motion_graphics"_s, u"motionGraphics"_s},
        {u"tool_avatar_studio"_s, u"avatarStudio"_s}, {u"tool_storyboard_studio"_s, u"storyboardStudio"_s},
        {u"tool_viral_cloner"_s, u"viralCloner"_s}, {u"tool_product_to_video"_s, u"productToVideo"_s},
        {u"tool_timeline_editor"_s, u"timelineEditor"_s}, {u"tool_viral_hooks"_s, u"hookGenerator"_s},
        {u"tool_bg_music"_s, u"backgroundMusic"_s}, {u"tool_title_gen"_s, u"titleGenerator"_s},
        {u"tool_image_to_image"_s, u"imageToImage"_s}, {u"tool_aspect_ratio"_s, u"aspectRatio"_s},
        {u"tool_description"_s, u"description"_s}, {u"tool_hashtags"_s, u"hashtags"_s},
        {u"tool_editing_assistant"_s, u"editingAssistant"_s}, {u"tool_teleprompter"_s, u"teleprompter"_s},
    };
    return map;
}

// Joins a table row with the current workspace and handlers. workspaceId is already resolved by
// build(), default included, while active may be empty; the two are passed apart because some
// pages accept the default id and others must be told that there is no workspace.
CommandPaletteItem itemFrom(const FixedCommand &c, const QString &workspaceId,
                            const std::optional<Workspace> &active, const command_catalogue::Actions &actions)
{
    CommandPaletteItem item;
    item.id = c.id;
    item.title = c.title;
    item.subtitle = c.subtitle;
    item.icon = c.icon;
    item.accentColor = c.accent;
    item.category = c.category;
    item.keywords = c.keywords;
    item.keyHint = c.keyHint;
    // The four cases without a page copy their handler straight into the item, so one that is
    // unset in actions leaves onExecute unset too. The page case wraps its handler instead,
    // because it has a page name and arguments to bind.
    switch (c.action) {
    case Act::copyLastPrompt:
        item.onExecute = actions.copyLastPrompt;
        break;
    case Act::openPromptHistory:
        item.onExecute = actions.openPromptHistory;
        break;
    case Act::toggleTheme:
        item.onExecute = actions.toggleTheme;
        break;
    case Act::openSettings:
        item.onExecute = actions.openSettings;
        break;
    case Act::openPage: {
        pages::PageArgs args;
        if (c.args == Args::workspaceId) {
            // Never depends on active here: with no active workspace this is kDefaultWorkspaceId,
            // chosen in build().
            args.workspaceId = workspaceId;
        } else if (c.args == Args::briefWorkspace) {
            // The brief starts empty; it is handed the active workspace, or none.
            args.workspaceId = active ? active->id : QString();
            args.extra.insert(u"initialBrief"_s, QString());
        } else if (c.args == Args::workspaceValue && active) {
            // The check on active above guards this dereference. With no active workspace the
            // branch is skipped and the page still opens, but with neither an id nor a "workspace"
            // entry. The whole Workspace travels as a copy inside a QVariant, to be read back with
            // value<Workspace>(), so later changes to the original do not reach it.
            args.workspaceId = active->id;
            args.extra.insert(u"workspace"_s, QVariant::fromValue(*active));
        }
        // Local copies for the lambda below. The item can outlive the actions object passed to
        // build(), so capturing by reference, or reaching through actions when the command runs,
        // could touch a destroyed object.
        const QString page = c.page;
        const auto open = actions.openPage;
        // The handler is tested when the command runs, so without an openPage handler the item
        // still has an onExecute that simply does nothing.
        item.onExecute = [open, page, args] {
            if (open)
                open(page, args);
        };
        break;
    }
    }
    return item;
}

// Decides whether a fixed command is listed at all. Workspace rows do not pass through here, so
// they are listed whatever pages exist.
bool available(const FixedCommand &c, const command_catalogue::Actions &actions)
{
    // With no pageAvailable callback nothing can be ruled out, so every command is kept. This test
    // also has to come first, since the calls below use the callback.
    if (!actions.pageAvailable)
        return true;
    if (c.action == Act::openPage)
        return actions.pageAvailable(c.page);
    // Prompt history has an empty page in its row, so its availability is asked under the sheet's
    // own name. Copying the last prompt, toggling the theme and opening settings depend on no page
    // and fall through to true.
    if (c.action == Act::openPromptHistory)
        return actions.pageAvailable(command_catalogue::kPromptHistorySheet);
    return true;
}

// Makes the row that switches to one workspace. The active workspace gets a row too, marked by its
// subtitle, tag colour and hint; running it calls switchWorkspace like the others.
CommandPaletteItem workspaceRow(const Workspace &workspace, bool isActive, const command_catalogue::Actions &actions)
{
    // An unset niche or tone becomes an empty string here, so the isEmpty() checks below cover
    // both a missing value and a blank one.
    const QString niche = workspace.niche.value_or(QString());
    const QString tone = workspace.tone.value_or(QString());
    CommandPaletteItem item;
    // The prefix sets workspace ids apart from the fixed commands' "tool_" and "nav_" ids.
    // pageOf() and paletteIdToToolName() therefore find nothing for these rows.
    item.id = QString(u"ws_"_s + workspace.id);
    item.title = QString(u"Switch to "_s + workspace.name);
    // An active workspace with niche "Gaming" and no tone reads "Currently Active Workspace ·
    // Gaming · Casual"; an inactive one with neither reads "Workspace · General · Casual". This
    // text is searched too, so "general" finds workspaces without a niche.
    item.subtitle = QString((isActive ? u"Currently Active Workspace · "_s : u"Workspace · "_s)
                            + (niche.isEmpty() ? u"General"_s : niche) + u" · "_s
                            + (tone.isEmpty() ? u"Casual"_s : tone));
    item.icon = AppIcon::business;
    item.accentColor = workspace.displayColor();
    // Left at its default for the other workspaces, so only the active row carries a tag colour.
    if (isActive)
        item.activeTagColor = accentColor(AccentToken::mint);
    item.category = CommandCategory::workspaces;
    // Name and niche are lowered because matchRank() does not lower keywords. An empty niche adds
    // an empty keyword, which matches nothing as long as the query is not empty, and filterItems()
    // sees to that.
    item.keywords = {u"switch"_s, u"workspace"_s, workspace.name.toLower(), niche.toLower(), u"brand"_s, u"client"_s};
    item.keyHint = isActive ? u"Active"_s : u"↵ Switch"_s;
    const auto switchTo = actions.switchWorkspace;
    // Captures the workspace by value: the lambda may run long after the snapshot's list, which
    // the parameter refers to, has gone.
    item.onExecute = [switchTo, workspace] {
        if (switchTo)
            switchTo(workspace);
    };
    return item;
}

// How well an item answers a lower-cased query, best 0, or -1 for no match: the whole title,
// then the title's start, a word of the title, a whole keyword, and last anywhere at all.
int matchRank(const CommandPaletteItem &item, const QString &needle)
{
    // needle must already be lower-cased, trimmed and non-empty. An empty one would count as the
    // start of each title and give rank 1 to everything. A query of several words is matched as
    // one run of text, so "hook generator" finds "Viral Hook Generator" but "generator hook" does
    // not.
    const QString title = item.title.toLower();
    if (title == needle)
        return 0;
    if (title.startsWith(needle))
        return 1;
    // The leading space makes this the start of any later word, so "gen" already matches "Hashtag
    // Generator". A word behind another character is missed: "tts" in "Voiceover (TTS)" follows a
    // bracket and gets its rank 3 from the keyword instead.
    if (title.contains(QString(u" "_s + needle)))
        return 2;
    const auto keywordIs = [&](const QString &keyword) { return keyword == needle; };
    // A whole keyword outranks a chance hit inside a longer word. For "script", New Script gets 2
    // from its title, Content Repurposing gets 3 from its keyword, and Description Generator gets
    // 4 because "description" merely contains it.
    if (std::any_of(item.keywords.cbegin(), item.keywords.cend(), keywordIs))
        return 3;
    const auto keywordHas = [&](const QString &keyword) { return keyword.contains(needle); };
    // The widest test comes last, as the earlier returns have taken the stronger matches. It is
    // the only step that looks at the subtitle, so a word found just there, such as "outlier" for
    // Competitor Radar, ranks 4.
    if (title.contains(needle) || item.subtitle.toLower().contains(needle)
        || std::any_of(item.keywords.cbegin(), item.keywords.cend(), keywordHas))
        return 4;
    // Negative so that filterItems() can tell no match from rank 0, the best one.
    return -1;
}

} // namespace

namespace command_category {

// Heading text for a category. The switch has no default, which lets the compiler warn when a new
// category is not handled; the return after it serves values outside the enum and gives an empty
// string.
QString label(CommandCategory category)
{
    switch (category) {
    case CommandCategory::quickActions: return u"Quick Actions"_s;
    case CommandCategory::workspaces: return u"Workspaces"_s;
    case CommandCategory::tools: return u"Creation Tools"_s;
    case CommandCategory::settings: return u"Settings & Navigation"_s;
    }
    return {};
}

// Falls back to the star, the same icon a FixedCommand starts with, for a value outside the enum.
AppIcon icon(CommandCategory category)
{
    switch (category) {
    case CommandCategory::quickActions: return AppIcon::sparkles;
    case CommandCategory::workspaces: return AppIcon::business;
    case CommandCategory::tools: return AppIcon::magicWand;
    case CommandCategory::settings: return AppIcon::settings;
    }
    return AppIcon::star;
}

// The colour of the category itself, separate from the accent each item carries. A value outside
// the enum gives a default QColor, for which isValid() is false.
QColor color(CommandCategory category)
{
    switch (category) {
    case CommandCategory::quickActions: return accentColor(AccentToken::amber);
    case CommandCategory::workspaces: return accentColor(AccentToken::mint);
    case CommandCategory::tools: return accentColor(AccentToken::violet);
    case CommandCategory::settings: return accentColor(AccentToken::slate);
    }
    return {};
}

// A fixed identifier for the category, unlike label(), whose text is meant for reading. Code that
// compares or stores these strings would break if one were reworded.
QString name(CommandCategory category)
{
    switch (category) {
    case CommandCategory::quickActions: return u"CommandCategory.quickActions"_s;
    case CommandCategory::workspaces: return u"CommandCategory.workspaces"_s;
    case CommandCategory::tools: return u"CommandCategory.tools"_s;
    case CommandCategory::settings: return u"CommandCategory.settings"_s;
    }
    return {};
}

} // namespace command_category

namespace command_catalogue {

// Assembles the full list in a set order: quick actions, workspaces, tools, then settings and
// navigation. That order is what an empty query shows and what decides between items of equal rank
// in filterItems().
QList<CommandPaletteItem> build(const Snapshot &snapshot, const Actions &actions)
{
    // Used only by commands with Args::workspaceId; the other kinds read snapshot.active
    // themselves and can see that it is empty.
    const QString workspaceId = snapshot.active ? snapshot.active->id : kDefaultWorkspaceId;
    QList<CommandPaletteItem> items;
    // Room for the case where no command is dropped. It is only a capacity, so the list may end up
    // shorter, and a count that is off would cost a reallocation, not correctness.
    items.reserve(kFixedCommandCount + snapshot.workspaces.size());
    for (const FixedCommand &c : quickActions()) {
        if (available(c, actions))
            items.append(itemFrom(c, workspaceId, snapshot.active, actions));
    }
    for (const Workspace &workspace : snapshot.workspaces) {
        // Compared by id, so an active workspace that is absent from the list marks no row and
        // adds none.
        const bool isActive = snapshot.active && snapshot.active->id == workspace.id;
        items.append(workspaceRow(workspace, isActive, actions));
    }
    for (const FixedCommand &c : tools()) {
        if (available(c, actions))
            items.append(itemFrom(c, workspaceId, snapshot.active, actions));
    }
    for (const FixedCommand &c : settingsCommands()) {
        if (available(c, actions))
            items.append(itemFrom(c, workspaceId, snapshot.active, actions));
    }
    return items;
}

// Finds the page behind a command id by a linear search of the fixed tables. An empty result means
// either an unknown id, workspace rows included, or a command without a page, such as
// "toggle_theme" or "nav_settings"; the caller cannot tell these apart. Availability is not
// considered.
QString pageOf(const QString &commandId)
{
    // Loops over pointers because the braces would otherwise copy all three lists on each call.
    for (const auto *list : {&quickActions(), &tools(), &settingsCommands()}) {
        for (const FixedCommand &c : *list) {
            if (c.id == commandId)
                return c.page;
        }
    }
    return {};
}

// Translates a palette id to a tool name: "tool_remove_bg" gives "removeBg" from the map, and
// "tool_carousel_gen" gives "carousel_gen" by cutting the prefix. Ids of other kinds, such as
// "nav_home", give nullopt. The id is not checked against tools(), so an unknown one with the
// prefix still yields a name.
std::optional<QString> paletteIdToToolName(const QString &id)
{
    const auto &named = namedTools();
    // The map has to be asked before the prefix rule, since its ids carry the prefix as well and
    // would otherwise be cut instead of translated.
    if (const auto it = named.constFind(id); it != named.constEnd())
        return it.value();
    static const QString prefix = u"tool_"_s;
    if (id.startsWith(prefix))
        return id.mid(prefix.size());
    return std::nullopt;
}

QList<CommandPaletteItem> filterItems(const QList<CommandPaletteItem> &items, const QString &query)
{
    // Brings the query into the form matchRank() expects. A query of nothing but spaces becomes
    // empty and returns the whole list in catalogue order.
    const QString needle = query.toLower().trimmed();
    if (needle.isEmpty())
        return items;
    // Best first, the catalogue order within a rank: "shorts" is Shorts Factory before the tools
    // that only list it among their keywords.
    QList<std::pair<int, CommandPaletteItem>> ranked;
    for (const CommandPaletteItem &item : items) {
        if (const int rank = matchRank(item, needle); rank >= 0)
            ranked.append({rank, item});
    }
    // Has to be the stable sort: only the ranks are compared, and std::sort could shuffle items
    // that share one.
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<CommandPaletteItem> matches;
    matches.reserve(ranked.size());
    // The loop variable is a non-const reference so that the items are moved out; ranked is left
    // with hollow entries and is not read again.
    for (auto &entry : ranked)
        matches.append(std::move(entry.second));
    return matches;
}

// Shortens a prompt for display. The limit counts QChar units and covers the kept text only, so a
// shortened result is three characters longer than kPromptPreviewLength, while a prompt exactly at
// the limit comes back unchanged.
QString promptPreview(const QString &prompt)
{
    if (prompt.size() <= kPromptPreviewLength)
        return prompt;
    return QString(prompt.left(kPromptPreviewLength) + u"..."_s);
}

// Any mode other than dark turns to dark, so two toggles from dark or light lead back to the
// start.
ThemeMode toggledMode(ThemeMode mode)
{
    return mode == ThemeMode::dark ? ThemeMode::light : ThemeMode::dark;
}

} // namespace command_catalogue
