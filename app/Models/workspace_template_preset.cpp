/*
 * Builds a fixed catalogue of starter workspaces and turns their weekly plans into cadence
 * records. buildPresets fills the list with the help of pillars, accounts and weekly; all() runs
 * it once and keeps the result, and byId searches that same list. When a workspace has been
 * created, toRecurringTemplate combines a blueprint with the workspace's id and the clock to make
 * a record, using idSlug for its local id. The presets themselves stay unchanged, so one blueprint
 * can serve many workspaces.
 */
#include "Models/workspace_template_preset.h"

#include <QDateTime>

using namespace Qt::StringLiterals;

namespace {

// The result is four lines, the heading and then the three pillars, with no line break at the end.
// It becomes the brand description as plain text, so the numbering has to be part of the
// arguments.
QString pillars(const QString &first, const QString &second, const QString &third)
{
    return QStringList{u"Content Pillars:"_s, first, second, third}.join(u'\n');
}

// Every preset lists the seven main platforms; those not named stay off.
QMap<QString, bool> accounts(const QStringList &on)
{
    // The map sorts by key, so walking it gives the platforms alphabetically, not in the order
    // listed here.
    QMap<QString, bool> map;
    for (const QString &platform : {u"linkedin"_s, u"twitter"_s, u"youtube"_s, u"instagram"_s, u"tiktok"_s,
                                    u"reddit"_s, u"facebook"_s})
        map.insert(platform, false);
    // This pass must come second, since insert replaces the false set above. A name outside the
    // seven is added as a further entry rather than ignored.
    for (const QString &platform : on)
        map.insert(platform, true);
    return map;
}

// The weekday counts from 1 for Monday and the hour uses the 24-hour clock; neither is
// range-checked, so a wrong number goes straight into the blueprint. For example, 4, 12, 0 means
// Thursday at 12:00.
RecurringTemplateBlueprint weekly(QString title, QString platform, int weekday, int hour, int minute,
                                  QString contentType, bool wantsImage, QString topicPrompt)
{
    RecurringTemplateBlueprint blueprint;
    // The texts arrive by value, so moving them hands over their data without another copy; the
    // parameters must not be read after this.
    blueprint.title = std::move(title);
    blueprint.platform = std::move(platform);
    blueprint.topicPrompt = std::move(topicPrompt);
    blueprint.contentType = std::move(contentType);
    blueprint.cadenceType = CadenceType::weekly;
    // Each blueprint gets exactly one day; a plan for two days a week needs two calls.
    blueprint.daysOfWeek = {weekday};
    blueprint.hour = hour;
    blueprint.minute = minute;
    blueprint.targetMode = u"auto_draft"_s;
    blueprint.wantsImage = wantsImage;
    return blueprint;
}

QList<WorkspaceTemplatePreset> buildPresets()
{
    QList<WorkspaceTemplatePreset> list;

    // The id is what byId matches, so it must stay unique among the presets: with a duplicate,
    // only the first could be found.
    WorkspaceTemplatePreset personal;
    personal.id = u"personal_brand"_s;
    personal.title = u"Personal Brand"_s;
    personal.subtitle = u"Build authority & network with thought leadership"_s;
    personal.icon = PresetIcon::user;
    personal.accentColor = QColor(0x63, 0x66, 0xF1);
    personal.workspaceName = u"Personal Brand Hub"_s;
    personal.brandName = u"Milo Tessard"_s;
    personal.niche = u"AI, Solopreneurship & Career Growth"_s;
    personal.tone = u"Inspirational"_s;
    personal.targetAudience = u"Ambitious professionals, engineering leaders, and founders aiming to level up."_s;
    personal.brandDescription = pillars(
        u"1. Career & Solopreneurship: Personal stories, lessons from failure, and career frameworks."_s,
        u"2. Practical AI & Productivity: High-leverage tools, automation hacks, and workflows."_s,
        u"3. Industry Commentary: Big tech trends, counter-intuitive insights, and future of work."_s);
    // The platform of each cadence below is switched on here. Keep the two in step when editing a
    // preset, or the new workspace starts with a plan for a channel that is marked as off.
    personal.connectedAccounts = accounts({u"linkedin"_s, u"twitter"_s});
    personal.cadences = {
        weekly(u"Monday Motivation & Focus"_s, u"linkedin"_s, 1, 9, 0, u"thought_leadership"_s, false,
               u"Write an inspiring thought leadership post about discipline, weekly goal setting, and career growth for professionals."_s),
        weekly(u"Thursday Actionable Tip"_s, u"twitter"_s, 4, 12, 0, u"tips"_s, false,
               u"Share a high-impact, actionable productivity or tech framework in concise bullet points."_s),
    };
    // The list receives a copy, so every field must be set before this line; a later change to the
    // local variable would not reach the catalogue. The order of these appends is also the order
    // of the cards.
    list << personal;

    WorkspaceTemplatePreset saas;
    saas.id = u"saas_founder"_s;
    saas.title = u"SaaS Founder"_s;
    saas.subtitle = u"Build in public, attract users & share metrics"_s;
    saas.icon = PresetIcon::build;
    saas.accentColor = QColor(0x3B, 0x82, 0xF6);
    saas.workspaceName = u"SaaS Growth Studio"_s;
    saas.brandName = u"SaaSFlow"_s;
    saas.niche = u"B2B SaaS, Bootstrapping & Product Growth"_s;
    saas.tone = u"Educational"_s;
    saas.targetAudience = u"Startup founders, indie hackers, product managers, and early tech adopters."_s;
    saas.brandDescription = pillars(
        u"1. Building in Public: Monthly MRR updates, conversion tests, and product roadmaps."_s,
        u"2. Product & Engineering: Architecture decisions, tech stack choices, and UX improvements."_s,
        u"3. Customer Success: Case studies, user onboarding teardowns, and churn reduction tactics."_s);
    // Reddit is on without a cadence of its own: a preset may enable more channels than it plans
    // posts for.
    saas.connectedAccounts = accounts({u"linkedin"_s, u"twitter"_s, u"reddit"_s});
    // The weekday numbers have to match the day named in the title, as nothing compares them: 2
    // for Tuesday at 10:00 and 3 for Wednesday at 13:30.
    saas.cadences = {
        weekly(u"Tuesday Tech Teardown"_s, u"twitter"_s, 2, 10, 0, u"tips"_s, false,
               u"Break down a product design or engineering challenge you solved this week with key takeaways."_s),
        weekly(u"Wednesday Growth Case Study"_s, u"linkedin"_s, 3, 13, 30, u"case_study"_s, false,
               u"Write a deep-dive case study on how a feature boosted user retention or solved a core customer pain point."_s),
    };
    list << saas;

    WorkspaceTemplatePreset shop;
    shop.id = u"ecommerce"_s;
    shop.title = u"E-Commerce & DTC"_s;
    shop.subtitle = u"Showcase products, customer love & launches"_s;
    shop.icon = PresetIcon::camera;
    shop.accentColor = QColor(0xEC, 0x48, 0x99);
    shop.workspaceName = u"DTC Brand Studio"_s;
    shop.brandName = u"LuxeLiving Goods"_s;
    shop.niche = u"Sustainable Home, Lifestyle & Wellness"_s;
    shop.tone = u"Casual"_s;
    shop.targetAudience = u"Eco-conscious shoppers, modern homeowners, and lifestyle enthusiasts."_s;
    shop.brandDescription = pillars(
        u"1. Product Spotlights: Aesthetic product reveals, material quality, and problem-solving features."_s,
        u"2. Behind-the-Scenes: Sustainable sourcing, packaging process, and warehouse unboxings."_s,
        u"3. Social Proof: Customer reviews, before/after transformations, and community highlights."_s);
    // Pinterest is not among the seven base platforms, so this map ends up with eight entries,
    // four of them on.
    shop.connectedAccounts = accounts({u"instagram"_s, u"tiktok"_s, u"pinterest"_s, u"facebook"_s});
    // These are the only blueprints that ask for an image, which suits a channel built on
    // pictures.
    shop.cadences = {
        weekly(u"Wednesday Product Spotlight"_s, u"instagram"_s, 3, 11, 0, u"story"_s, true,
               u"Highlight a bestselling product feature, styling tip, and customer lifestyle scenario."_s),
        weekly(u"Friday Customer Reviews & Wins"_s, u"instagram"_s, 5, 16, 0, u"story"_s, true,
               u"Celebrate customer testimonials and unboxing excitement with a warm community weekend greeting."_s),
    };
    list << shop;

    WorkspaceTemplatePreset consultant;
    consultant.id = u"consultant"_s;
    consultant.title = u"Consultant"_s;
    consultant.subtitle = u"Win clients with breakdowns & frameworks"_s;
    consultant.icon = PresetIcon::briefcase;
    consultant.accentColor = QColor(0x10, 0xB9, 0x81);
    consultant.workspaceName = u"Growth Advisory Hub"_s;
    consultant.brandName = u"Apex Growth Labs"_s;
    consultant.niche = u"Digital Marketing, Funnel Optimization & Strategy"_s;
    consultant.tone = u"Professional"_s;
    consultant.targetAudience =
        u"CMOs, VPs of Marketing, and business owners looking to scale customer acquisition."_s;
    consultant.brandDescription = pillars(
        u"1. Client Teardowns: Real client campaign audits, funnel fixes, and conversion rate wins."_s,
        u"2. Strategic Frameworks: Repeatable marketing playbooks, CAC:LTV analysis, and hiring tips."_s,
        u"3. Industry Trends: Ad platform algorithm changes, creative fatigue solutions, and benchmark data."_s);
    consultant.connectedAccounts = accounts({u"linkedin"_s, u"twitter"_s});
    // Hour and minute are separate arguments: 9, 30 is half past nine, while 13, 0 is one in the
    // afternoon.
    consultant.cadences = {
        weekly(u"Tuesday Marketing Teardown"_s, u"linkedin"_s, 2, 9, 30, u"case_study"_s, false,
               u"Deconstruct a high-performing landing page or ad strategy and explain why it converts so well."_s),
        weekly(u"Thursday Contrarian Take"_s, u"twitter"_s, 4, 13, 0, u"hot_take"_s, false,
               u"Challenge a conventional marketing best practice with real data and a more effective alternative."_s),
    };
    list << consultant;

    WorkspaceTemplatePreset creator;
    creator.id = u"creator_newsletter"_s;
    creator.title = u"Creator & Newsletter"_s;
    creator.subtitle = u"Engage subscribers with deep dives & curate trends"_s;
    creator.icon = PresetIcon::send;
    creator.accentColor = QColor(0xF5, 0x9E, 0x0B);
    creator.workspaceName = u"Creator Media Hub"_s;
    creator.brandName = u"The Weekly Dispatch"_s;
    creator.niche = u"Tech Trends, Creator Economy & Deep Dives"_s;
    creator.tone = u"Witty"_s;
    creator.targetAudience =
        u"Curious builders, tech enthusiasts, and digital creators wanting curated insights."_s;
    creator.brandDescription = pillars(
        u"1. Weekly Issue Previews: Teaser snippets and bold conclusions from the upcoming newsletter edition."_s,
        u"2. Curated Resource Lists: Top 5 tools, essays, and resources discovered this week."_s,
        u"3. Audience Polls & Debates: Open questions that gather subscriber input for the next issue."_s);
    creator.connectedAccounts = accounts({u"twitter"_s, u"linkedin"_s, u"youtube"_s});
    // Titles within a preset should differ in their letters or digits, because the local ids of
    // cadences made in the same millisecond differ only by the title part.
    creator.cadences = {
        weekly(u"Monday Weekly Curations"_s, u"twitter"_s, 1, 10, 0, u"tips"_s, false,
               u"Share a curated thread of the 5 most interesting tools and ideas from the week."_s),
        weekly(u"Friday Edition Teaser"_s, u"linkedin"_s, 5, 14, 0, u"thought_leadership"_s, false,
               u"Tease the biggest insight from this week\u2019s newsletter edition with a thought-provoking open question."_s),
    };
    list << creator;

    return list;
}

} // namespace

