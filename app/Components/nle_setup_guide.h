#pragma once

#include <QColor>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// The setup guide sheet of the desktop video editors, with the editor panel's install button;
// each screen that offers it gives its own card texts.
namespace nle_editors {

// One editor's card; the panel install button ends it when `install` is set.
struct GuideCard {
    QString logoId;
    QString title;
    QString badge;
    QColor badgeColor;
    QStringList steps;
    bool install = false;
};
// What a guide sheet shows: its cards in order and an optional note after them.
struct GuideTexts {
    QList<GuideCard> cards;
    QString footer;
};

// The text and look of the snackbar after an install answer.
struct InstallMessage {
    QString text;
    bool success = false;
};
InstallMessage installMessage(const QJsonObject &answer);

// The sentence that ends an export's snackbar, naming the folder the edit file was written to
// (the bridge's edit folder); empty when no file was written.
QString savedIn(const QString &folder);

// `_showNleSetupGuideDialog`: opens the guide sheet with the texts and returns at once. After a
// panel install that the context outlived, `onInstalled` runs (so a screen can show the
// rescanned status).
void showNleSetupGuideDialog(QWidget *context, const GuideTexts &texts, std::function<void()> onInstalled = {});

} // namespace nle_editors
