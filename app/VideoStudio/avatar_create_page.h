#pragma once

#include "VideoStudio/avatar_models.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class AvatarImage;
class QFrame;
class QLabel;
class QLineEdit;
class QTimer;
class QVBoxLayout;

// Creates a custom avatar from three face photos and an optional speaking sample.
class CreateAvatarPage final : public QWidget {
    Q_OBJECT
public:
    enum class CreateState { idle, uploading, done, error };

    // One file chosen by the user, held in memory.
    struct PickedMedia {
        QByteArray bytes;
        QString fileName;
    };

    explicit CreateAvatarPage(QWidget *parent = nullptr);

    // The rotating upload texts; tests shorten the interval.
    static int progressIntervalMs;
    static const QStringList progressTexts;

    CreateState phase() const { return _phase; }
    std::optional<QString> errorText() const { return _errorText; }
    QString progressText() const { return _progressText; }
    std::optional<AvatarModel> createdAvatar() const { return _created; }
    const std::optional<PickedMedia> &photo(const QString &side) const;
    const std::optional<PickedMedia> &sample() const { return _sample; }
    QLineEdit *nameField() const { return _name; }

    // Stores a photo in the slot of "front", "left" or "right"; any other side changes nothing.
    void setPhoto(const QString &side, PickedMedia media);
    void setSample(PickedMedia media);
    // A photo from the linked folder: the first empty slot, else the front one.
    void takeFolderPhoto(PickedMedia media);

    QCoro::Task<> _pickImage(QString side);
    QCoro::Task<> _pickVideo();
    void _submit();

private:
    void buildForm(QVBoxLayout *column);
    void setPhase(CreateState phase);
    void refresh();
    void refreshSlots();
    void showSuccess();
    QCoro::Task<> upload(QString name);

    CreateState _phase = CreateState::idle;
    std::optional<QString> _errorText;
    QString _progressText = QStringLiteral("Uploading images…");
    int _progressIndex = 0;
    std::optional<AvatarModel> _created;
    std::optional<PickedMedia> _front, _left, _right, _sample;
    QTimer *_progressTimer = nullptr;

    QWidget *_form = nullptr;
    QWidget *_progress = nullptr;
    QWidget *_success = nullptr;
    QVBoxLayout *_successColumn = nullptr;
    QLabel *_progressLabel = nullptr;
    QLineEdit *_name = nullptr;
    QList<QFrame *> _slots;
    QList<AvatarImage *> _slotPictures;
    QFrame *_sampleBox = nullptr;
    QLabel *_sampleText = nullptr;
    QVBoxLayout *_errorSlot = nullptr;
};
