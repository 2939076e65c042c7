#pragma once

#include "Models/workspace.h"
#include "Services/Api/zodezer_ovud_service.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class GradientButton;
class QBoxLayout;
class VField;

// "Customize & Plan": the backend's planning questions as controls, then the review.
class ZodezerOvudQuestionsPage final : public QWidget {
    Q_OBJECT
public:
    ZodezerOvudQuestionsPage(QString description, ZodezerOvudType flowType, std::optional<Workspace> workspace,
                             QList<FixedQuestion> fixedQuestions, QStringList aiQuestions, QWidget *parent = nullptr);

    const QJsonObject &answers() const { return _answers; }
    // Stores an answer as a control would and shows what follows from it.
    void setAnswer(const QString &questionId, const QJsonValue &value);
    bool twoColumns() const { return _twoColumns; }
    void _continue();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // One question's place: its host, the control in it, and how the control follows the answers.
    struct Control {
        QWidget *host = nullptr;
        QWidget *content = nullptr;
        QStringList builtOptions;
        std::function<void()> update;
    };
    // The control of one question, built into its place; rebuilt only when its options change.
    QWidget *_buildFixedQuestion(const FixedQuestion &question, Control &control);
    QWidget *buildSlider(const FixedQuestion &question, Control &control);
    QWidget *buildToggle(const FixedQuestion &question, Control &control);
    QWidget *buildText(const FixedQuestion &question, Control &control);
    QWidget *buildChoice(const FixedQuestion &question, Control &control);
    void refresh();
    void correctVideoModel();
    void relayout();

    QString _description;
    ZodezerOvudType _flowType;
    std::optional<Workspace> _workspace;
    QList<FixedQuestion> _fixedQuestions;
    QStringList _aiQuestions;
    QJsonObject _answers;
    QMap<QString, VField *> _aiAnswerFields;
    QMap<QString, VField *> _textAnswerFields;
    bool _twoColumns = false;
    bool _correctionPending = false;

    std::vector<Control> _controls;
    QWidget *_body = nullptr;
    QWidget *_left = nullptr;
    QWidget *_right = nullptr;
    QWidget *_aiBlock = nullptr;
    GradientButton *_continueButton = nullptr;
};
