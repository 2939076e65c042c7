/*
 * Turns a generated text into a column of widgets with its actions. The text is split at line
 * feeds, classifyLine() gives each line a kind and strips its markers, and lineView() draws a row
 * for that kind. The word badge follows a separate path from word count to seconds to text.
 * generatedDescriptionCard() joins both under a header of action buttons and closes with the
 * export bar, handing the original text, not the stripped lines, to the actions.
 */
#include "Components/generated_text_card.h"

#include "Components/linked_folder_buttons.h"
#include "Routes/page_registry.h"
#include "Services/Api/api_service.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/icon_view.h"
#include "Utils/detached_task.h"
#include "Widgets/copy_as_button.h"
#include "Widgets/export_action_bar.h"
#include "animations.h"

#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace functions {

namespace {

constexpr double kWordsPerMinute = 140.0;
constexpr int kHeadingMaxLength = 60;
constexpr int kBlankGap = 8;

// A round badge filled with the brand gradient around a white icon.
class GradientBadge final : public QWidget {
public:
    GradientBadge(AppIcon icon, int size, QWidget *parent) : QWidget(parent), _icon(icon)
    {
        setFixedSize(size, size);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(AppThemeContext::colors(this).brandGradient(rect()));
        p.drawEllipse(rect());
        // A quarter of the width on each side leaves half for the icon: the 32 pixel badge has
        // insets of 8 and a 16 pixel icon.
        const qreal inset = width() * 0.25;
        icons::paint(p, QRectF(rect()).adjusted(inset, inset, -inset, -inset), _icon, Qt::white);
    }

private:
    AppIcon _icon;
};

// The accent dot of a bullet, or the accent bar of a heading.
class AccentMark final : public QWidget {
public:
    AccentMark(QSize size, bool round, QWidget *parent) : QWidget(parent), _round(round) { setFixedSize(size); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const AppColors c = AppThemeContext::colors(this);
        if (_round) {
            p.setBrush(c.primary);
            p.drawEllipse(rect());
        } else {
            p.setBrush(c.brandGradient(rect()));
            p.drawRoundedRect(rect(), 2, 2);
        }
    }

private:
    bool _round;
};

// Plain text format is set because QLabel otherwise guesses: a generated line that looks like HTML
// would be rendered as markup instead of shown literally.
QLabel *selectableLabel(const QString &text, const QString &classes, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    style::setClass(label, classes);
    return label;
}

// Expects a line that classifyLine() has already cleaned, and shows its text as it stands. The
// object name set in each visible case identifies the kind of row.
QWidget *lineView(const TextLine &line, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    switch (line.kind) {
    case LineKind::blank:
        row->setFixedHeight(kBlankGap);
        break;
    case LineKind::numbered: {
        row->setObjectName(u"_NumberedItem"_s);
        auto *badge = new QLabel(line.number, row);
        badge->setAlignment(Qt::AlignCenter);
        // A minimum, not a fixed size, so a number with several digits can widen the badge.
        badge->setMinimumSize(24, 24);
        style::setClass(badge, u"label-md text-accent chip-badge"_s);
        layout->addWidget(badge, 0, Qt::AlignTop);
        layout->addWidget(selectableLabel(line.text, u"body-lg"_s, row), 1);
        break;
    }
    case LineKind::bullet: {
        row->setObjectName(u"_BulletItem"_s);
        auto *dotBox = new QVBoxLayout;
        // The top margin of 8 brings the small dot down towards the middle of the first text line,
        // and the stretch below holds it there when the text wraps.
        dotBox->setContentsMargins(0, 8, 0, 0);
        dotBox->addWidget(new AccentMark(QSize(6, 6), true, row));
        dotBox->addStretch(1);
        layout->addLayout(dotBox);
        layout->addWidget(selectableLabel(line.text, u"body-md text-primary"_s, row), 1);
        break;
    }
    case LineKind::heading: {
        row->setObjectName(u"_HeadingLine"_s);
        // A row of dashes separates parts of a text: drawn as a rule, not as a title.
        static const QRegularExpression dashes(u"^[-–—_=]{3,}$"_s);
        // A row such as "---" gets here because it equals its own upper case, which _isHeading()
        // accepts from 3 to 60 characters. A row of 61 dashes is classed as body and drawn as
        // text.
        if (dashes.match(line.text).hasMatch()) {
            layout->setContentsMargins(0, 10, 0, 10);
            auto *separator = new QFrame(row);
            separator->setObjectName(u"resultSeparator"_s);
            separator->setFixedHeight(1);
            style::setClass(separator, u"divider"_s);
            layout->addWidget(separator, 1);
            break;
        }
        layout->setContentsMargins(0, 12, 0, 2);
        layout->addWidget(new AccentMark(QSize(4, 22), false, row), 0, Qt::AlignVCenter);
        layout->addWidget(selectableLabel(line.text, u"heading-sm text-accent"_s, row), 1);
        break;
    }
    case LineKind::body:
        row->setObjectName(u"_BodyLine"_s);
        layout->addWidget(selectableLabel(line.text, u"body-md text-primary"_s, row), 1);
        break;
    }
    return row;
}

// The text is captured by value and build is a local of the coroutine, so both last until
// navigateTo() completes.
QCoro::Task<> openTeleprompter(QWidget *context, QString text)
{
    const std::function<QWidget *()> build = [text] {
        return pages::create(u"TeleprompterPage"_s, {.extra = {{u"initialScript"_s, text}}});
    };
    co_await animations::navigateTo(context, u"/TeleprompterPage"_s, build);
}

QFrame *rule(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFixedHeight(1);
    style::setClass(line, u"divider"_s);
    return line;
}

} // namespace

