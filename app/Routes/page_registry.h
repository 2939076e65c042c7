#pragma once

#include <QString>
#include <QStringList>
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
// The names of every registered page, sorted.
QStringList names();
// A new page, owned by the caller; nullptr when no factory has the name.
QWidget *create(const QString &name, const PageArgs &args = PageArgs());

// Screens that present themselves over the page of a context (the feature tour and its barrier)
// instead of being handed to a navigator are opened by name the same way.
struct OpenArgs {
    bool onlyFirstTime = false;               // not when the user has been through it before
    std::function<void(int step)> onStep = {}; // where a step points the user (the tour's tabs)
};
using Opener = std::function<void(QWidget *context, const OpenArgs &args)>;
void registerOpener(const QString &name, Opener opener);
bool canOpen(const QString &name);
// Opens the named screen over the context; false, and nothing opens, when no opener has the name.
bool open(const QString &name, QWidget *context, const OpenArgs &args = OpenArgs());

// Tests register their own stand-ins (pages or openers) and forget them again.
void unregisterForTesting(const QString &name);
// Back to the built pages alone, as at start (between test cases).
void resetForTesting();

} // namespace pages
