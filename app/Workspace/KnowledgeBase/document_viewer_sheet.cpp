/*
 * Shows one document under a fixed header, above a body that is thrown away and rebuilt whenever
 * the state changes. The state lives in _doc, _loadingDoc, _fetchError, _editing and _saving:
 * methods change these and then call render(), which has buildBody() return a spinner, an error
 * with a retry button, the content view or the editor. fetch() and save() are coroutines that can
 * outlast the sheet, so after their wait they test a QPointer before touching a member. The title
 * and text fields are made once and moved in and out of the editor body, so typed text survives a
 * rebuild.
 */
#include "Workspace/KnowledgeBase/document_viewer_sheet.h"

#include "Services/Api/rag_service.h"
#include "Theme/app_colors.h"
#include "Theme/app_theme.h"
#include "Theme/literal_text_style.h"
#include "Theme/style.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/Feedback/v_sheet.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Layout/elided_label.h"
#include "UI/Layout/flow_layout.h"
#include "Utils/detached_task.h"
#include "Workspace/KnowledgeBase/kb_logic.h"
#include "Workspace/KnowledgeBase/kb_ui.h"

#include <QApplication>
#include <QClipboard>
#include <QCoroSignal>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Height of the text field in lines of its own font; buildEditor() turns it into pixels.
constexpr int kEditorLines = 12;
// The status colours are fixed values and do not follow the theme, unlike the other badges'
// colours.
const QColor kIndexedGreen(0x10, 0xB9, 0x81);
const QColor kIndexingAmber(0xFF, 0xC1, 0x07);

} // namespace

