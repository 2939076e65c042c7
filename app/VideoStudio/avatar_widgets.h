#pragma once

#include "Theme/color_role.h"
#include "VideoStudio/avatar_models.h"

#include <QAbstractButton>
#include <QFrame>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <utility>

class GradientButton;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class VDropdown;

// One voice an avatar can speak with.
struct VoiceOption {
    QString id;
    QString name;
    QString flag;
};

// The studio's voices, in the order the picker shows them.
const QList<VoiceOption> &avatarVoices();

// The full-width primary action of the avatar screens; while loading it shows its spinner and
// takes no taps.
GradientButton *AvatarGradBtn(const QString &label, std::function<void()> action, bool loading = false,
                              QWidget *parent = nullptr);

// A section heading in the label style and the secondary text colour.
QLabel *AvatarSectionLabel(const QString &text, QWidget *parent = nullptr);

// A filled text field with the prompt history and magic prompt buttons (category "video") in
// its bottom right corner. One line gives a line editor, more a multi-line one.
class AvatarTextField final : public QFrame {
    Q_OBJECT
public:
    AvatarTextField(QString hint, int minLines, int maxLines, QWidget *parent = nullptr);
    QString text() const;
    void setText(const QString &text);
    bool isSingleLine() const { return _line != nullptr; }
    QWidget *editor() const;
    QString hint() const { return _hint; }

signals:
    void textChanged();

private:
    QString _hint;
    QLineEdit *_line = nullptr;
    QPlainTextEdit *_lines = nullptr;
};

// A full-width drop-down over (value, shown label) items; choosing one reports its value.
class AvatarDropdown final : public QWidget {
    Q_OBJECT
public:
    using Item = std::pair<QString, QString>;
    AvatarDropdown(QString value, QList<Item> items, std::function<void(const QString &)> onChanged,
                   QWidget *parent = nullptr);
    QString value() const { return _value; }
    VDropdown *dropdown() const { return _dropdown; }
    // Chooses the item with this value, as the user would.
    void choose(const QString &value);

private:
    QString _value;
    QList<Item> _items;
    std::function<void(const QString &)> _onChanged;
    VDropdown *_dropdown = nullptr;
};

// A strip tinted with the error colour: icon, message and "Retry".
class AvatarErrorBanner final : public QFrame {
    Q_OBJECT
public:
    AvatarErrorBanner(const QString &message, std::function<void()> onRetry, QWidget *parent = nullptr);
    QString message() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *_message = nullptr;
};

// A rounded choice: plain while not chosen, on the brand gradient with white bold text when
// chosen (the voice chips, the input-mode segments).
class AvatarChip final : public QAbstractButton {
    Q_OBJECT
public:
    AvatarChip(QString text, bool selected, QWidget *parent = nullptr);
    bool isSelected() const { return _selected; }
    void setSelected(bool selected);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool _selected;
};

// A row of one chip per voice that scrolls sideways; a tap reports the chip's voice id.
class AvatarVoicePicker final : public QWidget {
    Q_OBJECT
public:
    AvatarVoicePicker(QString selectedId, std::function<void(const QString &)> onChanged, QWidget *parent = nullptr);
    void setSelected(const QString &id);
    // In the order of avatarVoices().
    QList<AvatarChip *> chips() const { return _chips; }

private:
    QList<AvatarChip *> _chips;
    std::function<void(const QString &)> _onChanged;
};

// A small pill with the status text in its colour; a spinner before it while in progress.
class StatusPill final : public QFrame {
    Q_OBJECT
public:
    explicit StatusPill(VideoStatus status, QWidget *parent = nullptr);
    static QString textFor(VideoStatus status);
    static ColorRole roleFor(VideoStatus status);
    VideoStatus status() const { return _status; }
    bool hasSpinner() const { return _spinner != nullptr; }
    QString text() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    VideoStatus _status;
    QWidget *_spinner = nullptr;
    QLabel *_label = nullptr;
};
