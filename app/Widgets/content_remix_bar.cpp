/*
 * Offers one-click rewrites of a text and hands the result to its owner. Each chip made by the
 * constructor starts applyRemix, which marks the bar busy, awaits prompt_remix::remix, passes the
 * rewrite to the callback, shows a snack bar and frees the chips again. _busy and _inProgress are
 * the shared state, and updateChips turns them into the chips' look, so it has to run after they
 * change. The bar may be destroyed while a request is out, so the code after the wait reaches it
 * through a QPointer.
 */
#include "Widgets/content_remix_bar.h"

#include "Services/Backend/backend_request.h"
#include "Services/State/studio_ergonomics_service.h"
#include "Theme/app_colors.h"
#include "Theme/style.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/icon_view.h"
#include "Utils/error_text.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
constexpr int kSnackBarMs = 2000;

// Keeps a chip as wide as its label: the style sheet sets a small minimum width again on every
// polish, which let a narrow row squeeze the labels instead of scrolling.
class WholeLabel final : public QObject {
public:
    using QObject::QObject;

protected:
    // Pins the minimum width to the size hint, which follows the chip's text, when style or font
    // changes. The cast is unchecked, so install this on widgets only. Returning false lets the
    // chip still handle the event itself.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Polish || event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange) {
            auto *widget = static_cast<QWidget *>(watched);
            widget->setMinimumWidth(widget->sizeHint().width());
        }
        return false;
    }
};
} // namespace

// Built once on first use and then shared, so the returned reference stays valid. Chips appear in
// this order, and the first field is both the value sent to the backend and the key chip() looks
// up.
const QList<RemixAction> &remixActions()
{
    static const QList<RemixAction> actions = {
        {u"punchier"_s, u"Punchier"_s, u"⚡"_s},
        {u"shorter"_s, u"Shorter"_s, u"✂️"_s},
        {u"contrarian"_s, u"Contrarian"_s, u"🔥"_s},
        {u"humorous"_s, u"Humorous"_s, u"😄"_s},
        {u"story"_s, u"Story Hook"_s, u"📖"_s},
        {u"tiktok"_s, u"TikTok Style"_s, u"🎵"_s},
        {u"linkedin"_s, u"LinkedIn Style"_s, u"💼"_s},
        {u"retention_boost"_s, u"Retention Boost"_s, u"📈"_s},
    };
    return actions;
}

namespace prompt_remix {

// The parameters are taken by value because the coroutine keeps them across the wait, when the
// caller's own strings may have changed or gone.
QCoro::Task<QString> remix(QString content, QString action, std::optional<QString> brandTone)
{
    // An absent tone is sent as an explicit JSON null, so the key is in the body either way.
    const QJsonObject body{{u"content"_s, content},
                           {u"remix_action"_s, action},
                           {u"brand_tone"_s, brandTone ? QJsonValue(*brandTone) : QJsonValue(QJsonValue::Null)}};
    const backend_request::Request request{.method = "POST",
                                           .path = u"/prompt/remix"_s,
                                           .body = body,
                                           .headers = backend_request::HeaderSet::Common,
                                           .timeout = kTimeout};
    const auto answer = co_await backend_request::send(request);
    if (answer.status != 200)
        throw AppError(supabase_service::_errorFrom(answer, u"The remix service answered %1."_s.arg(answer.status)));
    {
        // Strings, numbers and booleans are accepted, so a JSON 42 becomes "42". A missing field,
        // null, an array or an object leaves the text empty and ends in the exception below.
        const QJsonValue remixed = answer.object().value(u"remixed_content"_s);
        QString text;
        if (remixed.isString())
            text = remixed.toString();
        else if (remixed.isDouble())
            text = QString::number(remixed.toDouble());
        else if (remixed.isBool())
            text = remixed.toBool() ? u"true"_s : u"false"_s;
        if (text.isEmpty())
            throw AppError(u"The remix came back empty."_s);
        co_return text;
    }
}

} // namespace prompt_remix

