/*
 * Builds a preview of one post as it might look on LinkedIn, X or Instagram, with pills to switch
 * platform and arrows to step through the items. The preview builder reads a State, derives the
 * name, initial and handle once, and passes them to the card builder picked by the platform id.
 * The view is built from that State and does not change it: a click only calls back with the
 * wanted platform or index, and the new choice appears when a view is built from an updated State.
 * Cards are created without a parent and join the view at the end.
 */
#include "Chat/social_post_mockups.h"

#include "Chat/chat_logic.h"
#include "Chat/chat_widgets.h"
#include "Theme/app_colors.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Layout/elided_label.h"
#include "UI/icon_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using color_math::withOpacity;

namespace social_post_mockups {

namespace {

// Text in a platform's own look, the same in either theme; `tone` is its colour's class.
QLabel *fixed(const QString &text, const QString &tone, int px, bool bold, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    // Plain text keeps a post that contains angle brackets or ampersands literal instead of
    // letting the label guess that it is rich text.
    l->setTextFormat(Qt::PlainText);
    // The trailing space in the first literal matters: it separates the shared class name from the
    // tone's.
    style::addClass(l, u"mockup-text "_s + tone);
    l->setStyleSheet(u"font-size: %1px; font-weight: %2;"_s.arg(px).arg(bold ? 700 : 400));
    return l;
}

// A filled circle with a letter; with a ring of the Instagram gradient when asked.
class Avatar final : public QWidget {
public:
    Avatar(QString initial, QColor fill, bool ring, QWidget *parent)
        : QWidget(parent), _initial(std::move(initial)), _fill(fill), _ring(ring)
    {
        setFixedSize(40, 40);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The one-pixel inset leaves room for the smoothed edge, so the 40-pixel widget holds a
        // 38-pixel circle.
        QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
        // The ring is a full gradient disc that the fill then covers. Shrinking the rectangle by 3
        // on each side leaves a 3-pixel band around a 32-pixel circle, so the disc has to be drawn
        // first.
        if (_ring) {
            QLinearGradient g(r.topLeft(), r.topRight());
            g.setColorAt(0, QColor(0xF5, 0x85, 0x29));
            g.setColorAt(0.5, QColor(0xDD, 0x2A, 0x7B));
            g.setColorAt(1, QColor(0x81, 0x34, 0xAF));
            p.setPen(Qt::NoPen);
            p.setBrush(g);
            p.drawEllipse(r);
            r.adjust(3, 3, -3, -3);
        }
        p.setPen(Qt::NoPen);
        p.setBrush(_fill);
        p.drawEllipse(r);
        // The pen was switched off for the circles, and text is drawn with the pen, so without
        // this the letter would not appear.
        p.setPen(Qt::white);
        QFont f = font();
        f.setBold(true);
        f.setPixelSize(16);
        p.setFont(f);
        p.drawText(r, Qt::AlignCenter, _initial);
    }

private:
    QString _initial;
    QColor _fill;
    bool _ring;
};

// The Instagram picture stand-in: a gradient with an icon and the title.
class PicturePlaceholder final : public QWidget {
public:
    PicturePlaceholder(QColor accent, QString title, QWidget *parent) : QWidget(parent), _accent(accent), _title(std::move(title))
    {
        // The paint code places the icon at 50 to 82 and the title at 90 to 150, both measured
        // from the top. Change this height together with those numbers.
        setFixedHeight(180);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient g(rect().topLeft(), rect().bottomRight());
        g.setColorAt(0, withOpacity(_accent, 0.6));
        g.setColorAt(1, withOpacity(QColor(0x81, 0x34, 0xAF), 0.6));
        p.fillRect(rect(), g);
        icons::paint(p, QRectF(width() / 2.0 - 16, 50, 32, 32), AppIcon::image, Qt::white);
        QFont f = font();
        f.setBold(true);
        f.setPixelSize(15);
        p.setFont(f);
        p.setPen(Qt::white);
        // The title wraps inside a box 60 pixels high that starts at its top edge; lines that do
        // not fit are cut off.
        p.drawText(QRect(16, 90, width() - 32, 60), Qt::AlignHCenter | Qt::TextWordWrap, _title);
    }

private:
    QColor _accent;
    QString _title;
};

// The cards share one object name, so the platform property is what tells them apart. The width
// limit lets a card shrink in a narrow pane but never grow past 560.
QFrame *mockCard(const QString &platform, QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(u"postMockup"_s);
    card->setProperty("platform", platform);
    style::addClass(card, u"mockup-card"_s);
    card->setMaximumWidth(560);
    return card;
}

// The count is any short text, not just a number: the LinkedIn row passes words such as "Like". An
// empty one adds no label, leaving a bare icon.
QWidget *iconWithCount(AppIcon icon, const QString &count, const QColor &color, const QString &tone, QWidget *parent)
{
    auto *w = new QWidget(parent);
    auto *row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    auto *view = new IconView(icon, ColorRole::textTertiary, 16, w);
    view->setFixedColor(color);
    row->addWidget(view);
    if (!count.isEmpty())
        row->addWidget(fixed(count, tone, 12, false, w));
    return w;
}

QWidget *linkedInMockup(const State &s, const QString &name, const QString &initial)
{
    const QColor grey(0xB0, 0xB7, 0xC0);
    const QString muted = u"mockup-muted-linkedin"_s;
    auto *card = mockCard(u"linkedin"_s, nullptr);
    card->setObjectName(u"postMockup"_s);
    card->setAccessibleName(u"LinkedIn mockup"_s);
    auto *col = new QVBoxLayout(card);
    col->setContentsMargins(16, 14, 16, 10);
    col->setSpacing(10);
    auto *head = new QHBoxLayout;
    head->addWidget(new Avatar(initial, s.accent, false, card));
    auto *who = new QVBoxLayout;
    who->setSpacing(1);
    who->addWidget(fixed(name, u"mockup-ink"_s, 14, true, card));
    who->addWidget(fixed(u"3,420 followers • Just now • 🌐"_s, muted, 11, false, card));
    // The stretch gives the name column the spare width, which pushes the menu icon to the right
    // edge.
    head->addLayout(who, 1);
    head->addWidget(iconWithCount(AppIcon::moreHorizontal, {}, grey, muted, card));
    col->addLayout(head);
    auto *body = fixed(s.current.text, u"mockup-ink"_s, 13, false, card);
    body->setObjectName(u"mockupText"_s);
    body->setWordWrap(true);
    col->addWidget(body);
    auto *divider = new QFrame(card);
    divider->setFixedHeight(1);
    style::addClass(divider, u"mockup-divider"_s);
    col->addWidget(divider);
    auto *actions = new QHBoxLayout;
    // One stretch goes before each action and one after the last, so four actions sit between five
    // equal gaps.
    for (const auto &[icon, label] : {std::pair{AppIcon::thumbUp, u"Like"_s}, std::pair{AppIcon::forum, u"Comment"_s},
                                      std::pair{AppIcon::refresh, u"Repost"_s}, std::pair{AppIcon::send, u"Send"_s}}) {
        actions->addStretch(1);
        actions->addWidget(iconWithCount(icon, label, grey, muted, card));
    }
    actions->addStretch(1);
    col->addLayout(actions);
    return card;
}

QWidget *xMockup(const State &s, const QString &name, const QString &initial, const QString &handle)
{
    const QColor grey(0x71, 0x76, 0x7B);
    const QString muted = u"mockup-muted-x"_s;
    auto *card = mockCard(u"x"_s, nullptr);
    card->setAccessibleName(u"X mockup"_s);
    auto *col = new QVBoxLayout(card);
    col->setContentsMargins(16, 14, 16, 12);
    col->setSpacing(10);
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(new Avatar(initial, s.accent, false, card));
    auto *nameLabel = new ElidedLabel(name, card);
    // Its whole width while there is room: the handle's stretch would leave it none.
    nameLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    style::addClass(nameLabel, u"mockup-ink"_s);
    nameLabel->setStyleSheet(u"font-weight: 700; font-size: 14px;"_s);
    head->addWidget(nameLabel);
    auto *badge = new IconView(AppIcon::verified, ColorRole::info, 16, card);
    badge->setFixedColor(QColor(0x1D, 0xA1, 0xF2));
    head->addWidget(badge);
    // The handle takes the width left over by the name and badge, which keeps it directly beside
    // them.
    head->addWidget(fixed(u"@"_s + handle + u" · now"_s, muted, 13, false, card), 1);
    col->addLayout(head);
    auto *body = fixed(s.current.text, u"mockup-ink"_s, 14, false, card);
    body->setObjectName(u"mockupText"_s);
    body->setWordWrap(true);
    col->addWidget(body);
    auto *foot = new QHBoxLayout;
    const auto [countText, over] = xCounter(s.current.text);
    auto *counter = fixed(countText, u"mockup-counter"_s, 11, true, card);
    counter->setObjectName(u"xCounter"_s);
    // The flag travels on the label as a dynamic property; the counter's text alone shows no
    // difference beyond its number.
    counter->setProperty("overLimit", over);
    foot->addWidget(counter);
    foot->addStretch(1);
    foot->addWidget(iconWithCount(AppIcon::forum, u"14"_s, grey, muted, card));
    foot->addWidget(iconWithCount(AppIcon::refresh, u"48"_s, grey, muted, card));
    foot->addWidget(iconWithCount(AppIcon::heart, u"212"_s, grey, muted, card));
    foot->addWidget(iconWithCount(AppIcon::star, {}, grey, muted, card));
    col->addLayout(foot);
    return card;
}

QWidget *instagramMockup(const State &s, const QString &initial, const QString &handle)
{
    auto *card = mockCard(u"instagram"_s, nullptr);
    card->setAccessibleName(u"Instagram mockup"_s);
    auto *col = new QVBoxLayout(card);
    // No side margins here, so the picture reaches both edges of the card. The header, the icon
    // row and the caption each bring their own 12 pixels instead.
    col->setContentsMargins(0, 12, 0, 12);
    col->setSpacing(10);
    auto *head = new QHBoxLayout;
    head->setContentsMargins(12, 0, 12, 0);
    head->addWidget(new Avatar(initial, Qt::black, true, card));
    head->addWidget(fixed(handle, u"mockup-ink"_s, 13, true, card), 1);
    head->addWidget(iconWithCount(AppIcon::moreHorizontal, {}, Qt::white, u"mockup-ink"_s, card));
    col->addLayout(head);
    col->addWidget(new PicturePlaceholder(s.accent, s.current.title, card));
    auto *icons = new QHBoxLayout;
    icons->setContentsMargins(12, 0, 12, 0);
    icons->setSpacing(14);
    icons->addWidget(iconWithCount(AppIcon::heart, {}, Qt::white, u"mockup-ink"_s, card));
    icons->addWidget(iconWithCount(AppIcon::forum, {}, Qt::white, u"mockup-ink"_s, card));
    icons->addWidget(iconWithCount(AppIcon::send, {}, Qt::white, u"mockup-ink"_s, card));
    icons->addStretch(1);
    icons->addWidget(iconWithCount(AppIcon::star, {}, Qt::white, u"mockup-ink"_s, card));
    col->addLayout(icons);
    auto *caption = new QLabel(card);
    caption->setObjectName(u"mockupText"_s);
    caption->setWordWrap(true);
    // Rich text is needed because the bold handle and the post share one wrapping paragraph.
    caption->setTextFormat(Qt::RichText);
    style::addClass(caption, u"mockup-ink"_s);
    caption->setStyleSheet(u"font-size: 13px; padding: 0 12px;"_s);
    // Escaping has to come before line breaks are turned into tags, or the new tags would be
    // escaped too and show as text. Both values go into a single arg call, so a "%2" inside the
    // handle is not taken for a placeholder.
    caption->setText(u"<b>%1</b> %2"_s.arg(handle.toHtmlEscaped(), s.current.text.toHtmlEscaped().replace(u"\n"_s, u"<br>"_s)));
    col->addWidget(caption);
    return card;
}

} // namespace

QString initialOf(const QString &displayName)
{
    return displayName.isEmpty() ? u"W"_s : displayName.left(1).toUpper();
}

QString handleOf(const QString &displayName)
{
    // Static, so the pattern is compiled once. Only white space is removed and punctuation stays:
    // "Acme & Co." becomes "acme&co.".
    static const QRegularExpression blanks(u"\\s+"_s);
    return displayName.toLower().remove(blanks);
}

std::pair<QString, bool> xCounter(const QString &text)
{
    // The size counts UTF-16 units, so an emoji often counts as two or more. The limit itself is
    // allowed: 280 gives "280 / 280" and false, 281 gives true.
    return {u"%1 / 280"_s.arg(text.size()), text.size() > 280};
}

// The returned view has no parent, so the caller must take ownership. Both callbacks are copied
// into the button connections and called without a check, so neither may be empty.
QWidget *buildMockupPreviewView(const State &state, std::function<void(QString)> onPlatform, std::function<void(int)> onIndex)
{
    const QString name = chat_logic::displayNameOf(state.workspace);
    auto *view = new QWidget;
    view->setObjectName(u"mockupView"_s);
    // Read once: the pill and arrow icons keep these colours until a new view is built.
    const AppColors c = AppThemeContext::colors(view);
    auto *col = new QVBoxLayout(view);
    col->setContentsMargins(16, 4, 16, 16);
    col->setSpacing(14);
    auto *pills = new QHBoxLayout;
    pills->addStretch(1);
    struct Pill {
        QString id, label;
        AppIcon icon;
        QColor color;
    };
    for (const Pill &p : {Pill{u"linkedin"_s, u"LinkedIn"_s, AppIcon::briefcase, QColor(0x0A, 0x66, 0xC2)},
                          Pill{u"twitter"_s, u"Twitter / X"_s, AppIcon::hashTag, QColor(0x1D, 0xA1, 0xF2)},
                          Pill{u"instagram"_s, u"Instagram"_s, AppIcon::camera, QColor(0xE1, 0x30, 0x6C)}}) {
        // The id compared here is "twitter", while the card for that platform carries "x" as its
        // property. If the State's id matches no pill, none is marked.
        const bool on = p.id == state.previewPlatform;
        auto *b = new QPushButton(p.label, view);
        b->setObjectName(u"platformPill_"_s + p.id);
        b->setCursor(Qt::PointingHandCursor);
        b->setIcon(icons::icon(p.icon, on ? p.color : c.textTertiary, 14));
        b->setProperty("platform", p.id);
        b->setProperty("on", on);
        style::addClass(b, u"mockup-pill"_s);
        // The id is captured by value because the pill is gone once the loop ends. With the view
        // as context, the connection ends when the view is destroyed.
        QObject::connect(b, &QPushButton::clicked, view, [onPlatform, id = p.id] { onPlatform(id); });
        pills->addWidget(b);
    }
    pills->addStretch(1);
    col->addLayout(pills);
    const int n = int(state.items.size());
    // With no item or a single one there is nothing to step through, so the arrows and the label
    // are left out.
    if (n >= 2) {
        auto *nav = new QHBoxLayout;
        auto *left = new QToolButton(view);
        left->setObjectName(u"mockupPrev"_s);
        left->setIcon(icons::icon(AppIcon::chevronLeft, c.textSecondary, 18));
        left->setAutoRaise(true);
        // The index counts from zero. Disabling the arrows at both ends keeps the reported index
        // between 0 and n - 1, provided the State's own index was in range.
        left->setEnabled(state.previewIndex > 0);
        QObject::connect(left, &QToolButton::clicked, view, [onIndex, i = state.previewIndex] { onIndex(i - 1); });
        nav->addWidget(left);
        // The title is filled in last, so a percent sign followed by a digit in it is not
        // replaced. Index 1 of 3 items reads "Item 2 of 3". The title comes from the State's
        // current item, not from the list, so the caller must keep the two in step.
        auto *label = new ElidedLabel(u"Item %1 of %2: %3"_s.arg(state.previewIndex + 1).arg(n).arg(state.current.title), view);
        label->setObjectName(u"mockupNavigator"_s);
        style::addClass(label, u"body-sm-medium"_s);
        label->setAlignment(Qt::AlignCenter);
        nav->addWidget(label, 1);
        auto *right = new QToolButton(view);
        right->setObjectName(u"mockupNext"_s);
        right->setIcon(icons::icon(AppIcon::chevronRight, c.textSecondary, 18));
        right->setAutoRaise(true);
        right->setEnabled(state.previewIndex < n - 1);
        QObject::connect(right, &QToolButton::clicked, view, [onIndex, i = state.previewIndex] { onIndex(i + 1); });
        nav->addWidget(right);
        col->addLayout(nav);
    }
    // Instagram is the fallback: an empty or unknown platform id ends up there as well.
    QWidget *mockup = state.previewPlatform == u"linkedin"_s ? linkedInMockup(state, name, initialOf(name))
        : state.previewPlatform == u"twitter"_s               ? xMockup(state, name, initialOf(name), handleOf(name))
                                                              : instagramMockup(state, initialOf(name), handleOf(name));
    // The card was made without a parent; from here on the view owns it and deletes it.
    mockup->setParent(view);
    auto *center = new QHBoxLayout;
    center->addStretch(1);
    // The weight of 100 against 1 gives the card nearly all the width until it reaches its
    // 560-pixel limit. Beyond that, the two side stretches share the rest and keep it centred.
    center->addWidget(mockup, 100);
    center->addStretch(1);
    col->addLayout(center);
    // Takes up the spare height, so the content stays at the top of a tall pane.
    col->addStretch(1);
    return view;
}

} // namespace social_post_mockups
