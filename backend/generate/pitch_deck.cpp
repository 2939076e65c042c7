/*
 * Turns a sponsorship brief into a priced, self-contained HTML proposal. The brief's first line
 * may name deliverables; they are matched against a fixed price list, made into a JSON rate card
 * and rendered as table rows, while the rest of the brief becomes paragraphs. The parsing
 * functions share one prefix, and the page reads the same JSON keys that the rate card writes. A
 * small script in the page adds up the ticked prices again when the reader changes them.
 */
#include "generate/pitch_deck.h"

#include <QLocale>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace backend::pitch_deck {

namespace {

struct Rate {
    QString label;
    QString holds;
    int dollars;
};

const QList<Rate> &rates()
{
    // The one source of labels and prices. Labels are matched by exact text after the brief is
    // split at commas, so a label containing a comma could never be chosen. The order here is also
    // the order of the rate card.
    static const QList<Rate> list = {
        {u"YouTube Dedicated"_s, u"One full video about the product, 8-12 minutes"_s, 2400},
        {u"YouTube Integration"_s, u"A 60-90 second segment inside a regular video"_s, 1200},
        {u"Reels / Shorts"_s, u"Two vertical clips of up to 60 seconds"_s, 650},
        {u"TikTok Series"_s, u"Three TikTok videos over two weeks"_s, 1500},
        {u"Newsletter Header"_s, u"The header placement of one newsletter issue"_s, 450},
        {u"Podcast Mid-Roll"_s, u"A 60-second host-read mid-roll"_s, 800},
    };
    return list;
}

// It must open the notes exactly, capitals and final space included; otherwise the whole text
// counts as the brief and nothing as chosen.
const QString kPrefix = u"Selected Deliverables: "_s;

QString dollars(int amount)
{
    // The fixed US locale gives "$2,400" whatever the machine's settings, in the same format the
    // page's script uses when it rewrites the total.
    return u"$"_s + QLocale(QLocale::English, QLocale::UnitedStates).toString(amount);
}

QString paragraphs(const QString &text)
{
    QString html;
    // Escaping happens per line, before the tags are added, so the creator's text cannot bring in
    // markup while the paragraph tags stay intact.
    for (const QString &part : text.split(u'\n', Qt::SkipEmptyParts))
        html += u"<p>"_s + part.trimmed().toHtmlEscaped() + u"</p>"_s;
    return html;
}

QString figure(const QString &label, const QString &value)
{
    // Passing both values to one arg() call fills them in a single pass; chained calls would treat
    // a "%2" inside the label as a placeholder.
    return u"<div class=\"figure\"><span>%1</span><strong>%2</strong></div>"_s.arg(label.toHtmlEscaped(), value.toHtmlEscaped());
}

} // namespace

const QStringList &deliverables()
{
    static const QStringList labels = [] {
        QStringList list;
        for (const Rate &rate : rates())
            list.append(rate.label);
        return list;
    }();
    return labels;
}

QStringList chosenDeliverables(const QString &notes)
{
    if (!notes.startsWith(kPrefix))
        return {};
    // "Selected Deliverables: TikTok Series, Other, TikTok Series." loses its full stop, then the
    // unknown and the repeated entry, leaving just "TikTok Series". An empty result makes rateCard
    // offer the full list.
    QString line = notes.mid(kPrefix.size()).section(u'\n', 0, 0).trimmed();
    if (line.endsWith(u'.'))
        line.chop(1);
    QStringList chosen;
    for (const QString &part : line.split(u',', Qt::SkipEmptyParts)) {
        const QString label = part.trimmed();
        if (deliverables().contains(label) && !chosen.contains(label))
            chosen.append(label);
    }
    return chosen;
}

QString briefOf(const QString &notes)
{
    if (!notes.startsWith(kPrefix))
        return notes.trimmed();
    // Notes holding just the deliverables line give an empty brief, for which the page has a stock
    // sentence.
    const qsizetype end = notes.indexOf(u'\n');
    return end < 0 ? QString() : notes.mid(end + 1).trimmed();
}

QJsonArray rateCard(const QStringList &chosen)
{
    QJsonArray card;
    for (const Rate &rate : rates()) {
        if (chosen.isEmpty() || chosen.contains(rate.label))
            card.append(QJsonObject{{u"deliverable"_s, rate.label}, {u"includes"_s, rate.holds}, {u"price"_s, rate.dollars}});
    }
    return card;
}

QString slugOf(const QString &brand)
{
    static const QRegularExpression others(u"[^a-z0-9]+"_s);
    // KD splits an accented letter into its base letter and a mark, and the mark then falls under
    // the replaced characters: "Café & Co." becomes "cafe-co-" and, once trimmed, "cafe-co".
    QString slug = brand.normalized(QString::NormalizationForm_KD).toLower();
    slug.replace(others, u"-"_s);
    while (slug.startsWith(u'-'))
        slug.remove(0, 1);
    // The cut to 48 can land just after a dash, so trailing dashes are trimmed after it, not
    // before. A name with no usable letters or digits ends up as "brand", so slugs are not unique.
    slug = slug.left(48);
    while (slug.endsWith(u'-'))
        slug.chop(1);
    return slug.isEmpty() ? u"brand"_s : slug;
}

