/*
 * Builds the sheet that adds a document by file upload, pasted text or web address, and passes the
 * input to the callbacks in _actions. setMode is the hub: it switches the page in the stack, moves
 * the shared title field and rebuilds the type chips, while _sourceType is kept across modes. What
 * has been entered can be read back with draft(). The constructor also starts a background check
 * for a linked folder, and the button to browse it appears only when one is found.
 */
#include "Workspace/KnowledgeBase/add_document_sheet.h"

#include "Components/linked_folder_browser.h"
#include "Services/State/local_folder_service.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Feedback/tint_badge.h"
#include "UI/Layout/flow_layout.h"
#include "Utils/detached_task.h"
#include "Workspace/KnowledgeBase/kb_logic.h"
#include "Workspace/KnowledgeBase/kb_ui.h"

#include <QCoroSignal>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int kContentLines = 6;

QPushButton *fullWidthButton(const QString &text, AppIcon icon, const QString &classes, const QString &name)
{
    auto *button = new QPushButton(text);
    button->setObjectName(name);
    style::setClass(button, classes);
    button->setCursor(Qt::PointingHandCursor);
    button->setIcon(icons::icon(icon, classes.contains(u"primary") ? QColor(Qt::white) : QColor(0x88, 0x88, 0x88), 18));
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

} // namespace

// A preselected type also opens the text mode; null leaves the draft at its defaults.
AddDocumentDraft AddDocumentDraft::forPreselected(const std::optional<QString> &sourceType)
{
    AddDocumentDraft draft;
    if (sourceType) {
        draft.mode = AddMode::text;
        draft.sourceType = *sourceType;
    }
    return draft;
}

AddDocumentSheet::AddDocumentSheet(QString workspaceId, AddDocumentDraft draft, Actions actions, QWidget *parent)
    : QWidget(parent)
    , _workspaceId(std::move(workspaceId))
    , _actions(std::move(actions))
    , _mode(draft.mode)
    , _sourceType(draft.sourceType)
{
    setObjectName(u"addDocumentSheet"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 4, 20, 20);
    column->setSpacing(12);
    column->addWidget(kb_ui::label(u"Add to knowledge base"_s, u"heading-sm"_s, this));

    auto *modes = new QHBoxLayout;
    modes->setSpacing(8);
    const std::pair<AddMode, QString> modeLabels[] = {
        {AddMode::file, u"Upload file"_s}, {AddMode::text, u"Paste text"_s}, {AddMode::url, u"From URL"_s}};
    // The buttons must be made in the order of AddMode's values, since setMode compares int(mode)
    // with their index. The pages added to _parts further down follow the same rule.
    for (const auto &[mode, text] : modeLabels) {
        auto *button = new QPushButton(text, this);
        button->setObjectName(u"mode_"_s + QString::number(int(mode)));
        style::setClass(button, u"chip"_s);
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(button, &QPushButton::clicked, this, [this, mode] { setMode(mode); });
        modes->addWidget(button, 1);
        _modeButtons.append(button);
    }
    column->addLayout(modes);

    _typeLabel = kb_ui::label(u"Type"_s, u"label-md"_s, this);
    column->addWidget(_typeLabel);
    _chips = new QWidget(this);
    new FlowLayout(_chips, 8, 8);
    column->addWidget(_chips);

    _title = new QLineEdit(draft.title, this);
    _title->setObjectName(u"titleField"_s);

    _parts = new QStackedWidget(this);
    // File mode.
    auto *filePage = new QWidget;
    auto *fileColumn = new QVBoxLayout(filePage);
    fileColumn->setContentsMargins(0, 0, 0, 0);
    auto *choose = fullWidthButton(u"Choose file(s)"_s, AppIcon::upload, u"primary"_s, u"chooseFiles"_s);
    connect(choose, &QPushButton::clicked, this, [this] {
        if (_actions.uploadPicked)
            _actions.uploadPicked(_sourceType);
    });
    fileColumn->addWidget(choose);
    _folderButton = fullWidthButton(u"Browse linked folder"_s, AppIcon::folder, QString(), u"browseLinkedFolder"_s);
    // Stays hidden until _checkFolder finds a linked folder.
    _folderButton->hide();
    connect(_folderButton, &QPushButton::clicked, this,
            [this] { detached_task::runDetached(_browseFolder(), u"AddDocumentSheet.browse"_s); });
    auto *folderRow = new QHBoxLayout;
    folderRow->addWidget(_folderButton, 1);
    _folderBadge = new TintBadge(QString(), ColorRole::primary, 11, TintBadge::Look::tinted, filePage);
    _folderBadge->setObjectName(u"newFilesBadge"_s);
    _folderBadge->hide();
    folderRow->addWidget(_folderBadge);
    fileColumn->addLayout(folderRow);
    fileColumn->addStretch();
    // Text mode.
    auto *textPage = new QWidget;
    _textPart = new QVBoxLayout(textPage);
    _textPart->setContentsMargins(0, 0, 0, 0);
    _content = new QPlainTextEdit(draft.content, textPage);
    _content->setObjectName(u"contentField"_s);
    _content->setTabChangesFocus(true);   // Tab moves on instead of trapping the keyboard here
    _content->setPlaceholderText(u"Paste content here"_s);
    // Room for six lines of the current font plus 24 pixels: with a line spacing of 16 that is 6 *
    // 16 + 24 = 120.
    _content->setFixedHeight(_content->fontMetrics().lineSpacing() * kContentLines + 24);
    _textPart->addWidget(_content);
    auto *add = fullWidthButton(u"Add"_s, AppIcon::plus, u"primary"_s, u"addText"_s);
    connect(add, &QPushButton::clicked, this, &AddDocumentSheet::submitText);
    _textPart->addWidget(add);
    // Web-address mode.
    auto *urlPage = new QWidget;
    _urlPart = new QVBoxLayout(urlPage);
    _urlPart->setContentsMargins(0, 0, 0, 0);
    _urlPart->addWidget(
        kb_ui::label(u"Enter a webpage URL — the page will be fetched and added as a source."_s, u"body-md"_s, urlPage));
    _url = new QLineEdit(draft.url, urlPage);
    _url->setObjectName(u"urlField"_s);
    _url->setPlaceholderText(u"https://yourcompany.com/about"_s);
    _url->setInputMethodHints(Qt::ImhUrlCharactersOnly);
    connect(_url, &QLineEdit::returnPressed, this, &AddDocumentSheet::submitUrl);
    _urlPart->addWidget(_url);
    auto *fetch = fullWidthButton(u"Fetch & Add"_s, AppIcon::link, u"primary"_s, u"fetchAndAdd"_s);
    connect(fetch, &QPushButton::clicked, this, &AddDocumentSheet::submitUrl);
    _urlPart->addWidget(fetch);

    _parts->addWidget(filePage);
    _parts->addWidget(textPage);
    _parts->addWidget(urlPage);
    column->addWidget(_parts);

    // Comes after all the widgets are made, as it touches the mode buttons, the stack, the chips
    // and the title. So does the folder check, because a QCoro task starts running at the call and
    // may go on to update the folder button.
    setMode(_mode);
    detached_task::runDetached(_checkFolder(), u"AddDocumentSheet.checkFolder"_s);
}

