/*
 * Asks a yes or no question on a card over a modal barrier and hands the answer to the awaiting
 * caller. The card only builds and paints itself; confirmDestructive places it, connects its
 * buttons to the barrier's close call and waits for the value passed there. Cancel sends false and
 * the confirming button true, and a close without a value counts as false.
 */
#include "UI/Feedback/confirm_destructive.h"

#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Feedback/shell_modal_barrier.h"
#include "UI/icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// An upper limit: the card gets narrower when the host has no room for it.
constexpr int kDialogWidth = 400;

// The title's icon on a tint of the error colour, both taken from the theme as it paints.
class ConfirmIcon final : public QWidget {
public:
    explicit ConfirmIcon(AppIcon icon, QWidget *parent) : QWidget(parent), _icon(icon) { setFixedSize(36, 36); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor error = AppThemeContext::colors().error;
        QColor tint = error;
        tint.setAlphaF(0.15);
        p.setPen(Qt::NoPen);
        p.setBrush(tint);
        p.drawRoundedRect(QRectF(rect()), 10, 10);
        // Inset by 8 on each side, which leaves a 20 pixel icon in the 36 pixel square.
        icons::paint(p, QRectF(rect()).adjusted(8, 8, -8, -8), _icon, error);
    }

private:
    AppIcon _icon;
};

// The card of the question.
class ConfirmCard final : public QWidget {
public:
    ConfirmCard(const QString &title, const QString &message, const QString &confirmLabel, const ConfirmLook &look)
    {
        setObjectName(u"confirmDialog"_s);
        setAccessibleName(title);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 24, 24, 20);
        layout->setSpacing(12);
        // Both name what is to go (a project, a workspace) as the user typed it.
        auto *heading = new QLabel(title, this);
        heading->setTextFormat(Qt::PlainText);
        heading->setWordWrap(true);
        style::addClass(heading, u"heading-sm"_s);
        auto *body = new QLabel(message, this);
        body->setTextFormat(Qt::PlainText);
        body->setWordWrap(true);
        style::addClass(body, u"body-md"_s);
        // With an icon the heading shares a row with it and takes the remaining width; otherwise
        // it goes straight into the column.
        if (look.icon) {
            auto *titleRow = new QHBoxLayout;
            titleRow->setSpacing(12);
            titleRow->addWidget(new ConfirmIcon(*look.icon, this), 0, Qt::AlignVCenter);
            titleRow->addWidget(heading, 1);
            layout->addLayout(titleRow);
        } else {
            layout->addWidget(heading);
        }
        layout->addWidget(body);
        auto *row = new QHBoxLayout;
        row->addStretch();
        cancel = new QPushButton(u"Cancel"_s, this);
        style::addClass(cancel, u"ghost"_s);
        confirm = new QPushButton(confirmLabel, this);
        style::addClass(confirm, look.tonalConfirm ? u"danger-tonal small"_s : u"danger small"_s);
        row->addWidget(cancel);
        row->addWidget(confirm);
        layout->addSpacing(4);
        layout->addLayout(row);
        setTabOrder(cancel, confirm);
    }
    // Public because confirmDestructive connects both buttons and focuses Cancel.
    QPushButton *cancel = nullptr;
    QPushButton *confirm = nullptr;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const AppColors c = AppThemeContext::colors();
        p.setPen(QPen(c.cardBorder, 1));
        p.setBrush(c.card);
        // The pen is 1 pixel wide and centred on the outline, so the half pixel inset keeps the
        // border whole inside the widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 20, 20);
    }
};

} // namespace

QCoro::Task<bool> confirmDestructive(QWidget *context, QString title, QString message, QString confirmLabel,
                                     ConfirmLook look)
{
    // Without a context there is nowhere to ask, and the answer is no.
    if (!context)
        co_return false;
    // The page root is preferred, so the barrier covers that area; the window is used when there
    // is none. The context is not touched once the wait begins.
    QWidget *host = PageNavigator::rootOf(context);
    if (!host)
        host = context->window();
    auto *card = new ConfirmCard(title, message, confirmLabel, look);
    ShellModalBarrier::Options options;
    options.label = title;
    options.dismissOnTap = true;
    options.place = [](const QWidget *panel, const QSize &area) {
        // Leaves at least 16 pixels on each side: an area 1000 wide gives a card of 400 at x =
        // 300, one of 360 gives 328 at x = 16.
        const int w = qMin(kDialogWidth, area.width() - 32);
        // The wrapped labels make the height depend on the width. A layout without such a
        // dependency reports -1, and then the size hint decides.
        const int h = panel->heightForWidth(w) > 0 ? panel->heightForWidth(w) : panel->sizeHint().height();
        return QRect((area.width() - w) / 2, (area.height() - h) / 2, w, h);
    };
    auto *barrier = new ShellModalBarrier(host, card, options);
    QObject::connect(card->cancel, &QPushButton::clicked, barrier, [barrier] { barrier->close(QVariant(false)); });
    QObject::connect(card->confirm, &QPushButton::clicked, barrier, [barrier] { barrier->close(QVariant(true)); });
    // Taken before the barrier opens, so the result to wait for exists before anything can close
    // it.
    const RouteResult closed = barrier->closed();
    barrier->open();
    // Pressing Space straight away then cancels instead of confirming.
    card->cancel->setFocus(Qt::PopupFocusReason);
    const std::optional<QVariant> answer = co_await closed;
    co_return answer && answer->toBool();
}
