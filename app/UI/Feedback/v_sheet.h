#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <optional>

class QScrollArea;
class ShellModalBarrier;

// How a sheet opens (VSheet::Options).
struct VSheetOptions {
    QString label{};                  // accessible name of the sheet
    int maxWidth = 720;               // logical pixels; the sheet is centred when narrower
    bool dismissible = true;          // Escape, the backdrop and the drag bar close it
    double maxHeightFraction = 0.9;   // of the window's height
};

// The app's one modal bottom sheet: a panel on the surface colour with top corners of radius
// 24 and a centred drag bar, over a dimmed backdrop of the whole window. Escape, a press on the
// backdrop and dragging the bar down close it (unless it is not dismissible); the keyboard stays
// inside while it is open. Content taller than the window scrolls inside the panel.
//
//     auto *content = new QuickCreateContent(workspace);
//     const VSheet::Options options{u"Quick create"_s};   // named: see the note at open()
//     const std::optional<QVariant> chosen = co_await VSheet::open(this, content, options);
//
// Inside the content, VSheet::close(this, value) ends it with a value.
class VSheet final : public QWidget {
    Q_OBJECT
public:
    using Options = VSheetOptions;

    static constexpr int kTopRadius = 24;
    static constexpr int kDragBarWidth = 36;
    static constexpr int kDragBarHeight = 3;
    static constexpr int kDragAreaHeight = 22;   // the strip above the content that holds the bar

    // Opens the content (taking ownership) in a sheet over the context's window and completes
    // with the value it was closed with; none when it was dismissed or the window went away.
    // Options built from braces inside the co_await expression are destroyed twice by GCC 12,
    // so callers name them first, and the default is written Options().
    static QCoro::Task<std::optional<QVariant>> open(QWidget *context, QWidget *content, Options options = Options());

    // The sheet that holds the widget, or nullptr.
    static VSheet *of(const QWidget *inside);
    // Closes the sheet that holds the widget; false when it is in none.
    static bool close(const QWidget *inside, std::optional<QVariant> value = std::nullopt);

    QWidget *content() const { return _content; }
    const Options &options() const { return _options; }
    // False once it was closed (while it fades out).
    bool isOpen() const;
    void closeWith(std::optional<QVariant> value);
    // Places the sheet again after its content changed its size hint.
    void relayout();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    VSheet(QWidget *content, Options options);
    QRect placeIn(const QSize &area) const;

    Options _options;
    QPointer<QWidget> _content;
    QScrollArea *_scroll = nullptr;
    QPointer<ShellModalBarrier> _barrier;
    std::optional<int> _dragFrom;   // the global y where a drag of the bar started
    int _dragOffset = 0;
};
