/*
 * Declares a widget that collects one creation request: the typed text, an aspect ratio, a
 * platform, attached files and skills. The setters, attach and remove calls and applyExample are
 * the ways in from outside, and the getters give the current state back by value. The slower steps
 * are coroutines, so control can return to the caller before they have finished.
 */
#pragma once

#include "Models/workspace.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

// These types appear below as pointers, so forward declarations are enough here; code that uses
// their members has to include the full headers.
class QBoxLayout;
class QFrame;
class QGridLayout;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QComboBox;
class MicInputButton;
class ProgressSpinner;

// The "What do you want to create?" box of the Home tab: a free-text request with platform,
// aspect ratio, attached files and skills, routed by keywords to the tool that fits.
class CreationConsole final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 820;
    static constexpr int kNarrowBelow = 700;
    static constexpr int kImproveDelayMs = 350;

    // All six fields are plain strings, so an example can be copied freely.
    struct Example {
        QString icon, title, prompt, aspect, platform, skill;
    };
    static const QList<Example> &examples();
    static const QStringList &platformKeys();
    static const QStringList &aspectKeys();

    // The workspace is optional and absent by default, so _workspace has to be tested before it is
    // read.
    explicit CreationConsole(QWidget *parent = nullptr, std::optional<Workspace> workspace = std::nullopt);

    QString prompt() const;
    void setPrompt(const QString &text);
    QString selectedAspect() const { return _selectedAspect; }
    QString selectedPlatform() const { return _selectedPlatform; }
    void setSelectedAspect(const QString &aspect);
    void setSelectedPlatform(const QString &platform);
    QStringList attachedFiles() const { return _attachedFiles; }
    QStringList attachedSkills() const { return _attachedSkills; }
    bool isImproving() const { return _isImproving; }
    bool isNarrow() const { return _narrow; }

    void attachSkill(const QString &label);
    // Adds picked files by path; the chips show their names, repeats by name are dropped.
    void attachFiles(const QStringList &paths);
    void removeFile(const QString &name);
    void removeSkill(const QString &label);
    void applyExample(int index);

    void _handleSubmit();
    // After an await inside such a coroutine the widget may already be gone, so its members must
    // not be touched before that has been checked.
    QCoro::Task<> _handleImprovePrompt();
    QCoro::Task<> _showPlusMenu();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildHeader(QBoxLayout *layout);
    void _buildUnifiedCreationBox(QBoxLayout *layout);
    void _buildExamplesSection(QBoxLayout *layout);
    void rebuildChips();
    void relayout();
    void layoutExamples();
    void refreshAddPill();
    void refreshImproveButton();
    QCoro::Task<> pickFiles(int kind);

    std::optional<Workspace> _workspace;
    QString _selectedAspect = QStringLiteral("9:16");
    QString _selectedPlatform = QStringLiteral("Instagram");
    // This list and _attachedPaths describe the same files, so a change to one needs the matching
    // change in the other.
    QStringList _attachedFiles;      // names
    QStringList _attachedPaths;      // the same files, for the screen the request opens
    QStringList _attachedSkills;
    bool _isImproving = false;
    bool _narrow = false;
    bool _entered = false;

    // The child pointers start as null, so nothing may use them until the widgets have been built.
    QLabel *_title = nullptr;
    QLabel *_subtitle = nullptr;
    QFrame *_box = nullptr;
    QWidget *_chips = nullptr;
    QPlainTextEdit *_field = nullptr;
    QBoxLayout *_barTop = nullptr;
    QBoxLayout *_barBottom = nullptr;
    QWidget *_barBottomRow = nullptr;
    QToolButton *_addPill = nullptr;
    QComboBox *_aspectPicker = nullptr;
    QComboBox *_platformPicker = nullptr;
    MicInputButton *_mic = nullptr;
    QPushButton *_improve = nullptr;
    ProgressSpinner *_improveSpinner = nullptr;
    QToolButton *_send = nullptr;
    QWidget *_examplesBox = nullptr;
    QGridLayout *_examplesGrid = nullptr;
    QList<QWidget *> _exampleCards;
    int _exampleColumns = 0;
};
