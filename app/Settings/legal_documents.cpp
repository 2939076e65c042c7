/*
 * Composes three legal documents as Markdown and decides which links in them may be opened. Each
 * text function returns a raw body with %CONTACT% places; finished() puts the contact link there
 * and appends a footer that points to the full version on the web. items() does this once, on its
 * first call, and keeps the results in a static vector, which find() searches and hands out
 * pointers into. The mail links and mayOpen() take the address from the same helper, so the link
 * written into a text and the address it is checked against stay equal.
 */
#include "Settings/legal_documents.h"

#include "Utils/web_link.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace legal_documents {

namespace {

// Turns the header's constant into a QString, a new one on each call. contactLink() and mayOpen()
// both come here, so a changed constant reaches the texts and the link check together.
QString contact()
{
    // No length is passed, so the read runs up to the terminating zero that the literal carries.
    return QString::fromUtf16(kContactAddress);
}

// The contact address in bold, as a link that starts a mail to it.
QString contactLink()
{
    // One arg() fills both %1 places, the visible text and the mail target, so the two cannot
    // differ.
    return u"**[%1](mailto:%1)**"_s.arg(contact());
}

// Builds the closing rule and the italic footer line. The first argument lands in mid-sentence, so
// it has to read on after "The full version of", as "this policy" and "these terms" do.
QString fullVersion(const QString &what, const char16_t *url)
{
    const QString address = QString::fromUtf16(url);
    // Each body ends with a line break, so the leading one here makes an empty line before the
    // dashes. Without it Markdown would take the last paragraph and the dashes together for a
    // heading instead of drawing a rule. The two-argument arg() works in one pass, so a sequence
    // such as %20 in an address would not be mistaken for a place to fill.
    return u"\n---\n\n*The full version of %1 is published at [%2](%2).*\n"_s.arg(what, address);
}

// Returns the text with three unfilled %CONTACT% places, in sections 1, 7 and 13, so it has to
// pass through finished() before it is shown. Section 4 holds a Markdown table, which the page's
// GitHub dialect import turns into a real one.
QString privacyPolicy()
{
    // In a raw string, line breaks and quotation marks stand for themselves, and the text ends at
    // the first closing parenthesis directly followed by a quotation mark, so that pair must not
    // occur in it. Keep the lines at the left edge: four leading spaces would turn a paragraph
    // into a code block, and each table row has to stay on one line.
    return uR"(> **Pre-launch draft.** This policy describes how the Vantrel AI app and the infrastructure behind it handle your data today. It will be reviewed before the public launch, and we will tell you about any change that matters.

## 1. Who we are

Vantrel AI is an AI content creation app for creators, marketers and agencies, available on mobile, on the web and on the desktop. It helps you plan, write, design and publish content for the brands you work on. In this policy "we" means the team that builds and runs Vantrel AI, and "you" means the person who uses it.

If you have a question about your privacy or about this policy, write to us at %CONTACT%.

## 2. Data we collect

We collect only what the app needs to work for you.

**Account information**

- Your e-mail address and password (the password is stored only as a salted hash), or
- your name, e-mail address and profile photo when you sign in with Google.

**Content you provide**

- The prompts and instructions you type or dictate.
- Files you upload: images, videos, documents and audio.
- Your brand kit: names, colours, logos, tone of voice and audience notes.

**Generated content**

- The scripts, captions, images, voice-overs, videos and other results that the tools create for you.

**Usage and device data**

- Your generation history, so that you can find and reuse earlier results.
- Your signed-in sessions: device name, platform, approximate location and last activity.
- Diagnostics such as error reports and performance measurements, which help us fix problems.

## 3. How we use it

We use your data to:

- create your account and sign you in;
- run the tools you ask for and deliver their results;
- keep your history, your projects and your brand kit available on every device;
- publish or schedule posts on your connected accounts, and only when you ask us to;
- answer your support requests;
- keep the service secure and prevent abuse.

We do **not** sell your personal data, and we do **not** use your uploads to train our own models.

## 4. Who we share it with

We share data only with the providers that run parts of the service for us, and only as much as each of them needs:

| Provider | What they receive | Purpose |
| --- | --- | --- |
| Identity service | E-mail address, password hash, sign-in tokens | Signing you in and keeping your account safe |
| Database and file store | Your account, projects, uploads and results | Storing your work so it is there on every device |
| AI providers for text, images, voice and avatars | The prompts and files a tool needs | Generating the results you ask for |
| Music search | Search terms derived from your project | Suggesting background music |
| Hosting provider | Requests passing through our servers | Running the backend of the app |
| Connected social platforms | The posts and media you choose to publish | Publishing on your behalf |

We may also disclose data when the law requires it, for example in response to a valid court order.

## 5. Connected accounts

Social accounts are connected only by you, from the app's settings. We ask each platform for the least access that publishing needs, and we keep the access tokens it gives us, never your password for that platform. We post only when you explicitly publish or schedule a post, and you can disconnect an account at any time.

## 6. How long we keep it

We keep your data for as long as your account is active. When you delete your account we delete your data within 90 days, except records that the law requires us to retain, such as billing records.

## 7. Your rights

You have the right to access your data, to have it corrected, to have it erased, to withdraw any consent you gave, and to nominate a representative who may exercise these rights for you. To exercise any of them, e-mail %CONTACT%; we answer within 30 days.

## 8. Children's data

Vantrel AI is meant for users aged 13 and over, and we do not knowingly collect data from younger children. **Build note: age checks are still in development.** If you believe a child under 13 has given us data, tell us and we will delete it.

## 9. Security

All connections to our servers are encrypted. Every request to our API must carry a valid sign-in token, and connections to social platforms rely on tokens that you can revoke rather than on passwords. No system is perfectly secure, but we work to protect your data and to tell you promptly if something goes wrong.

## 10. International data transfers

Some of our providers process data in other countries than yours. Where they do, we rely on the safeguards that the law provides for such transfers.

## 11. Cookies

The web version of the app uses cookies and similar local storage. Our Cookie Policy explains which ones and why.

## 12. Changes to this policy

We may update this policy as the app grows. When a change is material we will tell you in the app or by e-mail before it takes effect.

## 13. Contact

Questions, requests and complaints about privacy: %CONTACT%.
)"_s;
}

