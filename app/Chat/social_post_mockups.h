#pragma once

#include "Chat/artifact_model.h"
#include "Models/workspace.h"

#include <QColor>
#include <QString>

#include <functional>

class QWidget;

// The canvas's "Social Mockup" tab: one item drawn as a LinkedIn, X or Instagram post.
namespace social_post_mockups {

struct State {
    QList<ArtifactItem> items;
    int previewIndex = 0;
    QString previewPlatform;
    ArtifactItem current;
    Workspace workspace;
    QColor accent;
};

// The display name's first character in upper case, "W" when empty.
QString initialOf(const QString &displayName);
// Lower case without white space.
QString handleOf(const QString &displayName);
// "n / 280", and whether it is over the limit.
std::pair<QString, bool> xCounter(const QString &text);

QWidget *buildMockupPreviewView(const State &state, std::function<void(QString)> onPlatform,
                                std::function<void(int)> onIndex);

} // namespace social_post_mockups