ContentRemixBar::ContentRemixBar(QString content, Callback onRemixed, std::optional<QString> brandTone, QWidget *parent)
    : QWidget(parent), _content(std::move(content)), _onRemixed(std::move(onRemixed)), _brandTone(std::move(brandTone))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    titleRow->addWidget(new IconView(AppIcon::magicWand, ColorRole::secondary, 14, this));
    auto *title = new QLabel(u"1-Click Remix & Polish:"_s, this);
    style::addClass(title, u"label"_s);
    titleRow->addWidget(title);
    titleRow->addStretch();
    layout->addLayout(titleRow);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *row = new QWidget;
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 4);
    rowLayout->setSpacing(8);
    for (const RemixAction &action : remixActions()) {
        auto *chip = new QPushButton(action.icon + u' ' + action.label, row);
        chip->setObjectName(u"remix_"_s + action.action);
        chip->setProperty("remixAction", action.action);
        chip->setProperty("remixSymbol", action.icon);
        chip->setProperty("remixLabel", action.label);
        chip->setCheckable(true);
        chip->setCursor(Qt::PointingHandCursor);
        style::addClass(chip, u"chip"_s);
        // Parented to the chip, so the filter is deleted along with it.
        chip->installEventFilter(new WholeLabel(chip));
        // The spinner sits over the chip's left edge, outside any layout, so the chip keeps
        // the width its text needs.
        auto *spinner = new ProgressSpinner(12, 2, ColorRole::secondary, chip);
        spinner->setObjectName(u"remixSpinner"_s);
        // For a chip with a height hint of 32 the spinner starts at y = (32 - 12) / 2 = 10, which
        // centres it.
        spinner->setGeometry(4, (chip->sizeHint().height() - 12) / 2, 12, 12);
        spinner->hide();
        QPointer<ContentRemixBar> self(this);
        const QString name = action.action;
        // The returned task is dropped, and the coroutine carries on by itself. The name is
        // captured by value because the loop variable is gone by the time of a click.
        connect(chip, &QPushButton::clicked, this, [self, name] {
            if (self)
                self->applyRemix(name);
        });
        rowLayout->addWidget(chip);
        _chips << chip;
    }
    rowLayout->addStretch();
    scroll->setWidget(row);
    // Vertical scrolling is off, so the fixed height must cover the whole row; the extra 12 pixels
    // leave room for the horizontal scroll bar under the chips.
    scroll->setFixedHeight(row->sizeHint().height() + 12);
    layout->addWidget(scroll);
    updateChips();
}

// Matches the action key exactly, not the visible label, and gives null when no chip carries it.
QPushButton *ContentRemixBar::chip(const QString &action) const
{
    for (QPushButton *c : _chips) {
        if (c->property("remixAction").toString() == action)
            return c;
    }
    return nullptr;
}

// Derives the look of the chips entirely from _busy and _inProgress, so repeated calls do no harm.
// While busy they are all disabled, but just the one whose action is running is checked.
void ContentRemixBar::updateChips()
{
    for (QPushButton *c : _chips) {
        const bool running = _inProgress && c->property("remixAction").toString() == *_inProgress;
        c->setEnabled(!_busy);
        c->setChecked(running);
        // The running chip trades its symbol for the spinner and takes the secondary colour.
        const QString symbol = c->property("remixSymbol").toString();
        const QString label = c->property("remixLabel").toString();
        // Four spaces replace the symbol to make room for the spinner, which covers x = 4 to 16.
        c->setText(running ? QString(u"    "_s + label) : QString(symbol + u' ' + label));
        style::toggleClass(c, u"remix-running"_s, running);
        if (auto *spinner = c->findChild<QWidget *>(u"remixSpinner"_s))
            spinner->setVisible(running);
    }
}

QCoro::Task<> ContentRemixBar::applyRemix(QString action)
{
    // A call during a running remix, or with a text of nothing but whitespace, ends here without a
    // request or any feedback.
    if (_busy || _content.trimmed().isEmpty())
        co_return;
    QPointer<ContentRemixBar> self(this);
    StudioErgonomicsService::instance().feedbackLight();
    // Set before the wait, so that a call arriving while the request is out meets the guard above.
    _busy = true;
    _inProgress = action;
    updateChips();

    // The outcome is kept in locals of the coroutine, which stay readable even if the bar is
    // destroyed during the wait.
    std::optional<QString> remixed;
    QString failure;
    try {
        remixed = co_await prompt_remix::remix(_content, action, _brandTone);
    } catch (const std::exception &error) {
        failure = error_text::sentence(error);
    }
    if (remixed) {
        // The callback may destroy the bar, so self is tested again before the snack bar. It also
        // runs while _busy is still set, so a remix started from inside it is turned away.
        if (self && self->_onRemixed)
            self->_onRemixed(*remixed);
        StudioErgonomicsService::instance().feedbackSuccess();
        if (self)
            showVSnackBar(self, u"Remixed ("_s + action + u") successfully!"_s,
                          SnackBarOptions{}.withDurationMs(kSnackBarMs).withIcon(AppIcon::sparkles));
    } else {
        StudioErgonomicsService::instance().feedbackError();
        // The text stays as it was; the user learns why nothing changed.
        if (self)
            showVSnackBar(self, u"Remix failed: "_s + failure,
                          SnackBarOptions{}.withDurationMs(kSnackBarMs).withIsError(true));
    }
    // Success and failure both come through here. The members may be touched only if the bar still
    // exists.
    if (!self)
        co_return;
    _busy = false;
    _inProgress.reset();
    updateChips();
}
