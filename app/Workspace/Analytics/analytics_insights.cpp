// The "AI Insights" section of the analytics page: the latest post-mortem, its run, and the
// learned rules with their switches.
#include "Workspace/Analytics/analytics_page.h"

#include "Components/page_chrome.h"
#include "Components/tint_panel.h"
#include "Services/Api/api_service.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/accent_ink.h"
#include "UI/icons.h"
#include "Utils/error_text.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// These three colours are fixed in every theme, unlike the ones taken from
// AppThemeContext::colors(), which follow the theme that is on when the widgets are built.
const QColor kAmber(0xF5, 0x9E, 0x0B);
const QColor kWinGreen(0x22, 0xC5, 0x5E);
const QColor kLoseRed(0xEF, 0x44, 0x44);

// Makes a wrapping label that shows its text literally. Summaries, patterns and rules come from
// the backend, and a QLabel left on automatic format would render a string that looks like HTML as
// markup.
QLabel *text(const QString &value, const QString &classes, QWidget *parent)
{
    auto *l = new QLabel(value, parent);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    style::addClass(l, classes);
    return l;
}

QLabel *chipIn(const QString &value, const QColor &color, QWidget *parent)
{
    return new AccentLabel(value, color, {.fill = 0.14}, parent);
}

// Builds one of the two pattern cards that buildFindings() sets side by side. The card is made
// without a parent, so the caller has to put it in a layout, which adopts it. An empty list leaves
// the title with the `none` sentence below it; otherwise each pattern gives a title row, with a
// chip for its evidence when there is some, and a detail line.
QWidget *patternsCard(const QString &title, AppIcon icon, const QColor &color, const QList<PatternInsight> &patterns,
                      const QString &none, const QString &name)
{
    auto *card = new TintPanel(color, 0.08, 0.3, 16);
    card->setObjectName(name);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);
    auto *head = new QHBoxLayout;
    auto *mark = new QLabel(card);
    mark->setPixmap(icons::pixmap(icon, color, 18));
    head->addWidget(mark);
    head->addWidget(text(title, u"title-sm"_s, card), 1);
    column->addLayout(head);
    if (patterns.isEmpty())
        column->addWidget(text(none, u"body-sm"_s, card));
    for (const PatternInsight &pattern : patterns) {
        auto *row = new QHBoxLayout;
        row->addWidget(text(pattern.title, u"body-sm-medium"_s, card), 1);
        if (!pattern.metricEvidence.isEmpty()) {
            // Evidence runs to a sentence: it wraps, so the two cards still fit side by side.
            auto *evidence = chipIn(pattern.metricEvidence, color, card);
            evidence->setWordWrap(true);
            row->addWidget(evidence, 0, Qt::AlignTop);
        }
        column->addLayout(row);
        column->addWidget(text(pattern.detail, u"body-sm"_s, card));
    }
    // The two cards share one row and so one height. The stretch takes up the spare room at the
    // bottom, which keeps the shorter card's text at the top instead of spread out.
    column->addStretch();
    return card;
}

} // namespace

// Fetches the stored report and rules without starting a new run; the constructor calls it, and so
// does deleteRule() after a failed request. A failure is dropped silently: the section goes on
// showing what it had, and the rest of the page is not affected.
QCoro::Task<> AnalyticsPage::loadPostMortem()
{
    // The page can be destroyed while the request is out. The QPointer then turns null, and it has
    // to be tested after the wait before any member is touched.
    QPointer self = this;
    try {
        // A local lives in the coroutine's frame, so the argument stays valid for the whole
        // request even if the page and its _workspace are gone by then.
        const QString workspaceId = _workspace.id;
        const QJsonObject answer = co_await ApiService::getLatestPostMortem(workspaceId);
        analytics_logic::PostMortemAnswer read = analytics_logic::readLatestPostMortem(answer);
        if (!self)
            co_return;
        // An answer without a report keeps the one already shown, while the rules are replaced in
        // any case, even by an empty list.
        if (read.report)
            _postMortem = std::move(read.report);
        _learnedRules = std::move(read.rules);
        // render() switches the frame to its content, which would cut short a loading or error
        // state. Outside the idle state the new values just wait in the members for the next
        // render.
        if (showsFigures())
            render();
    } catch (const std::exception &) {
    }
}