RecurringTemplate RecurringTemplateBlueprint::toRecurringTemplate(const QString &workspaceId) const
{
    // The clock is read once, so the number in the id and the creation time describe the same
    // moment.
    const QDateTime now = QDateTime::currentDateTime();
    return toRecurringTemplate(workspaceId, now.toMSecsSinceEpoch(), now);
}

// Given the same arguments, this form yields the same id and creation time. epochMs goes only into
// the id and now only into the creation time; they are not compared, so the caller has to keep
// them consistent.
RecurringTemplate RecurringTemplateBlueprint::toRecurringTemplate(const QString &workspaceId, qint64 epochMs,
                                                                  const QDateTime &now) const
{
    // Everything not taken from the blueprint keeps the cadence record's defaults.
    RecurringTemplate cadence;
    // With 1700000000000 and the title "Monday Motivation & Focus" the id is
    // "1700000000000_monday_motivation___focus".
    cadence.id = QString::number(epochMs) + u'_' + workspace_template_presets::idSlug(title);
    cadence.workspaceId = workspaceId;
    cadence.title = title;
    cadence.platform = platform;
    cadence.topicPrompt = topicPrompt;
    cadence.contentType = contentType;
    cadence.format = u"post"_s;
    cadence.cadenceType = CadenceType::weekly;
    cadence.daysOfWeek = daysOfWeek;
    cadence.dayOfMonth = 1;
    cadence.hour = hour;
    cadence.minute = minute;
    cadence.targetMode = u"auto_draft"_s;
    cadence.automationLevel = u"draft_for_review"_s;
    cadence.wantsImage = wantsImage;
    cadence.visualType = u"none"_s;
    cadence.visualStyle = u"photorealistic"_s;
    cadence.isActive = true;
    // The blueprint's hour is stored unconverted beside this zone, so a 9:00 plan is recorded as
    // 9:00 UTC, whatever the user's local time.
    cadence.timezone = u"UTC"_s;
    cadence.leadTimeHours = 0;
    cadence.useOptimalTiming = false;
    cadence.contentSource = ContentSourceConfig{};
    cadence.guardrails = CadenceGuardrails{};
    cadence.createdAt = now;
    return cadence;
}

namespace workspace_template_presets {

// The list is built on the first call, and C++ guarantees that this happens once even if several
// threads arrive together. Callers share this one constant list.
const QList<WorkspaceTemplatePreset> &all()
{
    static const QList<WorkspaceTemplatePreset> presets = buildPresets();
    return presets;
}

const WorkspaceTemplatePreset *byId(const QString &id)
{
    // all() returns a reference, so the pointer handed out refers to the lasting list, not to a
    // temporary copy, and stays usable while the program runs. The comparison is exact and
    // case-sensitive.
    for (const WorkspaceTemplatePreset &preset : all()) {
        if (preset.id == id)
            return &preset;
    }
    return nullptr;
}

QString idSlug(const QString &title)
{
    QString slug = title.toLower();
    // Each remaining character is replaced singly and runs are not merged, so " & " becomes three
    // underscores. Accented letters become underscores too, and different titles can share a slug:
    // "A-B" and "A B" both give "a_b".
    for (QChar &c : slug) {
        const bool keep = (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
        if (!keep)
            c = u'_';
    }
    return slug;
}

} // namespace workspace_template_presets
