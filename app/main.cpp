#include "engine/engine.h"

#include <QLabel>

extern "C" Q_DECL_EXPORT void vantrel_app_entry(engine::AppHost *host, const QStringList *arguments)
{
    Q_UNUSED(arguments); // the app reads no command line
    auto *root = new QLabel(QStringLiteral("Vantrel AI"));
    root->setAlignment(Qt::AlignCenter);
    host->setRootView(root);
}