// Carries a single %CONTACT% place, in section 13, for finished() to fill.
QString termsOfService()
{
    // The leading > makes the whole first paragraph a quote, which the document view draws in a
    // box; the empty line after it ends the quote.
    return uR"(> **Pre-launch draft.** These terms match how the Vantrel AI app works today. They will be reviewed before the public launch, and we will tell you about any change that matters.

## 1. Acceptance of terms

By creating an account or using Vantrel AI you accept these terms. If you do not accept them, please do not use the service.

## 2. Eligibility

You must be 13 years of age or older to use Vantrel AI. If the law where you live sets a higher age for using services like ours, you must meet that age.

## 3. Your account

Keep your sign-in details safe and do not share them. You can view and revoke your signed-in sessions, and delete your account, from Settings. If you suspect that someone has accessed your account without permission, change your password and tell us at once.

## 4. Your content & AI outputs

You keep ownership of everything you upload and of the outputs that the tools generate for you. You give us a limited licence to store, process and transmit that content only as far as needed to run the service for you, for example to send a prompt to an AI provider or to publish a post you scheduled.

## 5. Acceptable use

You agree not to use Vantrel AI to:

- create or share content that is illegal, or that infringes someone else's rights;
- make deepfakes or imitate a real person without their consent;
- reverse engineer, decompile or copy the service;
- scrape the service or overload it with automated requests;
- send spam or misleading messages through your connected accounts.

## 6. Connected social accounts

We publish to a connected account only when you choose to publish or schedule a post. You are responsible for what is posted from your accounts and for following each platform's own rules.

## 7. Our intellectual property

The Vantrel AI name, logo and software belong to the makers of Vantrel AI. These terms do not give you any right to use them beyond using the service.

## 8. Third-party AI providers

Some tools rely on outside AI providers. Outputs created with them are also subject to those providers' usage policies.

## 9. Suspension & termination

We may suspend or close an account that breaks these terms, after a warning where that is reasonable. You may stop using the service and delete your account at any time.

## 10. Disclaimers

The service is provided "as is", without warranties of any kind. AI output can be wrong, incomplete or unsuitable: review it before you rely on it or publish it.

## 11. Limitation of liability

As far as the law allows, we are not liable for indirect, incidental or consequential damages, or for lost profits, arising from your use of the service.

## 12. Changes to these terms

We may update these terms as the app grows. When a change is material we will tell you in the app or by e-mail before it takes effect; using the service afterwards means accepting the new terms.

## 13. Contact

Questions about these terms: %CONTACT%.
)"_s;
}

