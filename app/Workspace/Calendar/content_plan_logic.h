#pragma once

#include "Models/social_post.h"
#include "Models/workspace.h"
#include "UI/icons.h"

#include <QColor>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// The AI content planner's state and the pure rules of its steps, apart from its widgets.
namespace content_plan_page {

// The planner's steps, in order.
enum class WizardStep { pickPlatforms, configurePlatforms, generating, results };

inline constexpr int kDefaultPostsPerWeek = 3;
inline const QList<int> kPostsPerWeekChoices = {1, 2, 3, 5, 7};
inline const QList<int> kHorizonChoices = {7, 14, 30};
inline constexpr qsizetype kExcerptLength = 140;
inline constexpr qsizetype kPillarChipLength = 40;

// The eight platforms the planner offers, in the order of its tiles.
const QStringList &plannerPlatforms();

// One platform's settings, kept while the planner is open.
struct PlatformDraftConfig {
    QString platform{};
    int postsPerWeek = kDefaultPostsPerWeek;
    QString goal{};                 // as typed in the goal field
    QStringList contentPillars{};   // in the order entered; repeats allowed

    // {"platform", "posts_per_week", "goal" (trimmed, null when blank), "content_pillars"}.
    QJsonObject toJson() const;
    // Appends the trimmed text; a blank one does nothing. True when a pillar was added.
    bool addPillar(const QString &text);
    // Removes the first pillar equal to the text. True when one was removed.
    bool removePillar(const QString &text);
};

// A platform's label, icon and colour, by its exact id; any other id is its own label, a
// globe and grey.
QString _platformLabel(const QString &platformId);
AppIcon _platformIcon(const QString &platformId);
QColor _platformColor(const QString &platformId);

// What the back arrow does on the current step.
enum class BackAction { close, closeWithTrue, toPickPlatforms };

// Everything the planner screen shows, and the moves between its steps.
class PlannerState {
public:
    explicit PlannerState(std::optional<Workspace> workspace = std::nullopt);

    WizardStep step() const { return _step; }
    const std::optional<Workspace> &workspace() const { return _workspace; }
    void setWorkspace(std::optional<Workspace> workspace) { _workspace = std::move(workspace); }
    const QStringList &selectedPlatforms() const { return _selectedPlatforms; }
    bool isSelected(const QString &platform) const { return _selectedPlatforms.contains(platform); }
    const QList<PlatformDraftConfig> &configs() const { return _configs; }
    PlatformDraftConfig *config(const QString &platform);
    int days() const { return _days; }
    void setDays(int days) { _days = days; }
    bool generateImages() const { return _generateImages; }
    void setGenerateImages(bool on) { _generateImages = on; }
    const QList<SocialPost> &drafts() const { return _drafts; }
    // The planned day of each draft as the answer writes it ("4/3"), empty for none.
    const QStringList &draftDates() const { return _draftDates; }
    const QStringList &failedPlatforms() const { return _failedPlatforms; }
    const std::optional<QString> &error() const { return _error; }

    // The platforms whose connected-accounts entry is true; none without a workspace.
    QSet<QString> connectedPlatforms() const;
    void togglePlatform(const QString &platform);
    bool canContinue() const { return !_selectedPlatforms.isEmpty(); }
    // Configures the selected platforms (keeping earlier settings, dropping deselected ones) and
    // moves to the configure step; false, and nothing changes, with no platform selected.
    bool goToConfigureStep();
    // The platform objects of the request, in the order the platforms were first configured.
    QList<QJsonObject> requestPlatforms() const;
    // To the generating step with the last error cleared; false without a workspace.
    bool beginGenerating();
    // Reads the backend's answer and shows the results; raises AppError for an answer of the
    // wrong shape, leaving the state as it was.
    void takeAnswer(const QJsonObject &answer);
    // Back to the configure step with the message shown above its button.
    void fail(const QString &message);
    // A new plan: no platform selected, no results; settings, horizon and switch kept.
    void startOver();
    BackAction back();

private:
    WizardStep _step = WizardStep::pickPlatforms;
    std::optional<Workspace> _workspace;
    QStringList _selectedPlatforms;
    QList<PlatformDraftConfig> _configs;
    int _days = 7;
    bool _generateImages = false;
    QList<SocialPost> _drafts;
    QStringList _draftDates;
    QStringList _failedPlatforms;
    std::optional<QString> _error;
};

// "N drafts ready".
QString resultsHeading(qsizetype count);
// "Could not generate for: A, B. Try New Plan to retry just those."
QString failedNotice(const QStringList &platformIds);
// The text whole up to 140 characters, else its first 140 and "…".
QString draftExcerpt(const QString &text);
// A pillar as a chip shows it: whole up to 40 characters, else its first 40 and "…", so that a
// long one cannot widen the cards.
QString pillarChipText(const QString &pillar);
// Day and month of a planned date as written, whatever its offset, without leading zeros
// ("4/3"); empty for no date or text that is not one.
QString plannedDateLabel(const QJsonValue &planned);
// "7 days" and back; 0 for a label that is not a horizon.
QString horizonLabel(int days);
int horizonFromLabel(const QString &label);
// Result cards per row: 3 from 1100, 2 from 700, else 1; configuration cards: 2 from 720.
int resultColumns(int width);
int configColumns(int width);

} // namespace content_plan_page
