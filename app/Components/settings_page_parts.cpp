/*
 * Builds the shared widgets of the settings pages, from the page frame down to icon tiles and
 * switch rows. A page calls scaffold for its column and adds the other pieces to it. Cards,
 * dividers and rows are returned without a parent, so the caller must place them in a layout to
 * have them owned and shown. A card has no side margins; its rows and dividers bring their own 16
 * pixels.
 */
#include "Components/settings_page_parts.h"

#include "Components/long_form_common.h"
#include "Theme/app_colors.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Buttons/brand_switch.h"
#include "UI/Layout/page_frame.h"
#include "UI/Layout/page_navigator.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// A label on a rounded tint of its icon's colour, painted: the colour is the caller's, or a
// theme role's read anew at each theme switch.
class SettingsIconTile final : public QLabel {
public:
    SettingsIconTile(const QColor &color, qreal tint, int radius, QWidget *parent)
        : QLabel(parent)
        , _color(color)
        , _tint(tint)
        , _radius(radius)
    {
    }

    // Starts from the role's present colour and reads it again whenever AppTheme sends applied.
    // The icon is a pixmap already drawn in the old colour, so it must be rendered anew along with
    // the tint.
    SettingsIconTile(AppIcon icon, ColorRole role, qreal tint, int radius, int iconSize, QWidget *parent)
        : SettingsIconTile(colorFor(role), tint, radius, parent)
    {
        connect(&AppTheme::instance(), &AppTheme::applied, this, [this, icon, role, iconSize] {
            _color = colorFor(role);
            setPixmap(icons::pixmap(icon, _color, iconSize));
        });
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        {
            // The inner block ends this painter before QLabel opens its own, as one widget cannot
            // have two active painters. The label then draws its icon over the tint.
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(color_math::withOpacity(_color, _tint));
            p.drawRoundedRect(QRectF(rect()), _radius, _radius);
        }
        QLabel::paintEvent(event);
    }

private:
    QColor _color;
    qreal _tint;
    int _radius;
};

} // namespace

namespace settings_parts {

QVBoxLayout *scaffold(QWidget *page, const QString &title, int maxWidth, QWidget *action)
{
    // The page's object name is read here, so it has to be set before scaffold is called.
    auto *frame = new PageFrame(page, page->objectName(), {.title = title, .maxWidth = qreal(maxWidth)});
    if (action)
        frame->addTitleAction(action);
    QVBoxLayout *column = frame->body();
    column->setContentsMargins(20, 16, 20, 32);
    column->setSpacing(14);
    return column;
}

void showBackArrowWhenClosable(QWidget *page)
{
    auto *back = page->findChild<QToolButton *>(u"backButton"_s);
    if (!back)
        return;
    const PageNavigator *navigator = PageNavigator::of(page);
    const QWidget *first = navigator ? navigator->pageAt(0) : nullptr;
    // A page counts as pushed when the navigator's first page is a different one that does not
    // contain it. The first page itself, or a widget nested in it, gets the arrow only if
    // rootCanClose says so.
    const bool pushed = first && first != page && !first->isAncestorOf(page);
    back->setVisible(pushed || (navigator && navigator->rootCanClose()));
}

QLabel *label(const QString &text, const QString &classes)
{
    auto *shown = long_form_ui::label(text, classes);
    // Without this QLabel guesses the format, and text that looks like HTML would be rendered as
    // rich text.
    shown->setTextFormat(Qt::PlainText);
    return shown;
}

QWidget *sectionHeader(const QString &title, const QString &caption)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(4, 10, 4, 0);
    column->setSpacing(2);
    auto *heading = label(title.toUpper(), u"caption-medium text-secondary"_s);
    QFont font = heading->font();
    font.setWeight(QFont::Black);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    heading->setFont(font);
    column->addWidget(heading);
    if (!caption.isEmpty())
        column->addWidget(label(caption, u"caption text-tertiary"_s));
    return box;
}

QFrame *headerCard(AppIcon icon, const QColor &color, const QString &title, const QString &line)
{
    QVBoxLayout *rows = nullptr;
    QFrame *frame = card(&rows);
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(14);
    layout->addWidget(iconTile(icon, color, 44), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->addWidget(label(title, u"title-sm"_s));
    auto *purpose = label(line, u"body-sm text-secondary"_s);
    purpose->setWordWrap(true);
    texts->addWidget(purpose);
    layout->addLayout(texts, 1);
    rows->addWidget(row);
    return frame;
}

QFrame *card(QVBoxLayout **rows)
{
    auto *frame = new QFrame;
    style::addClass(frame, u"card"_s);
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 6, 0, 6);
    layout->setSpacing(0);
    *rows = layout;
    return frame;
}

QWidget *divider()
{
    auto *holder = new QWidget;
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(16, 0, 16, 0);
    auto *line = new QFrame;
    style::addClass(line, u"divider"_s);
    line->setFixedHeight(1);
    row->addWidget(line);
    return holder;
}

// The corner radius is a quarter of the size and the icon half of it: 36 gives 9 and 18, 44 gives
// 11 and 22. The colour is fixed and does not follow a theme switch.
QLabel *iconTile(AppIcon icon, const QColor &color, int size, qreal tint, QWidget *parent)
{
    auto *tile = new SettingsIconTile(color, tint, size / 4, parent);
    tile->setFixedSize(size, size);
    tile->setAlignment(Qt::AlignCenter);
    tile->setPixmap(icons::pixmap(icon, color, size / 2));
    return tile;
}

// The tile keeps the icon size for its redraw at a theme switch. It must match the size of the
// first pixmap set below, or the icon would jump in size.
QLabel *iconTile(AppIcon icon, ColorRole role, int size, qreal tint, QWidget *parent)
{
    auto *tile = new SettingsIconTile(icon, role, tint, size / 4, size / 2, parent);
    tile->setFixedSize(size, size);
    tile->setAlignment(Qt::AlignCenter);
    tile->setPixmap(icons::pixmap(icon, colorFor(role), size / 2));
    return tile;
}

// box must not be null, as the switch is written through it. The row owns the switch, so the
// pointer lasts only as long as the row.
QWidget *switchRow(AppIcon icon, const QColor &color, const QString &title, const QString &description, QCheckBox **box,
                   SwitchTrack track)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(14);
    layout->addWidget(iconTile(icon, color), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(label(title, u"body-md-medium"_s));
    auto *line = label(description, u"caption text-secondary"_s);
    line->setWordWrap(true);
    texts->addWidget(line);
    layout->addLayout(texts, 1);
    QCheckBox *toggle = nullptr;
    if (track == SwitchTrack::rowColour) {
        toggle = new BrandSwitch(QString(), color);
    } else {
        toggle = new QCheckBox;
        toggle->setCursor(Qt::PointingHandCursor);
        style::setClass(toggle, u"switch"_s);
    }
    // The switch carries no text of its own, so screen readers get the row's title as its name.
    toggle->setAccessibleName(title);
    layout->addWidget(toggle, 0, Qt::AlignVCenter);
    *box = toggle;
    return row;
}

} // namespace settings_parts
