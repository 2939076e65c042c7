/*
 * Shows the word count and the length of an editor's text against the limit of a platform the user
 * can change. Three things lead to refresh(): an edit, a pick in the chooser and a call that sets
 * the platform. It rereads the text and brings chooser, labels and warning in line with _active,
 * the one place where the current platform is kept.
 */
#include "Widgets/platform_limit_counter.h"

#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Inputs/text_editors.h"
#include "UI/icon_view.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {
const QColor kLimitOverRed(0xFF, 0x52, 0x52);
} // namespace

LimitLevel limitLevel(int length, int limit)
{
    // With a limit of 280 the last tenth is 28 characters: 251 is normal, 252 to 280 are near, and
    // 281 leaves -1 and is over.
    const int remaining = limit - length;
    if (remaining < 0)
        return LimitLevel::over;
    if (remaining <= int(std::lround(limit * 0.1)))
        return LimitLevel::near;
    return LimitLevel::normal;
}

// _active reads the member _platformName, as the parameter has been moved from by then. This
// relies on the header declaring _platformName before _active, because members are initialised in
// that order. A given platform wins over the name.
PlatformLimitCounter::PlatformLimitCounter(QWidget *editor, std::optional<SocialPlatformLimit> platform,
                                           std::optional<QString> platformName, QWidget *parent)
    : QWidget(parent), _editor(editor), _platformName(std::move(platformName)),
      _active(platform ? *platform : SocialPlatformLimit::fromString(_platformName))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(8);

    _chooser = new QComboBox(this);
    _chooser->setObjectName(u"platformChooser"_s);
    // Each entry carries the platform's enum value as its data, which the pick handler and
    // refresh() use instead of the position in the list.
    for (const SocialPlatformLimit &p : SocialPlatformLimit::all())
        _chooser->addItem(p.label(), int(p.value()));
    style::addClass(_chooser, u"label-sm"_s);
    layout->addWidget(_chooser);
    layout->addStretch();

    _words = new QLabel(this);
    style::addClass(_words, u"caption"_s);
    layout->addWidget(_words);
    auto *divider = new QFrame(this);
    style::addClass(divider, u"divider-v"_s);
    divider->setFixedHeight(12);
    layout->addWidget(divider);
    _count = new QLabel(this);
    _count->setObjectName(u"limitCount"_s);
    layout->addWidget(_count);
    _warning = new IconView(AppIcon::warning, ColorRole::error, 14, this);
    _warning->setFixedColor(kLimitOverRed);
    layout->addWidget(_warning);

    // activated is sent for a user's pick and not for setCurrentIndex(), so the index change made
    // in refresh() does not come back here.
    connect(_chooser, &QComboBox::activated, this, [this](int index) {
        setActivePlatform(SocialPlatformLimit(SocialPlatformLimit::Value(_chooser->itemData(index).toInt())));
    });
    text_editors::onChanged(editor, this, [this] { refresh(); });
    refresh();
}

void PlatformLimitCounter::setActivePlatform(SocialPlatformLimit platform)
{
    // _platformName stays as it is, so a later setPlatformName() with the same name does not undo
    // this choice.
    _active = platform;
    refresh();
}

void PlatformLimitCounter::setPlatformName(const std::optional<QString> &name)
{
    if (name == _platformName)
        return;
    _platformName = name;
    setActivePlatform(SocialPlatformLimit::fromString(name));
}

QString PlatformLimitCounter::editorText() const
{
    return text_editors::text(_editor.data());
}

LimitLevel PlatformLimitCounter::level() const
{
    return limitLevel(int(editorText().size()), _active.limit());
}

QString PlatformLimitCounter::countText() const
{
    return _count->text();
}

QString PlatformLimitCounter::wordsText() const
{
    return _words->text();
}

bool PlatformLimitCounter::showsWarning() const
{
    return !_warning->isHidden();
}

void PlatformLimitCounter::refresh()
{
    const QString text = editorText();
    const LimitLevel lvl = limitLevel(int(text.size()), _active.limit());
    // Brings the chooser in line when the platform was set from code; after a user's pick the
    // index already matches.
    const int index = _chooser->findData(int(_active.value()));
    if (index != _chooser->currentIndex())
        _chooser->setCurrentIndex(index);
    _words->setText(QString::number(platformWordCount(text)) + u" words"_s);
    _count->setText(QString::number(text.size()) + u" / "_s + QString::number(_active.limit()));
    style::setClass(_count, lvl == LimitLevel::over   ? u"limit-count over"_s
                            : lvl == LimitLevel::near ? u"limit-count near"_s
                                                      : u"limit-count"_s);
    _warning->setHidden(lvl != LimitLevel::over);
}
