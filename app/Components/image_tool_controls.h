#pragma once

#include "UI/icons.h"

#include <QByteArray>
#include <QFrame>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;
class VDropdown;

// One style choice of the image tools; the id is what they send as "style_preset".
struct StylePreset {
    QString id;
    QString label;
    AppIcon icon;

    static const QList<StylePreset> &all();
};

// The row of the eight style chips; the chip of the selected id is highlighted. A tap reports
// the chip's id, also for the selected one, so a preset can be changed but not cleared.
class StylePresetSelector final : public QWidget {
    Q_OBJECT
public:
    StylePresetSelector(QString selectedId, std::function<void(const QString &)> onSelected, QWidget *parent = nullptr);
    void setSelectedId(const QString &id);
    QString selectedId() const { return _selected; }
    QList<QToolButton *> chips() const { return _chips; }

private:
    QString _selected;
    std::function<void(const QString &)> _onSelected;
    QList<QToolButton *> _chips;
};

// The expandable negative-prompt and seed controls over two fields the tool page owns.
class AdvancedImageSettingsTile final : public QFrame {
    Q_OBJECT
public:
    AdvancedImageSettingsTile(QPlainTextEdit *negativePrompt, QLineEdit *seed, QWidget *parent = nullptr);
    bool isExpanded() const { return _expanded; }
    void setExpanded(bool expanded);
    // The seed the dice gives at a moment: epoch milliseconds modulo 1,000,000.
    static QString diceSeed(qint64 epochMs);

private:
    bool _expanded = false;
    QWidget *_body = nullptr;
    QLineEdit *_seed = nullptr;
};

// The tap-to-pick area of a source image: a placeholder, or the image cropped to cover with a
// "Change" chip.
class ImagePickerBox final : public QWidget {
    Q_OBJECT
public:
    ImagePickerBox(std::optional<QByteArray> imageBytes, std::function<void()> onTap, QString placeholder,
                   QWidget *parent = nullptr);
    void setImageBytes(std::optional<QByteArray> bytes);
    bool hasImage() const { return !_image.isNull(); }
    void tap();
    QSize sizeHint() const override { return {400, 200}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QImage _image;
    std::function<void()> _onTap;
    QString _placeholder;
};

// The model dropdown of the media tools over one catalogue; it reports ids, never on its own.
namespace media_models {

struct Option {
    QString id;
    QString name;
    QString badge;
};
const QList<Option> &image();
const QList<Option> &outpainting();
const QList<Option> &backgroundRemoval();

// An unknown selected id shows the first option. The dropdown sits under an "AI Model" caption.
QWidget *selector(const QList<Option> &options, const QString &selectedId,
                    std::function<void(const QString &)> onChanged, QWidget *parent = nullptr);

} // namespace media_models

namespace premium_result_container {

// The result card: sparkle badge, "Generated Result", copy and save-to-folder actions when there
// are bytes, and a download icon that runs the download action; the content below.
QFrame *premiumResultContainer(QWidget *content, QWidget *context, std::optional<QByteArray> imageBytes,
                               const QString &fileName, std::function<void()> onDownload);

inline const QStringList kDefaultRatios = {QStringLiteral("16:9"), QStringLiteral("9:16"), QStringLiteral("1:1"),
                                           QStringLiteral("4:5"), QStringLiteral("3:2")};

// The labelled dropdown for a ratio or a quality tier; a change gives the selection haptic and
// then reports the new value. The label stands above the field.
QWidget *buildAspectRatioDropdown(QWidget *context, std::function<void(std::optional<QString>)> onChanged,
                                    const QString &value, const QStringList &items = kDefaultRatios,
                                    const QString &label = QStringLiteral("Aspect Ratio"));

} // namespace premium_result_container
