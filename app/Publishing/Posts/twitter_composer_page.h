#pragma once

#include "Publishing/Posts/draft_composer_frame.h"

#include <QList>

class AutoSaveDraftWrapper;
class QCheckBox;
class QToolButton;
class QPushButton;
class TwitterMockup;

// One post for X, or a thread of up to 25 parts of at most 280 characters each, beside a
// mock-up of the thread; saved as a draft. The parts go into the platform data as "thread".
class TwitterComposerPage final : public DraftComposerFrame {
    Q_OBJECT
public:
    TwitterComposerPage(Workspace workspace, std::optional<SocialPost> post = std::nullopt, QWidget *parent = nullptr);

    bool isThreadMode() const { return _threadMode; }
    QStringList parts() const;
    QPlainTextEdit *partField(int index) const;
    bool _isValid() const;

    // Switching off keeps the first part; when a dropped part holds text it asks first, and a
    // refusal leaves thread mode on.
    QCoro::Task<> _setThreadMode(bool on);
    void _addThreadPost();
    void _removeThreadPost(int index);

protected:
    bool canSave() const override;
    Draft draft() const override;
    void refreshScreen() override;

private:
    // One part: its block with the header, the field and its counter.
    struct Part {
        QWidget *block = nullptr;
        QLabel *label = nullptr;
        QToolButton *remove = nullptr;
        QPlainTextEdit *field = nullptr;
        AutoSaveDraftWrapper *keeper = nullptr;
    };
    void appendPart(const QString &text);
    void dropPart(int index);
    // Labels, close icons and draft keys after the index of a part changed or the mode did.
    void renumber();
    QString draftKey(int index) const;

    bool _threadMode = false;
    QList<Part> _parts;
    QCheckBox *_threadSwitch = nullptr;
    QLabel *_modeNote = nullptr;
    QWidget *_partsBox = nullptr;
    QVBoxLayout *_partsLayout = nullptr;
    QPushButton *_addPart = nullptr;
    TwitterMockup *_mockup = nullptr;
};
