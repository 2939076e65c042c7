#pragma once

#include "Services/State/draft_auto_save_service.h"

#include <QCoroTask>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>

#include <optional>

class DraftRecoveryBanner;
class QVBoxLayout;

// Wraps one text field: what the user types is kept as a draft under the key, and a draft left
// behind is put back into the empty field with a banner telling its age. The field may be a
// QLineEdit, QPlainTextEdit or QTextEdit (the text controller); the wrapped child defaults to it.
class AutoSaveDraftWrapper final : public QWidget {
    Q_OBJECT
public:
    AutoSaveDraftWrapper(QString draftKey, QWidget *controller, QWidget *child = nullptr, QWidget *parent = nullptr);
    ~AutoSaveDraftWrapper() override;

    // An update by the caller: another key checks for its draft again.
    void setDraftKey(const QString &key);
    // Another controller: the listener moves to it.
    void setController(QWidget *controller);

    QString draftKey() const { return _draftKey; }
    std::optional<DraftRestoreInfo> restored() const { return _restored; }
    bool isDismissed() const { return _dismissed; }
    bool isBannerShown() const { return _restored.has_value() && !_dismissed; }
    DraftRecoveryBanner *banner() const { return _banner; }
    // Finishes when the latest draft check has ended (tests wait for it).
    QCoro::Task<> checked();

Q_SIGNALS:
    void checkFinished();

private:
    QCoro::Task<> _checkForDraft();
    void _onTextChanged();
    QCoro::Task<> _clearDraft();
    void listenTo(QWidget *controller);
    void rebuildBanner();

    DraftAutoSaveService &_service;
    QString _draftKey;
    QPointer<QWidget> _controller;
    QMetaObject::Connection _listening;
    std::optional<DraftRestoreInfo> _restored;
    bool _dismissed = false;
    int _checksRunning = 0;
    QVBoxLayout *_layout = nullptr;
    DraftRecoveryBanner *_banner = nullptr;
};
