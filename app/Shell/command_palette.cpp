#include "Shell/command_palette.h"

#include <QVBoxLayout>

GlobalCommandPalette::GlobalCommandPalette(QWidget *parent) : QWidget(parent) {}

QCoro::Task<> GlobalCommandPalette::show(QWidget *context)
{
    Q_UNUSED(context);
    co_return;
}

GlobalCommandPaletteGate::GlobalCommandPaletteGate(QWidget *child, QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
}
