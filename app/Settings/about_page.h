#pragma once

#include <QCoroTask>
#include <QUrl>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;
class ProgressSpinner;

// Whether a release link from the bootstrap may be opened: https (or http on this machine's
// loopback) on the configured download host. The studio opens it in the browser and never
// downloads it itself.
bool isTrustedDownloadLink(const QString &link, const QUrl &configuredDownload);

// The update check card: "Check Now", its spinner and the result line, or "Update".
class UpdateCheckerCard final : public QWidget {
    Q_OBJECT
public:
    explicit UpdateCheckerCard(QWidget *parent = nullptr);
    QCoro::Task<> _check();
    bool isChecking() const { return _checking; }
    std::optional<QString> message() const { return _message; }

private:
    void sync();

    bool _checking = false;
    std::optional<QString> _message;
    bool _hasUpdate = false;
    bool _failed = false;
    bool _refocus = false;   // the button had the focus when the check began
    QString _downloadUrl;
    QLabel *_title = nullptr;
    QLabel *_line = nullptr;
    QPushButton *_button = nullptr;
    ProgressSpinner *_spinner = nullptr;
};

// What the product is, the update check, the contacts and the version of this build.
class AboutPage final : public QWidget {
    Q_OBJECT
public:
    explicit AboutPage(QWidget *parent = nullptr);
    QString versionText() const { return _version; }

    // "1.0.36 (37)" from "1.0.36+37"; the version alone when there is no build number.
    static QString versionLine(const QString &packageVersion);

private:
    void _loadVersion();

    QString _version;
    QLabel *_versionLabel = nullptr;
};
