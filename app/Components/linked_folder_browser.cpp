/*
 * Shows a workspace's linked folder as a list of rows, marks the files modified since the last
 * check and hands back what the user picks. The constructor builds all widgets and starts _load(),
 * which fills the folder path, the files and the set of new paths and then calls rebuild(). That
 * method derives the whole view from these fields, so a change of state is followed by another
 * rebuild. Taps go through tapFile(), which either ends the dialog or changes the selection; the
 * Cancel and Select buttons and single picks end in finishWith(), whose stored result show()
 * returns.
 */
#include "Components/linked_folder_browser.h"

#include "UI/Feedback/dialog_result.h"

#include "Services/State/local_folder_service.h"
#include "Theme/style.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/Feedback/tint_badge.h"
#include "UI/icon_view.h"

#include <QCheckBox>
#include <QCoroSignal>
#include <QDateTime>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Size of the content without its margins: with 24 on each side the dialog is fixed at 648 by 568.
constexpr int kWidth = 600;
constexpr int kHeight = 520;
constexpr int kMargin = 24;

// These values are indexes into the stacked widget, so they must keep the order in which the
// constructor adds the pages.
enum Page { loadingPage, emptyPage, listPage };

QString baseName(const QString &path)
{
    return QFileInfo(path).fileName();
}

// One file of the list; a press anywhere on it counts as a tap.
class FileRow final : public QFrame {
public:
    FileRow(const QString &path, bool isNew, bool withCheckbox, bool checked, std::function<void()> onTap)
        : _onTap(std::move(onTap))
    {
        setObjectName(u"fileRow"_s);
        setProperty("path", path);
        setCursor(Qt::PointingHandCursor);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 10, 12, 10);
        row->setSpacing(10);
        row->addWidget(new IconView(AppIcon::image, isNew ? ColorRole::primary : ColorRole::textTertiary, 18));
        auto *name = new QLabel(baseName(path));
        name->setObjectName(u"fileName"_s);
        style::setClass(name, isNew ? u"body-sm-medium"_s : u"body-sm text-primary"_s);
        row->addWidget(name, 1);
        if (isNew) {
            auto *tag = new TintBadge(u"NEW"_s, ColorRole::success, 10);
            tag->setObjectName(u"newTag"_s);
            row->addWidget(tag);
        }
        if (withCheckbox) {
            auto *box = new QCheckBox;
            box->setChecked(checked);
            // The row decides; the box only mirrors the selection.
            box->setAttribute(Qt::WA_TransparentForMouseEvents);
            box->setFocusPolicy(Qt::NoFocus);
            row->addWidget(box);
        }
    }

protected:
    // The tap counts on release and only inside the row, so dragging off the row before letting go
    // cancels it.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->pos()))
            _onTap();
    }

private:
    std::function<void()> _onTap;
};

} // namespace