QString page(const Deck &deck)
{
    const auto e = [](const QString &text) { return text.toHtmlEscaped(); };
    QString rows;
    int total = 0;
    int index = 0;
    for (const QJsonValue &value : deck.rates) {
        const QJsonObject rate = value.toObject();
        const int price = rate.value(u"price"_s).toInt();
        // The boxes start ticked, so this sum equals what the script computes on the first change.
        total += price;
        // The row number ties the label to its checkbox through the id, and data-price carries the
        // bare number for the script, since the visible price has a dollar sign and commas.
        rows += u"<tr><td><input type=\"checkbox\" id=\"d%1\" data-price=\"%2\" checked></td><td><label for=\"d%1\">"
                "<strong>%3</strong><br><small>%4</small></label></td><td class=\"price\">%5</td></tr>"_s
                    .arg(QString::number(index++), QString::number(price), e(rate.value(u"deliverable"_s).toString()),
                         e(rate.value(u"includes"_s).toString()), dollars(price));
    }
    const QString creator = deck.workspace.value(u"name"_s).toString();
    QString figures;
    figures += figure(u"Creator"_s, creator.isEmpty() ? u"Independent creator"_s : creator);
    if (const QString niche = deck.workspace.value(u"niche"_s).toString(); !niche.isEmpty())
        figures += figure(u"Niche"_s, niche);
    if (const QString audience = deck.workspace.value(u"target_audience"_s).toString(); !audience.isEmpty())
        figures += figure(u"Audience"_s, audience);
    int posts = 0;
    // Sums over all statuses, so the published and scheduled figures below are parts of this
    // number, not additions to it. A count that is not a whole number adds 0.
    for (auto it = deck.postCounts.begin(); it != deck.postCounts.end(); ++it)
        posts += it.value().toInt();
    figures += figure(u"Posts in the workspace"_s, QString::number(posts));
    figures += figure(u"Published"_s, QString::number(deck.postCounts.value(u"published"_s).toInt()));
    figures += figure(u"Scheduled"_s, QString::number(deck.postCounts.value(u"scheduled"_s).toInt()));

    // Placeholders: %1 brand, %2 creator, %3 brief, %4 figures, %5 rows, %6 total. The last four
    // arrive as finished HTML or plain digits and must not be escaped again. A percent sign
    // followed by a digit in the styles or script would be taken as a placeholder; "100%;" is
    // fine.
    return uR"(<!doctype html><html lang="en"><head><meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1"><title>%1 × %2: sponsorship proposal</title>
<style>
body{font-family:Inter,system-ui,sans-serif;margin:0;background:#0d0e1c;color:#eceaf6}
main{max-width:880px;margin:0 auto;padding:40px 20px 72px}
.hero{background:linear-gradient(135deg,#6d4aff,#c13cff);border-radius:20px;padding:32px}
.hero h1{margin:0;font-size:32px}.hero p{margin:8px 0 0;opacity:.9}
h2{margin-top:36px;font-size:20px}.card{background:#1a1b33;border-radius:16px;padding:18px 22px;margin:12px 0}
.figures{display:grid;grid-template-columns:repeat(auto-fit,minmax(180px,1fr));gap:12px}
.figure{background:#1a1b33;border-radius:14px;padding:14px 16px}.figure span{display:block;color:#a8a3c7;font-size:12px}
.figure strong{font-size:18px}table{width:100%;border-collapse:collapse}td{padding:10px 8px;border-bottom:1px solid #2a2b48;vertical-align:top}
.price{text-align:right;white-space:nowrap;font-weight:700}.total{font-size:22px;text-align:right;margin-top:14px}
small{color:#a8a3c7}.note{color:#a8a3c7;font-size:13px}button{background:#6d4aff;color:#fff;border:0;border-radius:12px;padding:12px 20px;font-size:15px}
button:disabled{opacity:.55}
</style></head><body><main>
<section class="hero"><h1>%2</h1><p>A sponsorship proposal for %1</p></section>
<h2>The brief</h2><div class="card" id="brief">%3</div>
<h2>Channel figures</h2><div class="figures">%4</div>
<h2>Rate card</h2><div class="card"><table id="rates">%5</table>
<p class="total">Bundle total: <span id="total">%6</span></p></div>
<h2>Booking</h2><div class="card"><button disabled>Book this package</button>
<p class="note">Booking, e-signature and escrow are not available on this studio's local backend; reply to the creator to book.</p></div>
</main><script>
(function(){var boxes=document.querySelectorAll('#rates input');function sum(){var t=0;boxes.forEach(function(b){if(b.checked)t+=Number(b.dataset.price)});
document.getElementById('total').textContent='$'+t.toLocaleString('en-US');}boxes.forEach(function(b){b.addEventListener('change',sum)});})();
</script></body></html>)"_s
        .arg(e(deck.brand), e(creator.isEmpty() ? u"Creator"_s : creator),
             deck.brief.isEmpty() ? u"<p>Custom sponsorship package.</p>"_s : paragraphs(deck.brief), figures, rows,
             dollars(total));
}

} // namespace backend::pitch_deck
