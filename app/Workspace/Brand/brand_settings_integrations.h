#pragma once

#include "UI/icons.h"

#include <QColor>
#include <QCoroTask>
#include <QFrame>
#include <QString>

#include <exception>
#include <functional>

class QBoxLayout;
class QLayout;

// Helpers that the two halves of the brand settings screen (its identity column and its
// integrations column) share.
namespace brand_settings {

// The error's text as the screen shows it: without its first "Exception: ", trimmed.
QString cleanError(const std::exception &error);

// A section title followed by a thin rule that fades out towards the right.
QWidget *sectionLabel(const QString &title);

// A card (or a row of one) that runs an action when it is pressed and released on it.
class TapCard final : public QFrame {
    Q_OBJECT
public:
    explicit TapCard(QWidget *parent = nullptr);
    void setOnTap(std::function<void()> onTap);
    bool isInteractive() const { return bool(_onTap); }
    // Taps it as the user would.
    void tap();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::function<void()> _onTap;
};

// A modal question: an icon in the colour above a title, the text and two buttons. True only
// when the accepting button was pressed; a dismissal answers false.
struct Question {
    QString objectName;
    AppIcon icon = AppIcon::warning;
    QColor color;
    QString title;
    QString text;
    QString cancel = QStringLiteral("Cancel");
    QString accept;
    bool centredText = false;
};
QCoro::Task<bool> ask(QWidget *context, Question question);

// Removes every item of the layout; its widgets are deleted once control returns to the loop.
void clearLayout(QLayout *layout);

// The brand pages' body: two columns side by side (or stacked, as the page decides through
// `columns`), for the frame's full-width body.
QWidget *twoColumns(QWidget *first, QWidget *second, QBoxLayout **columns);

} // namespace brand_settings
