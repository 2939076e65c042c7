#pragma once

#include <QWidget>

class QCheckBox;

// The two workflow guards of the studio safety service: saving finished work to the active
// workspace and failing over to a secondary engine.
class StudioSafetySettingsPage final : public QWidget {
    Q_OBJECT
public:
    explicit StudioSafetySettingsPage(QWidget *parent = nullptr);

    QCheckBox *autoSaveSwitch() const { return _autoSave; }
    QCheckBox *autoFailoverSwitch() const { return _autoFailover; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void sync();

    QCheckBox *_autoSave = nullptr;
    QCheckBox *_autoFailover = nullptr;
};
