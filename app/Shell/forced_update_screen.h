#pragma once

#include <QWidget>

// Fills the window while the backend no longer supports this version; nothing leads away
// from it.
class ForcedUpdateScreen final : public QWidget {
    Q_OBJECT
public:
    ForcedUpdateScreen(QString currentVersion, QString requiredVersion, QString downloadUrl,
                       QString changelog, QWidget *parent = nullptr);

    // The button's action: opens the download link in the browser.
    void openDownload();

private:
    QString _downloadUrl;
};
