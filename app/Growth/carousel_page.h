/*
 * Declares a widget that keeps an editable slide deck, the position in it and the progress of a
 * generation in one object. The public methods change that state by user action, while the private
 * coroutine generate() and the job-following methods work on it over time. The read-only getters
 * expose the state without touching the controls.
 */
#pragma once

#include "Growth/carousel_deck.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

#include <chrono>
#include <memory>
#include <optional>

// Forward declarations are enough here because the class holds these types through pointers, and
// std::shared_ptr accepts an incomplete type. Code that uses their members needs the full headers.
class GradientButton;
class JobPollHandle;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class SlidePreview;
class VField;

// The carousel builder: a topic, a platform, a slide count and a tone make an editable deck.
class CarouselPage final : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kTimeout{45000};

    explicit CarouselPage(QString workspaceId = {}, QWidget *parent = nullptr);
    ~CarouselPage() override;

    void _generateCarousel();
    void setPlatform(const QString &platform);
    void setSlideCount(int count);
    void setVisualStyle(const QString &style);
    void setPalette(const QString &name);
    void showSlide(int index);
    void _addSlide();
    void _duplicateActiveSlide();
    void _deleteActiveSlide();
    void _copyAllSlidesText();
    void _openInTeleprompter();

    // Returns a reference to the live list, so copy it if it must outlast a later change of the
    // deck.
    const QList<CarouselSlide> &slides() const { return _slides; }
    int activeSlideIndex() const { return _activeSlideIndex; }
    bool isGenerating() const { return _isGenerating; }
    std::optional<QString> error() const { return _error; }
    QString generatedTopic() const { return _generatedTopic; }
    bool isFollowingJob() const { return _jobHandle != nullptr; }

private:
    // The topic is taken by value so that the coroutine frame owns it; a reference could dangle
    // after the first suspension.
    QCoro::Task<> generate(QString topic);
    void followJob(const QString &jobId, quint64 deck);
    void cancelJob();
    void finish(const QString &topic, int slideCount);
    void render();
    void renderEditor();
    void _syncActiveSlideControllers();
    void writeActiveSlide();
    QWidget *buildConfigurationCard();
    QWidget *buildSlideEditor();

    QString _workspaceId;
    QString _platform = QStringLiteral("linkedin");
    int _slideCount = 5;
    QString _visualStyle = QStringLiteral("Clean & minimal");
    QString _palette = QStringLiteral("Obsidian Violet");
    bool _isGenerating = false;
    std::optional<QString> _error;
    QString _loadingMessage = QStringLiteral("Planning carousel slide structure...");
    QList<CarouselSlide> _slides;
    // Starts at 0 while _slides is still empty, so 0 alone does not prove that there is a slide to
    // read.
    int _activeSlideIndex = 0;
    QString _generatedTopic;
    // Each generation makes a new deck; a job's link lands only on its own.
    quint64 _deck = 0;
    std::shared_ptr<JobPollHandle> _jobHandle;
    bool _syncing = false;

    VField *_topicField = nullptr;
    QList<QToolButton *> _platformPills;
    QList<QToolButton *> _countPills;
    QList<QToolButton *> _tonePills;
    GradientButton *_generateButton = nullptr;
    QVBoxLayout *_stateLayout = nullptr;
    QWidget *_editor = nullptr;
    QLabel *_editorHeader = nullptr;
    QLabel *_editorCaption = nullptr;
    QToolButton *_previous = nullptr;
    QToolButton *_next = nullptr;
    SlidePreview *_preview = nullptr;
    QList<QToolButton *> _paletteDots;
    QLabel *_editTitle = nullptr;
    QPushButton *_delete = nullptr;
    VField *_editTitleCtrl = nullptr;
    VField *_editSubtitleCtrl = nullptr;
    VField *_editBodyCtrl = nullptr;
};
