/*
 * Declares the deal page together with the state it edits and the widgets that show it. The public
 * coroutines forward to private ones of the same purpose, so callers can await the work that the
 * page's own buttons start detached. The getters return the edited state, which can differ from
 * record(), the deal as the service last returned it. The public setters change a value and its
 * control together, so going through them keeps the two in step.
 */
#pragma once

#include <QCoroTask>
#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

// Only pointers to these classes appear here, so declaring them is enough; the source file
// includes the full headers.
class PageFrame;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;
class VDropdown;

// Creates a brand deal or shows and edits one; a saved deal also books calls and keeps its
// contract and attachments. It closes with true after a deal was created or deleted.
class BrandDealDetailPage final : public QWidget {
    Q_OBJECT
public:
    // An empty dealId opens the page for a new deal.
    BrandDealDetailPage(QString workspaceId, std::optional<QString> dealId, QWidget *parent = nullptr);

    bool isNew() const { return !_dealId.has_value(); }
    // Asks the frame instead of keeping a flag, so the answer always matches what the frame shows.
    bool isLoading() const;
    bool isSaving() const { return _saving; }
    // Holds the reason a load failed. A failed save is reported as a message and leaves this
    // unset.
    std::optional<QString> error() const { return _error; }
    // None for a new deal, and until the first load has succeeded.
    const std::optional<QJsonObject> &record() const { return _record; }
    QString status() const { return _status; }
    QString paymentStatus() const { return _payment; }
    QString currency() const { return _currency; }
    QDate startDate() const { return _start; }
    QDate endDate() const { return _end; }
    QStringList platforms() const { return _platforms; }
    // Returns copies of the objects in row order, without the serials, which exist only inside the
    // page.
    QList<QJsonObject> deliverables() const;
    // The object a save sends, or none when the amount does not read as one (the field says so).
    std::optional<QJsonObject> buildPayload();

    QCoro::Task<> load() { return _load(); }
    QCoro::Task<> save() { return _save(); }
    QCoro::Task<> remove() { return _delete(); }
    QCoro::Task<> uploadContract() { return _uploadContract(); }
    QCoro::Task<> deleteContract() { return _deleteContract(); }
    QCoro::Task<> downloadContract() { return _downloadContract(); }
    QCoro::Task<> addAttachment() { return _addAttachment(); }
    QCoro::Task<> deleteAttachment(QString id) { return _deleteAttachment(std::move(id)); }
    QCoro::Task<> downloadAttachment(QString id) { return _downloadAttachment(std::move(id)); }
    QCoro::Task<> bookCall() { return _bookCall(); }
    void markCallBooked();

    void setStatus(const QString &status);
    void setPaymentStatus(const QString &status);
    // True sets the start date, false the end date; an invalid date clears it. The order of the
    // two is checked only when a payload is built.
    void setDate(bool start, const QDate &date);
    void togglePlatform(const QString &id);
    void addDeliverable();

    // The booking service's public page, opened when the workspace has no booking link of its own.
    static constexpr char16_t bookingHomePage[] = u"https://calendly.com/";

private:
    void buildBody();
    void showState();
    void fillForm(const QJsonObject &deal);
    QWidget *_buildForm();
    QWidget *_sectionLabel(const QString &text);
    QLineEdit *_lineField(const QString &label, const QString &name);
    QPlainTextEdit *_textField(const QString &label, const QString &name, int lines);
    QWidget *_labelled(const QString &label, QWidget *field);
    QWidget *_datePicker(bool start);
    QWidget *_currencyPicker();
    QWidget *_chipRow(const QStringList &values, QString (*label)(const QString &), bool payment);
    void refreshPlatformChips();
    QWidget *_deliverableRow(int serial);
    void refreshDates();
    void refreshSections();
    QWidget *_calendlySection();
    QWidget *_contractSection();
    QWidget *_attachmentsSection();
    void message(const QString &text, bool error = false);

    QCoro::Task<> _load();
    QCoro::Task<> _save();
    QCoro::Task<> _delete();
    QCoro::Task<> _uploadContract();
    QCoro::Task<> _deleteContract();
    QCoro::Task<> _downloadContract();
    QCoro::Task<> _addAttachment();
    QCoro::Task<> _deleteAttachment(QString id);
    QCoro::Task<> _downloadAttachment(QString id);
    QCoro::Task<> _bookCall();
    QCoro::Task<> _reloadFiles();
    QCoro::Task<std::optional<QString>> pickFile(QString title);

    // Pairs the JSON of a deliverable with a number that ties it to its row on screen. Only data
    // is sent to the service.
    struct Deliverable {
        // Real entries start at 1, because the counter is raised before use, so 0 means not
        // assigned.
        int serial = 0;
        QJsonObject data;
    };

    QString _workspaceId;
    std::optional<QString> _dealId;
    bool _saving = false;
    std::optional<QString> _error;
    std::optional<QJsonObject> _record;
    // The defaults here and for the two statuses below are what a new deal starts with, and
    // fillForm repeats them for empty values. Change both places together.
    QString _currency = QStringLiteral("USD");
    QDate _start;
    QDate _end;
    // Holds each id at most once: loading skips repeats, and toggling adds an id only when it is
    // absent.
    QStringList _platforms;
    QString _status = QStringLiteral("lead");
    QString _payment = QStringLiteral("unpaid");
    QList<Deliverable> _deliverables;
    // Counts up for the life of the page and is not reset by a reload, so a serial is never used
    // twice.
    int _nextSerial = 0;

    // The widgets from here on are owned by their Qt parents, so the page does not delete them.
    // They are null until buildBody has run.
    PageFrame *_frame = nullptr;
    QWidget *_formHost = nullptr;
    QVBoxLayout *_formHostLayout = nullptr;
    QPushButton *_saveButton = nullptr;
    QWidget *_saveSpinner = nullptr;
    QLineEdit *_brandName = nullptr;
    QLineEdit *_contactName = nullptr;
    QLineEdit *_contactEmail = nullptr;
    QLineEdit *_campaignName = nullptr;
    QPlainTextEdit *_campaignDescription = nullptr;
    QLineEdit *_amount = nullptr;
    QLabel *_amountError = nullptr;
    VDropdown *_currencyBox = nullptr;
    QPlainTextEdit *_notes = nullptr;
    QPushButton *_startBox = nullptr;
    QPushButton *_endBox = nullptr;
    QPushButton *_startClear = nullptr;
    QPushButton *_endClear = nullptr;
    QButtonGroup *_statusGroup = nullptr;
    QButtonGroup *_paymentGroup = nullptr;
    QWidget *_platformBox = nullptr;
    QVBoxLayout *_deliverableRows = nullptr;
    QVBoxLayout *_sections = nullptr;
};