// Returns the texts untrimmed, so a sheet built from this draft shows just what was typed.
AddDocumentDraft AddDocumentSheet::draft() const
{
    return {_mode, _sourceType, _title->text(), _content->toPlainText(), _url->text()};
}

void AddDocumentSheet::setMode(AddMode mode)
{
    _mode = mode;
    // A click toggles a checkable button by itself, so a click on the current mode would uncheck
    // it; setting all of them restores the single choice.
    for (int i = 0; i < _modeButtons.size(); ++i)
        _modeButtons.at(i)->setChecked(i == int(mode));
    _parts->setCurrentIndex(int(mode));
    // The sheet takes the height of the mode shown, not of the tallest one.
    for (int i = 0; i < _parts->count(); ++i)
        _parts->widget(i)->setSizePolicy(QSizePolicy::Preferred,
                                         i == int(mode) ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    // One title field serves the text and the web-address modes.
    if (mode == AddMode::text) {
        _title->setPlaceholderText(u"Title"_s);
        // Inserting the field takes it out of the other page's layout and gives it this page as
        // parent. Index 0 puts it above the content.
        _textPart->insertWidget(0, _title);
    } else if (mode == AddMode::url) {
        _title->setPlaceholderText(u"Title (optional — uses page title if blank)"_s);
        // Index 2 is after the hint and the address field, above the button. This holds on a
        // repeated call too, as the title is taken out before it is put back.
        _urlPart->insertWidget(2, _title);
    }
    // The upload mode has no title; unplaced, the field would sit over the heading.
    _title->setVisible(mode != AddMode::file);
    _typeLabel->setVisible(mode != AddMode::url);
    _chips->setVisible(mode != AddMode::url);
    rebuildChips();
    if (auto *sheet = parentWidget(); sheet && isVisible())
        updateGeometry();
}

// Updates the chips in place, since rebuilding them would delete the very chip whose click led
// here. The object name, "type_" plus the type, tells which chip to check.
void AddDocumentSheet::setSourceType(const QString &type)
{
    _sourceType = type;
    // The chips stay, so that one chosen from the keyboard keeps the focus.
    for (auto *chip : _chips->findChildren<QPushButton *>())
        chip->setChecked(chip->objectName() == u"type_"_s + type);
}

void AddDocumentSheet::rebuildChips()
{
    auto *layout = _chips->layout();
    // takeAt gives up the layout item but does not delete the widget, so both are deleted, the
    // widget first while the item can still name it.
    while (auto *item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (_mode == AddMode::url)
        return;
    const QStringList types = _mode == AddMode::text ? KbSourceType::textTypes() : KbSourceType::fileTypes();
    // Made after the fields below them, the chips are put back in reading order for Tab.
    QWidget *before = _modeButtons.last();
    for (const QString &type : types) {
        auto *chip = new QPushButton(KbSourceType::label(type), _chips);
        chip->setObjectName(u"type_"_s + type);
        style::setClass(chip, u"chip"_s);
        chip->setCheckable(true);
        chip->setChecked(type == _sourceType);
        chip->setCursor(Qt::PointingHandCursor);
        connect(chip, &QPushButton::clicked, this, [this, type] { setSourceType(type); });
        layout->addWidget(chip);
        // setTabOrder links one pair at a time, so each chip is chained to the one before it,
        // starting from the last mode button.
        setTabOrder(before, chip);
        before = chip;
    }
}

void AddDocumentSheet::submitText()
{
    const QString title = _title->text().trimmed();
    const QString content = _content->toPlainText().trimmed();
    // Blanks do not count as a title or as content. With either missing, the call ends without a
    // message and the fields stay as they are.
    if (title.isEmpty() || content.isEmpty() || !_actions.addText)
        return;
    _actions.addText(_sourceType, title, content);
}

void AddDocumentSheet::submitUrl()
{
    const QString url = _url->text().trimmed();
    if (url.isEmpty() || !_actions.addUrl)
        return;
    const QString title = _title->text().trimmed();
    // A title of blanks is passed on as nullopt and not as an empty string.
    _actions.addUrl(url, title.isEmpty() ? std::nullopt : std::optional<QString>(title));
}

// With 3 new files in a linked folder the button reads "Browse linked folder (3 new)" and the
// badge "3 new"; with 0 the button text is plain and the badge hidden.
void AddDocumentSheet::showFolderButton()
{
    _folderButton->setVisible(_hasLinkedFolder);
    _folderButton->setText(_newFileCount < 1 ? u"Browse linked folder"_s
                                             : u"Browse linked folder (%1 new)"_s.arg(_newFileCount));
    _folderBadge->setText(u"%1 new"_s.arg(_newFileCount));
    _folderBadge->setVisible(_hasLinkedFolder && _newFileCount > 0);
}

// The signal comes once, at the end of the check, so waiting for it afterwards would never end;
// the flag lets late callers through at once.
QCoro::Task<> AddDocumentSheet::folderChecked()
{
    if (!_folderChecked)
        co_await qCoro(this, &AddDocumentSheet::folderCheckFinished);
}

QCoro::Task<> AddDocumentSheet::_checkFolder()
{
    QPointer self = this;
    // Copied into the coroutine, because the sheet and its members may be gone when a wait ends.
    const QString workspace = _workspaceId;
    const auto folder = co_await LocalFolderService::getLinkedFolder(workspace);
    if (!self)
        co_return;
    if (folder) {
        const std::optional<QStringList> extensions = KbSourceType::acceptedExtensions();
        const int count = co_await LocalFolderService::getNewFilesCount(workspace, extensions);
        if (!self)
            co_return;
        _hasLinkedFolder = true;
        _newFileCount = count;
        showFolderButton();
    }
    // Set before the signal, so that a listener which calls folderChecked does not wait. This is
    // reached without a linked folder too.
    _folderChecked = true;
    emit folderCheckFinished();
}

QCoro::Task<> AddDocumentSheet::_browseFolder()
{
    QPointer self = this;
    const QString workspace = _workspaceId;
    const std::optional<QStringList> extensions = KbSourceType::acceptedExtensions();
    const auto picked = co_await LinkedFolderBrowser::show(this, workspace, true, extensions);
    if (!self)
        co_return;
    // Counted again whether or not anything was picked, since the number may have changed while
    // the browser was open.
    const int count = co_await LocalFolderService::getNewFilesCount(workspace, extensions);
    if (!self)
        co_return;
    _newFileCount = count;
    showFolderButton();
    // A null or empty pick uploads nothing. The callback comes last, and no member is used after
    // it returns.
    if (picked && !picked->isEmpty() && _actions.uploadLinked)
        _actions.uploadLinked(_sourceType, *picked);
}
