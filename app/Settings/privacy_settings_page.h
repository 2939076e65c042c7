#pragma once

#include <QCoroTask>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QFrame;
class QPushButton;
class QWidget;

// The privacy switches, the retention period and the three data actions (clear the local
// cache, export everything as JSON, purge every generation), over the privacy service.
class PrivacySettingsPage final : public QWidget {
    Q_OBJECT
public:
    explicit PrivacySettingsPage(QWidget *parent = nullptr);

    QCoro::Task<> _handleClearCache();
    QCoro::Task<> _handleExport();
    QCoro::Task<> _confirmPurgeAllGenerations();
    bool isExporting() const { return _exporting; }
    bool isPurging() const { return _purging; }

private:
    void sync();

    bool _exporting = false;
    bool _purging = false;
    QFrame *_incognitoCard = nullptr;
    QWidget *_incognitoStrip = nullptr;
    QCheckBox *_incognito = nullptr;
    QCheckBox *_optOut = nullptr;
    QCheckBox *_analytics = nullptr;
    QComboBox *_retention = nullptr;
    QPushButton *_export = nullptr;
    QPushButton *_purge = nullptr;
};
