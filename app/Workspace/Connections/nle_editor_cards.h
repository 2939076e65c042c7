#pragma once

#include "Components/nle_setup_guide.h"

#include <QColor>
#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;
struct DesktopNleStatus;

// The desktop video editors of a workspace's connections: one card each with its running state,
// and the setup guide sheet with the editor panel's install button.
namespace nle_editors {

struct Editor {
    QString id;
    QString title;
    QString badge;
    QColor badgeColor;
    QString description;
};
const QList<Editor> &editors();

// Whether the bridge's status says the editor runs here; Final Cut Pro never does.
bool isRunning(const QString &editorId, const DesktopNleStatus &status);

// The guide of the workspace connections.
const GuideTexts &connectionsGuide();

// `_buildNleEditorCard` for each editor, from the bridge's latest status; a tap opens the guide.
QList<QWidget *> buildEditorCards(QWidget *context);
// The connections' guide; after an install the cards show the rescanned status through `onInstalled`.
void showNleSetupGuideDialog(QWidget *context, std::function<void()> onInstalled = {});

} // namespace nle_editors
