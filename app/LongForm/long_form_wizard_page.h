#pragma once

#include "LongForm/long_form_records.h"
#include "Models/workspace.h"

#include <QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QMap>
#include <QPointer>
#include <QWidget>

#include <optional>

class GradientButton;
class QLabel;
class QPlainTextEdit;
class QStackedWidget;
class QVBoxLayout;
class StepProgress;

namespace long_form_wizard {

// The slider a numeric question gets: bounds, divisions and the starting value. A question
// whose upper bound is not above its lower one still gets a usable slider one step wide.
struct SliderSpec {
    double lower = 1;
    double upper = 20;
    int divisions = 19;
    double start = 1;
};
SliderSpec sliderFor(const WizardQuestion &question, const QJsonValue &answer);
// The answer a slider position gives: the nearest integer, halves away from zero.
int sliderAnswer(double position);
// Whether a question shows, given the answers: without depends_on always; otherwise while the
// named answer is true or a non-empty text.
bool isVisible(const WizardQuestion &question, const QJsonObject &answers);
// The highest fixed-question page: at least 2.
int lastPageOf(const QList<WizardQuestion> &questions);
QString pageTitle(int page);

} // namespace long_form_wizard

// The avatar chooser of the wizard: loads the user's avatars once when it is made.
class AvatarPickerField final : public QWidget {
    Q_OBJECT
public:
    AvatarPickerField(QString selectedId, std::function<void(const QString &)> onSelected, QWidget *parent = nullptr);
    void setSelected(const QString &id);
    bool loading() const { return _loading; }
    QString error() const { return _error; }
    const QList<AvatarOption> &avatars() const { return _avatars; }

private:
    QCoro::Task<> _load();
    void rebuild();

    QString _selected;
    std::function<void(const QString &)> _onSelected;
    QList<AvatarOption> _avatars;
    bool _loading = true;
    QString _error;
    QVBoxLayout *_body = nullptr;
    QPointer<QWidget> _content;
};

// "Faceless Video": the topic, the fixed questions page by page, the AI questions, and the
// written plan opened in the review.
class LongFormWizardPage final : public QWidget {
    Q_OBJECT
public:
    enum class Stage { intro, loadingQuestions, wizard };

    LongFormWizardPage(std::optional<Workspace> workspace, QString initialDescription, QWidget *parent = nullptr);

    Stage stage() const { return _stage; }
    int page() const { return _page; }
    int lastPage() const { return _lastPage; }
    const QJsonObject &answers() const { return _answers; }
    QString error() const { return _error; }
    bool submitting() const { return _submitting; }

private:
    void buildIntro();
    void buildWizard();
    void setStage(Stage stage);
    void showError(const QString &text);
    QCoro::Task<> _startWizard();
    void rebuildPages();
    QWidget *buildQuestionPage(int page);
    QWidget *buildAiPage();
    QWidget *questionControl(const WizardQuestion &question);
    void _onAnswerChanged(const QString &id, const QJsonValue &value);
    void refreshVisibility();
    void refreshFooter();
    bool isLastWizardPage() const;
    int wizardPageCount() const;
    QString _validationErrorForPage(int page) const;
    void _goNext();
    void _goBack();
    QCoro::Task<> _submitPlan();

    std::optional<Workspace> _workspace;
    QString _initialDescription;
    Stage _stage = Stage::intro;
    QList<WizardQuestion> _fixedQuestions;
    QStringList _aiQuestions;
    QJsonObject _answers;
    QMap<QString, QPlainTextEdit *> _aiControllers;
    int _page = 1;
    int _lastPage = 2;
    bool _submitting = false;
    QString _error;

    QStackedWidget *_stages = nullptr;
    QPlainTextEdit *_descriptionCtrl = nullptr;
    QLabel *_introError = nullptr;
    StepProgress *_steps = nullptr;
    QStackedWidget *_pageController = nullptr;
    QLabel *_wizardError = nullptr;
    GradientButton *_nextButton = nullptr;
    // Per question: its row (shown or hidden) and a refresher of its shown value.
    QHash<QString, QWidget *> _questionRows;
    QHash<QString, std::function<void()>> _refreshers;
};
