#pragma once

// Each feature's class rules, kept apart so that a screen's look is written beside its
// neighbours' and not in one long list. The text uses the same {tokens} as the main sheet.
namespace feature_rules {

extern const char *const shared;          // Components, UI, Shell, Widgets, sign-in, onboarding, media
extern const char *const publishing;      // Publishing
extern const char *const planning;        // the calendar, the planner and the cadences
extern const char *const knowledgeGrowth; // knowledge base, skills, analytics, profile, Growth
extern const char *const settings;        // Settings, Integrations, Developer
// The settings wing's pages carry these as their own sheet (page_sheet::attach), so the
// application's sheet, matched against every widget of every screen, does not.
extern const char *const settingsPages;
extern const char *const video;           // VideoTools, Studios, ProductVideo, Timeline
extern const char *const creation;        // Chat, projects, content flow, editors, long form
extern const char *const home;            // the page frame, home, workspaces, brand, projects' list, text tools
extern const char *const studio;          // the chat, the media tools, the feature guide, the painted accent widgets
extern const char *const workspace;       // brand settings, connections, sharing, the workspace's home tab

// Rules written for each tone a page's widgets carry (an accent of the token table or a theme
// colour), into that page's own sheet only: {toneName} is the tone's name, {tone} its colour and
// {toneNN} the colour at NN percent.
extern const char *const tones;

} // namespace feature_rules
