#pragma once

#include <QCoroTask>
#include <QString>

class QWidget;

// "Delete <n> post(s)?" and the like: a card over the dimmed window with Cancel and a
// confirming action in the error colour; true only when that action was chosen.
QCoro::Task<bool> confirmDestructive(QWidget *context, QString title, QString message, QString confirmLabel);
