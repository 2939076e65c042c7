/*
 * Puts generated text or image bytes on the clipboard and confirms it with a brief change of look
 * and a snack bar. For text, a click on the main part or a menu entry leads to performCopy, which
 * lets formatForCopy convert the stored text and supply the wording. For images, a mouse release
 * leads to copyImageToClipboard, which offers the bytes in several forms at once. Both buttons
 * keep a _copied flag that paintBox reads through their paint events, and a timer clears it and
 * restores the resting look.
 */
#include "Widgets/copy_as_button.h"

#include "Services/State/studio_ergonomics_service.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/icon_view.h"
#include "Utils/text_export_formatters.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QWidgetAction>

using namespace Qt::StringLiterals;

namespace {

constexpr int kCopySnackMs = 2000;
const QColor kSuccessGreen(0x10, 0xB9, 0x81);

// Draws the rounded background both buttons share, taking the colours from the theme at each
// paint.
void paintBox(QWidget *widget, bool copied, qreal radius)
{
    const AppColors c = AppThemeContext::colors(widget);
    QPainter p(widget);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset centres the 1-pixel border on whole pixels: a 36-pixel box runs from
    // 0.5 to 35.5, so its outline fills 0 to 1 and 35 to 36 instead of being cut at the edge.
    const QRectF box = QRectF(widget->rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(copied ? color_math::withOpacity(c.accentGradientEnd, 0.4) : c.cardBorder, 1));
    p.setBrush(copied ? color_math::withOpacity(c.accentGradientEnd, 0.15) : c.surface);
    p.drawRoundedRect(box, radius, radius);
}

// Strips the tool button of its own frame and background, so the box painted by the parent shows
// through both halves.
QToolButton *flatButton(QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(u"QToolButton { background: transparent; border: none; padding: 0; }"_s);
    return button;
}

// One entry of the format menu: title, an optional subtitle and a coloured icon.
QWidgetAction *menuEntry(QMenu *menu, AppIcon icon, const QColor &iconColor, const QString &title,
                         const QString &subtitle, bool strong)
{
    // The widgets below are made without a parent. Adding them to layouts that end up on the row
    // makes them its children, and the action takes over the row in setDefaultWidget.
    auto *action = new QWidgetAction(menu);
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 8, 16, 8);
    layout->setSpacing(10);
    auto *iconView = new IconView(icon, ColorRole::textPrimary, 18);
    iconView->setFixedColor(iconColor);
    layout->addWidget(iconView, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *titleLabel = new QLabel(title);
    style::addClass(titleLabel, u"body-sm"_s);
    if (strong)
        titleLabel->setStyleSheet(u"font-weight: 600;"_s);
    texts->addWidget(titleLabel);
    if (!subtitle.isEmpty()) {
        auto *sub = new QLabel(subtitle);
        style::addClass(sub, u"caption"_s);
        texts->addWidget(sub);
    }
    layout->addLayout(texts, 1);
    action->setDefaultWidget(row);
    // The row widget is what the menu shows; the text keeps the title readable from the action
    // itself.
    action->setText(title);
    return action;
}

} // namespace

// Converts the input and pairs it with the matching button label and snack bar message, without
// touching the clipboard. A new format needs a case here and an entry in buildFormatMenu.
CopyFormatResult formatForCopy(CopyFormat format, const QString &input)
{
    switch (format) {
    case CopyFormat::standard:
        return {input, u"Copied!"_s, u"Copied to clipboard!"_s};
    case CopyFormat::twitter:
        return {TextExportFormatters::toTwitterThread(input), u"Thread Copied!"_s,
                u"Formatted as numbered Twitter / X thread & copied!"_s};
    case CopyFormat::linkedin:
        return {TextExportFormatters::toLinkedIn(input), u"LinkedIn Copied!"_s,
                u"Formatted for LinkedIn with line breaks & copied!"_s};
    case CopyFormat::teleprompter:
        return {TextExportFormatters::toTeleprompter(input), u"Prompter Copied!"_s,
                u"Formatted for Teleprompter with pause cues & copied!"_s};
    case CopyFormat::markdown:
        return {TextExportFormatters::toCleanMarkdown(input), u"Markdown Copied!"_s, u"Copied as Clean Markdown!"_s};
    case CopyFormat::plainText:
        return {TextExportFormatters::toPlainText(input), u"Plain Copied!"_s,
                u"Copied as Plain Text (symbols stripped)!"_s};
    }
    // Reached only by a value outside the enum, such as a bad integer cast to it; the text is then
    // copied unchanged, as for the standard format.
    return {input, u"Copied!"_s, u"Copied to clipboard!"_s};
}

