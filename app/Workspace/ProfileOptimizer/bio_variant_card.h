#pragma once

#include "Components/tint_panel.h"

#include <QJsonObject>

#include <functional>

class QLabel;
class QPushButton;

// One generated bio: its style, a counter against the platform's limit, the text, why it works,
// an apply button and a copy button.
class BioVariantCard final : public TintPanel {
    Q_OBJECT
public:
    BioVariantCard(QJsonObject option, int charLimit, QString applyLabel, std::function<void()> onApply, bool busy,
                   QWidget *parent = nullptr);

    const QJsonObject &option() const { return _option; }
    bool isBusy() const { return _busy; }
    QString counterText() const;
    bool isOverLimit() const;

private:
    QJsonObject _option;
    int _charLimit;
    bool _busy;
};