// Starts a new analysis and shows its outcome. The flag is set before the first wait, so a second
// call during a run returns at once. The section is rendered twice: first with the progress card
// and no old message, then with the result, the notice or the error.
QCoro::Task<> AnalyticsPage::runPostMortem()
{
    if (_isRunningPostMortem)
        co_return;
    _isRunningPostMortem = true;
    _postMortemMessage.reset();
    render();
    QPointer self = this;
    try {
        const QString workspaceId = _workspace.id;
        const QJsonObject answer = co_await ApiService::runPostMortem(workspaceId);
        if (!self)
            co_return;
        // Just an explicit false counts as too little data. When the key is missing, the value is
        // undefined, which differs from false, and the answer is read as a finished run.
        if (answer.value(u"has_enough_data"_s) == QJsonValue(false)) {
            const QJsonValue message = answer.value(u"message"_s);
            _postMortemMessage = message.isString() ? message.toString()
                                                    : u"Publish at least 3 posts to run AI Post-Mortem."_s;
        } else {
            // Read whole before anything shown changes.
            std::optional<PostMortemReport> report;
            if (answer.value(u"post_mortem"_s).isObject())
                report = PostMortemReport::fromJson(answer.value(u"post_mortem"_s).toObject());
            // The rules are parsed ahead of both assignments below. If reading threw after
            // _postMortem had been set, the page would pair a new report with the old rules.
            QList<LearnedRule> rules = analytics_logic::readRules(answer);
            if (report)
                _postMortem = std::move(report);
            _learnedRules = std::move(rules);
            showVSnackBar(this, u"AI Post-Mortem finished! %1 generation rules active in brand memory."_s.arg(
                                    _learnedRules.size()),
                          SnackBarOptions{}.withIsSuccess(true));
        }
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        // Failures share the field with the "not enough data" message, so both appear in the same
        // notice in buildAiInsights(). The previous report and rules are left as they were.
        _postMortemMessage = u"Post-Mortem failed: "_s + error_text::sentence(error);
    }
    // Success, too little data and failure all end here, with the page known to exist. The flag
    // has to drop before render(), which reads it to choose between the progress card and the
    // findings.
    _isRunningPostMortem = false;
    render();
}

// Changes the local list alone; the caller renders and talks to the backend. An id that is no
// longer in the list, for example because the rule was removed meanwhile, changes nothing.
void AnalyticsPage::replaceRules(const QString &id, bool active)
{
    for (LearnedRule &rule : _learnedRules) {
        if (rule.id == id)
            rule = rule.copyWith(active);
    }
}

// Shows the new state at once and asks the backend afterwards; a failed request puts the opposite
// state back. Switching a rule on shows it active, and if the request fails, it is rendered
// inactive again. The rule is taken by value because render() discards the card whose click
// handler held it, while the coroutine still needs the id after the wait.
QCoro::Task<> AnalyticsPage::toggleRule(LearnedRule rule, bool active)
{
    replaceRules(rule.id, active);
    render();
    QPointer self = this;
    try {
        const QString workspaceId = _workspace.id;
        const QString id = rule.id;
        co_await ApiService::updateLearnedRule(active, id, workspaceId);
    } catch (const std::exception &) {
        if (!self)
            co_return;
        // The list may have been reloaded during the wait, so the rule is looked up again by id
        // rather than through a kept reference or index.
        replaceRules(rule.id, !active);
        render();
    }
}

