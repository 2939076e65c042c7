#pragma once

#include "UI/icons.h"

#include <QCoroTask>
#include <QVariant>
#include <QWidget>

#include <optional>

class QLabel;
class QLayout;
class QToolButton;
class QVBoxLayout;

// Pieces the sharing sheets of workspaces and projects are built from.
namespace sharing_ui {

inline constexpr int kSheetMaxWidth = 640;
inline const QColor kSharedCyan{0x22, 0xD3, 0xEE};

// Shows the content in the app's bottom sheet (drag bar, surface, top corners of 24) at most
// kSheetMaxWidth wide; completes with the value it was closed with.
QCoro::Task<std::optional<QVariant>> openSheet(QWidget *context, QWidget *content, const QString &label,
                                               double maxHeightFraction = 0.85);

// Places the sheet that holds the content again once its layouts have taken in a change.
void relayoutSheet(QWidget *content);

// Takes every item out of the layout; their widgets leave the sheet now and are deleted once
// the event that may be running in one of them has returned.
void clearLayout(QLayout *layout);

// A bold title over a muted subtitle.
QWidget *titleBlock(const QString &title, const QString &subtitle, QWidget *parent);
// A section label, in capitals.
QLabel *sectionLabel(const QString &text, QWidget *parent);
// A floating snackbar on the page of the context; errors on the error colour.
void toast(QWidget *context, const QString &message, bool error = false);
// A small icon button with a tooltip (also its accessible name).
QToolButton *iconAction(AppIcon icon, const QColor &color, const QString &tooltip, const QString &objectName,
                        QWidget *parent);

// A round avatar with the first letter of a name ("?" for none).
class Avatar final : public QWidget {
    Q_OBJECT
public:
    Avatar(const QString &name, const QColor &color, int size, QWidget *parent = nullptr);
    QString letter() const { return _letter; }
    QColor color() const { return _color; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _letter;
    QColor _color;
};

// A box on the card colour framed by a one-unit gradient border, top-left to bottom-right;
// without colours the frame runs from the gradient start at 45 % to the gradient end at 18 %.
class GradientPanel final : public QWidget {
    Q_OBJECT
public:
    explicit GradientPanel(QWidget *parent = nullptr, int padding = 14);
    void setFrameColors(const QColor &from, const QColor &to);
    bool hasCustomFrame() const { return _from.isValid(); }
    QColor frameFrom() const { return _from; }
    QVBoxLayout *body() const { return _body; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor _from;
    QColor _to;
    QVBoxLayout *_body = nullptr;
};

} // namespace sharing_ui