CopyAsButton::CopyAsButton(QString text, QWidget *parent) : QFrame(parent), _text(std::move(text))
{
    // paintEvent draws the box itself, so no style sheet background is wanted beneath it.
    setAttribute(Qt::WA_StyledBackground, false);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 6, 6, 6);
    layout->setSpacing(6);

    _main = flatButton(this);
    _main->setObjectName(u"copyMain"_s);
    auto *mainLayout = new QHBoxLayout(_main);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setSpacing(6);
    _icon = new IconView(AppIcon::copy, ColorRole::textSecondary, 14, _main);
    _label = new QLabel(u"Copy"_s, _main);
    style::addClass(_label, u"label-sm"_s);
    // Label and icon lie on top of the button, so they let mouse events through for the button to
    // receive them.
    _label->setAttribute(Qt::WA_TransparentForMouseEvents);
    _icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    mainLayout->addWidget(_icon);
    mainLayout->addWidget(_label);
    layout->addWidget(_main);

    auto *divider = new QFrame(this);
    style::addClass(divider, u"divider-v"_s);
    divider->setFixedHeight(16);
    layout->addWidget(divider);

    _menu = flatButton(this);
    _menu->setObjectName(u"copyMenu"_s);
    _menu->setToolTip(u"Copy as…"_s);
    auto *menuLayout = new QHBoxLayout(_menu);
    menuLayout->setContentsMargins(0, 0, 0, 0);
    _arrow = new IconView(AppIcon::chevronDown, ColorRole::textTertiary, 14, _menu);
    _arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
    menuLayout->addWidget(_arrow);
    layout->addWidget(_menu);

    // A tool button takes its size hint from its own text and icon, not from a layout placed
    // inside it. Without this minimum the label and icons could be squeezed.
    const auto fitContent = [](QToolButton *button, QLayout *inner) {
        button->setMinimumSize(inner->sizeHint());
    };
    fitContent(_main, mainLayout);
    fitContent(_menu, menuLayout);

    connect(_main, &QToolButton::clicked, this, [this] { performCopy(CopyFormat::standard); });
    connect(_menu, &QToolButton::clicked, this, [this] { showFormatMenu(QCursor::pos()); });
    updateLook();
}

QString CopyAsButton::label() const
{
    return _label->text();
}

// Builds a new menu on each call, so its colours match the current theme. It is deleted when
// closed; a menu that is never shown lives until this button is destroyed.
QMenu *CopyAsButton::buildFormatMenu()
{
    const AppColors c = AppThemeContext::colors(this);
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    style::addClass(menu, u"copy-menu"_s);
    const auto add = [&](CopyFormat format, AppIcon icon, const QColor &color, const QString &title,
                         const QString &subtitle, bool strong) {
        QWidgetAction *entry = menuEntry(menu, icon, color, title, subtitle, strong);
        // The format travels as an integer in the action's data, and the handler below casts it
        // back.
        entry->setData(int(format));
        menu->addAction(entry);
    };
    add(CopyFormat::standard, AppIcon::copy, c.textPrimary, u"Copy Standard"_s, {}, false);
    menu->addSeparator();
    add(CopyFormat::twitter, AppIcon::hashTag, QColor(0x1D, 0x9B, 0xF0), u"Copy for Twitter/X"_s,
        u"Numbered tweet threads (1/5, 2/5)"_s, true);
    add(CopyFormat::linkedin, AppIcon::briefcase, QColor(0x0A, 0x66, 0xC2), u"Copy for LinkedIn"_s,
        u"Readable line breaks, bold Unicode headers & hashtags"_s, true);
    add(CopyFormat::teleprompter, AppIcon::mic, QColor(0x8B, 0x5C, 0xF6), u"Copy for Teleprompter"_s,
        u"Large spaced lines & [PAUSE] cues for video recording"_s, true);
    menu->addSeparator();
    add(CopyFormat::markdown, AppIcon::build, c.textPrimary, u"Copy Clean Markdown"_s, {}, false);
    add(CopyFormat::plainText, AppIcon::edit, c.textPrimary, u"Copy Plain Text"_s, {}, false);
    QPointer<CopyAsButton> self(this);
    connect(menu, &QMenu::triggered, this, [self](QAction *action) {
        // Tests whether data is present, not whether it is nonzero: the standard format is stored
        // as 0 and must still be copied.
        if (self && action->data().isValid())
            self->performCopy(CopyFormat(action->data().toInt()));
    });
    return menu;
}

void CopyAsButton::showFormatMenu(QPoint globalPosition)
{
    // popup() returns at once, unlike exec(), so the choice arrives later through the triggered
    // signal.
    buildFormatMenu()->popup(globalPosition);
}

// Formats the text as it is at this moment, so a text given by setText since the button was made
// is the one copied.
void CopyAsButton::performCopy(CopyFormat format)
{
    const CopyFormatResult result = formatForCopy(format, _text);
    QApplication::clipboard()->setText(result.text);
    StudioErgonomicsService::instance().feedbackCopy();
    _copied = true;
    _label->setText(result.label);
    // Has to follow the change of label, because updateLook measures the main part with its new
    // text.
    updateLook();
    // Clears an earlier message first, so that the new confirmation does not have to share the
    // place with it.
    hideVSnackBar(this);
    showVSnackBar(this, result.message,
                  SnackBarOptions{}.withDurationMs(kCopySnackMs).withIcon(AppIcon::checkCircle).withIsSuccess(true));
    QPointer<CopyAsButton> self(this);
    // With this button as the context, the timer does not fire once the button is destroyed. The
    // duration is read now, so a later setCopiedDurationMs affects the next copy only.
    QTimer::singleShot(_copiedMs, this, [self] {
        if (!self)
            return;
        self->_copied = false;
        self->_label->setText(u"Copy"_s);
        self->updateLook();
    });
}

