#pragma once

#include <QString>
#include <QVariantMap>

#include <functional>

class QWidget;

// The screens that exist, by the class name of their page ("AbHookPage", "HomeTab", ...).
// Each screen family registers its factories in one place (page_catalogue.cpp); the router, the
// shell and the command palette only look names up, so a new screen lands without touching them
// and a screen that is not built yet is simply absent.
namespace pages {

struct PageArgs {
    QString workspaceId = {};   // the effective workspace, for pages that take one
    QString token = {};         // the share token of "/preview/:token"
    QVariantMap extra = {};     // anything else a page's factory reads
};

using Factory = std::function<QWidget *(const PageArgs &)>;

// Registers (or replaces) the factory of a page.
void registerPage(const QString &name, Factory factory);
bool has(const QString &name);
// A new page, owned by the caller; nullptr when no factory has the name.
QWidget *create(const QString &name, const PageArgs &args = {});

// Tests register their own stand-ins and forget them again.
void unregisterForTesting(const QString &name);
// Back to the built pages alone, as at start (between test cases).
void resetForTesting();

} // namespace pages
