// The lists and ribbons of ChatPage's composer.
#include "Chat/chat_page.h"

#include "Chat/chat_logic.h"
#include "Chat/chat_widgets.h"
#include "Theme/app_colors.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Layout/elided_label.h"
#include "UI/accent_ink.h"
#include "UI/icon_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Builds the frame both overlays share: a heading with an accent icon above a scroll area. The
// frame has no parent, so whoever receives it must put it in a layout. The caller's pointer rows
// is set to the layout inside the scroll area, and the caller adds its rows there after this
// returns.
QWidget *listFrame(const QString &objectName, AppIcon icon, const QString &heading, const QColor &accent, int maxHeight,
                   QVBoxLayout *&rows)
{
    auto *frame = new TintFrame(std::nullopt, 0, 0, 14);
    frame->setObjectName(objectName);
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(10, 8, 10, 8);
    column->setSpacing(6);
    auto *head = new QHBoxLayout;
    auto *view = new IconView(icon, ColorRole::primary, 14, frame);
    view->setFixedColor(accent);
    head->addWidget(view);
    head->addWidget(chat_ui::label(heading, u"caption-medium text-secondary"_s, frame), 1);
    column->addLayout(head);
    auto *area = new QScrollArea(frame);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    style::addClass(area, u"transparent"_s);
    // Neither the viewport nor the content paints its own background, otherwise an opaque area
    // would cover the frame's fill.
    area->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    rows = new QVBoxLayout(content);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(2);
    area->setWidget(content);
    // The 40 px held back leave room for the rest of the frame: 16 of vertical margins, 6 of
    // spacing, and 18 for the heading. With maxHeight 200 the list scrolls beyond 160.
    area->setMaximumHeight(maxHeight - 40);
    column->addWidget(area);
    frame->setMaximumHeight(maxHeight);
    return frame;
}

// Makes one selectable row: the leading widget, then title over subtitle, both elided when too
// long. The layout makes row the parent of leading, so callers may create it without one. The tap
// handler is left to the caller.
TintFrame *pickRow(const QString &title, const QString &subtitle, QWidget *leading, QWidget *parent)
{
    auto *row = new TintFrame(QColor(Qt::transparent), 0, 0, 10, parent);
    row->setObjectName(u"pickRow"_s);
    row->setAccessibleName(title);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(6, 5, 6, 5);
    h->setSpacing(10);
    h->addWidget(leading);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto *t = new ElidedLabel(title, row);
    style::addClass(t, u"body-sm-medium"_s);
    texts->addWidget(t);
    auto *s = new ElidedLabel(subtitle, row);
    style::addClass(s, u"caption"_s);
    texts->addWidget(s);
    h->addLayout(texts, 1);
    return row;
}

} // namespace

// Lists the workspace documents whose title contains _mentionQuery, or all of them while the query
// is empty. The widget is built from the current state and does not follow later changes, so a new
// query needs a new overlay.
QWidget *ChatPage::_buildMentionsOverlay()
{
    QVBoxLayout *rows = nullptr;
    QWidget *frame = listFrame(u"mentionsList"_s, AppIcon::link, u"Mention Document for Targeted Grounding"_s, _accent, 200, rows);
    int shown = 0;
    for (const QJsonObject &doc : std::as_const(_workspaceDocs)) {
        const QString title = doc.value(u"title"_s).toString();
        // Only the title is lowered here, so _mentionQuery has to be lower-case already: "brand"
        // finds "Brand Guide". A document without a text title compares as an empty string and
        // therefore shows up only while the query is empty.
        if (!_mentionQuery.isEmpty() && !title.toLower().contains(_mentionQuery))
            continue;
        auto *icon = new IconView(AppIcon::folder, ColorRole::textSecondary, 16);
        const QString source = doc.value(u"source_type"_s).isString() ? doc.value(u"source_type"_s).toString() : u"Knowledge"_s;
        // Going through QVariant accepts the count as a number or as text, so 12 and "12" both
        // read "12 chunks". A missing count reads "0 chunks".
        const QString chunks = doc.value(u"chunk_count"_s).isUndefined() ? u"0"_s : doc.value(u"chunk_count"_s).toVariant().toString();
        auto *row = pickRow(doc.value(u"title"_s).isString() ? title : u"Document"_s, source + u" • "_s + chunks + u" chunks"_s, icon,
                            nullptr);
        // The handler holds its own copy of doc, so the row still selects the document it shows if
        // _workspaceDocs is replaced meanwhile.
        row->setOnTap([this, doc] { runLater([this, doc] { _selectMentionDoc(doc); }); });
        rows->addWidget(row);
        ++shown;
    }
    // An empty query skips nothing, so reaching this with documents present means the query ruled
    // them all out. The two texts tell that apart from an empty knowledge base.
    if (shown == 0) {
        auto *none = chat_ui::label(_workspaceDocs.isEmpty()
                                        ? u"No documents in knowledge base. Add guidelines in Knowledge tab."_s
                                        : u"No documents match \"@"_s + _mentionQuery + u"\""_s,
                                    u"caption"_s);
        none->setObjectName(u"mentionsEmpty"_s);
        none->setWordWrap(true);
        rows->addWidget(none);
    }
    return frame;
}

