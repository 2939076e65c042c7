#pragma once

#include "Utils/detached_task.h"

#include <QWidget>

class QFrame;
class QPushButton;
class QTimer;

// The full-page "Something went wrong" view with diagnostics. Its colours are fixed, so that it
// renders even when the theme is what failed.
class GlobalErrorWidget final : public QWidget {
    Q_OBJECT
public:
    explicit GlobalErrorWidget(ErrorDetails details, QWidget *parent = nullptr);

    bool diagnosticsOpen() const { return _diagnosticsOpen; }
    bool copied() const { return _copied; }
    // How long "Copied" stays; tests shorten it.
    static int copiedResetMs;

private:
    void buildContent(QWidget *column);
    void toggleDiagnostics();
    void copyReport();
    void tryAgain();

    ErrorDetails _details;
    bool _diagnosticsOpen = false;
    bool _copied = false;
    QPushButton *_diagnosticsButton = nullptr;
    QPushButton *_copyButton = nullptr;
    QFrame *_panel = nullptr;
    QTimer *_copiedTimer = nullptr;
};
