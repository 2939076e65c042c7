/*
 * Declares a widget that holds a template form, sends it off as a render job and polls that job
 * until it has a video address or an error message. The form values, the chosen workspace and the
 * job's progress live in plain members, which the public getters hand out by value. Work that has
 * to wait is written as QCoro coroutines, while picking a template, setting the duration and
 * refreshing are ordinary calls.
 */
#pragma once

#include "Models/workspace.h"
#include "VideoStudio/motion_graphics_api_service.h"

#include <QColor>
#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>

#include <chrono>
#include <optional>

// Forward declarations are enough here because the class only keeps pointers to these types. Code
// that calls into them or deletes them must include their full headers.
class GradientButton;
class PageFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSlider;
class QStackedWidget;
class QTimer;
class QToolButton;
class QVBoxLayout;

// Renders a short branded clip from a template for one of the user's workspaces and follows the
// render to its video.
class MotionGraphicsPage final : public QWidget {
    Q_OBJECT
public:
    enum class _PageState { idle, submitted, processing, done, error };

    static constexpr std::chrono::seconds kPollInterval{3};
    // Takes milliseconds where the constant is in whole seconds, so a wait shorter than one second
    // can be given. Being static, the setting is not tied to one page.
    static void setPollIntervalForTesting(std::optional<std::chrono::milliseconds> interval);
    static const QStringList &tips();

    explicit MotionGraphicsPage(QWidget *parent = nullptr);
    ~MotionGraphicsPage() override;

    // The swatch colour of a brand colour text: #abc, #aabbcc or either without "#".
    static std::optional<QColor> _tryParseHex(const QString &text);

    void _selectTemplate(const QString &templateId);
    void _setDuration(double seconds);
    bool _formValid() const;
    QJsonObject _buildProps() const;
    // A coroutine can be suspended while the event loop runs, so members read before a co_await
    // may hold other values after it.
    QCoro::Task<> _generate();
    void _reset();

    bool isLoading() const;
    bool hasNoWorkspace() const { return _noWorkspace; }
    _PageState state() const { return _status; }
    QString templateId() const { return _template; }
    double duration() const { return _duration; }
    std::optional<QString> jobId() const { return _jobId; }
    std::optional<QString> resultUrl() const { return _resultUrl; }
    std::optional<QString> errorMessage() const { return _errorMessage; }
    std::optional<Workspace> workspace() const { return _workspace; }
    QList<Workspace> workspaces() const { return _workspaces; }
    QString brandColorText() const { return _brandColorCtrl; }
    QString logoText() const { return _logoUrlCtrl; }
    MotionGraphicsFields fields() const;

private:
    QCoro::Task<> _resolveStandaloneWorkspace();
    void _applyWorkspace(const Workspace &workspace);
    QCoro::Task<> _switchWorkspace();
    QCoro::Task<> _openBrandSettings();
    QCoro::Task<> _checkActiveJob();
    QCoro::Task<> _createWorkspace();
    void _startPolling();
    void _stopPolling();
    // The id is taken by value so that the coroutine frame owns its copy, which stays valid if
    // _jobId is cleared or replaced while the poll is suspended.
    QCoro::Task<> pollOnce(QString jobId);

    void buildViews(QVBoxLayout *layout);
    QWidget *buildNoWorkspaceView();
    QWidget *buildMainView();
    QWidget *_buildTemplatePicker();
    QWidget *_buildTemplateFields();
    QWidget *_field(const QString &label, const QString &hint, QWidget *editor);
    QWidget *_buildDurationField();
    void _buildWorkspaceSwitcher();
    void _buildBrandIdentitySummary();
    void refresh();

    bool _noWorkspace = false;
    QList<Workspace> _workspaces;
    // A separate copy rather than a pointer into _workspaces, so replacing the list cannot leave
    // it dangling, but a change to one does not reach the other.
    std::optional<Workspace> _workspace;
    QString _template = QStringLiteral("title-card");
    QString _brandColorCtrl;
    QString _logoUrlCtrl;
    // In seconds, as _setDuration takes it; a new page starts at 4.
    double _duration = 4;
    _PageState _status = _PageState::idle;
    std::optional<QString> _jobId;
    std::optional<QString> _resultUrl;
    std::optional<QString> _errorMessage;
    QTimer *_pollTimer = nullptr;  // owned as a child

    PageFrame *_frame = nullptr;
    QWidget *_appBarTitle = nullptr;
    QStackedWidget *_views = nullptr;
    QWidget *_switcherHolder = nullptr;
    QWidget *_brandHolder = nullptr;
    QWidget *_form = nullptr;
    QWidget *_working = nullptr;
    QLabel *_workingTitle = nullptr;
    QWidget *_resultHolder = nullptr;
    // Look up with value() or find(), since operator[] on a missing key inserts a null pointer.
    QHash<QString, QToolButton *> _chips;
    QHash<QString, QWidget *> _fieldGroups;
    QLineEdit *_headline = nullptr;
    QLineEdit *_subtext = nullptr;
    QLineEdit *_name = nullptr;
    QLineEdit *_title = nullptr;
    QLineEdit *_value = nullptr;
    QLineEdit *_label = nullptr;
    QLineEdit *_tagline = nullptr;
    QLineEdit *_ctaText = nullptr;
    QLineEdit *_handle = nullptr;
    QPlainTextEdit *_taglines = nullptr;
    QLabel *_durationLabel = nullptr;
    // QSlider counts in whole numbers while _duration is a double, so a value passing between them
    // has to be converted.
    QSlider *_durationSlider = nullptr;
    GradientButton *_generateButton = nullptr;
    QLabel *_errorLabel = nullptr;
};
