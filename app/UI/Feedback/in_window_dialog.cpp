#include "UI/Feedback/in_window_dialog.h"

#include "UI/Feedback/shell_modal_barrier.h"
#include "UI/Layout/page_navigator.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>

#include <algorithm>

namespace {

constexpr int kInWindowDialogDimAlpha = 150;

// The dimmed area over the host that holds the dialog. The dialog goes back to its host when it
// is done, so that whoever owns it (itself, on close, or a wait for its result) deletes it; the
// backdrop then goes.
class InWindowDialogBackdrop final : public QWidget {
public:
    InWindowDialogBackdrop(QWidget *host, QDialog *dialog, int wantedWidth)
        : QWidget(host), _dialog(dialog), _wantedWidth(wantedWidth)
    {
        setAttribute(Qt::WA_NoSystemBackground);
        setAccessibleName(dialog->windowTitle());
        _focusBefore = QApplication::focusWidget();
        dialog->setParent(this);   // a child now, no window of its own
        dialog->setAttribute(Qt::WA_StyledBackground);
        host->installEventFilter(this);
        dialog->installEventFilter(this);
        connect(dialog, &QDialog::finished, this, [this] { release(); });
        setGeometry(host->rect());
    }

    void open()
    {
        // Placed first: a dialog that was moved keeps its place when shown instead of being
        // centred on the screen as a window would be.
        place();
        _dialog->open();
        show();
        raise();
        place();
        // The dialog itself rather than its first control, so that opening highlights nothing.
        _dialog->setFocus(Qt::PopupFocusReason);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), QColor(0, 0, 0, kInWindowDialogDimAlpha));
    }
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void keyPressEvent(QKeyEvent *event) override
    {
        // Reached by the keys the dialog leaves alone: none of them may leave the page.
        if (PageNavigator::isBackKey(event)) {
            event->accept();
            if (event->key() == Qt::Key_Escape && _dialog)
                _dialog->reject();
            return;
        }
        QWidget::keyPressEvent(event);
    }
    bool focusNextPrevChild(bool next) override
    {
        // The focus stays inside the dialog: the page under it is out of reach.
        return !_dialog || ShellModalBarrier::focusNextInside(_dialog, next);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parentWidget() && event->type() == QEvent::Resize) {
            setGeometry(parentWidget()->rect());
            place();
        } else if (watched == _dialog && event->type() == QEvent::LayoutRequest) {
            place();
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    void place()
    {
        if (!_dialog)
            return;
        using in_window_dialog::kMargin;
        const QSize hint = _dialog->sizeHint();
        const int width = std::max(0, std::min(std::max(hint.width(), _wantedWidth), this->width() - 2 * kMargin));
        const int height = std::max(0, std::min(hint.height(), this->height() - 2 * kMargin));
        _dialog->setGeometry((this->width() - width) / 2, (this->height() - height) / 2, width, height);
    }

    void release()
    {
        hide();
        if (_dialog) {
            _dialog->removeEventFilter(this);
            _dialog->hide();
            _dialog->setParent(parentWidget());
        }
        if (_focusBefore && _focusBefore->isVisible())
            _focusBefore->setFocus(Qt::PopupFocusReason);
        deleteLater();
    }

    QPointer<QDialog> _dialog;
    int _wantedWidth;
    QPointer<QWidget> _focusBefore;
};

} // namespace

namespace in_window_dialog {

void open(QDialog *dialog)
{
    QWidget *host = dialog->parentWidget();
    Q_ASSERT(host);
    // The width it asks for is kept only where the area has room for it.
    const int wantedWidth = dialog->minimumWidth();
    dialog->setMinimumWidth(0);
    auto *backdrop = new InWindowDialogBackdrop(host, dialog, wantedWidth);
    backdrop->open();
}

} // namespace in_window_dialog
