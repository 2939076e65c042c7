#pragma once

#include <QWidget>

class QLabel;

// Centred spinner with a message under it.
class AppLoadingView final : public QWidget {
    Q_OBJECT
public:
    explicit AppLoadingView(const QString &message, QWidget *parent = nullptr);
    QString message() const;

private:
    QLabel *_message = nullptr;
};

// Centred error badge, title line and the fixed reassurance hint.
class AppErrorView final : public QWidget {
    Q_OBJECT
public:
    explicit AppErrorView(const QString &message, QWidget *parent = nullptr);
    // With a hint of the screen's own under the message.
    AppErrorView(const QString &message, const QString &hintText, QWidget *parent = nullptr);
    static QString hint();
    QString message() const;

private:
    QLabel *_message = nullptr;
};

// A placeholder block of a given size and corner radius with the sweeping shimmer.
class AppSkeleton final : public QWidget {
    Q_OBJECT
public:
    AppSkeleton(int width, int height, qreal borderRadius, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal _radius;
};
