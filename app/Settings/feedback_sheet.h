#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

class ProgressSpinner;
class QPushButton;
class VDropdown;
class VField;

// The feedback form: a category and a free-text message sent to the backend, in a sheet rising
// from the bottom of the window. It keeps nothing once it closes.
class FeedbackSheet final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSnackMs = 4000;
    static constexpr int kButtonHeight = 48;

    explicit FeedbackSheet(QWidget *parent = nullptr);

    // Opens the sheet over the anchor's window; completes when it closes. The thanks after a
    // successful send shows on the anchor's page.
    static QCoro::Task<> open(QWidget *anchor);

    // The category value sent: "general", "bug" or "feature_request".
    QString category() const { return _category; }
    bool isSubmitting() const { return _submitting; }
    // Validates the message and sends it; bound to the submit button.
    QCoro::Task<> _submit();

private:
    void chooseCategory(const QString &label);
    void refresh();
    bool stillShown() const;

    QString _category = QStringLiteral("general");
    bool _submitting = false;
    QPointer<QWidget> _anchor;
    VDropdown *_categoryField = nullptr;
    VField *_message = nullptr;
    QPushButton *_send = nullptr;
    ProgressSpinner *_spinner = nullptr;
};
