/*
 * Searches contract text for four kinds of risky terms and returns the findings with negotiation
 * advice as JSON. audit() has clausesOf() cut the text up, runs the four checks on each clause,
 * and collects the flags and, once each, their kinds; strategyFor() turns the kinds into numbered
 * steps. The checks match case-insensitive patterns, and hasAffirmed() passes over terms that the
 * clause denies. A check sees one clause at a time, so words in different clauses never combine.
 */
#include "generate/contract_audit.h"

#include <QHash>
#include <QJsonArray>
#include <QList>
#include <QRegularExpression>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace backend::contract_audit {

namespace {

constexpr qsizetype kLongClause = 600;
constexpr qsizetype kQuoteLength = 280;

QRegularExpression words(const QString &pattern)
{
    return QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption);
}

bool has(const QString &text, const QRegularExpression &pattern)
{
    return pattern.match(text).hasMatch();
}

// Whether the clause denies what the match names: a denial among the few words before it, in the
// same phrase ("no exclusivity", "non-exclusive", "shall not be bound by any exclusivity"), or
// right after it ("Exclusivity. None.", "exclusivity shall not apply").
bool deniedAt(const QString &text, const QRegularExpressionMatch &match)
{
    constexpr qsizetype kWordsBefore = 6;
    static const QRegularExpression phraseBreak(u"[,;:.!?()]"_s);
    static const QRegularExpression space(u"\\s+"_s);
    static const QRegularExpression denial = words(u"\\b(?:no|not|none|never|neither|nor|without|non)\\b"_s);
    static const QRegularExpression denialAfter =
        words(u"^[\\s.:,;-]*(?:none|n/?a|not applicable|waived|(?:shall|will|does|do) not apply)\\b"_s);
    QString lead = text.left(match.capturedStart());
    // Keeps what follows the last punctuation mark, so a denial in an earlier phrase does not
    // count. Without a mark lastIndexOf gives -1 and the whole lead stays.
    lead = lead.mid(lead.lastIndexOf(phraseBreak) + 1);
    const QStringList leading = lead.split(space, Qt::SkipEmptyParts);
    const QString near = leading.mid(std::max<qsizetype>(0, leading.size() - kWordsBefore)).join(u' ');
    // Words inside the match are not searched, so the "not" in "shall not promote" does not deny
    // that match. In "non-exclusive" the match starts after the hyphen, and the "non" before it
    // does.
    return has(near, denial) || denialAfter.match(text.mid(match.capturedEnd())).hasMatch();
}

// Whether the pattern matches somewhere that its clause does not deny.
bool hasAffirmed(const QString &text, const QRegularExpression &pattern)
{
    // Each match is judged by itself: in "No exclusivity before launch. Exclusivity applies
    // afterwards." the first is denied and the second still counts.
    auto it = pattern.globalMatch(text);
    while (it.hasNext()) {
        if (!deniedAt(text, it.next()))
            return true;
    }
    return false;
}

QString quoted(const QString &clause)
{
    if (clause.size() <= kQuoteLength)
        return clause;
    // Keeps 279 characters and adds the ellipsis, for 280 at most.
    return clause.left(kQuoteLength - 1).trimmed() + u"…"_s;
}

// The longest stretch a clause binds the creator for, in months; none when it names none.
std::optional<double> monthsIn(const QString &clause)
{
    // Accepts digits or the listed number words, and skips a repeated figure in brackets, so
    // "twelve (12) months" is read once, as 12.
    static const QRegularExpression span = words(
        u"(\\d+|one|two|three|four|five|six|seven|eight|nine|ten|eleven|twelve|eighteen|twenty-four)\\s*(?:\\(\\d+\\)\\s*)?"
        "(day|week|month|year)s?"_s);
    static const QHash<QString, int> named = {{u"one"_s, 1}, {u"two"_s, 2}, {u"three"_s, 3}, {u"four"_s, 4},
                                              {u"five"_s, 5}, {u"six"_s, 6}, {u"seven"_s, 7}, {u"eight"_s, 8},
                                              {u"nine"_s, 9}, {u"ten"_s, 10}, {u"eleven"_s, 11}, {u"twelve"_s, 12},
                                              {u"eighteen"_s, 18}, {u"twenty-four"_s, 24}};
    std::optional<double> longest;
    auto it = span.globalMatch(clause);
    while (it.hasNext()) {
        const auto match = it.next();
        const QString count = match.captured(1).toLower();
        const double n = named.contains(count) ? named.value(count) : count.toDouble();
        const QString unit = match.captured(2).toLower();
        // Months are taken as 30 days or 4.3 weeks: 90 days give 3, 26 weeks about 6, 2 years 24.
        const double months = unit == u"day"_s ? n / 30.0 : unit == u"week"_s ? n / 4.3 : unit == u"year"_s ? n * 12 : n;
        if (!longest || months > *longest)
            longest = months;
    }
    return longest;
}

struct Flag {
    QString kind;
    QString severity;
    QString why;
};

