#pragma once

#include "Routes/page_registry.h"
#include "UI/Layout/page_navigator.h"
#include "animations.h"

#include <QImage>
#include <QLabel>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace pages {
void registerBuiltInPages();   // page_catalogue.cpp
}

namespace onboarding_tests {

// The largest difference of one colour channel between two pictures of one size.
inline int largestDifference(const QImage &a, const QImage &b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    }
    return largest;
}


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
