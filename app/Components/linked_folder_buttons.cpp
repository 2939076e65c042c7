/*
 * Ties a screen to a workspace's linked folder with two widgets, one handing over a file picked
 * from it and one writing a result into it. Each constructor builds its child widgets, calls
 * refresh() and starts _check(), a coroutine that asks LocalFolderService for the folder and shows
 * the widget once the answer is in. refresh() turns the folder, count and export fields into what
 * the user sees, so it has to run after they change. The widget can be destroyed while a service
 * call is pending, so the coroutines hold a QPointer to it and test that before touching members
 * again.
 */
#include "Components/linked_folder_buttons.h"

#include "Components/linked_folder_browser.h"
#include "Services/State/local_folder_service.h"
#include "Services/State/workspace_context_service.h"
#include "Theme/color_role.h"
#include "Theme/style.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/Feedback/tint_badge.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/icons.h"
#include "Utils/app_error.h"
#include "Utils/error_text.h"
#include "engine/log.h"

#include <QCoroSignal>
#include <QFile>
#include <QDebug>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

QString errorText(const std::exception &e)
{
    return error_text::sentence(e);
}

// The last part of a written path, whichever separator it uses.
QString lastPart(const QString &path)
{
    // Without any separator lastIndexOf gives -1, so mid(0) returns the whole text. "out\a.png"
    // holds no slash, so the cut is at index 3 and "a.png" remains.
    const qsizetype cut = path.contains(u'/') ? path.lastIndexOf(u'/') : path.lastIndexOf(u'\\');
    return path.mid(cut + 1);
}

} // namespace

LinkedFolderButton::LinkedFolderButton(QString workspaceId, std::optional<QStringList> allowedExtensions,
                                       FilePicked onFilePicked, bool compact, QWidget *parent)
    : QWidget(parent), _workspaceId(std::move(workspaceId)), _allowedExtensions(std::move(allowedExtensions)),
      _onFilePicked(std::move(onFilePicked)), _compact(compact)
{
    setObjectName(u"linkedFolderButton"_s);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 4, 6, 0);   // room for the corner badge
    // Only one of the two buttons is created and the other pointer stays null; button() and
    // refresh() rely on that.
    if (_compact) {
        _iconButton = new QToolButton;
        _iconButton->setIcon(icons::icon(AppIcon::folder, colorFor(ColorRole::primary), 22));
        _iconButton->setIconSize(QSize(22, 22));
        connect(_iconButton, &QToolButton::clicked, this, [this] { _browse(); });
        layout->addWidget(_iconButton);
    } else {
        _textButton = new QPushButton(u"Browse Folder"_s);
        style::addClass(_textButton, u"small"_s);
        _textButton->setIcon(icons::icon(AppIcon::folder, colorFor(ColorRole::textPrimary), 16));
        connect(_textButton, &QPushButton::clicked, this, [this] { _browse(); });
        layout->addWidget(_textButton);
    }
    // The badge is a child but not in the layout, so it can overlap the button's corner; refresh()
    // sizes and places it by hand.
    _badge = new TintBadge(QString(), ColorRole::primary, 10, TintBadge::Look::filled, this);
    _badge->setObjectName(u"newCountBadge"_s);
    refresh();
    _check();
}

QAbstractButton *LinkedFolderButton::button() const
{
    // The two button classes are siblings, so one side needs the cast to their common base before
    // the conditional has a single type.
    return _compact ? static_cast<QAbstractButton *>(_iconButton) : _textButton;
}

void LinkedFolderButton::refresh()
{
    setVisible(_hasFolder);
    const bool showCount = _newCount >= 1;
    _badge->setText(QString::number(_newCount));
    _badge->setVisible(showCount);
    if (showCount) {
        _badge->adjustSize();
        // Right-aligned against the size hint, which is usable before the widget has been laid
        // out. A hint of 60 and a badge of 18 give x = 42; the max keeps a badge wider than the
        // hint from starting left of the widget.
        _badge->move(std::max(0, sizeHint().width() - _badge->width()), 0);
        _badge->raise();
    }
    if (_iconButton) {
        _iconButton->setToolTip(showCount ? u"Browse Linked Folder (%1 new)"_s.arg(_newCount) : u"Browse Linked Folder"_s);
    }
}

QCoro::Task<> LinkedFolderButton::_check()
{
    QPointer self = this;
    // Copied before the first wait, because the members are gone if the widget is destroyed
    // meanwhile.
    const QString id = _workspaceId;
    const auto extensions = _allowedExtensions;
    const auto folder = co_await LocalFolderService::getLinkedFolder(id);
    if (!self)
        co_return;
    if (folder) {
        const int count = co_await LocalFolderService::getNewFilesCount(id, extensions);
        if (!self)
            co_return;
        // Set only once the count has arrived, so the button and its badge appear together.
        _hasFolder = true;
        _newCount = count;
        refresh();
    }
    // Cleared before the signal, so a slot that calls checked() does not wait for a signal that
    // has already fired. Having no folder also counts as a finished check.
    _checking = false;
    emit checkFinished();
}

QCoro::Task<> LinkedFolderButton::checked()
{
    // The flag has to be tested first: a wait that begins after checkFinished was emitted would
    // not see it.
    if (_checking)
        co_await qCoro(this, &LinkedFolderButton::checkFinished);
}

