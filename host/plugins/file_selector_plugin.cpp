#include "file_selector_plugin.h"

#include <QApplication>
#include <QCoroSignal>
#include <QFileDialog>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// "Images (*.png *.jpg)" for each filter; the dialog lists them in this order.
QStringList nameFilters(const QList<engine::FileFilter> &filters)
{
    QStringList names;
    for (const engine::FileFilter &filter : filters) {
        QStringList patterns;
        for (const QString &extension : filter.extensions)
            patterns << u"*."_s + extension;
        names << filter.label + u" ("_s + patterns.join(u' ') + u')';
    }
    return names;
}

// Once the dialog is gone, the window it covered can have the system's focus back while Qt
// keeps no active window (seen on X11 after an accepted dialog): no widget would take a key.
void reactivate(QPointer<QWidget> window)
{
    QTimer::singleShot(0, window, [window] {
        if (window && !QApplication::activeWindow() && QGuiApplication::focusWindow()
            && QGuiApplication::focusWindow() == window->windowHandle())
            QApplication::setActiveWindow(window);
    });
}

// One modal dialog over the window the user works in; none when it was cancelled or the
// application is going away.
QCoro::Task<QStringList> runDialog(QString title, QFileDialog::AcceptMode accept, QFileDialog::FileMode mode,
                                   QList<engine::FileFilter> filters, QString suggestedName = {})
{
    QWidget *window = QApplication::activeWindow();
    if (window && !window->isVisible())
        window = nullptr;   // a window on its way out would take the dialog with it
    QPointer<QFileDialog> dialog = new QFileDialog(window, title);
    dialog->setAcceptMode(accept);
    dialog->setFileMode(mode);
    if (mode == QFileDialog::Directory)
        dialog->setOption(QFileDialog::ShowDirsOnly);
    // The studio draws every "&" as typed, so the dialog's own labels go without mnemonics.
    dialog->setLabelText(QFileDialog::LookIn, u"Look in:"_s);
    dialog->setLabelText(QFileDialog::FileName,
                         mode == QFileDialog::Directory ? u"Folder:"_s : u"File name:"_s);
    dialog->setLabelText(QFileDialog::FileType, u"Files of type:"_s);
    dialog->setLabelText(QFileDialog::Accept, accept == QFileDialog::AcceptSave ? u"Save"_s
                                              : mode == QFileDialog::Directory ? u"Choose"_s
                                                                               : u"Open"_s);
    dialog->setLabelText(QFileDialog::Reject, u"Cancel"_s);
    if (!filters.isEmpty())
        dialog->setNameFilters(nameFilters(filters));
    dialog->setDirectory(QStandardPaths::writableLocation(QStandardPaths::HomeLocation));
    if (!suggestedName.isEmpty())
        dialog->selectFile(suggestedName);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
    QPointer<QWidget> covered = window;
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    reactivate(covered);
    if (!dialog)
        co_return {};
    // Read before it goes: the dialog is deleted once its answer is taken.
    const QStringList files = result == QDialog::Accepted ? dialog->selectedFiles() : QStringList();
    dialog->deleteLater();
    co_return files;
}

std::optional<QString> first(const QStringList &files)
{
    if (files.isEmpty() || files.first().isEmpty())
        return std::nullopt;
    return files.first();
}

} // namespace

QCoro::Task<std::optional<QString>> FileSelectorPlugin::openFile(QString title, QList<engine::FileFilter> filters)
{
    co_return first(co_await runDialog(title, QFileDialog::AcceptOpen, QFileDialog::ExistingFile, filters));
}

QCoro::Task<QStringList> FileSelectorPlugin::openFiles(QString title, QList<engine::FileFilter> filters)
{
    co_return co_await runDialog(title, QFileDialog::AcceptOpen, QFileDialog::ExistingFiles, filters);
}

QCoro::Task<std::optional<QString>> FileSelectorPlugin::saveFile(QString title, QString suggestedName,
                                                                 QList<engine::FileFilter> filters)
{
    co_return first(co_await runDialog(title, QFileDialog::AcceptSave, QFileDialog::AnyFile, filters, suggestedName));
}

QCoro::Task<std::optional<QString>> FileSelectorPlugin::selectFolder(QString title)
{
    co_return first(co_await runDialog(title, QFileDialog::AcceptOpen, QFileDialog::Directory, QList<engine::FileFilter>()));
}
