#pragma once

#include "Theme/color_role.h"

#include <QAbstractButton>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

// The marks of the export buttons; the QR code is drawn here since no other screen uses it.
enum class ExportIcon { copy, download, qrCode };

// One action of the export bar: an icon and a label in the button's colour on a faint tint of
// it; the whole box takes the click.
class _ExportBtn final : public QAbstractButton {
    Q_OBJECT
public:
    _ExportBtn(ColorRole color, ExportIcon icon, QString label, std::function<void()> onTap, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont labelFont() const;
    ColorRole _color;
    ExportIcon _icon;
};

// Copy, download and share for a text result, wrapping onto further lines in a narrow space.
class ExportActionBar final : public QWidget {
    Q_OBJECT
public:
    ExportActionBar(QString result, QString fileName, QString title, std::optional<QString> projectId = std::nullopt,
                    QWidget *parent = nullptr);

    void setResult(const QString &result) { _result = result; }
    _ExportBtn *button(const QString &label) const;

private:
    QString _result;
    QString _fileName;
    QString _title;
    std::optional<QString> _projectId;
};