QCoro::Task<> LinkedFolderButton::_browse()
{
    QPointer self = this;
    const QString id = _workspaceId;
    const auto extensions = _allowedExtensions;
    const auto picked = co_await LinkedFolderBrowser::show(this, id, false, extensions);
    if (self) {
        // Counted again whether or not a file was picked, so the badge is current after the
        // browser closes.
        const int count = co_await LocalFolderService::getNewFilesCount(id, extensions);
        if (self) {
            _newCount = count;
            refresh();
        }
    }
    // The callback usually reaches into the screen that placed the button; once the button has
    // closed that screen may be gone, so a late pick is dropped.
    if (self && picked && !picked->isEmpty()) {
        // Only the first path is used, even if the list holds more.
        const QString path = picked->front();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            // The screen gets nothing; the user learns why.
            const QString message = u"Could not read %1: %2"_s.arg(QFileInfo(path).fileName(), file.errorString());
            qCWarning(lcIntegrations).noquote() << u"Linked folder: "_s + message;
            showVSnackBar(this, message, SnackBarOptions{}.withIsError(true));
            // This early exit has to emit too, or code waiting for the end of a browse would hang
            // after an unreadable file.
            emit browseFinished();
            co_return;
        }
        const QByteArray bytes = file.readAll();
        if (_onFilePicked)
            _onFilePicked(bytes, QFileInfo(path).fileName());
    }
    // Tested again because the callback runs the screen's own code, which may have deleted this
    // button.
    if (self)
        emit browseFinished();
}

SaveToLinkedFolderButton::SaveToLinkedFolderButton(std::optional<QByteArray> bytes, std::optional<QString> text,
                                                   QString fileName, QWidget *parent)
    : QWidget(parent), _bytes(std::move(bytes)), _text(std::move(text)), _fileName(std::move(fileName))
{
    setObjectName(u"saveToLinkedFolderButton"_s);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *frame = new QFrame;
    style::addClass(frame, u"surface radius-sm"_s);
    frame->setFixedSize(36, 36);
    auto *inner = new QHBoxLayout(frame);
    inner->setContentsMargins(0, 0, 0, 0);
    _stack = new QStackedWidget;
    _button = new QToolButton;
    _button->setToolTip(u"Save to Linked Folder"_s);
    _button->setIcon(icons::icon(AppIcon::upload, colorFor(ColorRole::primary), 18));
    _button->setIconSize(QSize(18, 18));
    connect(_button, &QToolButton::clicked, this, [this] { _export(); });
    // The order of the pages matters: refresh() selects index 0 for the button and index 1 for the
    // spinner.
    _stack->addWidget(_button);
    auto *spinnerPage = new QWidget;
    auto *spinnerLayout = new QHBoxLayout(spinnerPage);
    spinnerLayout->setContentsMargins(0, 0, 0, 0);
    spinnerLayout->addWidget(new ProgressSpinner(16, 2, ColorRole::primary), 0, Qt::AlignCenter);
    _stack->addWidget(spinnerPage);
    inner->addWidget(_stack);
    layout->addWidget(frame);
    refresh();
    _check();
}

void SaveToLinkedFolderButton::refresh()
{
    setVisible(_hasFolder);
    _stack->setCurrentIndex(_exporting ? 1 : 0);
}

QCoro::Task<> SaveToLinkedFolderButton::_check()
{
    QPointer self = this;
    const auto active = WorkspaceContextService::instance().activeWorkspace();
    if (active) {
        const QString id = active->id;
        const auto folder = co_await LocalFolderService::getLinkedFolder(id);
        if (!self)
            co_return;
        // The workspace is fixed here, so a later change of the active one does not redirect this
        // button's export. With no active workspace the id stays empty and _export() returns at
        // once.
        _workspaceId = id;
        _hasFolder = folder.has_value();
        refresh();
    }
    _checking = false;
    emit checkFinished();
}

QCoro::Task<> SaveToLinkedFolderButton::checked()
{
    if (_checking)
        co_await qCoro(this, &SaveToLinkedFolderButton::checkFinished);
}

QCoro::Task<> SaveToLinkedFolderButton::_export()
{
    // _exporting is set before the first wait, so a second click during an export ends here.
    if (!_workspaceId || _exporting)
        co_return;
    QPointer self = this;
    const QString id = *_workspaceId;
    _exporting = true;
    refresh();
    try {
        std::optional<QString> path;
        // Bytes win when both are given. With neither, path stays empty and the export ends
        // without a message.
        if (_bytes)
            path = co_await LocalFolderService::exportFile(*_bytes, _fileName, id);
        else if (_text)
            path = co_await LocalFolderService::exportText(*_text, _fileName, id);
        if (self && path) {
            // The action captures the id by value, not the widget, because the snackbar's button
            // may be pressed after this widget is gone.
            SnackBarAction open{.label = u"Open Folder"_s, .textColor = colorFor(ColorRole::primary),
                                .onPressed = [id] { LocalFolderService::openFolder(id); }};
            const SnackBarOptions options =
                SnackBarOptions{}.withAction(open).withIcon(AppIcon::checkCircle).withIsSuccess(true);
            showVSnackBar(this, u"Saved %1 to linked folder"_s.arg(lastPart(*path)), options);
        }
    } catch (const std::exception &e) {
        if (self)
            showVSnackBar(this, u"Failed to export: %1"_s.arg(errorText(e)));
    }
    if (!self)
        co_return;
    // Reached after success and after a caught failure alike, so the spinner gives way to the
    // button in both cases.
    _exporting = false;
    refresh();
    emit exportFinished();
}
