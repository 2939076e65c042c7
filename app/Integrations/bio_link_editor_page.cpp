/*
 * Edits a workspace's link-in-bio page and publishes it. _load() fills the input fields and the
 * members from the stored configuration, and _save() sends both back together. Handle, title and
 * description live in their widgets, while colour, links and media kit live in members from which
 * _redraw() rebuilds the matching parts. The coroutines set their flag or the frame's state first,
 * redraw, wait, and touch the page again only if it still exists. Link cards refer to their links
 * by id, never by position.
 */
#include "Integrations/bio_link_editor_page.h"

#include "Components/link_opener.h"
#include "Components/long_form_common.h"
#include "Components/tint_panel.h"
#include "Integrations/tinted_icon_tile.h"
#include "Models/workspace.h"
#include "Services/Backend/api_config.h"
#include "Services/Integrations/bio_link_service.h"
#include "Theme/Sheets/feature_rules.h"
#include "Theme/accent_tokens.h"
#include "Theme/app_colors.h"
#include "Theme/app_theme.h"
#include "Theme/page_sheet.h"
#include "Theme/style.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Inputs/v_field.h"
#include "UI/Layout/clear_layout.h"
#include "UI/Layout/elided_label.h"
#include "UI/icon_view.h"
#include "UI/icons.h"
#include "UI/Layout/page_frame.h"
#include "Utils/detached_task.h"
#include "Utils/error_text.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int kSwatchSize = 36;
const QString kMissing = u"—"_s;

QLabel *text(const QString &value, const QString &classes, QWidget *parent = nullptr)
{
    return long_form_ui::label(value, classes, parent);
}


// A media-kit value as text; a value the kit does not hold is shown as missing, never guessed.
QString kitValue(const QJsonObject &kit, const QString &key)
{
    // A text is shown as the backend wrote it, and an empty one counts as missing. A number is
    // formatted for the user's locale with up to 12 significant digits, so 12500 becomes "12,500"
    // in US English. Zero is a value and shows as "0", not as the dash.
    const QJsonValue value = kit.value(key);
    if (value.isString() && !value.toString().isEmpty())
        return value.toString();
    if (value.isDouble())
        return QLocale().toString(value.toDouble(), 'g', 12);
    return kMissing;
}

// One theme colour: a filled circle, ringed and checked in white while it is the chosen one.
class Swatch final : public QAbstractButton {
public:
    // The chosen state is fixed at construction: _drawSwatches() makes new swatches whenever the
    // colour changes, so none has to be updated.
    Swatch(const QString &colourText, bool chosen, QWidget *parent)
        : QAbstractButton(parent)
        , _colour(BioLinkEditorPage::_parseColor(colourText))
        , _chosen(chosen)
    {
        setObjectName(u"swatch_"_s + colourText);
        setAccessibleName(colourText);
        setToolTip(colourText);
        // The choice belongs to the page's _themeColor; a checkable button would toggle a state of
        // its own on each click.
        setCheckable(false);
        setProperty("chosen", chosen);
        setCursor(Qt::PointingHandCursor);
        setFixedSize(kSwatchSize, kSwatchSize);
    }
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Half of the 3 px pen falls outside the outline, so the inset of 1.5 keeps the ring
        // inside the widget: in 36 px the circle runs from 1.5 to 34.5 and the ring reaches 0 and
        // 36.
        const QRectF circle = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
        p.setPen(_chosen ? QPen(Qt::white, 3) : Qt::NoPen);
        p.setBrush(_colour);
        p.drawEllipse(circle);
        // The circle is 33 px wide, so 9 px off each side leaves a 15 px square for the check.
        if (_chosen)
            icons::paint(p, circle.adjusted(9, 9, -9, -9), AppIcon::check, Qt::white);
    }

private:
    QColor _colour;
    bool _chosen;
};

// Puts the field in a card without margins, so the inset comes from the field's own padding. The
// frame becomes the field's parent.
QFrame *fieldCard(QWidget *field)
{
    auto *frame = new QFrame;
    style::addClass(frame, u"card radius-sm"_s);
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(field);
    return frame;
}

} // namespace

// Made by the same function as the swatch texts and from the same accent as the first of them, so
// a page that falls back to this colour shows that swatch as chosen.
const QString BioLinkEditorPage::defaultColor = color_math::hexText(accentColor(AccentToken::apify));