// Lists the commands that chat_logic::filterSlashCommands returns for _slashQuery, in the order it
// gives them. Like the mentions overlay it is a snapshot of the query and has no parent yet.
QWidget *ChatPage::_buildSlashCommandsOverlay()
{
    QVBoxLayout *rows = nullptr;
    QWidget *frame = listFrame(u"slashList"_s, AppIcon::build, u"Agency Slash Commands"_s, _accent, 240, rows);
    const auto commands = chat_logic::filterSlashCommands(_slashQuery);
    for (const auto &command : commands) {
        // The tile starts without a parent; pickRow's layout takes it over as the leading widget.
        auto *tile = new TintFrame(_accent, 0.14, 0.3, 8);
        tile->setFixedSize(28, 28);
        auto *h = new QHBoxLayout(tile);
        h->setContentsMargins(0, 0, 0, 0);
        auto *icon = new IconView(AppIcon::sparkles, ColorRole::primary, 14, tile);
        icon->setFixedColor(_accent);
        h->addWidget(icon, 0, Qt::AlignCenter);
        auto *row = pickRow(command.title, command.desc, tile, nullptr);
        // Replaces the general name pickRow has set, so these rows can be told from the document
        // rows.
        row->setObjectName(u"slashRow"_s);
        // The list of commands is local and gone by the time of a tap, so the handler keeps a copy
        // of the word.
        const QString word = command.command;
        row->setOnTap([this, word] { runLater([this, word] { _selectSlashCommand(word); }); });
        rows->addWidget(row);
    }
    if (commands.isEmpty()) {
        auto *none = chat_ui::label(u"No commands match \"/"_s + _slashQuery + u"\""_s, u"caption"_s);
        none->setObjectName(u"slashEmpty"_s);
        rows->addWidget(none);
    }
    return frame;
}

// Shows one chip with a remove button for each entry of _targetedDocs. Removing one changes the
// list and then rebuilds the composer, since the chips don't follow the list by themselves.
QWidget *ChatPage::_buildTargetedDocsRibbon()
{
    auto *ribbon = new QWidget;
    ribbon->setObjectName(u"targetedDocs"_s);
    auto *row = new QHBoxLayout(ribbon);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(6);
    auto *at = new IconView(AppIcon::link, ColorRole::primary, 14, ribbon);
    at->setFixedColor(_accent);
    row->addWidget(at);
    row->addWidget(chat_ui::colouredLabel(u"Targeted Grounding:"_s, u"caption-medium"_s, _accent, ribbon, true));
    for (int i = 0; i < _targetedDocs.size(); ++i) {
        const QJsonObject doc = _targetedDocs[i];
        auto *chip = new TintFrame(_accent, 0.12, 0.35, 10, ribbon);
        chip->setObjectName(u"targetedDoc"_s);
        const QString title = doc.value(u"title"_s).isString() ? doc.value(u"title"_s).toString() : u"Document"_s;
        chip->setAccessibleName(title);
        auto *h = new QHBoxLayout(chip);
        h->setContentsMargins(8, 2, 4, 2);
        h->setSpacing(4);
        h->addWidget(chat_ui::label(u"📄 "_s + title, u"caption-medium text-primary"_s, chip));
        auto *close = new QToolButton(chip);
        close->setAutoRaise(true);
        close->setAccessibleName(u"Remove "_s + title);
        close->setIcon(icons::icon(AppIcon::close, _accent, 12));
        // The id is turned to text through QVariant here and again in the removal below, so
        // numeric and text ids both work. The two conversions must stay alike or the comparison
        // finds nothing.
        const QString id = doc.value(u"id"_s).toVariant().toString();
        connect(close, &QToolButton::clicked, this, [this, id] {
            runLater([this, id] {
                // Matching by id rather than by position keeps the button right when other chips
                // have gone first. Entries that share an id are removed together.
                _targetedDocs.removeIf([&](const QJsonObject &d) { return d.value(u"id"_s).toVariant().toString() == id; });
                _rebuildComposer();
            });
        });
        h->addWidget(close);
        row->addWidget(chip);
    }
    row->addStretch(1);
    return ribbon;
}

