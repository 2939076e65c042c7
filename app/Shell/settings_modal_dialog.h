#pragma once

#include <QCoroTask>
#include <QWidget>

// The quick "Settings & Preferences" panel of the signed-in shell.
class SettingsModalDialog final : public QWidget {
    Q_OBJECT
public:
    explicit SettingsModalDialog(QWidget *parent = nullptr);

    // Opens the dialog over the whole app on the root navigator, on the general tab;
    // completes when it closes.
    static QCoro::Task<> show(QWidget *context);
};