// Starts straight with a heading, so this document shows no quote box. Its one %CONTACT% place is
// in section 6.
QString cookiePolicy()
{
    // The bold lines in section 2 are paragraphs, not headings, so they get body spacing and only
    // the stronger text colour. The backticks give a fixed-pitch run, which the page tints.
    return uR"(## 1. What cookies are

Cookies are small text files that a web site stores in your browser. The web version of Vantrel AI also uses similar local storage, such as `localStorage`, which works in the same way. This policy covers both.

## 2. Cookies we use

**Essential (always on)**

These keep you signed in, remember your security settings and make the app work at all. They cannot be switched off.

**Functional**

These remember your choices, such as your theme, your last workspace and your layout, so that the app looks the way you left it.

**Analytics**

These tell us, without identifying you, which features are used and where errors happen, so that we can improve the app.

We do not use advertising cookies or cookies that track you across other sites.

## 3. Managing your preferences

You can accept, reject or customise non-essential cookies at any time. On your first visit a banner offers Accept, Reject and Manage; you can reopen the same choices later from the settings of the web app.

## 4. Third-party cookies

Our identity and analytics provider sets cookies of its own to sign you in securely and to measure usage on our behalf.

## 5. Changes to this policy

We may update this policy. After a material change we will ask you to review your cookie preferences again.

## 6. Contact

Questions about cookies: %CONTACT%.
)"_s;
}

// Takes the body by value because replace() edits it in place.
QString finished(QString body, const QString &what, const char16_t *url)
{
    // Every occurrence is replaced, and a body without one passes through unchanged. The match is
    // exact, so a placeholder in lower case would stay visible to the reader. The footer is joined
    // afterwards and is not searched.
    return body.replace(u"%CONTACT%"_s, contactLink()) + fullVersion(what, url);
}

} // namespace

// Returns the same constant vector on every call. Its entries neither move nor change while the
// program runs, which the pointers from find() rely on.
const std::vector<_LegalItem> &items()
{
    // Initialised on the first call, and once only even if threads meet here. The values follow
    // the field order of _LegalItem; title and subtitle are both strings, so swapping them would
    // still compile. A new row also gives the hub a new tile.
    static const std::vector<_LegalItem> all = {
        {u"privacy"_s, AppIcon::lock, u"Privacy Policy"_s, u"How we collect, use, and protect your data"_s,
         finished(privacyPolicy(), u"this policy"_s, kPrivacyUrl)},
        {u"terms"_s, AppIcon::verified, u"Terms of Service"_s, u"The rules for using VantrelAI"_s,
         finished(termsOfService(), u"these terms"_s, kTermsUrl)},
        {u"cookies"_s, AppIcon::globe, u"Cookie Policy"_s, u"What cookies we use and why"_s,
         finished(cookiePolicy(), u"this policy"_s, kCookiesUrl)},
    };
    return all;
}

// Compares ids exactly, case included: "terms" is found, while "Terms" or an empty id gives
// nullptr, which the caller has to handle.
const _LegalItem *find(const QString &id)
{
    // The loop variable must stay a reference: the address returned below is that of the stored
    // entry, and a copy would be gone on return.
    for (const _LegalItem &item : items()) {
        if (item.id == id)
            return &item;
    }
    return nullptr;
}

// Only answers the question; LegalDocumentPage::openLink() asks it before it hands a link on.
bool mayOpen(const QUrl &link)
{
    return web_link::isWebLink(link) || web_link::isMailTo(link, contact());
}

} // namespace legal_documents