// Shows one entry per staged attachment: a preview or icon, the name, the size and a remove
// button. The fixed height of 58 holds the 38 px thumbnail with its 6 px margins above and below,
// which come to 50.
QWidget *ChatPage::_buildStagedAttachmentsRibbon()
{
    auto *ribbon = new QWidget;
    ribbon->setObjectName(u"stagedAttachments"_s);
    ribbon->setFixedHeight(58);
    auto *row = new QHBoxLayout(ribbon);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    for (int i = 0; i < _stagedAttachments.size(); ++i) {
        const ChatAttachmentPayload &a = _stagedAttachments[i];
        auto *entry = new TintFrame(std::nullopt, 0, 0, 12, ribbon);
        entry->setObjectName(u"stagedAttachment"_s);
        entry->setAccessibleName(a.name);
        auto *h = new QHBoxLayout(entry);
        h->setContentsMargins(8, 6, 4, 6);
        h->setSpacing(8);
        auto *thumb = new QLabel(entry);
        thumb->setFixedSize(38, 38);
        thumb->setAlignment(Qt::AlignCenter);
        QPixmap picture;
        // A picture needs both the image type and bytes that decode. If the bytes are absent or
        // loadFromData fails, the entry falls back to an icon tile of the same 38 px size.
        if (a.isImage() && a.bytes && picture.loadFromData(*a.bytes)) {
            // The picture is scaled until it covers the square, then cut from its top left corner.
            // One of 400 by 200 becomes 76 by 38, and its left 38 px are kept.
            thumb->setPixmap(picture.scaled(38, 38, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation).copy(0, 0, 38, 38));
        } else {
            thumb->setPixmap(accent_ink::tintedIconTile(a.isImage() ? AppIcon::image : AppIcon::folder, _accent, 38, 18, 8, 0.14,
                                                        thumb->devicePixelRatioF()));
        }
        h->addWidget(thumb);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto *name = new ElidedLabel(a.name, entry);
        // Its whole width up to 120, not only what the size line below leaves it.
        name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        name->setMaximumWidth(120);
        name->setToolTip(a.name);   // a long name is cut to fit
        style::addClass(name, u"caption-medium text-primary"_s);
        texts->addWidget(name);
        // Rounds to whole kilobytes: 1536 bytes give 1.5 and read "2 KB", while 500 bytes read "0
        // KB". Without a known size the kind of attachment stands in its place.
        const QString size = a.size ? u"%1 KB"_s.arg(qRound64(double(*a.size) / 1024.0))
                                    : (a.isImage() ? u"Image"_s : u"Document"_s);
        auto *sizeLabel = chat_ui::label(size, u"caption"_s, entry);
        sizeLabel->setObjectName(u"stagedSize"_s);
        texts->addWidget(sizeLabel);
        h->addLayout(texts);
        auto *close = new QToolButton(entry);
        close->setObjectName(u"removeStaged"_s);
        close->setAutoRaise(true);
        close->setAccessibleName(u"Remove "_s + a.name);
        close->setIcon(icons::icon(AppIcon::close, AppThemeContext::colors(this).textTertiary, 12));
        // The handler captures the position, not the reference a, which must not be used after the
        // loop.
        connect(close, &QToolButton::clicked, this, [this, i] {
            runLater([this, i] {
                // The list may have become shorter since this entry was built, and removeAt needs
                // a valid index. The composer is rebuilt either way, which gives the entries that
                // remain their new positions.
                if (i < _stagedAttachments.size())
                    _stagedAttachments.removeAt(i);
                _rebuildComposer();
            });
        });
        h->addWidget(close, 0, Qt::AlignTop);
        row->addWidget(entry);
    }
    row->addStretch(1);
    return ribbon;
}