// Built on the first call and kept, so the reference stays valid for the rest of the run.
const QStringList &BioLinkEditorPage::swatches()
{
    // Stored as the page's theme colour, in these words.
    static const QStringList list = [] {
        QStringList colours;
        for (const AccentToken token : {AccentToken::apify, AccentToken::semrush, AccentToken::figma, AccentToken::aqua,
                                        AccentToken::hotPink})
            colours.append(color_math::hexText(accentColor(token)));
        return colours;
    }();
    return list;
}

// Accepts the colour with or without "#": "#1A2B3C" and "1A2B3C" give the same result. Text that
// is no hex colour gives the default, so the drawing code needs no error case.
QColor BioLinkEditorPage::_parseColor(const QString &text)
{
    // A copy, because remove() changes the string in place.
    QString digits = text;
    digits.remove(u'#');
    if (const auto colour = workspace_model::parseHexColor(digits))
        return *colour;
    return *workspace_model::parseHexColor(defaultColor);
}

// Turns a name such as "Maya Lee" into "maya-lee". Each whitespace character becomes its own
// hyphen, so a double space gives two, and other characters stay. _load() uses it only when no
// handle is stored.
QString BioLinkEditorPage::suggestedHandle(const QString &workspaceName)
{
    QString handle = workspaceName.toLower();
    for (QChar &c : handle) {
        if (c.isSpace())
            c = u'-';
    }
    return handle;
}

