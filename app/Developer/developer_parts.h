#pragma once

#include "UI/icons.h"

#include <QString>

#include <exception>

class QDialog;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QToolButton;
class QWidget;

// Pieces the developer page and the custom MCP servers page share: plain-text labels, tinted
// chips, small icon buttons, copying to the clipboard and the addresses of the MCP endpoint.
namespace developer_parts {

QLabel *label(const QString &text, const QString &classes);
// A rounded chip in the colour, text and border alike.
// A tag outlined in a tone (style::setTone): an accent's name or a theme colour's.
QLabel *tinted(const QString &text, const QString &tone);
QToolButton *iconButton(AppIcon icon, const QString &tip, const QString &name, QWidget *context);
QPushButton *button(const QString &text, const QString &name, const QString &classes = {});
// A scrolling column; gives its layout.
QScrollArea *scrolling(QVBoxLayout **column);
// A modal dialog of the width whose content scrolls; gives the content's layout. It is opened
// with in_window_dialog::open.
QDialog *modal(QWidget *parent, const QString &name, const QString &title, int width, QVBoxLayout **rows);
// A row under a modal's scrolling content, for its buttons: in sight however long the content.
QHBoxLayout *modalActions(QDialog *dialog);
// The text of a failure as the screens show it: the message of a raised error.
QString errorText(const std::exception_ptr &failure);

// A secret on the clipboard: marked so that clipboard managers keep no history of it, and
// taken off again after a minute unless something else was copied meanwhile.
void copySecret(const QString &secret);
void copyText(const QString &text);

// The backend base URL without its one trailing "/".
QString backendBase();
// The MCP endpoint with the key in its query; a key is percent-encoded, a shown placeholder
// ("<YOUR_API_KEY>") is kept as written.
QString mcpAddress(const QString &key, bool placeholder = false);
QString openApiAddress();
// The product's MCP documentation page, with an optional fragment.
QString docsAddress(const QString &fragment = {});

} // namespace developer_parts
