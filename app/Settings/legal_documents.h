#pragma once

#include "UI/icons.h"

#include <QString>

#include <vector>

class QUrl;

// The product's legal documents: constant Markdown texts of the app, nothing fetched.
namespace legal_documents {

// Where privacy and legal questions go; the only address a document may open a mail to.
inline constexpr char16_t kContactAddress[] = u"legal@vantrel.example";
// The full versions on the product's web site.
inline constexpr char16_t kPrivacyUrl[] = u"https://vantrel.example/legal/privacy";
inline constexpr char16_t kTermsUrl[] = u"https://vantrel.example/legal/terms";
inline constexpr char16_t kCookiesUrl[] = u"https://vantrel.example/legal/cookies";

struct _LegalItem {
    QString id;         // "privacy", "terms" or "cookies": the name the page table opens it by
    AppIcon icon;
    QString title;      // also the title of its document page
    QString subtitle;
    QString body;       // Markdown
};

// The hub's entries, in the order it lists them.
const std::vector<_LegalItem> &items();
// The entry with the id, or nullptr.
const _LegalItem *find(const QString &id);

// Whether a link inside a document may be opened: a web address, or a mail to the contact
// address alone (no other recipient added through the query).
bool mayOpen(const QUrl &link);

} // namespace legal_documents