LinkedFolderBrowser::LinkedFolderBrowser(QString workspaceId, bool allowMultiple,
                                         std::optional<QStringList> allowedExtensions, QWidget *parent)
    : QDialog(parent), _workspaceId(std::move(workspaceId)), _allowMultiple(allowMultiple),
      _allowedExtensions(std::move(allowedExtensions))
{
    setObjectName(u"linkedFolderBrowser"_s);
    setWindowTitle(u"Browse Linked Folder"_s);
    style::addClass(this, u"backdrop"_s);
    setFixedSize(kWidth + 2 * kMargin, kHeight + 2 * kMargin);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    layout->setSpacing(16);

    auto *top = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->setSpacing(4);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    auto *title = new QLabel(u"Browse Linked Folder"_s);
    style::setClass(title, u"heading-sm"_s);
    titleRow->addWidget(title);
    _badge = new TintBadge(QString(), ColorRole::primary, 11);
    _badge->setObjectName(u"newBadge"_s);
    _badge->hide();
    titleRow->addWidget(_badge);
    titleRow->addStretch();
    titles->addLayout(titleRow);
    _path = new QLabel;
    _path->setObjectName(u"folderPath"_s);
    style::setClass(_path, u"caption text-tertiary"_s);
    // The ignored width keeps a long path from claiming space in the header; it is cut off there,
    // and the tooltip set in rebuild() holds it in full.
    _path->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    _path->hide();
    titles->addWidget(_path);
    top->addLayout(titles, 1);
    _open = new QToolButton;
    _open->setObjectName(u"openFolder"_s);
    _open->setToolTip(u"Open in File Explorer"_s);
    _open->setIcon(icons::icon(AppIcon::folder, ColorRole::primary));
    _open->setIconSize(QSize(22, 22));
    _open->hide();
    // The id is copied into the handler and the folder is opened by workspace, not by the
    // displayed path. The button stays hidden until rebuild() has a folder path.
    connect(_open, &QToolButton::clicked, this, [id = _workspaceId] { LocalFolderService::openFolder(id); });
    top->addWidget(_open, 0, Qt::AlignTop);
    layout->addLayout(top);

    _body = new QStackedWidget;
    auto *spinnerPage = new QWidget;
    auto *spinnerLayout = new QVBoxLayout(spinnerPage);
    spinnerLayout->addWidget(new ProgressSpinner(32, 3, ColorRole::primary), 0, Qt::AlignCenter);
    _body->addWidget(spinnerPage);
    auto *empty = new QLabel(u"No matching files found in this folder."_s);
    empty->setObjectName(u"emptyText"_s);
    empty->setAlignment(Qt::AlignCenter);
    style::setClass(empty, u"body-md text-secondary"_s);
    _body->addWidget(empty);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    auto *list = new QWidget;
    _rows = new QVBoxLayout(list);
    _rows->setContentsMargins(0, 0, 0, 0);
    _rows->setSpacing(4);
    scroll->setWidget(list);
    _body->addWidget(scroll);
    layout->addWidget(_body, 1);

    auto *footer = new QHBoxLayout;
    footer->addStretch();
    auto *cancel = new QPushButton(u"Cancel"_s);
    style::addClass(cancel, u"text"_s);
    connect(cancel, &QPushButton::clicked, this, [this] { finishWith(std::nullopt); });
    footer->addWidget(cancel);
    // Single-pick mode has no Select button, so _select stays null there and each later use checks
    // it first.
    if (_allowMultiple) {
        _select = new QPushButton(u"Select"_s);
        style::addClass(_select, u"primary small"_s);
        _select->setEnabled(false);
        connect(_select, &QPushButton::clicked, this, [this] { finishWith(_selection); });
        footer->addWidget(_select);
    }
    layout->addLayout(footer);

    // The first rebuild shows the spinner page. _load() comes last because a coroutine may run on
    // without suspending, and it needs the finished widgets.
    rebuild();
    _load();
}

QCoro::Task<> LinkedFolderBrowser::_load()
{
    // The dialog can be destroyed during any co_await below. The guard tells whether it still
    // exists, and the local copies of the id and extensions let the remaining service calls run
    // without touching members.
    QPointer self = this;
    const QString id = _workspaceId;
    const auto extensions = _allowedExtensions;
    const auto folder = co_await LocalFolderService::getLinkedFolder(id);
    // Without a linked folder the file list stays empty, so rebuild() shows the empty page with no
    // path and no open button.
    if (!folder) {
        if (self) {
            _loading = false;
            rebuild();
            emit loadFinished();
        }
        co_return;
    }
    // The old check time must be read before markFolderChecked() below renews it, or the new files
    // would be compared with the current visit.
    const auto last = co_await LocalFolderService::getLastChecked(id);
    const QStringList files = co_await LocalFolderService::getFiles(id, extensions);
    QSet<QString> fresh;
    // With no earlier check nothing is marked as new. Otherwise the comparison is strict: after a
    // check at 10:00:00, a file modified at 10:00:05 is new and one modified at exactly 10:00:00
    // is not.
    if (last) {
        for (const QString &path : files) {
            const QDateTime modified = QFileInfo(path).lastModified();
            if (modified.isValid() && modified > *last)
                fresh.insert(path);
        }
    }
    // This comes before the guard is tested, so the visit is recorded even if the dialog was
    // closed while the files were being read.
    co_await LocalFolderService::markFolderChecked(id);
    if (!self)
        co_return;
    _folderPath = folder;
    _files = files;
    _newPaths.unite(fresh);
    _loading = false;
    rebuild();
    emit loadFinished();
}

