/*
 * Builds small styled widgets and dialog shells, and forms the endpoint addresses and clipboard
 * copies that go with them. The widget helpers mostly return objects without a parent, so the
 * caller's layout has to take them over. A dialog is made in two steps: modal() gives the shell
 * with a scrolling column, then modalActions() adds a button row beneath it. The addresses built
 * on backendBase() rely on it to drop a trailing slash, so the paths they append can begin with
 * one.
 */
#include "Developer/developer_parts.h"

#include "Components/settings_page_parts.h"
#include "Services/Backend/api_config.h"
#include "Theme/app_theme.h"
#include "Theme/literal_text_style.h"
#include "Theme/style.h"
#include "build_settings.h"

#include "Utils/app_error.h"

#include <QClipboard>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace developer_parts {

namespace {
constexpr int secretClipboardMs = 60'000;
}

QLabel *label(const QString &text, const QString &classes)
{
    auto *shown = settings_parts::label(text, classes);
    shown->setWordWrap(true);
    return shown;
}

// The text format is fixed to plain, so a name holding markup such as "<b>x</b>" is shown letter
// for letter.
QLabel *tinted(const QString &text, const QString &tone)
{
    auto *chip = new QLabel(text);
    chip->setTextFormat(Qt::PlainText);
    style::addClass(chip, u"tone-outline developer-tag"_s);
    style::setTone(chip, tone);
    return chip;
}

QToolButton *iconButton(AppIcon icon, const QString &tip, const QString &name, QWidget *context)
{
    auto *button = new QToolButton;
    button->setObjectName(name);
    button->setIcon(icons::icon(icon, ColorRole::textSecondary));
    button->setIconSize(QSize(20, 20));
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setCursor(Qt::PointingHandCursor);
    style::addClass(button, u"transparent"_s);
    return button;
}

QScrollArea *scrolling(QVBoxLayout **column)
{
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    style::addClass(content, u"transparent"_s);
    *column = new QVBoxLayout(content);
    (*column)->setContentsMargins(20, 12, 20, 20);
    (*column)->setSpacing(12);
    scroll->setWidget(content);
    return scroll;
}

// The dialog deletes itself when closed, so code that still needs it after a wait has to hold it
// in a QPointer. The layout handed back through rows belongs to the scrolled content, not to the
// dialog.
QDialog *modal(QWidget *parent, const QString &name, const QString &title, int width, QVBoxLayout **rows)
{
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(name);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(title);
    dialog->setModal(true);
    dialog->setMinimumWidth(width);
    auto *outer = new QVBoxLayout(dialog);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = scrolling(rows);
    // The rows fit the dialog's width, which the window may narrow: they scroll only down.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    return dialog;
}

// The cast is unchecked: the dialog must come from modal(), whose outer layout is a QVBoxLayout.
QHBoxLayout *modalActions(QDialog *dialog)
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(20, 8, 20, 16);
    static_cast<QVBoxLayout *>(dialog->layout())->addLayout(row);
    return row;
}

QPushButton *button(const QString &text, const QString &name, const QString &classes)
{
    auto *pressed = new QPushButton(text);
    pressed->setObjectName(name);
    pressed->setCursor(Qt::PointingHandCursor);
    if (!classes.isEmpty())
        style::setClass(pressed, classes);
    // Qt reads a single "&" in a button's text as a shortcut mark, so "Save & Close" needs this
    // extra handling to keep its sign.
    if (text.contains(u'&'))
        literal_text::keepWholeAsPolished(pressed);
    return pressed;
}

// The pointer must hold an exception, since rethrowing a null one is undefined. An AppError gives
// its own message, other standard exceptions give what(), and anything else ends at the fixed text
// below.
QString errorText(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const AppError &error) {
        return error.message();
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
    }
    return u"Unknown error"_s;
}

void copySecret(const QString &secret)
{
    auto *data = new QMimeData;
    data->setText(secret);
    data->setData(u"x-kde-passwordManagerHint"_s, "secret");
    data->setData(u"ExcludeClipboardContentFromMonitorProcessing"_s, "1");
    QGuiApplication::clipboard()->setMimeData(data);
    // The timer hangs on the application and keeps its own copy of the secret, so closing the page
    // does not cancel the clean-up.
    QTimer::singleShot(secretClipboardMs, qApp, [secret] {
        if (QGuiApplication::clipboard()->text() == secret)
            QGuiApplication::clipboard()->clear();
    });
}

void copyText(const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
}

QString backendBase()
{
    auto base = ApiConfig::baseUrl();
    if (base.endsWith(u'/'))
        base.chop(1);
    return base;
}

QString mcpAddress(const QString &key, bool placeholder)
{
    // Encoding keeps a key in one piece within the query: "a&b" becomes "a%26b", where a bare "&"
    // would start a second parameter.
    const QString shownKey = placeholder ? key : QString::fromLatin1(QUrl::toPercentEncoding(key));
    return backendBase() + u"/mcp?key="_s + shownKey;
}

QString openApiAddress()
{
    return backendBase() + u"/mcp/openapi.json"_s;
}

QString docsAddress(const QString &fragment)
{
    QString address = ApiConfig::productSiteUrl() + u"/docs/mcp"_s;
    if (!fragment.isEmpty())
        address += u'#' + fragment;
    return address;
}

} // namespace developer_parts
