/*
 * Shows under a text field how long its text is against a character limit. PlatformPreset supplies
 * label, limit and icon through switches on its value, while CharacterCount::of turns a length and
 * a limit into a share, a state, a token estimate and an excess. The widget builds its row once in
 * the constructor; refresh() then recomputes those figures whenever the editor reports a change
 * and passes them to the labels and the ring. The text getters read the labels, so they give what
 * the last refresh wrote.
 */
#include "Widgets/platform_character_counter.h"

#include "Theme/app_colors.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Inputs/text_editors.h"
#include "UI/icon_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {
const QColor kOverRed = QColor::fromRgba(0xFFEF4444);
const QColor kNearAmber = QColor::fromRgba(0xFFF59E0B);
constexpr int kDefaultLimit = 280;
// Amber starts at this share of the limit, rounded down to a whole character: 238 of 280, or 85 of
// 100.
constexpr double kNearShare = 0.85;
} // namespace

// The 14-pixel ring filled to the share of the limit.
class _CounterRing final : public QWidget {
public:
    explicit _CounterRing(QWidget *parent) : QWidget(parent) { setFixedSize(14, 14); }
    void set(double share, QColor color)
    {
        _share = share;
        _color = std::move(color);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double stroke = 2.2;
        // A pen is centred on the outline it draws, so the box shrinks by half a stroke on each
        // side. The 14 pixels become 11.8 and the ring is not cut off at the widget's edge.
        const QRectF box = QRectF(rect()).adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
        p.setPen(QPen(AppThemeContext::colors(this).cardBorder, stroke));
        p.drawEllipse(box);
        if (_share > 0) {
            p.setPen(QPen(_color, stroke, Qt::SolidLine, Qt::FlatCap));
            // Qt measures arcs in sixteenths of a degree, counter-clockwise from three o'clock. 90
            // * 16 therefore starts at the top and the minus sign runs clockwise: a share of 0.5
            // spans -2880, the right half.
            p.drawArc(box, 90 * 16, -int(std::lround(_share * 360 * 16)));
        }
    }

private:
    double _share = 0;
    QColor _color;
};

QString PlatformPreset::label() const
{
    // There is no default case, so a compiler can warn about an enumerator without a label; the
    // return below serves a value outside the enum.
    switch (_value) {
    case twitter: return u"X / Twitter"_s;
    case instagram: return u"Instagram"_s;
    case tiktok: return u"TikTok"_s;
    case youtubeTitle: return u"YouTube Title"_s;
    case youtubeDescription: return u"YouTube Desc"_s;
    case linkedin: return u"LinkedIn"_s;
    }
    return {};
}

int PlatformPreset::limit() const
{
    switch (_value) {
    case twitter: return 280;
    case instagram: return 2200;
    case tiktok: return 2200;
    case youtubeTitle: return 100;
    case youtubeDescription: return 5000;
    case linkedin: return 3000;
    }
    return kDefaultLimit;
}

AppIcon PlatformPreset::icon() const
{
    switch (_value) {
    case twitter: return AppIcon::close;
    case instagram: return AppIcon::camera;
    case tiktok: return AppIcon::musicNote;
    case youtubeTitle: return AppIcon::playScreen;
    case youtubeDescription: return AppIcon::video;
    case linkedin: return AppIcon::briefcase;
    }
    return AppIcon::globe;
}

QString PlatformPreset::toString() const
{
    // Indexed by the enum's number, so the names must keep the order of PlatformPreset::Value. An
    // enumerator added at the end without a name here would read past the array.
    static const char *const kNames[] = {"twitter", "instagram", "tiktok", "youtubeTitle", "youtubeDescription", "linkedin"};
    return u"PlatformPreset."_s + QLatin1StringView(kNames[_value]);
}

CharacterCount CharacterCount::of(int length, int limit)
{
    CharacterCount c;
    c.length = length;
    c.limit = limit;
    // A limit below 1 gives a share of 0 instead of a division by zero. For 300 of 280 the share
    // is clamped to 1, the state is over, tokens are 75 and the excess is 20.
    c.share = limit < 1 ? 0.0 : std::clamp(double(length) / limit, 0.0, 1.0);
    // Over is tested first because a length past the limit would also pass the near test. 280 of
    // 280 is still near, 281 is over.
    if (length > limit)
        c.state = State::over;
    else if (length >= int(std::floor(limit * kNearShare)))
        c.state = State::near;
    // Four characters count as one token, rounded up: 5 characters give 2.
    c.tokens = int(std::ceil(length / 4.0));
    c.excess = std::max(0, length - limit);
    return c;
}

QString _formatNumber(int value)
{
    // Widened before abs, since the lowest int has no positive counterpart in int.
    QString digits = QString::number(std::abs(qint64(value)));
    // Commas go in from the right, which leaves the positions still to come unchanged: 1234567
    // gets one at 4, then one at 1. Three digits or fewer get none.
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, u',');
    return value < 0 ? u"-"_s + digits : digits;
}

