#pragma once

#include "Models/recurring_template.h"
#include "Models/workspace.h"
#include "Services/Api/zodezer_ovud_service.h"
#include "Workspace/Templates/cadence_logic.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>

#include <optional>

class ChoiceChips;
class GradientButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTime;
class QVBoxLayout;

// The sheet that creates a cadence, edits one or starts one from a recipe: platform and
// format, topic sourcing, guardrails, media, schedule and automation level, and a title.
class RecurringTemplateEditSheet final : public QWidget {
    Q_OBJECT
public:
    RecurringTemplateEditSheet(Workspace workspace, std::optional<RecurringTemplate> cadence,
                               std::optional<RecurringPreset> preset, QWidget *parent = nullptr);
    // Opens it over the context; true after a save went through.
    static QCoro::Task<bool> open(QWidget *context, Workspace workspace, std::optional<RecurringTemplate> cadence,
                                  std::optional<RecurringPreset> preset);

    bool isEditing() const { return _edited.has_value(); }
    const cadence_logic::CadenceDraft &draft() const { return _draft; }
    QString format() const { return _draft.format; }
    bool isSaving() const { return _saving; }
    const QList<ContentFormat> &loadedFormats() const { return _formats; }

    void choosePlatform(const QString &platform);
    // What the format loader does with an answer for a platform.
    void applyFormats(const QString &platform, const QList<ContentFormat> &formats);
    void applyPlatforms(const QList<ContentPlatform> &platforms);
    // The cadence the save would send now.
    RecurringTemplate builtCadence() const;
    QCoro::Task<> save();
    QCoro::Task<> applyOptimalTime();
    // Opens the time picker at the posting time; a picked time becomes it.
    QCoro::Task<> pickTime();

private:
    void buildHeader(QVBoxLayout *column);
    QWidget *section(QVBoxLayout *column, AppIcon icon, const QString &heading, const QString &line = {});
    void buildPlatformSection(QVBoxLayout *column);
    void rebuildPlatformChips();
    void rebuildFormats();
    void buildSourcingSection(QVBoxLayout *column);
    // A row of chips bound to one text field of the draft; `redraws` when the choice changes
    // what the sheet shows.
    ChoiceChips *draftChips(const QList<CadenceChoice> &choices, QString cadence_logic::CadenceDraft::*field,
                            bool redraws, const QString &name, QWidget *parent);
    void rebuildIdeas();
    void buildGuardrailsSection(QVBoxLayout *column);
    void rebuildBannedWords();
    void buildMediaSection(QVBoxLayout *column);
    void buildTimingSection(QVBoxLayout *column);
    void buildAutomationSection(QVBoxLayout *column);
    void buildFooter(QVBoxLayout *column);
    // Shows the state of every control.
    void refresh();
    void addIdea();
    QCoro::Task<> loadPlatforms();
    QCoro::Task<> loadFormatsFor(QString platform);
    QTime postingTime() const;

    Workspace _workspace;
    std::optional<RecurringTemplate> _edited;
    cadence_logic::CadenceDraft _draft;
    bool _saving = false;
    QList<ContentPlatform> _platforms;
    QList<ContentFormat> _formats;

    QWidget *_platformHost = nullptr;
    ChoiceChips *_platformChips = nullptr;
    QComboBox *_formatBox = nullptr;
    QList<ChoiceChips *> _choiceRows;
    QWidget *_pillarCard = nullptr;
    QList<QLineEdit *> _pillarFields;
    QWidget *_ideaCard = nullptr;
    QLabel *_ideaCount = nullptr;
    QLineEdit *_ideaInput = nullptr;
    QWidget *_ideaRows = nullptr;
    QWidget *_knowledgeBox = nullptr;
    QWidget *_autonomousBox = nullptr;
    QLineEdit *_audience = nullptr;
    QWidget *_bannedHost = nullptr;
    QWidget *_styleBlock = nullptr;
    QComboBox *_zoneBox = nullptr;
    QWidget *_daysBlock = nullptr;
    QList<QPushButton *> _dayChips;
    QPushButton *_time = nullptr;
    QList<QWidget *> _automationCards;
    QLineEdit *_title = nullptr;
    GradientButton *_saveButton = nullptr;
};