// The id is read out of listed before listed is moved into _doc, which relies on _id being
// declared ahead of _doc. The listed entry fills the header's title and type until the full
// document arrives. With fetchOnStart false nothing is requested, and the spinner stays until
// showFetched() or fetch() is called.
DocumentViewerSheet::DocumentViewerSheet(QString workspaceId, QJsonObject listed, std::function<void()> onSaved,
                                         QWidget *parent, bool fetchOnStart)
    : QWidget(parent)
    , _workspaceId(std::move(workspaceId))
    , _id(kb_logic::textOf(listed, u"id"_s))
    , _doc(std::move(listed))
    , _onSaved(std::move(onSaved))
{
    setObjectName(u"documentViewerSheet"_s);
    const AppColors c = AppThemeContext::colors(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(20, 4, 12, 12);
    row->setSpacing(12);
    _headerIcon = new QLabel(header);
    _headerIcon->setFixedSize(40, 40);
    _headerIcon->setAlignment(Qt::AlignCenter);
    style::addClass(_headerIcon, u"kb-icon-tile"_s);
    row->addWidget(_headerIcon);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    _headerTitle = new ElidedLabel(QString(), header);
    style::setClass(_headerTitle, u"title-md"_s);
    _headerTitle->setObjectName(u"viewerTitle"_s);
    titles->addWidget(_headerTitle);
    _headerType = kb_ui::label(QString(), u"caption"_s, header);
    titles->addWidget(_headerType);
    row->addLayout(titles, 1);
    _toggle = kb_ui::iconButton(AppIcon::edit, c.textSecondary, u"Edit Content"_s, u"toggleEdit"_s, header);
    connect(_toggle, &QToolButton::clicked, this, [this] { setEditing(!_editing); });
    row->addWidget(_toggle);
    _copy = kb_ui::iconButton(AppIcon::copy, c.textSecondary, u"Copy Content"_s, u"copyContent"_s, header);
    connect(_copy, &QToolButton::clicked, this, &DocumentViewerSheet::copyContent);
    row->addWidget(_copy);
    auto *close = kb_ui::iconButton(AppIcon::close, c.textSecondary, u"Close"_s, u"closeViewer"_s, header);
    connect(close, &QToolButton::clicked, this, [this] { VSheet::close(this); });
    row->addWidget(close);
    column->addWidget(header);
    auto *divider = new QFrame(this);
    style::addClass(divider, u"divider"_s);
    divider->setFixedHeight(1);
    column->addWidget(divider);
    // An empty slot for the body: render() puts exactly one widget in it and swaps that widget on
    // each later call.
    _bodyLayout = new QVBoxLayout;
    _bodyLayout->setContentsMargins(0, 0, 0, 0);
    column->addLayout(_bodyLayout, 1);

    // Both fields start as hidden children of the sheet, not of a body. buildEditor() borrows
    // them, and render() takes them back before the old body is deleted.
    _title = new QLineEdit(kb_logic::textOf(_doc, u"title"_s), this);
    _title->setObjectName(u"editTitle"_s);
    _title->hide();
    _text = new QPlainTextEdit(this);
    _text->setObjectName(u"editText"_s);
    // Tab moves on to the next control instead of typing a tab character, so Cancel and Save can
    // be reached from the keyboard.
    _text->setTabChangesFocus(true);
    _text->setPlaceholderText(u"Enter brand rules, FAQs, product details, or notes..."_s);
    _text->hide();

    // The header labels were created empty, so this first call fills them as well as adding the
    // first body. It has to come after the fields and _bodyLayout exist, since render() uses them.
    render();
    if (fetchOnStart)
        detached_task::runDetached(fetch(), u"DocumentViewerSheet.fetch"_s);
}

// Makes the given document the current one and overwrites both edit fields with its values. The
// loading flag and the error must be cleared before render(), because buildBody() tests them first
// and would otherwise go on showing the spinner or the error. The edit mode is left as it was.
void DocumentViewerSheet::showFetched(QJsonObject document)
{
    _doc = std::move(document);
    _title->setText(kb_logic::textOf(_doc, u"title"_s));
    _text->setPlainText(kb_logic::textOf(_doc, u"full_text"_s));
    _loadingDoc = false;
    _fetchError.reset();
    render();
}

// Only the mode changes. The fields are not reloaded from _doc, so going to view mode and back
// keeps text that has not been saved yet, while the view itself goes on showing the stored text.
void DocumentViewerSheet::setEditing(bool editing)
{
    _editing = editing;
    render();
}

// Loads the full document and passes it to showFetched(); an AppError ends up in _fetchError,
// which buildBody() shows with a retry button. It serves both the first load and each retry, so it
// puts the sheet back into the loading state itself.
QCoro::Task<> DocumentViewerSheet::fetch()
{
    QPointer self = this;
    _loadingDoc = true;
    _fetchError.reset();
    render();
    // Copies held in the coroutine's own frame stay valid for the whole request, even if the sheet
    // is destroyed while it waits.
    const QString workspace = _workspaceId;
    const QString id = _id;
    try {
        // Thrown inside the try block so that a missing id takes the same route as a failed
        // request: error text and retry button, with no call to the backend.
        if (id.isEmpty())
            throw AppError(u"This document has no id."_s);
        QJsonObject document = co_await RagService::getDocument(workspace, id);
        if (!self)
            co_return;
        showFetched(std::move(document));
    } catch (const AppError &error) {
        if (!self)
            co_return;
        _fetchError = error.message();
        _loadingDoc = false;
        render();
    }
    // Sent after success and after a handled failure alike, so a listener has to look at
    // fetchError() to tell them apart. If the sheet was destroyed during the wait, the function
    // has already returned.
    emit fetchFinished();
}

// Checks the fields, sends them, and takes the backend's reply as the new document. Both checks
// come before _saving is set, so a refused save leaves the editor as it was. On an AppError the
// sheet stays in edit mode with the typed text still in its fields, ready for another try.
QCoro::Task<> DocumentViewerSheet::save()
{
    QPointer self = this;
    const QString title = _title->text().trimmed();
    const QString text = _text->toPlainText().trimmed();
    if (title.isEmpty()) {
        showVSnackBar(this, u"Title cannot be empty."_s,
                      SnackBarOptions{}.withDurationMs(kb_ui::kSnackMs).withIsError(true));
        co_return;
    }
    // Saving an emptied text would leave the old one indexed under a success message.
    if (text.isEmpty() && !kb_logic::textOf(_doc, u"full_text"_s).trimmed().isEmpty()) {
        showVSnackBar(this, u"Content cannot be empty. Delete the document to remove it."_s,
                      SnackBarOptions{}.withDurationMs(kb_ui::kSnackMs).withIsError(true));
        co_return;
    }
    // Rendering with _saving set rebuilds the editor with Save and Cancel disabled, so the buttons
    // cannot start a second save or leave the editor while this one runs.
    _saving = true;
    render();
    const QString workspace = _workspaceId;
    const QString id = _id;
    // The text can be empty here only if the stored text is blank too. Renaming a document that
    // has no text yet therefore sends the new title and no text value, rather than an empty
    // string.
    const std::optional<QString> sent = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
    try {
        QJsonObject saved = co_await RagService::updateDocument(workspace, id, sent, title);
        if (!self)
            co_return;
        // The reply replaces _doc, and the fields are refilled from it, so they hold what the
        // backend returned and not the trimmed input. The flags change before render() so that it
        // builds the content view.
        _doc = std::move(saved);
        _editing = false;
        _saving = false;
        _title->setText(kb_logic::textOf(_doc, u"title"_s));
        _text->setPlainText(kb_logic::textOf(_doc, u"full_text"_s));
        render();
        if (_onSaved)
            _onSaved();
        showVSnackBar(this, u"Document updated and re-indexed successfully!"_s,
                      SnackBarOptions{}.withDurationMs(kb_ui::kSnackMs).withIsSuccess(true));
    } catch (const AppError &error) {
        if (!self)
            co_return;
        _saving = false;
        render();
        showVSnackBar(this, u"Failed to update: "_s + error.message(),
                      SnackBarOptions{}.withDurationMs(kb_ui::kSnackMs).withIsError(true));
    }
}

// Copies the stored text from _doc; in edit mode, changes not yet saved are not included. render()
// hides the button when there is no text, and the early return covers the same case here.
void DocumentViewerSheet::copyContent()
{
    const QString text = kb_logic::textOf(_doc, u"full_text"_s);
    if (text.isEmpty())
        return;
    QApplication::clipboard()->setText(text);
    showVSnackBar(this, u"Content copied to clipboard!"_s, SnackBarOptions{}.withDurationMs(kb_ui::kSnackMs));
}

// Brings the header and the body in line with the current state. It may run from a click on a
// button inside the body it replaces, such as Cancel, Edit Content or Retry. Any method that
// changes the state has to call it, as nothing else refreshes the sheet.
void DocumentViewerSheet::render()
{
    const AppColors c = AppThemeContext::colors(this);
    const auto view = kb_logic::DocumentView::of(_doc, u"indexed"_s);
    _headerIcon->setPixmap(icons::pixmap(_editing ? AppIcon::editNote : AppIcon::article, c.primary, 20));
    // Edit mode has a fixed heading; otherwise the document's title is shown, with a general
    // heading for a document without one.
    _headerTitle->setFullText(_editing ? u"Edit Knowledge Document"_s
                                   : !view.title.isEmpty() ? view.title : u"Document Details"_s);
    _headerType->setText(KbSourceType::label(view.sourceType));
    _toggle->setVisible(!_loadingDoc);
    _toggle->setToolTip(_editing ? u"Switch to View Mode"_s : u"Edit Content"_s);
    _toggle->setIcon(icons::icon(_editing ? AppIcon::visibility : AppIcon::edit, c.textSecondary, 20));
    _copy->setVisible(!_loadingDoc && !view.fullText.isEmpty());

    // This has to be asked before the fields are moved out below: once _title or _text is a child
    // of the sheet again, it no longer counts as being inside _body. The window's focus widget is
    // used, which is remembered even while the window is not active.
    const QWidget *focused = window()->focusWidget();
    const bool focusInBody = _body && focused && _body->isAncestorOf(focused);
    if (_body) {
        // The editor's fields outlive the body they sit in.
        _title->setParent(this);
        _title->hide();
        _text->setParent(this);
        _text->hide();
        // The old body is hidden at once but deleted later, because the button whose click led
        // here may be one of its children and is still handling its signal.
        _bodyLayout->removeWidget(_body);
        _body->hide();
        _body->deleteLater();
    }
    _body = buildBody();
    _bodyLayout->addWidget(_body);
    // The control that had the keyboard went with the old body; left without one, the sheet
    // would miss the next key (Escape among them).
    if (focusInBody) {
        // The search below accepts only widgets visible within the body, and setFocus() needs a
        // shown one, so the body is shown now instead of when the layout gets to it.
        _body->show();
        QWidget *next = _toggle;
        // The focus chain is a ring, so the walk ends when it comes back to _body. The first
        // enabled descendant that Tab can reach wins: in the editor that is the title field. A
        // body with no such control, like the spinner, leaves the focus to _toggle.
        for (QWidget *w = _body->nextInFocusChain(); w && w != _body; w = w->nextInFocusChain()) {
            if (_body->isAncestorOf(w) && w->isVisibleTo(_body) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
                next = w;
                break;
            }
        }
        next->setFocus(Qt::OtherFocusReason);
    }
    // The new body may differ in height from the old one, as when a spinner gives way to a long
    // text, so the surrounding sheet measures itself again. Outside a sheet there is nothing to
    // do.
    if (auto *sheet = VSheet::of(this))
        sheet->relayout();
}

// Picks the body by precedence: loading first, then a fetch error, then the document itself. The
// widget is returned without a parent; render() gives it one by adding it to _bodyLayout.
QWidget *DocumentViewerSheet::buildBody()
{
    if (_loadingDoc) {
        auto *box = new QWidget;
        box->setMinimumHeight(160);
        auto *layout = new QVBoxLayout(box);
        layout->addWidget(new ProgressSpinner(32, 3, ColorRole::primary, box), 0, Qt::AlignCenter);
        return box;
    }
    if (_fetchError) {
        auto *box = new QWidget;
        auto *layout = new QVBoxLayout(box);
        layout->setContentsMargins(20, 32, 20, 32);
        layout->setSpacing(12);
        auto *icon = new QLabel(box);
        icon->setPixmap(icons::pixmap(AppIcon::errorOutline, kb_ui::kRedAccent, 32));
        layout->addWidget(icon, 0, Qt::AlignHCenter);
        auto *message = kb_ui::label(*_fetchError, u"body-md"_s, box);
        message->setObjectName(u"fetchError"_s);
        message->setAlignment(Qt::AlignCenter);
        layout->addWidget(message);
        auto *retry = new QPushButton(u"Retry"_s, box);
        retry->setObjectName(u"retryFetch"_s);
        style::setClass(retry, u"primary small"_s);
        connect(retry, &QPushButton::clicked, this, [this] { detached_task::runDetached(fetch(), u"DocumentViewerSheet.fetch"_s); });
        layout->addWidget(retry, 0, Qt::AlignHCenter);
        return box;
    }
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(16);
    layout->addWidget(buildBadges());
    layout->addWidget(_editing ? buildEditor() : buildContentView());
    return box;
}

// The badges wrap onto further lines when the sheet is narrow. The date badge is left out when
// there is no date, while the other three are shown in each case.
QWidget *DocumentViewerSheet::buildBadges()
{
    const AppColors c = AppThemeContext::colors(this);
    const auto view = kb_logic::DocumentView::of(_doc, u"indexed"_s);
    auto *row = new QWidget;
    auto *flow = new FlowLayout(row, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    auto add = [&](const QString &text, const QColor &color, const QString &name) {
        auto *badge = kb_ui::badge(text, color, row);
        badge->setObjectName(name);
        flow->addWidget(badge);
    };
    // The comparison uses the status as delivered, before it is put in capitals: "indexed" becomes
    // a green INDEXED, and any other value, "Indexed" included, becomes amber.
    add(view.status.toUpper(), view.status == u"indexed" ? kIndexedGreen : kIndexingAmber, u"statusBadge"_s);
    add(QString::number(view.charCount) + u" characters"_s, c.accent, u"sizeBadge"_s);
    add(QString::number(view.chunkCount) + u" chunks indexed"_s, c.textSecondary, u"chunksBadge"_s);
    if (!view.createdDate.isEmpty())
        add(u"Added: "_s + view.createdDate, c.textTertiary, u"dateBadge"_s);
    return row;
}

// Shows the stored text, or a hint when there is none, followed by one card for each entry in the
// document's chunks array. A missing or empty array leaves the chunk section out, heading
// included.
QWidget *DocumentViewerSheet::buildContentView()
{
    const AppColors c = AppThemeContext::colors(this);
    const auto view = kb_logic::DocumentView::of(_doc, u"indexed"_s);
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto *headingRow = new QHBoxLayout;
    headingRow->addWidget(kb_ui::label(u"Extracted & Indexed Content"_s, u"title-sm"_s, box), 1);
    auto *edit = new QPushButton(u"Edit Content"_s, box);
    edit->setObjectName(u"editContent"_s);
    style::setClass(edit, u"text"_s);
    edit->setIcon(icons::icon(AppIcon::edit, c.primary, 16));
    connect(edit, &QPushButton::clicked, this, [this] { setEditing(true); });
    headingRow->addWidget(edit);
    layout->addLayout(headingRow);

    auto *textCard = kb_ui::card(box);
    auto *cardLayout = new QVBoxLayout(textCard);
    cardLayout->setContentsMargins(16, 16, 16, 16);
    if (view.fullText.isEmpty()) {
        auto *hint = kb_ui::label(u"No text content extracted yet. Click \"Edit Content\" to paste or type content directly."_s,
                                  u"caption"_s, textCard);
        hint->setObjectName(u"emptyContentHint"_s);
        hint->setAlignment(Qt::AlignCenter);
        cardLayout->addWidget(hint);
    } else {
        auto *text = kb_ui::label(view.fullText, u"body-md text-primary"_s, textCard);
        text->setObjectName(u"fullText"_s);
        // Labels do not allow selection by default; these flags let a part of the text be marked
        // and copied with the mouse or the keyboard.
        text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        cardLayout->addWidget(text);
    }
    layout->addWidget(textCard);

    const QJsonArray chunks = _doc.value(u"chunks"_s).toArray();
    if (!chunks.isEmpty()) {
        layout->addWidget(kb_ui::label(u"Indexed Chunks (%1)"_s.arg(chunks.size()), u"title-sm"_s, box));
        for (const auto &value : chunks) {
            const QJsonObject chunk = value.toObject();
            // Stored indexes count from 0 and the heading from 1, so index 2 reads "Chunk #3". An
            // index that is missing or not a number counts as 0 and reads "Chunk #1".
            const int index = chunk.value(u"chunk_index"_s).isDouble() ? chunk.value(u"chunk_index"_s).toInt() : 0;
            const QString content = kb_logic::textOf(chunk, u"content"_s);
            auto *chunkCard = kb_ui::card(box);
            chunkCard->setObjectName(u"chunkCard"_s);
            auto *chunkLayout = new QVBoxLayout(chunkCard);
            chunkLayout->setContentsMargins(12, 10, 12, 10);
            auto *top = new QHBoxLayout;
            top->addWidget(kb_ui::label(u"Chunk #%1"_s.arg(index + 1), u"caption-medium text-accent"_s, chunkCard), 1);
            top->addWidget(kb_ui::label(u"%1 chars"_s.arg(content.size()), u"caption"_s, chunkCard));
            chunkLayout->addLayout(top);
            // Three lines at most.
            auto *preview = kb_ui::label(QString(), u"body-sm"_s, chunkCard);
            const QFontMetrics metrics(preview->font());
            // Two limits apply: 360 characters bound the text the label has to lay out, and the
            // height cuts off what is still too long. With a line spacing of 18 the limit is 18 *
            // 3 + 2 = 56 pixels. The count above is for the whole chunk, so a 900-character chunk
            // says "900 chars".
            preview->setText(content.left(360));
            preview->setMaximumHeight(metrics.lineSpacing() * 3 + 2);
            chunkLayout->addWidget(preview);
            layout->addWidget(chunkCard);
        }
    }
    return box;
}

// Builds the frame around the two lasting fields; all else here is new on each call. While _saving
// is set the buttons come out disabled and a spinner takes the place of the check mark.
QWidget *DocumentViewerSheet::buildEditor()
{
    const AppColors c = AppThemeContext::colors(this);
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(kb_ui::label(u"Document Title"_s, u"label-md"_s, box));
    // Changing a widget's parent hides it, and render() hid it as well, so each field has to be
    // shown again explicitly after the move.
    _title->setParent(box);
    _title->show();
    layout->addWidget(_title);
    layout->addWidget(kb_ui::label(u"Content / Text"_s, u"label-md"_s, box));
    _text->setParent(box);
    // Twelve lines plus 24 pixels of room: with a line spacing of 18 that gives 18 * 12 + 24 =
    // 240.
    _text->setFixedHeight(_text->fontMetrics().lineSpacing() * kEditorLines + 24);
    _text->show();
    layout->addWidget(_text);
    auto *info = new QFrame(box);
    style::addClass(info, u"kb-info"_s);
    auto *infoRow = new QHBoxLayout(info);
    infoRow->setContentsMargins(12, 10, 12, 10);
    auto *infoIcon = new QLabel(info);
    infoIcon->setPixmap(icons::pixmap(AppIcon::infoOutline, c.primary, 18));
    infoRow->addWidget(infoIcon, 0, Qt::AlignTop);
    infoRow->addWidget(kb_ui::label(u"Saving changes will re-chunk and generate new vector embeddings so your AI chat "
                                    "assistant instantly uses the updated information."_s,
                                    u"body-sm"_s, info),
                       1);
    layout->addWidget(info);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    _cancelButton = new QPushButton(u"Cancel"_s, box);
    _cancelButton->setObjectName(u"cancelEdit"_s);
    style::setClass(_cancelButton, u"ghost"_s);
    _cancelButton->setEnabled(!_saving);
    connect(_cancelButton, &QPushButton::clicked, this, [this] { setEditing(false); });
    buttons->addWidget(_cancelButton);
    _saveButton = new QPushButton(_saving ? u"Saving & Re-indexing..."_s : u"Save & Re-index"_s, box);
    _saveButton->setObjectName(u"saveReindex"_s);
    style::setClass(_saveButton, u"primary"_s);
    literal_text::keepWholeAsPolished(_saveButton);   // its "&" is drawn, and needs the room
    _saveButton->setEnabled(!_saving);
    if (!_saving)
        _saveButton->setIcon(icons::icon(AppIcon::check, Qt::white, 16));
    else {
        // The spinner is placed by hand because the button has no layout. As a child of the button
        // it goes away with it at the next render().
        auto *spinner = new ProgressSpinner(16, 2, ColorRole::textOnPrimary, _saveButton);
        spinner->setGeometry(10, 10, 16, 16);
    }
    // save() renders straight away and so replaces this very button; that works because render()
    // defers the deletion.
    connect(_saveButton, &QPushButton::clicked, this, [this] { detached_task::runDetached(save(), u"DocumentViewerSheet.save"_s); });
    buttons->addWidget(_saveButton);
    layout->addLayout(buttons);
    return box;
}