// Needs an endless term that the clause affirms. The cases run from narrow to general, so the
// combined likeness and AI case must be tested before likeness alone.
std::optional<Flag> likenessFlag(const QString &c)
{
    static const QRegularExpression endless = words(u"\\b(perpetu\\w*|in perpetuity|irrevocabl\\w*|forever|for all time)\\b"_s);
    static const QRegularExpression likeness =
        words(u"\\b(likeness|voice|face|image|name|persona|biometric|digital replica|avatar)\\b"_s);
    static const QRegularExpression training =
        words(u"\\b(artificial intelligence|a\\.?i\\.?|machine learning|train\\w*|synthetic|derivative\\w*|generative)\\b"_s);
    if (!hasAffirmed(c, endless))
        return std::nullopt;
    if (has(c, likeness) && has(c, training))
        return Flag{u"Perpetual Likeness & AI Rights"_s, u"high"_s,
                    u"It grants rights to your likeness or voice with no end date and allows AI or derivative use, so the "
                    "brand could keep making content with you after the deal ends, unpaid."_s};
    if (has(c, likeness))
        return Flag{u"Perpetual Likeness & AI Rights"_s, u"high"_s,
                    u"It grants rights to your name, image or voice with no end date."_s};
    return Flag{u"Perpetual Likeness & AI Rights"_s, u"medium"_s,
                u"It grants rights to your content with no end date; usage rights are normally limited in time."_s};
}

// Flags clauses that bar other work, unless the bar is both short and narrow. The pattern includes
// phrases such as "shall not promote", where the denial itself is the restriction.
std::optional<Flag> exclusivityFlag(const QString &c)
{
    static const QRegularExpression exclusive = words(
        u"\\b(exclusiv\\w*|shall not (?:\\w+ ){0,3}(?:promote|endorse|partner|work|collaborate|advertise)|non-compet\\w*|"
        "refrain from (?:\\w+ ){0,3}(?:promot|endors|partner|work)\\w*)"_s);
    static const QRegularExpression broad =
        words(u"\\b(any (?:other )?(?:brand|company|competitor|business)|category|industry|competing|worldwide)\\b"_s);
    if (!hasAffirmed(c, exclusive))
        return std::nullopt;
    const auto months = monthsIn(c);
    // A 90-day bar on one named rival counts as 3 months and passes; the same bar on "any brand"
    // is flagged.
    if (months && *months <= 3 && !has(c, broad))
        return std::nullopt;
    // Six months or more is high, as is a broad bar with no stated length. Four months, or a bar
    // that is narrow but names no length, is medium.
    const bool high = (months && *months >= 6) || (!months && has(c, broad));
    const QString span = months ? u" for about %1 months"_s.arg(qRound(*months)) : u" without an end date"_s;
    return Flag{u"Unreasonable Exclusivity Lockouts"_s, high ? u"high"_s : u"medium"_s,
                u"It keeps you from working with other brands%1%2."_s.arg(
                    span, has(c, broad) ? u" across a broad category"_s : QString())};
}

std::optional<Flag> paymentFlag(const QString &c)
{
    static const QRegularExpression net = words(u"\\bnet[\\s-]*(\\d{2,3})\\b"_s);
    static const QRegularExpression days = words(u"\\bwithin (\\d{2,3}) days\\b"_s);
    static const QRegularExpression pay = words(u"\\b(pay\\w*|fee|invoice\\w*|compensat\\w*|remunerat\\w*)\\b"_s);
    static const QRegularExpression gate = words(
        u"\\b(sole discretion|upon (?:final )?approval|subject to (?:the )?(?:brand'?s? )?approval|if (?:the )?brand is satisfied|"
        "performance targets?|withhold)\\b"_s);
    // Without a payment word, "within 90 days" may concern something else, such as delivery.
    if (!has(c, pay))
        return std::nullopt;
    // Stays 0 when no term is found. A "net" term takes precedence over "within N days".
    int waitDays = 0;
    if (const auto m = net.match(c); m.hasMatch())
        waitDays = m.captured(1).toInt();
    else if (const auto d = days.match(c); d.hasMatch())
        waitDays = d.captured(1).toInt();
    const bool gated = hasAffirmed(c, gate);
    // Net-30 alone passes; Net-30 with payment at the brand's sole discretion does not.
    if (waitDays < 60 && !gated)
        return std::nullopt;
    QString why;
    if (waitDays >= 60)
        why = u"Payment comes %1 days after invoicing, so you carry the brand's cash flow."_s.arg(waitDays);
    if (gated)
        why += (why.isEmpty() ? QString() : u" "_s) + u"Payment depends on the brand's approval or discretion, so it can be withheld."_s;
    // Net-90 is high by itself. Net-60 is medium but becomes high with an approval gate, and a
    // gate with a shorter wait is medium.
    return Flag{u"Payment Gates (Net-60/90)"_s, waitDays >= 90 || (gated && waitDays >= 60) ? u"high"_s : u"medium"_s, why};
}

