#pragma once

#include <QPointer>
#include <QWidget>

class QCheckBox;
class QVBoxLayout;

// Motion, density, sound, haptics and two workflow conveniences over the ergonomics and draft
// services, with test buttons for the signals and a preview of the two list densities.
class InterfaceSettingsPage final : public QWidget {
    Q_OBJECT
public:
    explicit InterfaceSettingsPage(QWidget *parent = nullptr);

    // The preview that the compact switch chooses; replaced on every change of the switch.
    QWidget *preview() const { return _preview; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildHeader(QVBoxLayout *column);
    void buildMotion(QVBoxLayout *column);
    void buildDensity(QVBoxLayout *column);
    void buildFeedback(QVBoxLayout *column);
    void buildWorkflow(QVBoxLayout *column);
    void sync();
    void syncDraft();
    void showPreview(bool compact);

    QCheckBox *_reducedMotion = nullptr;
    QCheckBox *_compactGrid = nullptr;
    QCheckBox *_sounds = nullptr;
    QCheckBox *_haptics = nullptr;
    QCheckBox *_draftAutoSave = nullptr;
    QCheckBox *_autoScroll = nullptr;
    QVBoxLayout *_previewHost = nullptr;
    QPointer<QWidget> _preview;
    bool _previewCompact = false;
};