// Takes the rule off the page first and then deletes it on the backend. As in toggleRule(), the
// rule is a copy, so it outlives the card that was clicked.
QCoro::Task<> AnalyticsPage::deleteRule(LearnedRule rule)
{
    _learnedRules.removeIf([&rule](const LearnedRule &kept) { return kept.id == rule.id; });
    render();
    QPointer self = this;
    // C++ allows no co_await inside a catch block, so the handler just notes the failure and the
    // reload happens after it.
    bool failed = false;
    try {
        const QString workspaceId = _workspace.id;
        const QString id = rule.id;
        co_await ApiService::deleteLearnedRule(id, workspaceId);
    } catch (const std::exception &) {
        failed = true;
    }
    // The backend still holds the rule: a reload brings it back.
    if (failed && self)
        co_await loadPostMortem();
}

// Stacks the section from the current state: the header, then a notice if there is a message, then
// either the progress card or the findings. With no report and no run under way, nothing follows
// the notice.
QWidget *AnalyticsPage::buildAiInsights()
{
    auto *box = new QWidget;
    box->setObjectName(u"aiInsights"_s);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(buildInsightsHeader());
    // The message stays through later renders until runPostMortem() resets it at the start of the
    // next run.
    if (_postMortemMessage) {
        auto *notice = new TintPanel(kAmber, 0.12, 0.4, 12, box);
        notice->setObjectName(u"postMortemNotice"_s);
        auto *row = new QHBoxLayout(notice);
        row->setContentsMargins(12, 10, 12, 10);
        auto *icon = new QLabel(notice);
        icon->setPixmap(icons::pixmap(AppIcon::infoOutline, kAmber, 18));
        row->addWidget(icon, 0, Qt::AlignTop);
        auto *message = text(*_postMortemMessage, u"body-sm text-primary"_s, notice);
        message->setObjectName(u"postMortemNoticeText"_s);
        row->addWidget(message, 1);
        column->addWidget(notice);
    }
    if (_isRunningPostMortem) {
        auto *card = new TintPanel(std::nullopt, 0, 0, 16, box);
        card->setObjectName(u"postMortemRunning"_s);
        auto *row = new QHBoxLayout(card);
        row->setContentsMargins(16, 16, 16, 16);
        row->setSpacing(14);
        row->addWidget(new ProgressSpinner(24, 3, ColorRole::primary, card));
        auto *texts = new QVBoxLayout;
        texts->addWidget(text(u"Deep performance synthesis in progress..."_s, u"title-sm"_s, card));
        texts->addWidget(text(u"Classifying hook archetypes, computing quartile divergence, and extracting rules..."_s,
                              u"body-sm"_s, card));
        row->addLayout(texts, 1);
        column->addWidget(card);
    } else if (_postMortem) {
        // During a run the progress card takes the place of the findings, but _postMortem is kept,
        // so a failed run brings the earlier findings back. The rule cards are part of the
        // findings and need a report to be shown.
        column->addWidget(buildFindings());
    }
    return box;
}