// The tests run in order and the first that applies decides. The length limits apply to the
// trimmed line, with a final colon counted.
bool _isHeading(const QString &line)
{
    const QString trimmed = line.trimmed();
    const qsizetype n = trimmed.size();
    if (n == 0)
        return false;
    // A Markdown heading: number signs followed by a blank or by nothing. "#fitness #gym" is a
    // line of hashtags, not a heading.
    static const QRegularExpression markdown(u"^#+(\\s|$)"_s);
    // Returns either way, so a line with a leading number sign never reaches the tests below:
    // "#SALE" is not a heading although it is all capitals.
    if (trimmed.startsWith(u'#'))
        return markdown.match(trimmed).hasMatch();
    if (trimmed.endsWith(u':') && n <= kHeadingMaxLength)
        return true;
    if (trimmed.startsWith(u"**"_s) && trimmed.endsWith(u"**"_s))
        return true;
    // Text without letters also equals its upper case, so "2024" passes, while "OK" fails for
    // having only two characters.
    return trimmed == trimmed.toUpper() && n >= 3 && n <= kHeadingMaxLength;
}

// Strips from the outside in: number signs, then one final colon, then the bold pair. "##
// **Intro**:" becomes "**Intro**:", then "**Intro**", then "Intro". A line of number signs alone
// ends up empty.
QString _cleanHeading(const QString &line)
{
    static const QRegularExpression hashes(u"^#+\\s*"_s);
    QString text = line.trimmed();
    text.remove(hashes);
    if (text.endsWith(u':'))
        text = text.chopped(1).trimmed();
    // The size check makes sure the opening and closing pairs are separate characters; with "***"
    // they overlap, and the length passed to mid() would be negative.
    if (text.startsWith(u"**"_s) && text.endsWith(u"**"_s) && text.size() > 3)
        text = text.mid(2, text.size() - 4);
    return text.remove(u"**"_s).trimmed();
}

// Removes double asterisks anywhere in the line, paired or not; single ones stay.
QString _cleanBody(const QString &line)
{
    return line.trimmed().remove(u"**"_s);
}

TextLine classifyLine(const QString &line)
{
    static const QRegularExpression numbered(u"^(\\d+)\\.\\s+(.+)$"_s);
    const QString trimmed = line.trimmed();
    if (trimmed.isEmpty())
        return {};
    // Tested before headings, so "1. INTRO:" stays a numbered item. The blank required after the
    // dot keeps "3.5 million views" out. "2. **Hook**" gives the number "2" and the text "Hook".
    if (const auto match = numbered.match(trimmed); match.hasMatch())
        return {LineKind::numbered, match.captured(1), _cleanBody(match.captured(2))};
    // Each marker is two characters long, which is what mid(2) cuts off. The blank is part of the
    // marker, so "**Title**" is not taken for a bullet and goes on to the heading test.
    if (trimmed.startsWith(u"• "_s) || trimmed.startsWith(u"- "_s) || trimmed.startsWith(u"* "_s))
        return {LineKind::bullet, {}, _cleanBody(trimmed.mid(2))};
    if (_isHeading(trimmed))
        return {LineKind::heading, {}, _cleanHeading(trimmed)};
    return {LineKind::body, {}, _cleanBody(trimmed)};
}

// Empty parts are kept, so "a", an empty line and "b" give three entries, the middle one drawn as
// a gap. A carriage return before the line feed disappears when classifyLine() trims.
QList<TextLine> classifyText(const QString &text)
{
    QList<TextLine> lines;
    for (const auto &line : text.split(u'\n'))
        lines.append(classifyLine(line));
    return lines;
}

