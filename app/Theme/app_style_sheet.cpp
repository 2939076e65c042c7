/*
 * Builds the style sheet text for one colour set and draws the small images that the text refers
 * to. sheetTokens turns colours, font families and the image folder into a table of names and
 * texts, and withTokens puts those texts in place of the {tokens} in the templates. build joins
 * the templates in cascade order and can leave out rules the first screen has no use for;
 * pageSheet does the same job for one page's rules and puts the tone rules before them. Both only
 * name the image files, so writeAssets must have run for the same colours if the images are to
 * show.
 */
#include "Theme/app_style_sheet.h"

#include "Theme/Sheets/feature_rules.h"
#include "Theme/accent_tokens.h"
#include "Theme/app_fonts.h"
#include "Theme/app_typography.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>
#include <QStandardPaths>

#include <optional>

using namespace Qt::StringLiterals;
using color_math::blendOver;
using color_math::css;
using color_math::withOpacity;

namespace {

// Typography classes: the name, the style and the colour role of the coloured text styles.
struct TextClass {
    const char *name;
    // Called only while build runs, so no text style is created when this table is initialised.
    const TextStyle &(*style)();
    // A pointer to member, read from the colour set given to build, so one table serves both
    // brightnesses.
    QColor AppColors::*color;
};

// The names are matched with ~=, which compares whole words of the class list: a rule for body-md
// does not touch a widget whose class is body-md-medium.
const TextClass kTextClasses[] = {
    {"display-lg", &AppTypography::displayLarge, &AppColors::textPrimary},
    {"display-md", &AppTypography::displayMedium, &AppColors::textPrimary},
    {"heading-xl", &AppTypography::headingXl, &AppColors::textPrimary},
    {"heading-lg", &AppTypography::headingLg, &AppColors::textPrimary},
    {"heading-md", &AppTypography::headingMd, &AppColors::textPrimary},
    {"heading-sm", &AppTypography::headingSm, &AppColors::textPrimary},
    {"title-lg", &AppTypography::titleLg, &AppColors::textPrimary},
    {"title-md", &AppTypography::titleMd, &AppColors::textPrimary},
    {"title-sm", &AppTypography::titleSm, &AppColors::textPrimary},
    {"body-lg", &AppTypography::bodyLg, &AppColors::textPrimary},
    {"body-lg-medium", &AppTypography::bodyLgMedium, &AppColors::textPrimary},
    {"body-md", &AppTypography::bodyMd, &AppColors::textSecondary},
    {"body-md-medium", &AppTypography::bodyMdMedium, &AppColors::textPrimary},
    {"body-sm", &AppTypography::bodySm, &AppColors::textSecondary},
    {"body-sm-medium", &AppTypography::bodySmMedium, &AppColors::textPrimary},
    {"label-md", &AppTypography::labelMd, &AppColors::textPrimary},
    {"label", &AppTypography::label, &AppColors::textTertiary},
    {"label-sm", &AppTypography::labelSm, &AppColors::textTertiary},
    {"overline", &AppTypography::overline, &AppColors::textTertiary},
    {"caption", &AppTypography::caption, &AppColors::textTertiary},
    {"caption-medium", &AppTypography::captionMedium, &AppColors::textTertiary},
    {"mono", &AppTypography::mono, &AppColors::textPrimary},
};

struct ColorClass {
    const char *name;
    QColor AppColors::*color;
};

// These rules stand after the typography rules in the sheet and have the same specificity, so
// their colour wins: a widget with the classes body-md and text-error is drawn in the error
// colour.
const ColorClass kColorClasses[] = {
    {"text-primary", &AppColors::textPrimary},
    {"text-secondary", &AppColors::textSecondary},
    {"text-tertiary", &AppColors::textTertiary},
    {"text-muted", &AppColors::textTertiary},
    {"text-on-primary", &AppColors::textOnPrimary},
    {"text-accent", &AppColors::primary},
    {"text-brand-end", &AppColors::accentGradientEnd},
    {"text-success", &AppColors::success},
    {"text-warning", &AppColors::warning},
    {"text-error", &AppColors::error},
    {"text-info", &AppColors::info},
};

// Has to include each theme colour that writeAssets paints with. Files that exist are not drawn
// again, so a colour missing here would leave the old images in use after it changed. The dark
// base gives fff43f5e-ff232631-ff94a3b8-ff13151a.
QString assetKey(const AppColors &c)
{
    return u"%1-%2-%3-%4"_s.arg(color_math::toArgb(c.primary), 8, 16, QLatin1Char('0'))
        .arg(color_math::toArgb(c.cardBorder), 8, 16, QLatin1Char('0'))
        .arg(color_math::toArgb(c.textTertiary), 8, 16, QLatin1Char('0'))
        .arg(color_math::toArgb(c.surface), 8, 16, QLatin1Char('0'));
}

void savePng(const QString &path, const QImage &image)
{
    // QSaveFile writes to a temporary file and puts it in place on commit. If opening or encoding
    // fails, nothing appears under the final name; this matters because writeImage takes an
    // existing file for a finished one. A failed image is simply tried again the next time the
    // assets are written.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && image.save(&file, "PNG"))
        file.commit();
}

// Draws at 1x and 2x (the @2x file is picked on high-density screens). The folder is named by
// the colours, so a file already there is this image: later starts draw nothing.
template<typename Paint>
void writeImage(const QString &dir, const QString &name, QSize size, Paint &&paint)
{
    for (int scale : {1, 2}) {
        const QString path = QDir(dir).filePath(scale == 1 ? name + u".png"_s : name + u"@2x.png"_s);
        // Only the name is checked, not the content. A change to how an image is drawn therefore
        // needs a new file name or folder key, or caches that are already filled keep the old
        // picture.
        if (QFileInfo::exists(path))
            continue;
        QImage image(size * scale, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has uninitialised pixels, so it is cleared before the shape is painted on
        // it.
        image.fill(Qt::transparent);
        {
            // The block ends the painter before the image is saved.
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            // The paint functions work in 1x units for both sizes; a 16 by 16 check mark fills 32
            // by 32 pixels in the @2x file.
            p.scale(scale, scale);
            paint(p);
        }
        // Set only after painting. A painter opened on an image with ratio 2 already scales by 2,
        // and together with the scale above the shape would come out four times as large.
        image.setDevicePixelRatio(scale);
        savePng(path, image);
    }
}

// Laid out for the 40 by 24 switch images. The track runs from x 1 to 39 and the 14-wide thumb
// keeps 3 units from its end: it starts at 39 - 3 - 14 = 22 when on and at 1 + 3 = 4 when off.
void paintSwitch(QPainter &p, QColor track, QColor thumb, bool on)
{
    const QRectF trackRect(1, 2, 38, 20);
    p.setPen(Qt::NoPen);
    p.setBrush(track);
    p.drawRoundedRect(trackRect, 10, 10);
    p.setBrush(thumb);
    const qreal d = 14;
    const qreal x = on ? trackRect.right() - 3 - d : trackRect.left() + 3;
    p.drawEllipse(QRectF(x, trackRect.center().y() - d / 2, d, d));
}

// A check mark or chevron as a line on the icons' 24-unit grid, with their round stroke.
void paintGlyph(QPainter &p, const QRectF &rect, std::initializer_list<QPointF> points, QColor color)
{
    // Converts grid units to the target rectangle. The check mark's rectangle is 14 wide and
    // starts at (1, 1), so a unit is 0.583: the point (5, 12.5) lands at about (3.9, 8.3), and the
    // stroke of 2 units is about 1.17 wide.
    const qreal unit = rect.width() / 24.0;
    QPainterPath path;
    for (const QPointF &point : points) {
        const QPointF at = rect.topLeft() + point * unit;
        // The first point has to be a move; a lineTo on an empty path would draw a line from the
        // origin.
        path.elementCount() == 0 ? path.moveTo(at) : path.lineTo(at);
    }
    p.setPen(QPen(color, 2 * unit, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

// The base template. Between rules of equal specificity the later one wins, so the order of the
// rules matters. Where focus makes a border wider, the padding shrinks by the same amount to keep
// the text still: a line edit goes from a 1px border with 13px 16px padding to 2px with 12px 15px,
// which is 14 and 17 both times. Change such pairs together. The image names must match the files
// from writeAssets.
const char *kSheet = R"QSS(
* { outline: none; }
QMainWindow, QStackedWidget[class~="page-stack"] { background: {bg}; }
QDialog { background: {card}; }
QDialog[class~="floating"], QWidget[class~="transparent"] { background: transparent; }
QWidget[class~="page"] { background: {bg}; }
QScrollArea { background: transparent; border: none; }
QScrollArea > QWidget#qt_scrollarea_viewport { background: transparent; }
QScrollArea > QWidget#qt_scrollarea_viewport > QWidget { background: transparent; }

QFrame[class~="card"] { background: {card}; border: 1px solid {border}; border-radius: 16px; }
QFrame[class~="surface"] { background: {surface}; border: 1px solid {border}; border-radius: 16px; }
QFrame[class~="elevated"] { background: {surfaceHi}; border: 1px solid {border}; border-radius: 16px; }
QFrame[class~="tinted"] { background: {primary8}; border: 1px solid {primary15}; border-radius: 12px; }
QFrame[class~="radius-sm"] { border-radius: 12px; }
QFrame[class~="radius-lg"] { border-radius: 20px; }
QFrame[class~="card"][class~="outline-success"] { border: 2px solid {success}; }
QFrame[class~="card"][class~="outline-error"] { border: 1.5px solid {error}; }
QFrame[class~="card"][class~="outline-warning"] { border: 1.5px solid {warning}; }
QFrame[class~="card"][class~="outline-secondary"] { border: 1.5px solid {secondary}; }
QFrame[class~="card"][class~="dropzone"] { border: 2px dashed {primary}; }
QFrame[class~="divider"] { background: {divider}; border: none; min-height: 1px; max-height: 1px; }
QFrame[class~="divider-v"] { background: {divider}; border: none; min-width: 1px; max-width: 1px; }

{textClasses}
[class~="wordmark"] { font-family: "{script}"; font-size: 17px; font-weight: 600; color: {text}; }
[class~="code"] { font-family: "{mono}"; font-size: 12px; font-weight: 600; color: {text}; }
{colorClasses}

QPushButton {
    background: transparent; color: {text}; border: 1px solid {border}; border-radius: 16px;
    padding: 14px 24px; min-height: 22px; min-width: 14px;
    font-family: "{sans}"; font-size: 15px; font-weight: 600;
}
QPushButton:hover { background: {hover}; border-color: {borderHover}; }
QPushButton:pressed { background: {pressed}; }
QPushButton:disabled { color: {text3}; border-color: {border50}; }
QPushButton[class~="primary"] { background: {primary}; color: #ffffff; border: 1px solid {primary}; }
QPushButton[class~="primary"]:hover { background: {primaryHover}; border-color: {primaryHover}; }
QPushButton[class~="primary"]:pressed { background: {primaryPressed}; border-color: {primaryPressed}; }
QPushButton[class~="primary"]:disabled { background: {primary40}; border-color: transparent; color: rgba(255, 255, 255, 160); }
QPushButton[class~="primary"][class~="done"], QPushButton[class~="primary"][class~="done"]:hover, QPushButton[class~="primary"][class~="done"]:pressed { background: {success}; border-color: {success}; }
QPushButton[class~="danger"] { background: {error}; color: #ffffff; border: 1px solid {error}; }
QPushButton[class~="danger"]:hover { background: {errorHover}; }
QPushButton[class~="danger"]:disabled { background: {error40}; border-color: transparent; color: rgba(255, 255, 255, 160); }
QPushButton[class~="text"] {
    background: transparent; border: none; color: {primary}; border-radius: 12px;
    padding: 8px 12px; min-height: 20px; font-size: 13px;
}
QPushButton[class~="text"]:hover { background: {primary8}; }
QPushButton[class~="text"]:pressed { background: {primary12}; }
QPushButton[class~="text"]:disabled { color: {text3}; background: transparent; }
QPushButton[class~="ghost"] { background: transparent; border: none; color: {text2}; border-radius: 12px; padding: 8px 12px; min-height: 20px; font-size: 13px; }
QPushButton[class~="ghost"]:hover { background: {hover}; color: {text}; }
QPushButton[class~="small"] { padding: 8px 16px; min-height: 20px; border-radius: 12px; font-size: 13px; }

QToolButton { background: transparent; border: none; border-radius: 10px; padding: 6px; color: {text2}; }
QToolButton:hover { background: {hover}; color: {text}; }
QToolButton:pressed { background: {pressed}; }
QToolButton:checked { background: {primary12}; color: {primary}; }
QToolButton[class~="chip"], QPushButton[class~="chip"] {
    background: {surface}; border: 1px solid {border}; border-radius: 15px; padding: 5px 12px;
    min-height: 18px; color: {text}; font-size: 12px; font-weight: 500;
}
QToolButton[class~="chip"]:hover, QPushButton[class~="chip"]:hover { border-color: {borderHover}; background: {surfaceHi}; }
QToolButton[class~="chip"]:checked, QPushButton[class~="chip"]:checked { background: {primary15}; border-color: {primary}; color: {primary}; font-weight: 600; }
QPushButton[class~="chip"][class~="solid"]:checked { background: {primary}; border-color: {primary}; color: #ffffff; font-weight: 600; }
/* Keyboard focus shows on every control: a ring in place of the border, never a wider one that
   moves the text. */
QToolButton:focus { border: 1px solid {primary}; padding: 5px; }
QPushButton:focus, QToolButton[class~="chip"]:focus, QPushButton[class~="chip"]:focus { border: 1px solid {primary}; }
QToolButton[class~="chip"]:focus { padding: 5px 12px; }
QPushButton[class~="primary"]:focus, QPushButton[class~="danger"]:focus { border-color: {text}; }
QPushButton[class~="text"]:focus, QPushButton[class~="ghost"]:focus { border: 1px solid {primary}; padding: 7px 11px; }
QCheckBox::indicator:focus, QRadioButton::indicator:focus { border-color: {primary}; }
QCheckBox:focus, QRadioButton:focus { color: {primary}; }

QLineEdit, QTextEdit, QPlainTextEdit, QAbstractSpinBox {
    background: {surface}; color: {text}; border: 1px solid {border}; border-radius: 12px;
    padding: 13px 16px; font-size: 14px;
    selection-background-color: {primary35}; selection-color: {text};
}
QTextEdit, QPlainTextEdit { padding: 9px 12px; }
QLineEdit { lineedit-password-character: 8226; }
QLineEdit:hover, QTextEdit:hover, QPlainTextEdit:hover, QAbstractSpinBox:hover { border-color: {borderHover}; }
QLineEdit:focus, QAbstractSpinBox:focus { border: 2px solid {primary}; padding: 12px 15px; }
QTextEdit:focus, QPlainTextEdit:focus { border: 2px solid {primary}; padding: 8px 11px; }
QLineEdit:disabled, QTextEdit:disabled, QPlainTextEdit:disabled, QAbstractSpinBox:disabled { border-color: {border50}; color: {text3}; }
QLineEdit[class~="bare"], QLineEdit[class~="bare"]:focus, QLineEdit[class~="bare"]:hover,
QTextEdit[class~="bare"], QTextEdit[class~="bare"]:focus, QTextEdit[class~="bare"]:hover,
QPlainTextEdit[class~="bare"], QPlainTextEdit[class~="bare"]:focus, QPlainTextEdit[class~="bare"]:hover {
    background: transparent; border: none; padding: 0px;
}
QAbstractSpinBox::up-button, QAbstractSpinBox::down-button { border: none; background: transparent; width: 20px; }
QAbstractSpinBox::up-arrow { image: url({assets}/chevron-up.png); width: 14px; height: 14px; }
QAbstractSpinBox::down-arrow { image: url({assets}/chevron-down.png); width: 14px; height: 14px; }

QComboBox {
    background: {card}; color: {text}; border: 1px solid {border}; border-radius: 16px;
    padding: 15px 4px 15px 18px; font-size: 14px; combobox-popup: 0;
}
QComboBox:hover { border-color: {borderHover}; }
QComboBox:focus, QComboBox:on { border: 2px solid {primary}; padding: 14px 3px 14px 17px; }
QComboBox::drop-down { border: none; width: 36px; subcontrol-origin: padding; subcontrol-position: center right; }
QComboBox::down-arrow { image: url({assets}/chevron-down.png); width: 18px; height: 18px; }
QComboBox QAbstractItemView {
    background: {surface}; border: 1px solid {border}; border-radius: 12px; padding: 6px;
    selection-background-color: {primary8}; selection-color: {primary}; color: {text};
}

QCheckBox, QRadioButton { spacing: 10px; color: {text}; font-size: 14px; }
QCheckBox::indicator { width: 16px; height: 16px; border: 2px solid {border}; border-radius: 6px; background: {surface}; }
QCheckBox::indicator:hover { border-color: {text3}; }
QCheckBox::indicator:checked { background: {primary}; border-color: {primary}; image: url({assets}/check.png); }
QCheckBox::indicator:disabled { border-color: {border50}; background: transparent; }
QCheckBox[class~="switch"]::indicator { width: 40px; height: 24px; border: none; border-radius: 0px; background: transparent; image: url({assets}/switch-off.png); }
QCheckBox[class~="switch"]::indicator:checked { image: url({assets}/switch-on.png); background: transparent; }
QRadioButton::indicator { width: 16px; height: 16px; border: 2px solid {border}; border-radius: 10px; background: {surface}; }
QRadioButton::indicator:checked { border-color: {primary}; image: url({assets}/radio-dot.png); }

QScrollBar:vertical { background: transparent; width: 10px; margin: 2px 0px; }
QScrollBar:horizontal { background: transparent; height: 10px; margin: 0px 2px; }
QScrollBar::handle:vertical { background: {scroll}; border-radius: 3px; min-height: 36px; margin: 0px 2px; }
QScrollBar::handle:horizontal { background: {scroll}; border-radius: 3px; min-width: 36px; margin: 2px 0px; }
QScrollBar::handle:hover { background: {scrollHover}; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; border: none; background: none; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }

QMenu { background: {surface}; border: 1px solid {border}; border-radius: 14px; padding: 6px; }
QMenu::item { padding: 8px 28px 8px 12px; border-radius: 8px; color: {text}; background: transparent; }
QMenu::item:selected { background: {primary12}; color: {text}; }
QMenu::item:disabled { color: {text3}; }
QMenu::separator { height: 1px; background: {divider}; margin: 6px 8px; }
QMenu::icon { padding-left: 8px; }

QToolTip { background: {tipBg}; color: {tipText}; border: 1px solid {tipBorder}; border-radius: 8px; padding: 6px 10px; font-size: 12px; }

QProgressBar { background: {border}; border: none; border-radius: 3px; min-height: 6px; max-height: 6px; color: transparent; }
QProgressBar::chunk { background: {primary}; border-radius: 3px; }

QSlider::groove:horizontal { height: 4px; background: {border}; border-radius: 2px; }
QSlider::sub-page:horizontal { background: {primary}; border-radius: 2px; }
QSlider::handle:horizontal { background: {primary}; width: 16px; height: 16px; margin: -6px 0px; border-radius: 8px; }
QSlider::handle:horizontal:pressed { border: 4px solid {primary16}; margin: -10px -4px; border-radius: 12px; }
QSlider::handle:horizontal:focus { border: 3px solid {primary40}; margin: -9px -3px; border-radius: 11px; }
QTabBar::tab:focus { color: {primary}; }

QTabWidget::pane { border: none; }
QTabBar { qproperty-drawBase: 0; qproperty-expanding: 0; }
QTabBar::tab { background: transparent; color: {text2}; padding: 10px 16px; border: none; border-bottom: 2px solid transparent; font-size: 14px; font-weight: 600; }
QTabBar::tab:hover { color: {text}; }
QTabBar::tab:selected { color: {text}; border-bottom: 2px solid {primary}; }

QAbstractItemView { background: {card}; border: 1px solid {border}; border-radius: 12px; color: {text}; selection-background-color: {primary12}; selection-color: {text}; alternate-background-color: {surface}; }
QAbstractItemView[class~="bare"] { background: transparent; border: none; border-radius: 0px; }
QListView::item { padding: 8px 10px; border-radius: 8px; }
QListView::item:hover { background: {hover}; }
QListView::item:selected { background: {primary12}; color: {text}; }
QHeaderView::section { background: {surface}; color: {text3}; border: none; border-bottom: 1px solid {divider}; padding: 8px 10px; font-size: 12px; font-weight: 600; }
QTableView { gridline-color: {divider}; }
QSplitter::handle { background: {divider}; }
QGroupBox { border: 1px solid {border}; border-radius: 12px; margin-top: 14px; padding-top: 8px; }
QGroupBox::title { subcontrol-origin: margin; left: 12px; padding: 0px 4px; color: {text2}; }
)QSS";

// Last, so that no class rule before it takes the ring off a button that has the keyboard focus;
// the classes' own focus rules are more specific and still win.
const char kFocusRing[] = R"QSS(
QPushButton:focus, QToolButton:focus { border: 1px solid {primary}; }
)QSS";

// What the introduction's first frame is drawn with: its own classes and the widget kinds it
// shows. A rule for another kind or class cannot match any of its widgets, yet each one would be
// parsed, and each rule of a class alone matched against every widget, before that frame.
const QStringList kFirstScreenClasses = {u"intro-skip"_s};
// Compared with the type name as the selector spells it, without regard to inheritance. A widget
// kind that is added to the first screen has to leave this list, or its rules are missing there.
// Kinds that are not listed, such as QPushButton or QScrollBar, keep the rules that name no class.
const QStringList kNotOnFirstScreen = {
    u"QDialog"_s, u"QToolButton"_s, u"QLineEdit"_s, u"QTextEdit"_s, u"QPlainTextEdit"_s, u"QAbstractSpinBox"_s,
    u"QComboBox"_s, u"QCheckBox"_s, u"QRadioButton"_s, u"QMenu"_s, u"QToolTip"_s, u"QProgressBar"_s,
    u"QSlider"_s, u"QTabBar"_s, u"QTabWidget"_s, u"QAbstractItemView"_s, u"QListView"_s, u"QHeaderView"_s,
    u"QTableView"_s, u"QSplitter"_s, u"QGroupBox"_s,
};

// Whether one simple selector ("QPushButton[class~=\"text\"]:hover") could match a widget of
// the first screen: a kind it shows, and no class it lacks.
bool simpleSelectorOnFirstScreen(QStringView simple)
{
    // The type name is the leading run of letters, digits and underscores. A selector that starts
    // with a star or an attribute, such as [class~="mono"], gives an empty name, which is not in
    // the list, so only its classes decide.
    qsizetype typeEnd = 0;
    while (typeEnd < simple.size() && (simple[typeEnd].isLetterOrNumber() || simple[typeEnd] == u'_'))
        ++typeEnd;
    if (kNotOnFirstScreen.contains(simple.first(typeEnd)))
        return false;
    static const QString classOpen = u"[class~=\""_s;
    // A widget must have every class the selector names, so one class the first screen lacks is
    // enough to rule it out. QPushButton[class~="primary"]:hover fails on primary. A class name
    // with no closing quote counts as no match.
    for (qsizetype at = simple.indexOf(classOpen); at >= 0; at = simple.indexOf(classOpen, at + 1)) {
        const qsizetype nameStart = at + classOpen.size();
        const qsizetype nameEnd = simple.indexOf(u'"', nameStart);
        if (nameEnd < 0 || !kFirstScreenClasses.contains(simple.sliced(nameStart, nameEnd - nameStart)))
            return false;
    }
    return true;
}

// Whether a rule's selector list names one selector whose every part could match there.
bool ruleOnFirstScreen(QStringView selectors)
{
    for (QStringView selector : selectors.tokenize(u',')) {
        bool possible = true;
        // Ancestors are tested like the last part, because a descendant rule needs all of them on
        // the screen. The child sign is recognised only when it stands between spaces, as it does
        // in the sheet.
        for (QStringView part : selector.tokenize(u' ', Qt::SkipEmptyParts)) {
            if (part != u">" && !simpleSelectorOnFirstScreen(part.trimmed())) {
                possible = false;
                break;
            }
        }
        // One possible selector keeps the whole rule. QMainWindow,
        // QStackedWidget[class~="page-stack"] stays because of its first entry, while
        // QCheckBox:focus, QRadioButton:focus goes because both entries fail.
        if (possible)
            return true;
    }
    return false;
}

// The sheet without the rules no widget of the first screen can match. The sheet has no nested
// blocks, and no brace inside a comment.
QString firstScreenRules(QStringView sheet)
{
    // Each opening brace is taken for the start of a rule body, so the tokens must have been
    // replaced before the sheet gets here.
    QString out;
    out.reserve(sheet.size() / 2);
    qsizetype at = 0;
    for (qsizetype open = sheet.indexOf(u'{'); open >= 0; open = sheet.indexOf(u'{', at)) {
        const qsizetype close = sheet.indexOf(u'}', open);
        if (close < 0)
            break;
        QStringView selectors = sheet.sliced(at, open - at);
        // The text since the previous rule may begin with comments. They are cut off for the test
        // only, since a comma or a word in them would be read as a selector; a kept rule is copied
        // with its comments.
        if (const qsizetype comment = selectors.lastIndexOf(u"*/"); comment >= 0)
            selectors = selectors.sliced(comment + 2);
        // The tokenizer splits at spaces only, so line breaks within a selector list become spaces
        // first. The temporary string lives until the call returns, which is as long as the view
        // on it is needed.
        if (ruleOnFirstScreen(selectors.trimmed().toString().replace(u'\n', u' ')))
            out += sheet.sliced(at, close + 1 - at);
        // Moves on for dropped rules too, so that their text is not copied along with the next
        // rule that is kept.
        at = close + 1;
    }
    return out;
}

} // namespace

namespace app_style_sheet {

// Only works out the path and creates nothing. pageSheet relies on this to name the folder that
// writeAssets fills for the same colours.
QString assetFolder(const AppColors &c)
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    // Qt returns an empty string when it can determine no cache location; the images then go below
    // the temporary folder.
    if (base.isEmpty())
        base = QDir::tempPath();
    return QDir(base).filePath(u"theme-assets/"_s + assetKey(c));
}

QString writeAssets(const AppColors &c)
{
    const QString dir = assetFolder(c);
    // mkpath also succeeds when the folder is already there. If it fails, savePng writes nothing
    // and the path is returned all the same.
    QDir().mkpath(dir);
    // The file names and sizes go with the rules in kSheet: 16 by 16 for the check box and radio
    // indicators, 40 by 24 for the switch. The check mark is white in both themes because it lies
    // on the primary fill of a checked box.
    writeImage(dir, u"check"_s, QSize(16, 16), [](QPainter &p) {
        paintGlyph(p, QRectF(1, 1, 14, 14), {{5, 12.5}, {9.5, 17}, {19, 7.5}}, Qt::white);
    });
    writeImage(dir, u"radio-dot"_s, QSize(16, 16), [&](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(c.primary);
        p.drawEllipse(QRectF(3.5, 3.5, 9, 9));
    });
    writeImage(dir, u"chevron-down"_s, QSize(18, 18), [&](QPainter &p) {
        paintGlyph(p, QRectF(0, 0, 18, 18), {{6, 9.5}, {12, 15.5}, {18, 9.5}}, c.textTertiary);
    });
    writeImage(dir, u"chevron-up"_s, QSize(18, 18), [&](QPainter &p) {
        paintGlyph(p, QRectF(0, 0, 18, 18), {{6, 14.5}, {12, 8.5}, {18, 14.5}}, c.textTertiary);
    });
    writeImage(dir, u"switch-on"_s, QSize(40, 24), [&](QPainter &p) { paintSwitch(p, c.primary, Qt::white, true); });
    writeImage(dir, u"switch-off"_s, QSize(40, 24), [&](QPainter &p) {
        paintSwitch(p, c.cardBorder, c.textTertiary, false);
    });
    return dir;
}

namespace {

// Tells a token from the body of a rule. In { color: {error}; } the outer brace is followed by a
// space and so names no token, while error passes.
bool isTokenName(QStringView name)
{
    if (name.isEmpty())
        return false;
    for (const QChar ch : name) {
        if (!(ch.isLetterOrNumber() || ch == u'_'))
            return false;
    }
    return true;
}

// The text with each {token} it names replaced, in one pass: a pass over the whole sheet per
// token was most of what building it cost. A brace that opens no known token stays as it is.
QString withTokens(QStringView text, const QHash<QString, QString> &tokens)
{
    QString out;
    out.reserve(text.size() + text.size() / 4);
    qsizetype at = 0;
    for (qsizetype open = text.indexOf(u'{'); open >= 0; open = text.indexOf(u'{', open + 1)) {
        const qsizetype close = text.indexOf(u'}', open + 1);
        if (close < 0)
            break;
        const QStringView name = text.sliced(open + 1, close - open - 1);
        // Skipping leaves at where it was, so the text goes out unchanged with the next piece. The
        // search goes on just behind this brace and not behind the closing one; that is how the
        // {error} inside { color: {error}; } is found after the outer brace has been turned down.
        if (!isTokenName(name))
            continue;
        const auto found = tokens.constFind(name.toString());
        if (found == tokens.cend())
            continue;
        out += text.sliced(at, open - at);
        out += *found;
        at = close + 1;
        // Continues behind the token in the source text. The inserted value is not searched, so a
        // token inside a value would stay as written.
        open = close;
    }
    out += text.sliced(at);
    return out;
}

// A tone's colour: an accent of the token table, or a theme colour that follows the theme.
std::optional<QColor> toneColor(const AppColors &c, const QString &name)
{
    // Built once for all colour sets, since accents do not depend on the theme. Accents are also
    // looked up first, so a name that stood in both tables would get the accent's fixed colour.
    static const QHash<QString, AccentToken> accents = [] {
        QHash<QString, AccentToken> byName;
        for (const AccentToken token : allAccents())
            byName.insert(accentName(token), token);
        return byName;
    }();
    if (const auto found = accents.constFind(name); found != accents.cend())
        return accentColor(*found);
    const std::pair<const char *, QColor AppColors::*> themed[] = {
        {"primary", &AppColors::primary}, {"success", &AppColors::success},    {"warning", &AppColors::warning},
        {"error", &AppColors::error},     {"info", &AppColors::info},          {"accent", &AppColors::accent},
        {"text", &AppColors::textPrimary}, {"text2", &AppColors::textSecondary}, {"text3", &AppColors::textTertiary},
    };
    for (const auto &[themedName, member] : themed) {
        // The whole name must match, including case; text2 is a different tone from text.
        if (name == QLatin1StringView(themedName))
            return c.*member;
    }
    return std::nullopt;
}

// The tone rules written out for each of the named tones; a name that is no tone writes none.
QString toneRules(const AppColors &c, const QStringList &names, const QHash<QString, QString> &tokens)
{
    const QString rules = QString::fromUtf8(feature_rules::tones);
    QString out;
    // A copy, so the caller's table gets no tone entries. Each tone overwrites all the entries of
    // the one before it, and nothing carries over from one to the next.
    QHash<QString, QString> t = tokens;
    for (const QString &name : names) {
        const std::optional<QColor> color = toneColor(c, name);
        if (!color)
            continue;
        t[u"toneName"_s] = name;
        t[u"tone"_s] = css(*color);
        // Makes tone8 to tone60. For mint, tone8 is rgba(6, 214, 160, 20). The tone rules can use
        // just these steps; a token for another percentage would stay in the text as it is, so a
        // new step has to be added here first.
        for (const int percent : {8, 10, 12, 15, 20, 30, 40, 50, 60})
            t[u"tone"_s + QString::number(percent)] = css(withOpacity(*color, percent / 100.0));
        out += withTokens(rules, t);
    }
    return out;
}

// The colours, fonts and images the sheets name as {tokens}.
QHash<QString, QString> sheetTokens(const AppColors &c, const QString &assetDir)
{
    const bool dark = c.isDark();
    QHash<QString, QString> t;
    t[u"bg"_s] = css(c.background);
    t[u"surface"_s] = css(c.surface);
    t[u"surfaceHi"_s] = css(c.surfaceElevated);
    t[u"surfaceHi40"_s] = css(withOpacity(c.surfaceElevated, 0.40));
    t[u"card"_s] = css(c.card);
    t[u"border"_s] = css(c.cardBorder);
    t[u"border50"_s] = css(withOpacity(c.cardBorder, 0.5));
    // Blended to one solid colour, so the border does not depend on what lies behind it. In the
    // dark base 0.12 becomes alpha 31, and red is (31 * 241 + 224 * 35) / 255 = 60; the whole
    // colour is #3c3f49.
    t[u"borderHover"_s] = css(blendOver(withOpacity(c.textPrimary, dark ? 0.12 : 0.16), c.cardBorder));
    t[u"divider"_s] = css(c.divider);
    t[u"primary"_s] = css(c.primary);
    // The number at the end of a token is its opacity in percent, here and in the tokens of the
    // other colours. Keep the name and the value in step when adding one.
    t[u"primary8"_s] = css(withOpacity(c.primary, 0.08));
    t[u"primary10"_s] = css(withOpacity(c.primary, 0.10));
    t[u"primary12"_s] = css(withOpacity(c.primary, 0.12));
    t[u"primary15"_s] = css(withOpacity(c.primary, 0.15));
    t[u"primary16"_s] = css(withOpacity(c.primary, 0.16));
    t[u"primary30"_s] = css(withOpacity(c.primary, 0.30));
    t[u"primary35"_s] = css(withOpacity(c.primary, 0.35));
    t[u"primary40"_s] = css(withOpacity(c.primary, 0.40));
    t[u"primary60"_s] = css(withOpacity(c.primary, 0.60));
    // Hover mixes in some white and pressed some black, both as solid colours, so a filled button
    // never lets its background through. With the dark base the red channel of 244 becomes 245 on
    // hover and 214 when pressed.
    t[u"primaryHover"_s] = css(blendOver(withOpacity(Qt::white, 0.10), c.primary));
    t[u"primaryPressed"_s] = css(blendOver(withOpacity(Qt::black, 0.12), c.primary));
    t[u"error"_s] = css(c.error);
    t[u"success"_s] = css(c.success);
    t[u"warning"_s] = css(c.warning);
    t[u"secondary"_s] = css(c.secondary);
    t[u"error40"_s] = css(withOpacity(c.error, 0.40));
    t[u"error8"_s] = css(withOpacity(c.error, 0.08));
    t[u"error25"_s] = css(withOpacity(c.error, 0.25));
    t[u"warning10"_s] = css(withOpacity(c.warning, 0.10));
    t[u"secondary12"_s] = css(withOpacity(c.secondary, 0.12));
    t[u"secondary15"_s] = css(withOpacity(c.secondary, 0.15));
    t[u"secondary40"_s] = css(withOpacity(c.secondary, 0.40));
    t[u"error10"_s] = css(withOpacity(c.error, 0.10));
    t[u"error15"_s] = css(withOpacity(c.error, 0.15));
    t[u"success8"_s] = css(withOpacity(c.success, 0.08));
    t[u"success10"_s] = css(withOpacity(c.success, 0.10));
    t[u"success12"_s] = css(withOpacity(c.success, 0.12));
    t[u"success30"_s] = css(withOpacity(c.success, 0.30));
    t[u"success40"_s] = css(withOpacity(c.success, 0.40));
    t[u"brandEnd"_s] = css(c.accentGradientEnd);
    t[u"brandEnd8"_s] = css(withOpacity(c.accentGradientEnd, 0.08));
    t[u"accent"_s] = css(c.accent);
    t[u"accent10"_s] = css(withOpacity(c.accent, 0.10));
    t[u"errorHover"_s] = css(blendOver(withOpacity(Qt::white, 0.10), c.error));
    t[u"text"_s] = css(c.textPrimary);
    t[u"text2"_s] = css(c.textSecondary);
    t[u"text3"_s] = css(c.textTertiary);
    t[u"text8"_s] = css(withOpacity(c.textPrimary, 0.08));
    t[u"text10"_s] = css(withOpacity(c.textPrimary, 0.10));
    t[u"text12"_s] = css(withOpacity(c.textPrimary, 0.12));
    // The underscore keeps the opacity apart from the 3 that belongs to text3; isTokenName accepts
    // it as part of a name.
    t[u"text3_80"_s] = css(withOpacity(c.textTertiary, 0.80));
    t[u"onPrimary"_s] = css(c.textOnPrimary);
    // Left translucent, unlike primaryHover, so the same tint works on the page, on a card and on
    // a raised surface.
    t[u"hover"_s] = css(withOpacity(c.textPrimary, dark ? 0.05 : 0.04));
    t[u"pressed"_s] = css(withOpacity(c.textPrimary, dark ? 0.09 : 0.08));
    t[u"scroll"_s] = css(withOpacity(c.textTertiary, dark ? 0.28 : 0.35));
    t[u"scrollHover"_s] = css(withOpacity(c.textTertiary, 0.55));
    // A dark theme shows tips on its raised surface. A light theme turns its colours round: the
    // text colour becomes the tip's background and the page colour its text.
    t[u"tipBg"_s] = css(dark ? c.surfaceElevated : c.textPrimary);
    t[u"tipText"_s] = css(dark ? c.textPrimary : c.background);
    t[u"tipBorder"_s] = css(dark ? c.cardBorder : c.textPrimary);
    // The profile preview of the LinkedIn page shows LinkedIn's own colours for the theme.
    t[u"liCard"_s] = dark ? u"#1B1F23"_s : u"#FFFFFF"_s;
    t[u"liBorder"_s] = dark ? u"#38434F"_s : u"#E2E8F0"_s;
    t[u"liTitle"_s] = dark ? u"#F1F5F9"_s : u"#0F172A"_s;
    t[u"liMuted"_s] = dark ? u"#94A3B8"_s : u"#64748B"_s;
    t[u"liFooter"_s] = dark ? u"#22282E"_s : u"#F8FAFC"_s;
    // family registers the face if that has not happened yet, so building a sheet may load the
    // body and display fonts.
    t[u"sans"_s] = AppFonts::family(FontRole::body);
    t[u"display"_s] = AppFonts::family(FontRole::display);
    // familyName does not load a face whose bundled files are present. Building a sheet then does
    // not empty the loaded fonts for a face that the screen may not show.
    t[u"mono"_s] = AppFonts::familyName(FontRole::mono);
    t[u"script"_s] = AppFonts::familyName(FontRole::script);
    // A backslash is an escape character in a style sheet, so a path inside url() needs forward
    // slashes.
    t[u"assets"_s] = QDir::fromNativeSeparators(assetDir);
    return t;
}

} // namespace

QString build(const AppColors &c, const QString &assetDir, Rules rules)
{
    QHash<QString, QString> t = sheetTokens(c, assetDir);
    QString textClasses;
    for (const TextClass &tc : kTextClasses) {
        const TextStyle style = tc.style().withColor(c.*(tc.color));
        // Passing both texts to one arg call fills the two places in a single pass; with chained
        // calls, a percent sign and digit in the first text could be taken for a place.
        textClasses += u"[class~=\"%1\"] { %2 }\n"_s.arg(QString::fromLatin1(tc.name), style.css());
    }
    QString colorClasses;
    for (const ColorClass &cc : kColorClasses)
        colorClasses += u"[class~=\"%1\"] { color: %2; }\n"_s.arg(QString::fromLatin1(cc.name), css(c.*(cc.color)));
    t[u"textClasses"_s] = textClasses;
    t[u"colorClasses"_s] = colorClasses;

    // The order of joining decides between rules of equal specificity: the base, then the shared
    // rules, then the features, then the focus ring. A feature can so refine a base rule without a
    // more specific selector.
    QString sheet = QString::fromUtf8(kSheet);
    sheet += QString::fromUtf8(feature_rules::shared);
    if (rules == Rules::all) {
        for (const char *feature : {feature_rules::publishing, feature_rules::planning, feature_rules::knowledgeGrowth,
                                    feature_rules::settings, feature_rules::video, feature_rules::creation,
                                    feature_rules::home, feature_rules::studio, feature_rules::workspace})
            sheet += QString::fromUtf8(feature);
    }
    sheet += QString::fromUtf8(kFocusRing);
    // Class lists first: they contain tokens of their own.
    for (const QString &list : {u"textClasses"_s, u"colorClasses"_s})
        t[list] = withTokens(t[list], t);
    // Filtering comes after the replacement, because firstScreenRules would take the braces of a
    // token for those of a rule.
    if (rules == Rules::firstScreen)
        return firstScreenRules(withTokens(sheet, t));
    return withTokens(sheet, t);
}

// A null rules pointer is allowed and gives the tone rules alone; with an empty tone list as well,
// the result is empty.
QString pageSheet(const AppColors &c, const char *rules, const QStringList &tones)
{
    // One table serves the tone rules and the page's own, so both see the same colours. The page's
    // rules get no tone tokens, as those exist only in the copy made by toneRules.
    const QHash<QString, QString> t = sheetTokens(c, assetFolder(c));
    // The tones first: a page rule naming a tone class beside its own refines it.
    return toneRules(c, tones, t) + withTokens(QString::fromUtf8(rules ? rules : ""), t);
}

bool isTone(const QString &name)
{
    // Default colours are enough, because only the name decides. For a themed name the colour
    // found here is unset, but the optional still holds it and so counts as a hit.
    return toneColor(AppColors{}, name).has_value();
}

} // namespace app_style_sheet
