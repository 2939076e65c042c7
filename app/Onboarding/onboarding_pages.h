#pragma once

#include "Routes/page_registry.h"

class QWidget;

namespace pages {
// Registers the first-run introduction, get-started page and quickstart in the page table.
void registerOnboardingPages();
} // namespace pages

namespace onboarding {
// Pushes a page of the table by its class name over the context's page; nothing happens when
// the page is not part of this build.
void openPage(QWidget *context, const QString &name, const pages::PageArgs &args = pages::PageArgs());
// The signed-in shell on its Home tab.
void openShellHome(QWidget *context);
} // namespace onboarding