PlatformCharacterCounter::PlatformCharacterCounter(QWidget *editor, std::optional<int> maxLength,
                                                   std::optional<PlatformPreset> preset, std::optional<QString> label,
                                                   QWidget *parent)
    : QWidget(parent), _editor(editor), _maxLength(maxLength), _preset(preset), _label(std::move(label))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 6, 0, 2);
    row->setSpacing(0);

    // this-> is needed: the parameter of the same name hides the method, and it has already been
    // moved into _label. Without a label or a preset no chip is built and _chip stays null.
    if (const auto shown = this->label()) {
        _chip = new QFrame(this);
        _chip->setObjectName(u"presetChip"_s);
        style::addClass(_chip, u"preset-chip"_s);
        auto *chipRow = new QHBoxLayout(_chip);
        chipRow->setContentsMargins(7, 2, 7, 2);
        chipRow->setSpacing(4);
        // A chip that comes from a label alone has no icon.
        if (_preset)
            chipRow->addWidget(new IconView(_preset->icon(), ColorRole::textSecondary, 11, _chip));
        auto *text = new QLabel(*shown, _chip);
        style::addClass(text, u"text-secondary"_s);
        text->setStyleSheet(u"font-size: 10.5px; font-weight: 600; border: none; background: transparent;"_s);
        chipRow->addWidget(text);
        row->addWidget(_chip);
        row->addSpacing(8);
    }
    _tokens = new QLabel(this);
    _tokens->setObjectName(u"tokenEstimate"_s);
    style::addClass(_tokens, u"token-estimate"_s);
    row->addWidget(_tokens);
    row->addStretch();

    _excess = new QLabel(this);
    _excess->setObjectName(u"excessBadge"_s);
    style::addClass(_excess, u"excess-badge"_s);
    row->addWidget(_excess);
    row->addSpacing(6);
    _count = new QLabel(this);
    _count->setObjectName(u"characterCount"_s);
    row->addWidget(_count);
    row->addSpacing(8);
    _ring = new _CounterRing(this);
    row->addWidget(_ring);

    text_editors::onChanged(editor, this, [this] { refresh(); });
    // The first refresh fills the row for text already in the editor. It writes to the labels and
    // the ring without null checks, so it has to follow their creation.
    refresh();
}

PlatformCharacterCounter *PlatformCharacterCounter::twitter(QWidget *editor, QWidget *parent)
{
    return new PlatformCharacterCounter(editor, std::nullopt, PlatformPreset::twitter, std::nullopt, parent);
}
PlatformCharacterCounter *PlatformCharacterCounter::instagram(QWidget *editor, QWidget *parent)
{
    return new PlatformCharacterCounter(editor, std::nullopt, PlatformPreset::instagram, std::nullopt, parent);
}
PlatformCharacterCounter *PlatformCharacterCounter::tiktok(QWidget *editor, QWidget *parent)
{
    return new PlatformCharacterCounter(editor, std::nullopt, PlatformPreset::tiktok, std::nullopt, parent);
}
PlatformCharacterCounter *PlatformCharacterCounter::linkedin(QWidget *editor, QWidget *parent)
{
    return new PlatformCharacterCounter(editor, std::nullopt, PlatformPreset::linkedin, std::nullopt, parent);
}
PlatformCharacterCounter *PlatformCharacterCounter::youtubeTitle(QWidget *editor, QWidget *parent)
{
    return new PlatformCharacterCounter(editor, std::nullopt, PlatformPreset::youtubeTitle, std::nullopt, parent);
}
PlatformCharacterCounter *PlatformCharacterCounter::youtubeDesc(QWidget *editor, QWidget *parent)
{
    return new PlatformCharacterCounter(editor, std::nullopt, PlatformPreset::youtubeDescription, std::nullopt, parent);
}

int PlatformCharacterCounter::limit() const
{
    // An explicit length wins over the preset's limit, so a preset can lend its label and icon to
    // a field with another maximum.
    if (_maxLength)
        return *_maxLength;
    return _preset ? _preset->limit() : kDefaultLimit;
}

std::optional<QString> PlatformCharacterCounter::label() const
{
    if (_label)
        return _label;
    if (_preset)
        return _preset->label();
    return std::nullopt;
}

QString PlatformCharacterCounter::editorText() const
{
    return text_editors::text(_editor.data());
}

CharacterCount PlatformCharacterCounter::count() const
{
    // size() counts UTF-16 units, so an emoji outside the basic plane counts as two characters.
    return CharacterCount::of(int(editorText().size()), limit());
}

QString PlatformCharacterCounter::countText() const { return _count->text(); }
QColor PlatformCharacterCounter::countColor() const { return _countColor; }
bool PlatformCharacterCounter::showsChip() const { return _chip != nullptr; }
// isHidden() tells whether the label itself was hidden, so the answer also holds while the window
// is not on screen yet, when isVisible() would be false.
QString PlatformCharacterCounter::tokensText() const { return _tokens->isHidden() ? QString() : _tokens->text(); }
QString PlatformCharacterCounter::excessText() const { return _excess->isHidden() ? QString() : _excess->text(); }

void PlatformCharacterCounter::refresh()
{
    const QString text = editorText();
    const CharacterCount c = CharacterCount::of(int(text.size()), limit());
    _countColor = c.state == CharacterCount::State::over   ? kOverRed
                  : c.state == CharacterCount::State::near ? kNearAmber
                                                           : AppThemeContext::colors(this).textTertiary;
    _tokens->setText(u"~"_s + QString::number(c.tokens) + u" tokens"_s);
    _tokens->setHidden(text.isEmpty());
    _excess->setText(u"+"_s + QString::number(c.excess));
    _excess->setHidden(c.state != CharacterCount::State::over);
    _count->setText(_formatNumber(c.length) + u" / "_s + _formatNumber(c.limit));
    style::setClass(_count, c.state == CharacterCount::State::over   ? u"character-count over"_s
                            : c.state == CharacterCount::State::near ? u"character-count near"_s
                                                                     : u"character-count"_s);
    // Past the limit the ring is full whatever the share: with a limit of 0 the share is 0, yet 5
    // characters still fill it.
    _ring->set(c.state == CharacterCount::State::over ? 1.0 : c.share, _countColor);
}