// The division is done in double, so nothing is cut off before rounding: 100 words give 42.86,
// hence 43 seconds. A single word rounds down to 0.
int speakingSeconds(int words)
{
    return int(std::lround(words / kWordsPerMinute * 60.0));
}

// A part that is zero is dropped, except that 0 seconds gives "0s"; 120 gives "2m" and 125 gives
// "2m 5s".
QString speakingTimeText(int seconds)
{
    const int minutes = seconds / 60;
    const int rest = seconds % 60;
    if (minutes == 0)
        return u"%1s"_s.arg(seconds);
    if (rest == 0)
        return u"%1m"_s.arg(minutes);
    return u"%1m %2s"_s.arg(minutes).arg(rest);
}

QString wordBadgeText(const QString &text)
{
    const int words = ApiService::wordCount(text);
    return u"%1 words  ·  ~%2 speak time"_s.arg(words).arg(speakingTimeText(speakingSeconds(words)));
}

// Each character outside the allowed set becomes its own underscore, without merging: "My Hook!"
// with time 1000 gives "my_hook__1000.txt".
QString resultFileName(const QString &title, qint64 epochMs)
{
    static const QRegularExpression unsafe(u"[^a-zA-Z0-9_-]"_s);
    return QString(title).replace(unsafe, u"_"_s).toLower() + u"_"_s + QString::number(epochMs) + u".txt"_s;
}

QWidget *generatedDescriptionCard(QWidget *context, const QString &text, const QString &title)
{
    // Computed once, so the linked folder button and the export bar use the same name. The time in
    // it is when the card was built, not when something is saved.
    const QString fileName = resultFileName(title, QDateTime::currentMSecsSinceEpoch());
    auto *column = new QWidget(context);
    column->setObjectName(u"generatedDescriptionCard"_s);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(new GradientBadge(AppIcon::sparkles, 32, column));
    auto *titleLabel = new QLabel(title, column);
    titleLabel->setObjectName(u"resultTitle"_s);
    titleLabel->setWordWrap(true);
    style::setClass(titleLabel, u"title-md"_s);
    header->addWidget(titleLabel, 1);
    auto *teleprompter = new QToolButton(column);
    teleprompter->setObjectName(u"practiceInTeleprompter"_s);
    teleprompter->setToolTip(u"Practice in Teleprompter"_s);
    teleprompter->setAccessibleName(u"Practice in Teleprompter"_s);
    teleprompter->setIcon(icons::icon(AppIcon::playScreen, ColorRole::textSecondary));
    teleprompter->setAutoRaise(true);
    QPointer<QToolButton> guard = teleprompter;
    QObject::connect(teleprompter, &QToolButton::clicked, teleprompter, [guard, text] {
        // Opened only where that screen is built; otherwise the button does nothing.
        if (!guard || !pages::has(u"TeleprompterPage"_s))
            return;
        // A click handler cannot wait, so the coroutine is handed to the detached runner together
        // with a label that tells where it came from.
        detached_task::runDetached(openTeleprompter(guard, text), u"generatedDescriptionCard.teleprompter"_s);
    });
    header->addWidget(teleprompter);
    // The first argument is the place for image bytes; it stays empty because this card saves
    // text.
    header->addWidget(new SaveToLinkedFolderButton(std::nullopt, text, fileName, column));
    header->addWidget(new CopyAsButton(text, column));
    layout->addLayout(header);

    // Blank text gets no badge, but the header, the rules, the line area and the export bar are
    // still built.
    if (!text.trimmed().isEmpty()) {
        auto *badge = new QLabel(wordBadgeText(text), column);
        badge->setObjectName(u"wordCountBadge"_s);
        style::setClass(badge, u"caption-medium"_s);
        auto *badgeRow = new QHBoxLayout;
        badgeRow->setSpacing(6);
        badgeRow->addWidget(new IconView(AppIcon::history, ColorRole::textTertiary, 14, column));
        badgeRow->addWidget(badge, 1);
        layout->addLayout(badgeRow);
    }
    layout->addWidget(rule(column));

    auto *lines = new QWidget(column);
    lines->setObjectName(u"resultLines"_s);
    auto *linesLayout = new QVBoxLayout(lines);
    linesLayout->setContentsMargins(0, 0, 0, 0);
    linesLayout->setSpacing(6);
    for (const auto &line : classifyText(text))
        linesLayout->addWidget(lineView(line, lines));
    layout->addWidget(lines);

    layout->addWidget(rule(column));
    layout->addWidget(new ExportActionBar(text, fileName, title, std::nullopt, column));
    return column;
}

} // namespace functions
