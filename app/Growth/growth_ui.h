#pragma once

#include "Theme/color_role.h"
#include "UI/icons.h"

#include <QString>
#include <QStringList>

#include <functional>

class QFrame;
class QJsonValue;

class VField;
class QLabel;
class QToolButton;
class QVBoxLayout;
class QWidget;

// Pieces the growth tool screens share.
namespace growth_ui {

QLabel *text(const QString &text, const QString &classes, QWidget *parent = nullptr);
// A chip that is checked while selected.
QToolButton *choiceChip(const QString &label, std::function<void()> onPressed, QWidget *parent = nullptr);
// A card holding a spinner over a title and a line.
QFrame *loadingCard(const QString &objectName, const QString &title, const QString &line);
// A tinted card in the error colour: an icon, a title and the message.
QFrame *errorCard(const QString &objectName, const QString &title, const QString &message, QVBoxLayout **layout = nullptr);
// A card with a large dimmed icon, a title and a centred line.
QFrame *emptyCard(const QString &objectName, AppIcon icon, const QString &title, const QString &line);
// A two-to-three line topic field with a clear button at its end while it holds text.
VField *topicField(QWidget *page, const QString &hint);
// "Quick Ideas:" and one chip per idea, which puts the idea into the field.
QWidget *quickIdeas(const QStringList &ideas, VField *field);
// An empty column whose layout the screen fills again on each change.
QWidget *slot(QVBoxLayout **layout);
// A column of the body held to a form's readable width and centred, however wide the window
// (the frame's body widens with the window); its layout keeps the body's spacing.
QVBoxLayout *readableColumn(QVBoxLayout *body, int maxWidth);
// Pushes the teleprompter with a script, and the content-creation wizard with a starting text.
void openTeleprompter(QWidget *context, const QString &script);
void openWizard(QWidget *context, const QString &prompt);
// The tag of figures the local backend invented (an answer marked "sample"), so that nobody
// takes them for measured ones.
QWidget *sampleBadge(QWidget *parent = nullptr);
// A scalar of an answer as text (numbers and flags written out); anything else is empty.
QString textOf(const QJsonValue &value);
// Puts the text on the clipboard and confirms with a floating snackbar for two seconds.
void copyText(QWidget *context, const QString &text, const QString &message);

} // namespace growth_ui
