#include "Theme/page_sheet.h"

#include "Theme/app_style_sheet.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"

#include <QEvent>
#include <QVariant>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

constexpr char kHostProperty[] = "_pageSheet";
constexpr char kWaitingProperty[] = "_pageSheetTones";

// One page's sheet: its rules and the tones met on it so far. A tone is written once it is met,
// so a page carries only the few it shows.
class PageSheetHost final : public QObject {
public:
    PageSheetHost(QWidget *page, const char *rules)
        : QObject(page)
        , _page(page)
        , _rules(rules)
    {
        page->setProperty(kHostProperty, QVariant::fromValue(static_cast<QObject *>(this)));
        connect(&AppTheme::instance(), &AppTheme::applied, this, &PageSheetHost::write);
    }
    // False when the page had met every one of them.
    bool add(const QStringList &tones)
    {
        bool added = false;
        for (const QString &tone : tones) {
            if (!_tones.contains(tone) && app_style_sheet::isTone(tone)) {
                _tones.append(tone);
                added = true;
            }
        }
        return added;
    }
    void write() { _page->setStyleSheet(app_style_sheet::pageSheet(AppThemeContext::colors(_page), _rules, _tones)); }

private:
    QWidget *_page;
    const char *_rules;
    QStringList _tones;
};

PageSheetHost *hostOf(const QWidget *widget)
{
    return static_cast<PageSheetHost *>(widget->property(kHostProperty).value<QObject *>());
}

void place(QWidget *widget, const QStringList &tones, bool shown);

// Watches the top of a widget tree that stands on no page yet, with the tones its widgets carry:
// when the tree is placed somewhere, they go to the page it now stands on.
class WaitingTones final : public QObject {
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::ParentChange && event->type() != QEvent::Show)
            return false;
        auto *top = static_cast<QWidget *>(watched);
        const QStringList tones = top->property(kWaitingProperty).toStringList();
        top->setProperty(kWaitingProperty, {});
        top->removeEventFilter(this);
        place(top, tones, event->type() == QEvent::Show);
        return false;
    }
};

void place(QWidget *widget, const QStringList &tones, bool shown)
{
    QWidget *top = widget;
    for (QWidget *w = widget; w; w = w->parentWidget()) {
        if (PageSheetHost *host = hostOf(w)) {
            if (host->add(tones))
                host->write();
            else
                style::repolish(widget);
            return;
        }
        top = w;
    }
    if (shown && !top->inherits("QMainWindow")) {
        // A window of its own (a dialog) on no page: it is the page. Never the main window,
        // which would make the tones everyone's.
        auto *host = new PageSheetHost(top, nullptr);
        host->add(tones);
        host->write();
        return;
    }
    static WaitingTones waiting;
    QStringList all = top->property(kWaitingProperty).toStringList();
    for (const QString &tone : tones) {
        if (!all.contains(tone))
            all.append(tone);
    }
    top->setProperty(kWaitingProperty, all);
    top->installEventFilter(&waiting);
}

} // namespace

namespace page_sheet {

void attach(QWidget *page, const char *rules)
{
    if (!page || hostOf(page))
        return;
    (new PageSheetHost(page, rules))->write();
}

void noteTone(QWidget *widget)
{
    if (!widget)
        return;
    place(widget, {widget->property("tone").toString()}, false);
}

} // namespace page_sheet