// Holds the badge, the line on what the report is based on, and the button that starts a run. As
// it is rebuilt with each render, the button's label and state come straight from
// _isRunningPostMortem and _postMortem.
QWidget *AnalyticsPage::buildInsightsHeader()
{
    const AppColors c = AppThemeContext::colors(this);
    const int active = analytics_logic::activeRuleCount(_learnedRules);
    auto *card = new TintPanel(c.primary, 0.1, 0.3, 16);
    card->setObjectName(u"insightsHeader"_s);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);
    auto *head = new QHBoxLayout;
    auto *icon = new QLabel(card);
    icon->setPixmap(icons::pixmap(AppIcon::lightbulb, c.primary, 22));
    head->addWidget(icon);
    head->addWidget(text(u"Self-Learning Audience Brain"_s, u"title-md"_s, card), 1);
    // With three rules of which two are active the badge reads "2 RULES ACTIVE"; with none active
    // it reads "LEARNING LOOP".
    auto *badge = chipIn(active == 0 ? u"LEARNING LOOP"_s : u"%1 RULES ACTIVE"_s.arg(active), c.primary, card);
    badge->setObjectName(u"rulesActiveBadge"_s);
    head->addWidget(badge);
    column->addLayout(head);
    column->addWidget(text(u"AI analyzes your published posts, identifies what blows up vs what flops, and injects active "
                           "rules into all future generations."_s,
                           u"body-sm"_s, card));
    auto *row = new QHBoxLayout;
    auto *basis = text(analytics_logic::postMortemBasis(_postMortem), u"label-sm"_s, card);
    basis->setObjectName(u"postMortemBasis"_s);
    row->addWidget(basis, 1);
    auto *runButton = new QPushButton(card);
    runButton->setObjectName(u"runPostMortem"_s);
    runButton->setCursor(Qt::PointingHandCursor);
    style::addClass(runButton, u"primary small"_s);
    // While a run is on, the button is disabled and gets no click handler. The render at the end
    // of runPostMortem() builds a fresh one that works again.
    if (_isRunningPostMortem) {
        runButton->setText(u"Analyzing..."_s);
        runButton->setEnabled(false);
        row->addWidget(new ProgressSpinner(14, 2, ColorRole::textOnPrimary, card));
    } else {
        runButton->setText(_postMortem ? u"Re-Run Post-Mortem"_s : u"Run AI Post-Mortem"_s);
        runButton->setIcon(icons::icon(AppIcon::sparkles, c.textOnPrimary, 16));
        connect(runButton, &QPushButton::clicked, this, [this] { run(runPostMortem(), u"AnalyticsPage.postMortem"_s); });
    }
    row->addWidget(runButton);
    column->addLayout(row);
    return card;
}

// Needs a report: _postMortem is dereferenced without a test, and buildAiInsights() calls this
// after checking it. Shows the summary, the two pattern cards and then the learned rules.
QWidget *AnalyticsPage::buildFindings()
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *finding = new TintPanel(kAmber, 0.08, 0.3, 16, box);
    finding->setObjectName(u"coreFinding"_s);
    auto *findingColumn = new QVBoxLayout(finding);
    findingColumn->setContentsMargins(16, 14, 16, 14);
    auto *findingHead = new QHBoxLayout;
    auto *tips = new QLabel(finding);
    tips->setPixmap(icons::pixmap(AppIcon::lightbulb, kAmber, 18));
    findingHead->addWidget(tips);
    findingHead->addWidget(text(u"AI Post-Mortem Core Finding"_s, u"title-sm"_s, finding), 1);
    findingColumn->addLayout(findingHead);
    findingColumn->addWidget(text(_postMortem->summary, u"body-sm text-primary"_s, finding));
    column->addWidget(finding);

    auto *pair = new QHBoxLayout;
    pair->setSpacing(12);
    // Both cards get stretch 1, so they share the width equally however long their texts are.
    pair->addWidget(patternsCard(u"What Works (Top 25%)"_s, AppIcon::checkCircle, kWinGreen, _postMortem->winningPatterns,
                                 u"More post data needed for breakthrough patterns."_s, u"winningPatterns"_s),
                    1);
    pair->addWidget(patternsCard(u"What Underperforms"_s, AppIcon::errorCircle, kLoseRed, _postMortem->antiPatterns,
                                 u"No severe anti-patterns identified."_s, u"antiPatterns"_s),
                    1);
    column->addLayout(pair);

    const AppColors c = AppThemeContext::colors(this);
    auto *rulesHead = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->addWidget(text(u"Learned Rules in Brand Memory"_s, u"title-sm"_s, box));
    titles->addWidget(text(u"Active rules are automatically injected into AI prompts for ZodezerOvud & Cadences."_s,
                           u"body-sm"_s, box));
    rulesHead->addLayout(titles, 1);
    auto *pill = chipIn(u"%1 Active"_s.arg(analytics_logic::activeRuleCount(_learnedRules)), c.success, box);
    pill->setObjectName(u"activeRulesPill"_s);
    rulesHead->addWidget(pill, 0, Qt::AlignTop);
    column->addLayout(rulesHead);
    if (_learnedRules.isEmpty()) {
        auto *none = new TintPanel(std::nullopt, 0, 0, 14, box);
        none->setObjectName(u"noRulesCard"_s);
        auto *noneLayout = new QVBoxLayout(none);
        noneLayout->setContentsMargins(14, 14, 14, 14);
        noneLayout->addWidget(text(u"No generation rules extracted yet. Run a post-mortem above to learn from your "
                                   "audience."_s,
                                   u"body-sm"_s, none));
        column->addWidget(none);
    }
    // Iterating over the const view keeps the range loop from detaching, and so copying, the
    // implicitly shared list.
    for (const LearnedRule &rule : std::as_const(_learnedRules))
        column->addWidget(buildRuleCard(rule));
    return box;
}

