#pragma once

#include "Routes/page_registry.h"

#include <QObject>
#include <QString>

#include <optional>

class QWidget;
namespace engine {
struct IdentityUser;
}

// What a location shows: a page of the table, the shell on a tab, or the not-found view.
struct RouteTarget {
    enum class Kind { Page, Shell, NotFound };
    Kind kind = Kind::NotFound;
    QString pageName = {};          // Kind::Page: the page's class name
    pages::PageArgs args = {};
    int shellTab = 0;               // Kind::Shell: the initial tab
    QString overlayPage = {};       // a page opened above the shell ("/settings")
    bool aboveHome = false;         // Kind::Page: opened over Home so its back button leads there
    QString location = {};
};

// The application's route table, its guard and the tool ids. One router for the process: it
// keeps the current location and decides it again whenever the signed-in user changes.
class AppRouter final : public QObject {
    Q_OBJECT
public:
    static AppRouter &router();
    static inline const QString rootNavigatorKey = QStringLiteral("root");

    QString location() const { return _location; }
    // Goes to a location through the guard; emits locationChanged when it differs.
    void go(const QString &location);
    // Runs the guard again for the current location (every sign-in state change does).
    void refresh();
    // Goes to a location handed to the app; one the guard turns away (a tool before sign-in)
    // is kept and opened as soon as the guard lets it through.
    void openLink(const QString &location);

    // Where the guard sends a location for this user, or none to stay.
    static std::optional<QString> redirect(const QString &location,
                                           const std::optional<engine::IdentityUser> &user);
    static RouteTarget match(const QString &location);
    // Builds the page of a location (never nullptr): the shell is built through MainPage's
    // factory with its tab as "initialIndex"; an unbuilt screen (the shell too) or an unknown
    // location gives the error page.
    static QWidget *build(const RouteTarget &target);

    // The page class name for a tool id ("" when the id is not a tool).
    static QString toolPageName(const QString &toolId);
    static bool hasToolPage(const QString &toolId);
    static RouteTarget _resolveToolPage(const QString &toolId);
    static QString _effectiveWsId();
    static std::optional<engine::IdentityUser> _safeCurrentUser();

    static QWidget *notFoundPage(const QString &location);

    // The scheme of the links the desktop hands to the studio (its .desktop entry handles it).
    static constexpr char kLinkScheme[] = "vantrelai";

    // The location a link handed to the app opens: a public preview link ("…/preview/<token>")
    // opens "/preview/<token>", a tool link ("…/tools/<id>") opens that tool; anything else, a
    // token no share link has or an id no tool has, opens nothing.
    static std::optional<QString> locationOfLink(const QString &link);

    // Back to "/" with no subscription (tests).
    void resetForTesting();

Q_SIGNALS:
    void locationChanged(const QString &location);

private:
    AppRouter();
    void subscribe();
    QString _location = QStringLiteral("/");
    QString _heldLink;
    QMetaObject::Connection _authSubscription;
};
