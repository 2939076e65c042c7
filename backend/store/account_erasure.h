#pragma once

#include <vector>

class QString;

namespace backend {

class Database;

// One place of the schema where an account leaves its name, and what deleting the account
// does there.
struct AccountRows {
    enum class Key {
        Uid,             // the column holds the account's uid
        Email,           // the column holds its e-mail address, in any case
        UserScope,       // the column holds "user:" followed by the uid
        OwnedWorkspace,  // the column holds the id of a workspace the account owns
    };
    const char *table;
    const char *column;  // a column, or the expression that reads the key out of a JSON column
    Key key;
    // Null: the rows go. Else the SQL value the column takes, for rows that are somebody
    // else's (a post the account wrote in a workspace shared with it stays the workspace's).
    const char *replacement = nullptr;
};

// Every place that names an account, in the order a deletion visits them: what hangs off a
// workspace or project without a foreign key goes before the workspace or project does.
const std::vector<AccountRows> &accountRows();

// Removes every row that names the account and takes its name out of the rows that stay.
// Runs in the caller's transaction, so that all of it goes or none.
void eraseAccount(Database &database, const QString &uid, const QString &email);

} // namespace backend
