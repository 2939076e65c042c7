#include "Routes/page_registry.h"

#include <QHash>

namespace pages {

void registerBuiltInPages();   // page_catalogue.cpp

namespace {

QHash<QString, Factory> &factories()
{
    static QHash<QString, Factory> table;
    static bool builtInsRegistered = false;   // set first: the registrations come back here
    if (!builtInsRegistered) {
        builtInsRegistered = true;
        registerBuiltInPages();
    }
    return table;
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

QWidget *create(const QString &name, const PageArgs &args)
{
    const auto &table = factories();
    const auto found = table.constFind(name);
    return found == table.constEnd() ? nullptr : (*found)(args);
}

void unregisterForTesting(const QString &name)
{
    factories().remove(name);
}

void resetForTesting()
{
    factories().clear();
    registerBuiltInPages();
}

} // namespace pages