QCoro::Task<> LinkedFolderBrowser::loaded()
{
    // Waiting for the signal after the load has ended would never finish, as it is emitted once
    // per load; the flag is therefore tested first.
    if (_loading)
        co_await qCoro(this, &LinkedFolderBrowser::loadFinished);
}

void LinkedFolderBrowser::rebuild()
{
    _badge->setVisible(!_newPaths.isEmpty());
    _badge->setText(u"%1 NEW"_s.arg(_newPaths.size()));
    _path->setVisible(_folderPath.has_value());
    if (_folderPath) {
        _path->setText(*_folderPath);
        _path->setToolTip(*_folderPath);
    }
    _open->setVisible(_folderPath.has_value());
    if (_select)
        _select->setEnabled(!_selection.isEmpty());

    // Old rows are removed before the page is chosen, so no branch leaves stale ones behind.
    // Deleting a layout item does not delete its widget, hence the two deletes; the trailing
    // stretch has a null widget, which delete accepts.
    while (QLayoutItem *item = _rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (_loading) {
        _body->setCurrentIndex(loadingPage);
        return;
    }
    if (_files.isEmpty()) {
        _body->setCurrentIndex(emptyPage);
        return;
    }
    for (const QString &path : std::as_const(_files)) {
        _rows->addWidget(new FileRow(path, _newPaths.contains(path), _allowMultiple, _selection.contains(path),
                                     [this, path] { tapFile(path); }));
    }
    // The stretch takes up the spare height, so a short list stays at the top instead of spreading
    // out.
    _rows->addStretch();
    _body->setCurrentIndex(listPage);
}

void LinkedFolderBrowser::tapFile(const QString &path)
{
    // A path outside the loaded list is ignored, which also covers calls made before loading has
    // ended.
    if (!_files.contains(path))
        return;
    if (!_allowMultiple) {
        finishWith(QStringList{path});
        return;
    }
    toggle(path);
}

void LinkedFolderBrowser::toggle(const QString &path)
{
    // The selection keeps the order of the taps, and a file picked again moves to the end: tapping
    // a, b, a, a gives b, a.
    if (_selection.contains(path))
        _selection.removeAll(path);
    else
        _selection << path;
    // The row that was tapped is replaced; defer so its handler finishes first.
    QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
    // The button is updated at once, since the queued rebuild runs only when control is back in
    // the event loop.
    if (_select)
        _select->setEnabled(!_selection.isEmpty());
}

void LinkedFolderBrowser::finishWith(std::optional<QStringList> files)
{
    // The result is stored before the dialog closes, because closing is what lets show() go on and
    // read it. Escape calls reject() directly and leaves the result empty, the same as Cancel.
    _picked = std::move(files);
    if (_picked)
        accept();
    else
        reject();
}

QCoro::Task<std::optional<QStringList>> LinkedFolderBrowser::show(QWidget *context, QString workspaceId, bool allowMultiple,
                                                                  std::optional<QStringList> allowedExtensions)
{
    QPointer<LinkedFolderBrowser> dialog =
        new LinkedFolderBrowser(std::move(workspaceId), allowMultiple, std::move(allowedExtensions),
                                context ? context->window() : nullptr);
    dialog->setWindowModality(Qt::WindowModal);
    // The static show() of this class hides the inherited one, so the base class has to be named.
    // The call returns at once, and the co_await below waits for the end.
    dialog->QDialog::show();
    co_await dialog_result::of(dialog);
    // The dialog is a child of the caller's window and can be destroyed with it while waiting;
    // that counts as cancelled.
    if (!dialog)
        co_return std::nullopt;
    co_return dialog->pickedFiles();
}
