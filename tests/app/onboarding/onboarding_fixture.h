#pragma once

#include "Routes/page_registry.h"
#include "Widgets/page_navigator.h"
#include "animations.h"

#include <QLabel>
#include <QStringList>

#include <gtest/gtest.h>

namespace pages {
void registerBuiltInPages();   // page_catalogue.cpp
}

namespace onboarding_tests {

// Replaces pages of the table with labelled stand-ins for one test and puts the real ones
// back afterwards.
class StandInPages final {
public:
    explicit StandInPages(QStringList names)
        : _names(std::move(names))
    {
        for (const QString &name : _names) {
            pages::registerPage(name, [name](const pages::PageArgs &args) -> QWidget * {
                auto *page = new QLabel(name);
                page->setObjectName(QString(QStringLiteral("standIn:") + name));
                page->setProperty("initialIndex", args.extra.value(QStringLiteral("initialIndex"), -1));
                return page;
            });
        }
    }
    ~StandInPages()
    {
        for (const QString &name : _names)
            pages::unregisterForTesting(name);
        pages::registerBuiltInPages();
    }

private:
    QStringList _names;
};

// A root navigator holding one page, on screen, with the push guard forgotten.
class NavigatorHost final {
public:
    NavigatorHost(QWidget *page, QSize size)
    {
        animations::resetForTesting();
        navigator.resize(size);
        navigator.setRootPage(page);
        navigator.show();
    }
    ~NavigatorHost() { animations::resetForTesting(); }
    QString topRoute() const { return navigator.routeNameAt(navigator.depth() - 1); }

    PageNavigator navigator;
};

} // namespace onboarding_tests
