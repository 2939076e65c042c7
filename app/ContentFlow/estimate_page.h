/*
 * Declares the page that shows the request for confirmation and starts its generation, with _busy
 * and _error holding the state of the latest attempt.
 */
#pragma once

#include "Models/workspace.h"
#include "Services/Api/zodezer_ovud_service.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QWidget>

#include <optional>

class GradientButton;
class QBoxLayout;
class QLabel;

// "Review & confirm": what will be made, and the one button that starts it.
class ZodezerOvudEstimatePage final : public QWidget {
    Q_OBJECT
public:
    ZodezerOvudEstimatePage(QString description, ZodezerOvudType contentType, std::optional<Workspace> workspace,
                            QJsonObject answers, QJsonObject aiAnswers, QWidget *parent = nullptr);

    bool busy() const { return _busy; }
    const std::optional<QString> &error() const { return _error; }
    bool sideBySide() const { return _sideBySide; }
    // Does not test _busy itself; the button's handler does, so another caller has to check busy()
    // first.
    QCoro::Task<> _generate();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    void relayout();

    QString _description;
    ZodezerOvudType _contentType;
    std::optional<Workspace> _workspace;
    QJsonObject _answers;
    QJsonObject _aiAnswers;
    bool _busy = false;
    // Empty until an attempt fails, and emptied again when the next one starts.
    std::optional<QString> _error;
    // The arrangement now in use; it means something only once _body has a layout.
    bool _sideBySide = false;

    QWidget *_body = nullptr;
    QWidget *_summary = nullptr;
    QWidget *_actions = nullptr;
    QLabel *_errorLabel = nullptr;
    GradientButton *_generateButton = nullptr;
};