// Creates the lasting widgets once. The swatch row, the link list and the media kit body stay
// empty here, because _redraw() fills them and replaces their content each time.
BioLinkEditorPage::BioLinkEditorPage(QString workspaceId, QString workspaceName, QWidget *parent)
    : QWidget(parent)
    , _workspaceId(std::move(workspaceId))
    , _workspaceName(std::move(workspaceName))
{
    page_sheet::attach(this, feature_rules::settingsPages);
    _frame = new PageFrame(this, u"BioLinkEditorPage"_s,
                           {.title = u"Link in Bio Builder"_s, .body = PageFrame::Body::fixed});
    QVBoxLayout *root = _frame->body();
    auto *open = _frame->addIconAction(AppIcon::globe, u"Open public page"_s, u"openPublicPage"_s, ColorRole::textSecondary);
    connect(open, &QToolButton::clicked, this, &BioLinkEditorPage::openPublicPage);
    connect(_frame, &PageFrame::retryRequested, this,
            [this] { detached_task::runDetached(_load(), u"BioLinkEditorPage.load"_s); });

    auto *scroll = new QScrollArea;
    scroll->setObjectName(u"bioScroll"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    style::addClass(scroll, u"transparent"_s);
    auto *content = new QWidget;
    style::addClass(content, u"transparent"_s);
    auto *body = new QVBoxLayout(content);
    body->setContentsMargins(20, 16, 20, 32);
    body->setSpacing(12);
    scroll->setWidget(content);
    root->addWidget(scroll, 1);

    // 3. Header card
    _header = new TintPanel(_parseColor(_themeColor), 0.10, 0.30, 16);
    _header->setObjectName(u"bioHeader"_s);
    auto *headerRow = new QHBoxLayout(_header);
    headerRow->setContentsMargins(16, 16, 16, 16);
    headerRow->setSpacing(12);
    // The page's own theme colour, which the user picks.
    _headerIcon = new TintedIconTile(_parseColor(_themeColor), 0.2, 10);
    _headerIcon->setFixedSize(44, 44);
    _headerIcon->setAlignment(Qt::AlignCenter);
    headerRow->addWidget(_headerIcon);
    auto *headerText = new QVBoxLayout;
    headerText->setSpacing(2);
    headerText->addWidget(text(u"Hosted Link-in-Bio Page"_s, u"title-md text-primary"_s));
    _headerUrl = new ElidedLabel;
    _headerUrl->setObjectName(u"bioHeaderUrl"_s);
    // Lets the layout make the label narrower than its text, so a long address is elided instead
    // of widening the page.
    _headerUrl->setMinimumWidth(1);
    style::setClass(_headerUrl, u"body-sm text-secondary"_s);
    headerText->addWidget(_headerUrl);
    headerRow->addLayout(headerText, 1);
    body->addWidget(_header);

    // 4. Handle
    body->addWidget(text(u"Custom Page Handle"_s, u"label-md text-secondary"_s));
    auto *handleCard = new QFrame;
    style::addClass(handleCard, u"card radius-sm"_s);
    auto *handleRow = new QHBoxLayout(handleCard);
    handleRow->setContentsMargins(16, 0, 0, 0);
    // No spacing here and only 2 px of padding left of the handle, so the prefix and the typed
    // handle read as one address.
    handleRow->setSpacing(0);
    auto *prefix = text(ApiConfig::bioPublicDomain() + u"/bio/"_s, u"body-md text-tertiary"_s);
    prefix->setObjectName(u"handlePrefix"_s);
    prefix->setWordWrap(false);
    handleRow->addWidget(prefix);
    _handle = new QLineEdit;
    _handle->setObjectName(u"handleField"_s);
    v_field::cardTextFieldDecoration(_handle, u"your-handle"_s, {.contentPadding = QMargins(2, 14, 16, 14), .isDense = false, .prefixIcon = {}, .suffixIcon = {}});
    handleRow->addWidget(_handle, 1);
    body->addWidget(handleCard);

    // 5. Title and description
    body->addWidget(text(u"Display Title & Bio"_s, u"label-md text-secondary"_s));
    _title = new QLineEdit;
    _title->setObjectName(u"titleField"_s);
    v_field::cardTextFieldDecoration(_title, u"Bio Title (e.g. Maya Lee | AI Creator)"_s);
    body->addWidget(fieldCard(_title));
    _description = new QPlainTextEdit;
    _description->setObjectName(u"descriptionField"_s);
    v_field::cardTextFieldDecoration(_description, u"Short bio description..."_s);
    // Two whole lines inside the card field's inset: 14 px above and below, the document's 2 px
    // margins, and a pixel each for the lines' rounding.
    _description->setFixedHeight(2 * _description->fontMetrics().lineSpacing() + 34);
    body->addWidget(fieldCard(_description));

    // 6. Swatches
    body->addWidget(text(u"Theme Color Accent"_s, u"label-md text-secondary"_s));
    _swatchRow = new QWidget;
    _swatchRow->setObjectName(u"swatchRow"_s);
    auto *swatchLayout = new QHBoxLayout(_swatchRow);
    swatchLayout->setContentsMargins(0, 0, 0, 0);
    swatchLayout->setSpacing(12);
    body->addWidget(_swatchRow);

    // 7. Links heading
    auto *linksHead = new QHBoxLayout;
    _linksHeading = text({}, u"title-sm text-primary"_s);
    _linksHeading->setObjectName(u"linksHeading"_s);
    linksHead->addWidget(_linksHeading, 1);
    auto *add = new QPushButton(icons::icon(AppIcon::plus, AppThemeContext::colors(this).primary, 16), u"Add Link"_s);
    add->setObjectName(u"addLinkButton"_s);
    add->setCursor(Qt::PointingHandCursor);
    style::addClass(add, u"text"_s);
    connect(add, &QPushButton::clicked, this, &BioLinkEditorPage::_addLink);
    linksHead->addWidget(add);
    body->addLayout(linksHead);

    // 8. Link cards
    _linkList = new QVBoxLayout;
    _linkList->setSpacing(10);
    body->addLayout(_linkList);

    // 9. Media kit
    const QColor accent = AppThemeContext::colors(this).accent;
    auto *kit = new TintPanel(accent, 0.08, 0.25, 16);
    kit->setObjectName(u"mediaKitCard"_s);
    // Only the layout is kept; _redraw() reaches the panel through its parentWidget().
    _mediaKitBody = new QVBoxLayout(kit);
    _mediaKitBody->setContentsMargins(16, 16, 16, 16);
    _mediaKitBody->setSpacing(10);
    body->addWidget(kit);

    // 10. Publish
    _publish = new QPushButton;
    _publish->setObjectName(u"publishButton"_s);
    _publish->setCursor(Qt::PointingHandCursor);
    _publish->setMinimumHeight(48);
    style::addClass(_publish, u"tone-fill bio-publish"_s);
    style::setTone(_publish, u"accent"_s);
    connect(_publish, &QPushButton::clicked, this,
            [this] { detached_task::runDetached(_save(), u"BioLinkEditorPage.save"_s); });
    // The spinner lies on the button without a layout, so _drawPublish() has to position it.
    auto *publishSpinner = new ProgressSpinner(20, 2, ColorRole::textOnPrimary, _publish);
    publishSpinner->setObjectName(u"publishSpinner"_s);
    publishSpinner->setFixedColor(Qt::white);
    publishSpinner->hide();
    body->addWidget(_publish);
    body->addStretch(1);

    // The widgets have to be complete before both calls: _load() redraws as well, before its first
    // wait.
    _redraw();
    detached_task::runDetached(_load(), u"BioLinkEditorPage.load"_s);
}

// Takes the text unchecked and keeps it for the next save; if it is no hex colour, _parseColor()
// draws the default. The redraw recolours the header, the swatches and the outlines of featured
// links.
void BioLinkEditorPage::setThemeColor(const QString &color)
{
    _themeColor = color;
    _redraw();
}

// Returns the first match or -1. The repair of duplicate ids in _load() relies on it being the
// first.
qsizetype BioLinkEditorPage::indexOf(const QString &id) const
{
    for (qsizetype i = 0; i < _links.size(); ++i) {
        if (_links.at(i).id == id)
            return i;
    }
    return -1;
}

void BioLinkEditorPage::_addLink()
{
    // Ids bind the cards to their links, so two links added within one millisecond still differ.
    const QString base = u"link-"_s + QString::number(QDateTime::currentMSecsSinceEpoch());
    QString id = base;
    // If "link-5000" is taken, the next tries are "link-5000-2" and "link-5000-3", until one is
    // free.
    for (int n = 2; indexOf(id) >= 0; ++n)
        id = base + u'-' + QString::number(n);
    _links.append(BioLinkItemModel{.id = id, .title = u"New Featured Link"_s, .url = u"https://"_s,
                                   .icon = u"link"_s, .featured = false, .clicks = 0});
    _redraw();
}

// Called on each keystroke and does not redraw, since a rebuild would replace the very field being
// typed in. An id that is no longer in the list is ignored.
void BioLinkEditorPage::setLinkTitle(const QString &id, const QString &title)
{
    if (const auto i = indexOf(id); i >= 0) {
        _links[i].title = title;
        // Any edit replaces the icon the link was loaded with; setLinkUrl() and toggleFeatured()
        // do the same.
        _links[i].icon = u"link"_s;
    }
}

// Leaves the card alone for the same reason as setLinkTitle(): the field already shows the new
// text.
void BioLinkEditorPage::setLinkUrl(const QString &id, const QString &url)
{
    if (const auto i = indexOf(id); i >= 0) {
        _links[i].url = url;
        _links[i].icon = u"link"_s;
    }
}

void BioLinkEditorPage::toggleFeatured(const QString &id)
{
    if (const auto i = indexOf(id); i >= 0) {
        _links[i].featured = !_links[i].featured;
        _links[i].icon = u"link"_s;
        // The outline, the star's colour and its tooltip are set when a card is built, so the card
        // has to be made again.
        _redraw();
    }
}

// The redraw also brings the count in the heading up to date. An unknown id changes nothing.
void BioLinkEditorPage::removeLink(const QString &id)
{
    if (const auto i = indexOf(id); i >= 0) {
        _links.removeAt(i);
        _redraw();
    }
}

// Does nothing while no public address is known, as before the first load has finished.
void BioLinkEditorPage::openPublicPage()
{
    if (!_publicUrl.isEmpty())
        link_opener::openLink(this, _publicUrl);
}

bool BioLinkEditorPage::loading() const { return _frame->loadState() == PageFrame::LoadState::loading; }

void BioLinkEditorPage::showMessage(const QString &message)
{
    showVSnackBar(this, message);
}

// Runs on opening and on Retry. It overwrites the fields, the colour and the links with the stored
// configuration, or with fallbacks where that holds nothing.
QCoro::Task<> BioLinkEditorPage::_load()
{
    QPointer self = this;
    _frame->showLoading();
    // Comes after showLoading(), because _drawPublish() reads the frame's state to disable the
    // Publish button during the load.
    _redraw();
    try {
        // Copied into the coroutine's frame, so the wait does not depend on a member of a page
        // that may be closed.
        const QString workspace = _workspaceId;
        const QJsonObject config = co_await BioLinkService::getConfig(workspace);
        if (!self)
            co_return;
        // An empty text counts as missing, like a value of another type, and gives the fallback.
        const auto textOr = [&config](const QString &key, const QString &fallback) {
            const QJsonValue value = config.value(key);
            return value.isString() && !value.toString().isEmpty() ? value.toString() : fallback;
        };
        _handle->setText(textOr(u"handle"_s, suggestedHandle(_workspaceName)));
        _title->setText(textOr(u"bio_title"_s, _workspaceName));
        _description->setPlainText(textOr(u"bio_description"_s, u"Official creator link page for content & sponsorships."_s));
        // A stored colour that is not hex is replaced by the default, which a save then keeps.
        QString colour = textOr(u"theme_color"_s, defaultColor);
        // The "#" is removed only from the copy being tested; the stored text is kept as it came.
        // A value such as "blue" fails the test and becomes the default.
        _themeColor = workspace_model::parseHexColor(colour.remove(u'#')) ? textOr(u"theme_color"_s, defaultColor)
                                                                          : defaultColor;
        _publicUrl = textOr(u"public_url"_s, {});
        // Without this, a repeated load would append the same links a second time.
        _links.clear();
        for (const QJsonValue &value : config.value(u"links"_s).toArray())
            _links.append(BioLinkItemModel::fromJson(value.toObject()));
        // Every card needs an id of its own to be bound to.
        for (qsizetype i = 0; i < _links.size(); ++i) {
            // An id that was already used earlier is found at a smaller index. If the first and
            // the third link are both "a", indexOf() gives 0 for the third, which becomes
            // "link-loaded-3".
            if (_links[i].id.isEmpty() || indexOf(_links[i].id) != i)
                _links[i].id = u"link-loaded-"_s + QString::number(i + 1);
        }
        // An empty kit holds no figure to show: the card keeps offering "Generate".
        if (const QJsonObject kit = config.value(u"media_kit"_s).toObject(); !kit.isEmpty())
            _mediaKit = kit;
        // The error is cleared and the content shown before the redraw, because _drawPublish()
        // looks at both when it decides whether Publish is enabled.
        _loadError.clear();
        _frame->showContent();
        _redraw();
    } catch (...) {
        if (!self)
            co_return;
        // Publishing what is on screen now would replace the stored page with blanks: the frame
        // shows the failure in its place, with a Retry.
        _loadError = u"Failed to load: "_s + error_text::raised(std::current_exception());
        _frame->showError(_loadError);
        // Leaves Publish disabled: the frame is no longer loading, but _loadError is now set.
        _redraw();
    }
}

// Sends the whole page in one request, not just the changes.
QCoro::Task<> BioLinkEditorPage::_save()
{
    // Refuses by itself to start twice or without a loaded page, so it does not rely on the button
    // being disabled.
    if (_saving || loadFailed() || loading())
        co_return;
    QPointer self = this;
    _saving = true;
    _redraw();
    try {
        // The values are copied before the wait, so typing during the save does not alter the
        // request. Such edits stay on screen and go out with the next save.
        const QString description = _description->toPlainText();
        const QString title = _title->text();
        const QString handle = _handle->text();
        const QList<BioLinkItemModel> links = _links;
        const QString colour = _themeColor;
        const QString workspace = _workspaceId;
        const QJsonObject answer = co_await BioLinkService::saveConfig(description, title, handle, links, colour, workspace);
        if (!self)
            co_return;
        // The header and the "Open public page" action take their address from the answer. If it
        // holds none, the header goes back to its hint line.
        _publicUrl = answer.value(u"config"_s).toObject().value(u"public_url"_s).toString();
        _saving = false;
        _redraw();
        const QString message = answer.value(u"message"_s).toString();
        showMessage(message.isEmpty() ? u"Bio Link page saved successfully!"_s : message);
    } catch (...) {
        if (!self)
            co_return;
        // Cleared on failure too, or the button would stay disabled and each later save would
        // return at once.
        _saving = false;
        _redraw();
        showMessage(u"Failed to save: "_s + error_text::raised(std::current_exception()));
    }
}

// Asks the backend for a new media kit. It has its own flag, so it can run beside a save and
// leaves the Publish button alone.
QCoro::Task<> BioLinkEditorPage::_generateMediaKit()
{
    if (_generating)
        co_return;
    QPointer self = this;
    _generating = true;
    _redraw();
    try {
        const QString workspace = _workspaceId;
        const QJsonObject answer = co_await BioLinkService::generateMediaKit(workspace);
        if (!self)
            co_return;
        // An answer without a kit object leaves the kit already on screen in place.
        if (answer.value(u"media_kit"_s).isObject())
            _mediaKit = answer.value(u"media_kit"_s).toObject();
        _generating = false;
        _redraw();
        showMessage(u"Dynamic Sponsor Media Kit refreshed!"_s);
    } catch (...) {
        if (!self)
            co_return;
        _generating = false;
        _redraw();
        showMessage(u"Failed to generate media kit: "_s + error_text::raised(std::current_exception()));
    }
}

// Draws the page from its members and is safe to repeat, because each rebuilt part is cleared
// first. It does not write to the handle, title and description fields, so their text and cursor
// are untouched.
void BioLinkEditorPage::_redraw()
{
    // A rebuilt control loses the focus to the page, not to the next field down, which would
    // scroll the page away from where the user was.
    const auto rebuilt = [this](const QWidget *widget) {
        if (_swatchRow->isAncestorOf(widget) || _mediaKitBody->parentWidget()->isAncestorOf(widget))
            return true;
        // The link cards lie directly in the page's content and share no container of their own,
        // so each one is asked.
        for (int i = 0; i < _linkList->count(); ++i) {
            if (const QWidget *card = _linkList->itemAt(i)->widget(); card && card->isAncestorOf(widget))
                return true;
        }
        return false;
    };
    // Has to happen before the drawing below, while the focused control still exists.
    if (QWidget *focused = QApplication::focusWidget(); focused && rebuilt(focused))
        setFocus(Qt::OtherFocusReason);
    _drawHeader();
    _drawSwatches();
    _drawLinks();
    _drawMediaKit();
    _drawPublish();
    // Widgets added to a shown layout appear only on the next turn of the event loop: until
    // then the column is shorter and the page scrolls up. Shown now, it keeps its place.
    for (QLayout *rebuilt : {_swatchRow->layout(), static_cast<QLayout *>(_linkList), static_cast<QLayout *>(_mediaKitBody)}) {
        for (int i = 0; i < rebuilt->count(); ++i) {
            // The attribute is set once a widget was shown or hidden on purpose, so one that was
            // deliberately hidden stays hidden.
            if (QWidget *added = rebuilt->itemAt(i)->widget(); added && !added->testAttribute(Qt::WA_WState_ExplicitShowHide))
                added->show();
        }
    }
}

void BioLinkEditorPage::_drawHeader()
{
    const QColor theme = _parseColor(_themeColor);
    _header->setTint(theme, 0.10, 0.30);
    _headerIcon->setPixmap(icons::pixmap(AppIcon::link, theme, 22));
    // The cast holds because the constructor puts a TintedIconTile in this member.
    static_cast<TintedIconTile *>(_headerIcon)->setTint(theme);
    const QString line = _publicUrl.isEmpty() ? u"Customize your bio link page for social media profiles."_s : _publicUrl;
    _headerUrl->setFullText(line);
}

// Makes the row anew, because the chosen state is passed to each swatch when it is built.
void BioLinkEditorPage::_drawSwatches()
{
    auto *row = static_cast<QHBoxLayout *>(_swatchRow->layout());
    layout_utils::clearLayout(row);
    for (const QString &colour : swatches()) {
        // Chosen means the same text, so a stored colour that is not among the swatches marks none
        // of them.
        auto *swatch = new Swatch(colour, colour == _themeColor, _swatchRow);
        connect(swatch, &QAbstractButton::clicked, this, [this, colour] { setThemeColor(colour); });
        row->addWidget(swatch);
    }
    // Clearing the row took the old stretch away as well; without a new one the swatches would
    // spread over the full width.
    row->addStretch(1);
}

void BioLinkEditorPage::_drawLinks()
{
    _linksHeading->setText(u"Bio Links ("_s + QString::number(_links.size()) + u")"_s);
    layout_utils::clearLayout(_linkList);
    // Cards follow the order of _links, which is also the order in which a save sends them.
    for (const BioLinkItemModel &link : _links)
        _linkList->addWidget(_linkCard(link));
}

// Builds the card of one link. The handlers capture the id by value and not the link itself,
// because the reference points into _links, whose elements move or vanish when links are added or
// removed.
QWidget *BioLinkEditorPage::_linkCard(const BioLinkItemModel &link)
{
    const AppColors c = AppThemeContext::colors(this);
    // A featured link is outlined in the page's own colour; the others as cards of the theme.
    auto *card = new TintPanel(link.featured ? std::optional(_parseColor(_themeColor)) : std::nullopt, 0.0, 1.0, 14);
    card->setObjectName(u"linkCard"_s);
    style::addClass(card, u"bio-link-card"_s);
    card->setProperty("linkId", link.id);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(8, 4, 8, 4);
    column->setSpacing(0);

    auto *top = new QHBoxLayout;
    top->setSpacing(4);
    auto *grip = new QLabel(u"⠿"_s);
    style::addClass(grip, u"bio-grip"_s);
    top->addWidget(grip);
    auto *title = new QLineEdit(link.title);
    title->setObjectName(u"linkTitle"_s);
    v_field::cardTextFieldDecoration(title, u"Title"_s, {.contentPadding = QMargins(8, 10, 8, 10), .isDense = true, .prefixIcon = {}, .suffixIcon = {}});
    // textEdited fires only for the user's own typing, so text set by code would not come back as
    // an edit.
    connect(title, &QLineEdit::textEdited, this, [this, id = link.id](const QString &value) { setLinkTitle(id, value); });
    top->addWidget(title, 1);
    auto *star = new QToolButton;
    star->setObjectName(u"linkStar"_s);
    // The name tells what a click will do, not the present state, so a featured link reads
    // "Unfeature link".
    star->setAccessibleName(link.featured ? u"Unfeature link"_s : u"Feature link"_s);
    star->setToolTip(star->accessibleName());
    star->setAutoRaise(true);
    star->setCursor(Qt::PointingHandCursor);
    star->setIcon(icons::icon(AppIcon::star, link.featured ? c.warning : c.textTertiary, 20));
    connect(star, &QToolButton::clicked, this, [this, id = link.id] { toggleFeatured(id); });
    top->addWidget(star);
    auto *remove = new QToolButton;
    remove->setObjectName(u"linkDelete"_s);
    remove->setAccessibleName(u"Delete link"_s);
    remove->setToolTip(remove->accessibleName());
    remove->setAutoRaise(true);
    remove->setCursor(Qt::PointingHandCursor);
    remove->setIcon(icons::icon(AppIcon::trash, c.error, 20));
    connect(remove, &QToolButton::clicked, this, [this, id = link.id] { removeLink(id); });
    top->addWidget(remove);
    column->addLayout(top);

    auto *rule = new QFrame;
    style::addClass(rule, u"divider"_s);
    rule->setFixedHeight(1);
    column->addWidget(rule);

    auto *bottom = new QHBoxLayout;
    bottom->setSpacing(6);
    auto *url = new QLineEdit(link.url);
    url->setObjectName(u"linkUrl"_s);
    v_field::cardTextFieldDecoration(url, u"https://..."_s,
                                     {.contentPadding = QMargins(8, 10, 8, 10), .isDense = true, .prefixIcon = AppIcon::link, .suffixIcon = {}});
    connect(url, &QLineEdit::textEdited, this, [this, id = link.id](const QString &value) { setLinkUrl(id, value); });
    bottom->addWidget(url, 1);
    auto *clicks = new QLabel;
    clicks->setObjectName(u"linkClicks"_s);
    clicks->setText(QString::number(link.clicks) + u" clicks"_s);
    style::addClass(clicks, u"tone-soft bio-clicks"_s);
    style::setTone(clicks, u"text2"_s);
    auto *chart = new IconView(AppIcon::diagnostics, ColorRole::textSecondary, 14);
    bottom->addWidget(chart);
    bottom->addWidget(clicks);
    column->addLayout(bottom);
    return card;
}

// Draws one of three states: a kit being generated, no kit yet, or the figures. An existing kit
// stays visible while a new one is generated.
void BioLinkEditorPage::_drawMediaKit()
{
    const AppColors c = AppThemeContext::colors(this);
    layout_utils::clearLayout(_mediaKitBody);
    // One widget per drawing, so the clear above takes every part of the last one with it.
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    _mediaKitBody->addWidget(content);
    auto *head = new QHBoxLayout;
    head->setSpacing(10);
    head->addWidget(new IconView(AppIcon::sparkles, ColorRole::accent, 22), 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(text(u"Sponsor Media Kit & Pricing"_s, u"title-sm text-primary"_s));
    titles->addWidget(text(u"Live rate cards calibrated to niche reach"_s, u"body-sm text-secondary"_s));
    head->addLayout(titles, 1);
    auto *button = new QPushButton;
    button->setObjectName(u"mediaKitButton"_s);
    button->setCursor(Qt::PointingHandCursor);
    style::addClass(button, u"text"_s);
    // In this state the button is disabled and gets no click handler; the redraw after the answer
    // builds a fresh one.
    if (_generating) {
        button->setText(u"Updating..."_s);
        button->setEnabled(false);
        auto *spinner = new ProgressSpinner(14, 2, ColorRole::accent);
        head->addWidget(spinner, 0, Qt::AlignVCenter);
    } else {
        button->setText(_mediaKit ? u"Refresh"_s : u"Generate"_s);
        button->setIcon(icons::icon(AppIcon::refresh, c.primary, 16));
        connect(button, &QPushButton::clicked, this,
                [this] { detached_task::runDetached(_generateMediaKit(), u"BioLinkEditorPage.mediaKit"_s); });
    }
    head->addWidget(button, 0, Qt::AlignTop);
    column->addLayout(head);

    if (!_mediaKit) {
        column->addWidget(text(u"Click \"Generate\" to calculate dynamic sponsorship rates and verified "
                                      u"demographics for this creator."_s,
                                      u"body-sm text-secondary"_s));
        // Stops here because the tiles below dereference _mediaKit.
        return;
    }
    // Builds one captioned figure. The money flag only chooses the tone: the success tone for
    // rates, the text tone for reach.
    const auto tile = [&](const QString &name, const QString &label, const QString &value, bool money) {
        auto *frame = new QFrame;
        style::addClass(frame, u"card radius-sm"_s);
        auto *inner = new QVBoxLayout(frame);
        inner->setContentsMargins(12, 10, 12, 12);
        inner->setSpacing(4);
        inner->addWidget(text(label, u"caption text-secondary"_s));
        auto *figure = text(value, u"heading-md"_s);
        figure->setObjectName(name);
        style::addClass(figure, u"tone-text bio-figure"_s);
        style::setTone(figure, money ? u"success"_s : u"text"_s);
        inner->addWidget(figure);
        return frame;
    };
    auto *tiles = new QHBoxLayout;
    tiles->setSpacing(10);
    // Each figure goes through kitValue(), so a kit with only some of its keys still fills the row
    // and shows a dash for the rest.
    tiles->addWidget(tile(u"kitReach"_s, u"Monthly Reach"_s, kitValue(*_mediaKit, u"estimated_monthly_reach"_s), false), 1);
    tiles->addWidget(tile(u"kitDedicated"_s, u"Dedicated Post"_s, kitValue(*_mediaKit, u"suggested_rate_dedicated"_s), true), 1);
    column->addLayout(tiles);
    auto *rateRow = new QFrame;
    style::addClass(rateRow, u"card radius-sm"_s);
    auto *rate = new QHBoxLayout(rateRow);
    rate->setContentsMargins(12, 10, 12, 10);
    rate->addWidget(text(u"Integration / Mid-Roll Rate"_s, u"body-md text-secondary"_s), 1);
    auto *integration = text(kitValue(*_mediaKit, u"suggested_rate_integration"_s), u"title-sm"_s);
    integration->setObjectName(u"kitIntegration"_s);
    integration->setWordWrap(false);
    style::addClass(integration, u"tone-text bio-figure"_s);
    style::setTone(integration, u"success"_s);
    rate->addWidget(integration);
    column->addWidget(rateRow);
}

void BioLinkEditorPage::_drawPublish()
{
    // Disabled with the focus, the button would hand it to the first field and the page would
    // scroll up to it: the page holds the focus while it saves and gives it back after.
    if (_saving && _publish->hasFocus()) {
        _publishRefocus = true;
        setFocus(Qt::OtherFocusReason);
    }
    // Publishing needs a page that has loaded without an error and no save in progress.
    _publish->setEnabled(!_saving && !loading() && _loadError.isEmpty());
    // Runs after the button is enabled again, because a disabled widget cannot take the focus. It
    // is handed back only if the page still holds it, so a user who has moved to another field is
    // not pulled away.
    if (!_saving && _publishRefocus) {
        _publishRefocus = false;
        if (hasFocus())
            _publish->setFocus(Qt::OtherFocusReason);
    }
    _publish->setText(_saving ? QString() : u"Publish & Save Bio Link Page"_s);
    if (auto *spinner = _publish->findChild<ProgressSpinner *>(u"publishSpinner"_s)) {
        spinner->setVisible(_saving);
        // Worked out from the sizes at this moment: on a button of 400 by 48 the 20 px spinner
        // goes to x = 190 and y = 14.
        spinner->move((_publish->width() - spinner->width()) / 2, (_publish->height() - spinner->height()) / 2);
    }
}
