#pragma once

#include "Chat/analytics_card_model.h"

#include <QColor>
#include <QWidget>

#include <functional>

// Draws an analytics card under the reply that carried it; a follow-up chip hands its text back.
class AnalyticsCardWidget final : public QWidget {
    Q_OBJECT
public:
    AnalyticsCardWidget(AnalyticsCardData data, QColor accent, std::function<void(QString)> onFollowUp,
                        QWidget *parent = nullptr);

    static QColor _getPlatformColor(const QString &platform);
    static QString _formatNumber(qint64 n) { return analytics_card_widget::formatNumber(n); }
    // Two tiles a row from 420 pixels.
    static int tilesPerRow(int width) { return width >= 420 ? 2 : 1; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeTiles();
    AnalyticsCardData _data;
    QColor _accent;
    std::function<void(QString)> _onFollowUp;
    QWidget *_tiles = nullptr;
    QList<QWidget *> _tileWidgets;
};

// A bar filled from the left to a fraction, in a colour, over a faint track.
class ShareBar final : public QWidget {
    Q_OBJECT
public:
    ShareBar(double fraction, QColor color, QWidget *parent = nullptr);
    double fraction() const { return _fraction; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double _fraction;
    QColor _color;
};
