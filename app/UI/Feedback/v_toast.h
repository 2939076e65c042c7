#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QTimer;
class QVariantAnimation;

enum class VToastSeverity { success, error, info, warning };
// "VToastSeverity." followed by the value's name.
QString toString(VToastSeverity severity);

// The floating card of one toast: severity icon, message and close mark.
class VToastView final : public QWidget {
    Q_OBJECT
public:
    VToastView(QString message, VToastSeverity severity, std::function<void()> onDismiss, QWidget *parent = nullptr);
    QString message() const { return _message; }
    VToastSeverity severity() const { return _severity; }
    QRect closeRect() const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    void playEntrance();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QRect textRect(int width) const;
    QString _message;
    VToastSeverity _severity;
    std::function<void()> _onDismiss;
    qreal _progress = 1.0;   // entrance: fade and slide up
    QVariantAnimation *_entrance = nullptr;
};

// One toast at a time over the root window; it hides itself after 4 seconds, and a newer toast
// replaces it at once.
class VToast {
public:
    static void show(QWidget *context, const QString &message, VToastSeverity severity);
    static void _dismiss();
    // The toast on screen, or nullptr.
    static VToastView *current();
    // How long a toast stays; tests shorten it.
    static int hideAfterMs;

private:
    static QPointer<QWidget> _currentEntry;
    static QPointer<QTimer> _hideTimer;
};
