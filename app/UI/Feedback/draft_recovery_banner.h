#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;

// Tells that a draft was put back into a field and how old it is; offers to clear it or to
// hide the banner.
class DraftRecoveryBanner final : public QWidget {
    Q_OBJECT
public:
    DraftRecoveryBanner(QString ageText, std::function<void()> onClear, std::function<void()> onDismiss,
                        QWidget *parent = nullptr);
    QString ageText() const { return _age; }
    // Presses the link and the close button, as the user would.
    void clickClear();
    void clickDismiss();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refreshText();

    QString _age;
    std::function<void()> _onClear;
    std::function<void()> _onDismiss;
    QLabel *_text = nullptr;
    QToolButton *_close = nullptr;
};
