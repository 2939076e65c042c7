#pragma once

#include <QCoroTask>
#include <QString>

class QWidget;

// Steps the authentication screens share.
namespace auth_flow {

// Pushes a page of the table over the context; `fallback` is pushed when the page is not built.
void pushPage(QWidget *context, const QString &name, const QString &fallback = {}, int shellTab = 0);
// Pushes the signed-in shell on its first tab.
void pushShell(QWidget *context);

// After a Google sign-in: asks for the date of birth and country when the backend holds no
// profile yet, so that the minimum age applies to every account. Gives true when the user may
// go on; otherwise the user has been signed out again and `error` holds what to show.
QCoro::Task<bool> ensureGoogleProfile(QWidget *context, QString *error);

} // namespace auth_flow