// Builds the card for one rule, faded and struck through when the rule is off. Its two controls
// start toggleRule() and deleteRule(), each of which renders again, so a card is replaced rather
// than updated in place.
QWidget *AnalyticsPage::buildRuleCard(const LearnedRule &rule)
{
    const AppColors c = AppThemeContext::colors(this);
    auto *card = new TintPanel(std::nullopt, 0, 0, 14);
    card->setObjectName(u"ruleCard"_s);
    // All rule cards carry the same object name; this property is what tells them apart.
    card->setProperty("ruleId", rule.id);
    if (!rule.isActive)
        card->setOpacity(0.5);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(14, 12, 8, 12);
    row->setSpacing(10);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *chipRow = new QHBoxLayout;
    chipRow->addWidget(chipIn(rule.category.toUpper(), analytics_logic::ruleCategoryColor(rule.category), card));
    chipRow->addStretch();
    texts->addLayout(chipRow);
    auto *ruleText = text(rule.ruleText, u"body-sm-medium"_s, card);
    ruleText->setObjectName(u"ruleText"_s);
    if (!rule.isActive) {
        style::addClass(ruleText, u"text-muted"_s);
        // Through the style sheet: a font set on the label would give way to the class's font.
        ruleText->setStyleSheet(u"QLabel { text-decoration: line-through; }"_s);
    }
    texts->addWidget(ruleText);
    if (!rule.evidence.isEmpty()) {
        auto *evidence = text(u"Evidence: "_s + rule.evidence, u"label-sm"_s, card);
        QFont italic = evidence->font();
        italic.setItalic(true);
        evidence->setFont(italic);
        texts->addWidget(evidence);
    }
    row->addLayout(texts, 1);
    auto *toggle = new QCheckBox(card);
    toggle->setObjectName(u"ruleSwitch"_s);
    toggle->setAccessibleName(u"Rule active"_s);
    style::addClass(toggle, u"switch"_s);
    // The state is set before the signal is connected. The other way round, building the card of
    // an active rule would emit toggled(true) and send an update nobody asked for.
    toggle->setChecked(rule.isActive);
    // The handler captures the rule by value: `rule` refers to an element of _learnedRules, and
    // that list can be replaced while the card is still on screen.
    connect(toggle, &QCheckBox::toggled, this, [this, rule](bool on) { run(toggleRule(rule, on), u"AnalyticsPage.toggleRule"_s); });
    row->addWidget(toggle, 0, Qt::AlignVCenter);
    auto *remove = page_chrome::ghostIconButton(AppIcon::close, u"Remove rule"_s, u"removeRule"_s, card, u"small"_s);
    connect(remove, &QToolButton::clicked, this, [this, rule] { run(deleteRule(rule), u"AnalyticsPage.deleteRule"_s); });
    row->addWidget(remove, 0, Qt::AlignVCenter);
    return card;
}
