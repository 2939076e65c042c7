/*
 * Declares a publisher page that adds a text field, one optional image and two send buttons to the
 * shared frame. The frame takes the page's edits from editBody() and tells it of changed state
 * through refreshControls().
 */
#pragma once

#include "Publishing/platform_publisher_frame.h"

#include <QByteArray>

class QPlainTextEdit;
class QPushButton;
class ElidedLabel;
class ProgressSpinner;

// Writes one LinkedIn post of a workspace with at most one image and publishes it at once or
// schedules it on the user's connected account.
class LinkedInSchedulerPage final : public PlatformPublisherFrame {
    Q_OBJECT
public:
    LinkedInSchedulerPage(Workspace workspace, std::optional<SocialPost> post = std::nullopt, QWidget *parent = nullptr);

    QString text() const;
    bool hasImage() const { return _imageBytes.has_value(); }
    void setImage(QByteArray bytes, const QString &fileName);

    QCoro::Task<> _publishNow();
    QCoro::Task<> _schedulePost();
    QCoro::Task<> _pickImage();
    static QString _guessMimeType(const QString &fileName);

protected:
    QJsonObject editBody() const override;
    // The frame calls this at the end of each refresh(), so it must not itself call setStatus() or
    // another method that refreshes, or the two would recurse without end.
    void refreshControls() override;

private:
    QCoro::Task<> send(bool scheduling);

    Workspace _workspace;
    QPlainTextEdit *_field = nullptr;
    QPushButton *_pickImageButton = nullptr;
    ElidedLabel *_imageName = nullptr;
    QWidget *_preview = nullptr;
    QPushButton *_publishButton = nullptr;
    ProgressSpinner *_publishSpinner = nullptr;
    QPushButton *_scheduleButton = nullptr;
    // Presence alone decides hasImage(): an empty array still counts as an image.
    std::optional<QByteArray> _imageBytes;
    std::optional<QString> _imageFileName;
    std::optional<QString> _imageMimeType;
};
