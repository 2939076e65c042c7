#pragma once

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>

enum class AccentToken;
class QCheckBox;
class QJsonObject;
class PageFrame;
class QLabel;
class QPushButton;
class QVBoxLayout;

// Which e-mails the product sends, and five sample e-mails to the user's own address: a front
// for the e-mail preference service, redrawn whenever it changes.
class EmailNotificationsPage final : public QWidget {
    Q_OBJECT
public:
    explicit EmailNotificationsPage(QWidget *parent = nullptr);

    using SampleOperation = std::function<QCoro::Task<QJsonObject>()>;
    // Runs one sample e-mail and reports it; the test buttons wait meanwhile.
    QCoro::Task<> _sendTest(QString testName, SampleOperation operation);
    std::optional<QString> testInFlight() const { return _testInFlight; }

private:
    void sync();
    QPushButton *_buildTestButton(const QString &label, const QString &testName, AccentToken accent, SampleOperation operation);

    PageFrame *_frame = nullptr;
    std::optional<QString> _testInFlight;
    QList<std::pair<QCheckBox *, std::function<bool()>>> _switches;
    QList<QPushButton *> _testButtons;
    QList<QLabel *> _addressLabels;
};
