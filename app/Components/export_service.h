#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

// The three actions of the export bar under a generated text: share, copy and download.
// The context is the calling screen: it hosts the snackbar and is checked after every wait.
class ExportService final {
public:
    ExportService() = delete;

    // Opens the project's public sharing dialog when a project id is given; copies otherwise.
    static QCoro::Task<> shareText(QWidget *context, QString projectName, QString text,
                                   std::optional<QString> projectId = std::nullopt);
    // Puts the text on the clipboard and says so; clipboard failures reach the caller.
    static QCoro::Task<> copyText(QWidget *context, QString text);
    // Saves the text as UTF-8 through the save dialog; every failure becomes a snackbar.
    static QCoro::Task<> downloadText(QWidget *context, QString name, QString text);

    // The public sharing dialog lives with the sharing screens, which install it here; it
    // completes when the dialog closes.
    using ShareDialog = std::function<QCoro::Task<>(QWidget *context, QString projectId, QString projectName)>;
    static void setPublicShareDialog(ShareDialog dialog);

    static constexpr int kSnackBarMs = 2000;
};
