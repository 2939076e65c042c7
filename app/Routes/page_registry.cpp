/*
 * Keeps two tables by screen name: factories that make a page and openers that present a screen
 * over a context. Every access goes through tables(), whose first call also registers the built-in
 * screens, so no start-up step has to come before a lookup.
 */
#include "Routes/page_registry.h"

#include <QHash>

namespace pages {

void registerBuiltInPages();   // page_catalogue.cpp

namespace {

struct Tables {
    QHash<QString, Factory> factories;
    QHash<QString, Opener> openers;
};

Tables &tables()
{
    static Tables tables;
    static bool builtInsRegistered = false;   // set first: the registrations come back here
    if (!builtInsRegistered) {
        builtInsRegistered = true;
        registerBuiltInPages();
    }
    return tables;
}

QHash<QString, Factory> &factories()
{
    return tables().factories;
}

} // namespace

void registerPage(const QString &name, Factory factory)
{
    factories().insert(name, std::move(factory));
}

bool has(const QString &name)
{
    return factories().contains(name);
}

QStringList names()
{
    QStringList all = factories().keys();
    all.sort();
    return all;
}

// A factory must not register or remove pages while it runs, since it is called through an
// iterator into the table.
QWidget *create(const QString &name, const PageArgs &args)
{
    const auto &table = factories();
    const auto found = table.constFind(name);
    return found == table.constEnd() ? nullptr : (*found)(args);
}

void registerOpener(const QString &name, Opener opener)
{
    tables().openers.insert(name, std::move(opener));
}

bool canOpen(const QString &name)
{
    return tables().openers.contains(name);
}

// True says that an opener was found and called, not that it showed anything.
bool open(const QString &name, QWidget *context, const OpenArgs &args)
{
    const auto &openers = tables().openers;
    const auto found = openers.constFind(name);
    if (found == openers.constEnd())
        return false;
    (*found)(context, args);
    return true;
}

void unregisterForTesting(const QString &name)
{
    factories().remove(name);
    tables().openers.remove(name);
}

void resetForTesting()
{
    tables() = {};
    // Needed because the flag in tables() stays set, so the emptied tables would not fill
    // themselves again.
    registerBuiltInPages();
}

} // namespace pages
