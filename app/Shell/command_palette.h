#pragma once

#include <QCoroTask>
#include <QWidget>

// The application-wide launcher.
class GlobalCommandPalette final : public QWidget {
    Q_OBJECT
public:
    explicit GlobalCommandPalette(QWidget *parent = nullptr);

    // Opens the palette as a modal dialog over the root navigator found from the context;
    // completes when it closes.
    static QCoro::Task<> show(QWidget *context);
};

// Places Ctrl+K and Meta+K around the child: both open the palette on the root navigator.
class GlobalCommandPaletteGate final : public QWidget {
    Q_OBJECT
public:
    explicit GlobalCommandPaletteGate(QWidget *child, QWidget *parent = nullptr);
};