// Brings icons, label colour and box in line with _copied. The label's text is left to the
// callers.
void CopyAsButton::updateLook()
{
    const bool copied = isCopied();
    _icon->setIcon(copied ? AppIcon::check : AppIcon::copy);
    _icon->setRole(copied ? ColorRole::accentGradientEnd : ColorRole::textSecondary);
    _arrow->setRole(copied ? ColorRole::accentGradientEnd : ColorRole::textTertiary);
    style::setClass(_label, copied ? u"label-sm text-brand-end"_s : u"label-sm text-secondary"_s);
    _label->setStyleSheet(u"font-weight: 600;"_s);
    // The label's width varies, as "Thread Copied!" needs more room than "Copy", so the minimum is
    // measured again each time.
    _main->setMinimumSize(_main->layout()->sizeHint());
    update();
}

void CopyAsButton::paintEvent(QPaintEvent *)
{
    paintBox(this, isCopied(), 10);
}

// A fixed 36-pixel square: margins of 9 on each side leave exactly 18 for the icon.
CopyImageButton::CopyImageButton(QByteArray imageBytes, QWidget *parent) : QFrame(parent), _bytes(std::move(imageBytes))
{
    setObjectName(u"copyImageButton"_s);
    setToolTip(u"Copy Image to Clipboard (Figma, Slack, Canva)"_s);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(36, 36);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(9, 9, 9, 9);
    _icon = new IconView(AppIcon::copy, ColorRole::textSecondary, 18, this);
    _icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(_icon);
}

// Compares the leading bytes only and does not decode anything, so a recognised type does not
// prove that the image is intact.
QString CopyImageButton::mimeTypeOf(const QByteArray &bytes)
{
    if (bytes.startsWith("\xFF\xD8\xFF"))
        return u"image/jpeg"_s;
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))
        return u"image/gif"_s;
    // RIFF is a container used by other formats too, so the form name at bytes 8 to 11 decides.
    // The check therefore needs at least 12 bytes.
    if (bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP")
        return u"image/webp"_s;
    if (bytes.startsWith("BM"))
        return u"image/bmp"_s;
    // Also the answer for empty or unknown bytes; the PNG signature itself is not tested.
    return u"image/png"_s;
}

// The type in the prefix comes from the bytes, so JPEG data yields "data:image/jpeg;base64,"
// followed by the encoded content.
QString CopyImageButton::dataUrl(const QByteArray &bytes)
{
    return u"data:"_s + mimeTypeOf(bytes) + u";base64,"_s + QString::fromLatin1(bytes.toBase64());
}

// Offers the image in up to three forms and then shows the outcome. Empty bytes end the call at
// once, with no feedback, message or timer.
void CopyImageButton::copyImageToClipboard()
{
    if (_bytes.isEmpty())
        return;
    StudioErgonomicsService::instance().feedbackCopy();
    bool copied = false;
    if (QClipboard *clipboard = QApplication::clipboard()) {
        // All forms go into one object because each setMimeData call replaces the whole clipboard
        // content. The pasting program then picks the form it understands.
        auto *data = new QMimeData;
        data->setText(dataUrl(_bytes));
        data->setData(mimeTypeOf(_bytes), _bytes);
        const QImage image = QImage::fromData(_bytes);
        // Bytes that Qt cannot decode are still offered raw and as a data URL; just the ready-made
        // image is left out.
        if (!image.isNull())
            data->setImageData(image);
        // The clipboard takes ownership of the data here, so it must not be deleted or used
        // afterwards.
        clipboard->setMimeData(data);
        copied = true;
    }
    if (copied) {
        _copied = true;
        _icon->setIcon(AppIcon::check);
        _icon->setRole(ColorRole::accentGradientEnd);
        update();
        hideVSnackBar(this);
        showVSnackBar(
            this, u"Image copied to clipboard! Ready to paste into Slack/Figma/Canva."_s,
            SnackBarOptions{}.withDurationMs(kCopySnackMs).withIcon(AppIcon::checkCircle).withIsSuccess(true));
    } else {
        showVSnackBar(this, u"Could not copy image to clipboard."_s,
                      SnackBarOptions{}.withDurationMs(kCopySnackMs).withIsError(true));
    }
    QPointer<CopyImageButton> self(this);
    // Runs after a failure as well, where it merely sets the resting look again.
    QTimer::singleShot(_copiedMs, this, [self] {
        if (!self)
            return;
        self->_copied = false;
        self->_icon->setIcon(AppIcon::copy);
        self->_icon->setRole(ColorRole::textSecondary);
        self->update();
    });
}

void CopyImageButton::mouseReleaseEvent(QMouseEvent *event)
{
    // Acts on release inside the frame, so pressing and then dragging off the button cancels the
    // copy.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        copyImageToClipboard();
    QFrame::mouseReleaseEvent(event);
}

void CopyImageButton::paintEvent(QPaintEvent *)
{
    paintBox(this, _copied, 10);
}