std::optional<Flag> indemnityFlag(const QString &c)
{
    static const QRegularExpression indemnify = words(u"\\b(indemnif\\w*|hold (?:\\w+ ){0,3}harmless)\\b"_s);
    static const QRegularExpression mutual = words(u"\\b(mutual\\w*|each party|both parties|the parties shall)\\b"_s);
    static const QRegularExpression creator = words(u"\\b(creator|influencer|talent|contractor|you)\\b"_s);
    static const QRegularExpression unlimited = words(u"\\b(any and all|all claims|unlimited|without limit\\w*|third[- ]part\\w*)\\b"_s);
    // Mutual wording anywhere in the clause clears it, and the creator must be named, so a promise
    // made by the brand alone is not flagged. "Creator shall indemnify Brand against any and all
    // claims" passes all three tests and is rated high.
    if (!hasAffirmed(c, indemnify) || has(c, mutual) || !has(c, creator))
        return std::nullopt;
    return Flag{u"Unilateral Indemnification"_s, has(c, unlimited) ? u"high"_s : u"medium"_s,
                u"Only you promise to cover the other side's losses, which could make you liable for disputes you did "
                "not cause."_s};
}

// Tells kinds apart by the first word of the names set in the checks above, so renaming one there
// must be matched here. The last text also serves any kind without a branch of its own.
QString strategyFor(const QString &kind)
{
    if (kind.startsWith(u"Perpetual"_s))
        return u"Limit usage rights to 12 months from first publication, exclude AI training and digital replicas of "
               "your voice and likeness in writing, and price any extension separately."_s;
    if (kind.startsWith(u"Unreasonable"_s))
        return u"Narrow exclusivity to named direct competitors and to the campaign plus 30 days, or ask for an "
               "exclusivity fee of 20-30% of the base fee for each extra month."_s;
    if (kind.startsWith(u"Payment"_s))
        return u"Ask for Net-30 with 50% paid on signature, payment tied to delivery rather than approval, and a late "
               "fee of 1.5% per month."_s;
    return u"Make indemnification mutual and capped at the fee paid, and limit it to claims caused by your own "
           "content."_s;
}

} // namespace

QStringList clausesOf(const QString &text)
{
    // Splits at blank lines and before numbered headings such as "2. " or "Section 4 ". The
    // lookahead leaves the number with the clause it opens.
    static const QRegularExpression sections(u"\\n\\s*\\n|\\n(?=\\s*(?:\\d+(?:\\.\\d+)*[.)]|section\\s+\\d+|article\\s+\\d+)\\s)"_s,
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression space(u"\\s+"_s);
    // Requires a capital or an opening bracket after the space, so "approx. 30 days" is not split.
    static const QRegularExpression sentenceEnd(u"(?<=[.;])\\s+(?=[A-Z(])"_s);
    QStringList clauses;
    for (const QString &part : text.split(sections, Qt::SkipEmptyParts)) {
        const QString clause = part.simplified();
        if (clause.isEmpty())
            continue;
        // Clauses up to the limit stay whole, so a check can combine words from neighbouring
        // sentences. Longer ones are split so that a finding points at one sentence.
        if (clause.size() <= kLongClause) {
            clauses.append(clause);
            continue;
        }
        for (const QString &sentence : clause.split(sentenceEnd, Qt::SkipEmptyParts))
            clauses.append(sentence.trimmed());
    }
    return clauses;
}

QJsonObject audit(const QString &text)
{
    QJsonArray flags;
    QStringList kinds;
    bool high = false;
    for (const QString &clause : clausesOf(text)) {
        // The functions share one signature, which the list needs to have a single element type.
        // One clause may raise several flags.
        for (const auto &check : {likenessFlag, exclusivityFlag, paymentFlag, indemnityFlag}) {
            const auto flag = check(clause);
            if (!flag)
                continue;
            high = high || flag->severity == u"high"_s;
            // Kinds keep the order in which they first appear, and that order numbers the advice;
            // repeated findings add flags but no further step.
            if (!kinds.contains(flag->kind))
                kinds.append(flag->kind);
            // The description holds the shortened quote, while "quote" carries the full clause.
            flags.append(QJsonObject{{u"clause"_s, flag->kind},
                                     {u"severity"_s, flag->severity},
                                     {u"description"_s, u"“%1” %2"_s.arg(quoted(clause), flag->why)},
                                     {u"quote"_s, clause}});
        }
    }
    QStringList steps;
    // The size is read before the append, so numbering starts at 1.
    for (const QString &kind : std::as_const(kinds))
        steps.append(u"%1. %2: %3"_s.arg(QString::number(steps.size() + 1), kind, strategyFor(kind)));
    QString suggestions;
    if (steps.isEmpty())
        suggestions = u"No risky clauses found. Before signing, still confirm in writing: usage rights end on a date, "
                      "exclusivity names only direct competitors, payment is Net-30 or sooner, and indemnification is "
                      "mutual."_s;
    else
        suggestions = u"Reply with these changes before signing:\n"_s + steps.join(u'\n');
    // Each flag leaves its kind in the list, so no steps means no flags. A single high flag
    // decides the status; medium ones alone give "review_recommended".
    return QJsonObject{{u"status"_s, steps.isEmpty() ? u"clean"_s : high ? u"high_risk"_s : u"review_recommended"_s},
                       {u"red_flags"_s, flags},
                       {u"negotiation_suggestions"_s, suggestions}};
}

} // namespace backend::contract_audit
