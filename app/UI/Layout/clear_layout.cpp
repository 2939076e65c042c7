/*
 * Takes widgets out of views that rebuild themselves, hiding them at once and leaving their
 * deletion to deleteLater, while layout items are deleted directly.
 */
#include "UI/Layout/clear_layout.h"

#include <QLayout>
#include <QWidget>

namespace layout_utils {

void clearLayout(QLayout *layout)
{
    while (auto *item = layout->takeAt(0)) {
        if (auto *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

void retire(QWidget *widget)
{
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

} // namespace layout_utils
