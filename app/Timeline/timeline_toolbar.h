#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class MultiTrackTimelineNotifier;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QSlider;
class QToolButton;

// The bar between preview and timeline: transport, editing buttons, zoom, "Add Media" and
// "Export". It follows the notifier and hands the three exports back to the page.
class NleActionToolbar final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCompactBelow = 750;
    static constexpr int kInset = 14;

    struct Actions {
        std::function<void()> onStartRender;
        std::function<void()> onLaunchDesktopNle;
        std::function<void()> onExportFcpXml;
    };

    NleActionToolbar(MultiTrackTimelineNotifier *state, Actions actions, QWidget *parent = nullptr);

    bool isCompact() const { return _compact; }
    // Runs an "Add Media" entry by its value ("add_v1", ..., "load_sample").
    void _handleAddMediaAction(const QString &value);
    void runExport(const QString &value);
    // Deletes the selected clip and offers to take it back (the Delete button and key).
    void deleteSelected();
    // Takes the last delete or reset back (Ctrl+Z); its offer, still showing, goes with it.
    void undo();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    void split();
    void confirmReset();
    // A snackbar whose "Undo" takes the last delete or reset back.
    void offerUndo(const QString &message);
    void setCompact(bool compact);

    QPointer<MultiTrackTimelineNotifier> _state;
    QPointer<QWidget> _undoOffer;  // the snackbar of the last offer, while it shows
    Actions _actions;
    bool _compact = false;
    QToolButton *_play = nullptr;
    QPushButton *_split = nullptr;
    QToolButton *_duplicate = nullptr;
    QToolButton *_delete = nullptr;
    QToolButton *_snap = nullptr;
    QWidget *_zoomGroup = nullptr;
    QSlider *_zoomSlider = nullptr;
    QLabel *_zoomLabel = nullptr;
};
