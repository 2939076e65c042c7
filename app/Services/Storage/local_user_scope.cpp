/*
 * Ties the per-user entries in Preferences to one account. check compares the signed-in uid with
 * the recorded one and, on a different account, removes the listed keys and prefixes, records the
 * new uid and emits userChanged. It also connects itself to the identity client's authStateChanged
 * through follow, so one first call is needed before later sign-ins are noticed without a caller.
 */
#include "Services/Storage/local_user_scope.h"

#include "Services/Storage/preferences.h"
#include "engine/engine.h"
#include "engine/identity_client.h"
#include "engine/log.h"

#include <QDebug>

#include <exception>

using namespace Qt::StringLiterals;

namespace {

// Stored per-user state: exact keys and key prefixes.
const QStringList kUserKeys = {
    u"vantrelai_prompt_history_items"_s,
    u"active_workspace_id"_s,
    u"vantrelai_recently_used_tools"_s,
    u"vantrelai_real_insights_creations_v1"_s,
    u"cached_user_projects"_s,
    u"cached_user_projects_owner"_s,
};
const QStringList kUserKeyPrefixes = {
    u"vantrelai_autosave_draft_"_s,
    u"vantrel_recurring_templates_"_s,
    u"linked_folder_"_s,
};

} // namespace

LocalUserScope &LocalUserScope::instance()
{
    static LocalUserScope *scope = new LocalUserScope;   // lives for the process
    return *scope;
}

void LocalUserScope::follow(engine::IdentityClient *identity)
{
    // Connecting the same client again would run check twice per signal.
    if (identity == _followed.data())
        return;
    if (_followed)
        disconnect(_followed, nullptr, this, nullptr);
    _followed = identity;
    if (identity)
        connect(identity, &engine::IdentityClient::authStateChanged, this, &LocalUserScope::check);
}

void LocalUserScope::check()
{
    if (_checking)
        return;
    _checking = true;
    auto *identity = engine::Engine::instance().find<engine::IdentityClient>();
    // Done before the early returns, so a start while signed out still hears the later sign-in.
    follow(identity);
    const auto user = identity ? identity->currentUser() : std::nullopt;
    // Signed out: the state stays for the same user's next sign-in.
    if (!user || user->uid.isEmpty()) {
        _checking = false;
        return;
    }
    Preferences &store = Preferences::instance();
    if (!_ownerRead) {
        _owner = store.stringValue(ownerKey);
        _ownerRead = true;
    }
    if (_owner == user->uid) {
        _checking = false;
        return;
    }
    // With no recorded owner, the existing state is adopted by the first user without clearing or
    // a signal. Going from uid "a" to "b" clears and signals.
    const bool hadOwner = !_owner.isEmpty();
    _owner = user->uid;
    try {
        // Clearing comes before recording: if it throws, the stored owner stays the old one and
        // the next run compares and clears again.
        if (hadOwner)
            clearStoredState();
        store.setValue(ownerKey, _owner);
    } catch (const std::exception &error) {
        qCWarning(lcStorage).noquote() << u"Could not clear the previous user's local state: "_s
                                              + QString::fromUtf8(error.what());
    }
    // Released before the signal so a slot may call check again; that call finds the owner already
    // equal and returns.
    _checking = false;
    if (hadOwner)
        Q_EMIT userChanged();
}

void LocalUserScope::clearStoredState()
{
    Preferences &store = Preferences::instance();
    // keys() returns its own list, so removing entries does not disturb the loop. A failed remove
    // throws and leaves the remaining keys in place.
    for (const QString &key : store.keys()) {
        bool mine = kUserKeys.contains(key);
        for (const QString &prefix : kUserKeyPrefixes)
            mine = mine || key.startsWith(prefix);
        if (mine)
            store.remove(key);
    }
}

void LocalUserScope::resetForTesting()
{
    follow(nullptr);
    _owner.clear();
    _ownerRead = false;
}
