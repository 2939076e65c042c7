/*
 * Builds a carousel deck from fixed texts around a topic, edits it in place and writes it out as
 * plain text. The rule behind the editing is that a slide's number is its index plus one, so
 * inserting and removing end with renumber, while a slide added at the end gets the right number
 * at once. The editing functions answer the index to show next, and only constant data is kept
 * between calls.
 */
#include "Growth/carousel_deck.h"

using namespace Qt::StringLiterals;

namespace carousel {

namespace {

struct Section {
    const char16_t *title;
    const char16_t *subtitle;
    const char16_t *body;
};

// The texts of the middle slides, in the order in which outline hands them out.
const Section kSections[] = {
    {u"The Core Problem", u"Why traditional advice fails",
     u"Standard advice optimizes for vanity metrics.\n• You spend 80% on production\n• Only 20% on distribution\n• Result: "
     u"Burnt out with zero retention"},
    {u"The 80/20 Shift", u"Flipping the execution model",
     u"High-performing creators do the exact inverse:\n1. Hook in the first 3 seconds\n2. Deliver 1 high-impact insight\n3. "
     u"Drive to 1 single clear action"},
    {u"The 3-Step Framework", u"Actionable implementation",
     u"Step 1: Validate audience pain points\nStep 2: Automate repetitive workflows\nStep 3: Repurpose across channels"},
    {u"Case Study / Proof", u"Real-world results",
     u"When this playbook was deployed:\n• +310% increase in average view duration\n• 4.2x higher comment engagement\n• "
     u"Consistent inbound brand deal flow"},
    {u"Key Pitfalls to Avoid", u"Costly mistakes",
     u"• Overcomplicating early slides\n• Too much text per card\n• Neglecting the final Call To Action"},
    {u"The 30-Day Blueprint", u"Execution timeline",
     u"Week 1: Audit past performance\nWeek 2: Build templated assets\nWeek 3: Batch 10 content pieces\nWeek 4: Analyze "
     u"retention curve"},
};

} // namespace

const QList<SlidePalette> &palettes()
{
    // Must keep at least one entry, because palette falls back to the first. It lives as long as
    // the process, so references into it stay valid.
    static const QList<SlidePalette> list = {
        {u"Obsidian Violet"_s, QColor(0xFF0F0F1A), QColor(0xFF161626), QColor(0xFF8B5CF6), Qt::white, QColor(0xFFA0A0C0)},
        {u"Minimal Dark"_s, QColor(0xFF121212), QColor(0xFF1E1E1E), QColor(0xFF38BDF8), Qt::white, QColor(0xFF94A3B8)},
        {u"Sunset Orange"_s, QColor(0xFF1A1215), QColor(0xFF26191E), QColor(0xFFFB923C), Qt::white, QColor(0xFFD4B8B4)},
        {u"Emerald Growth"_s, QColor(0xFF0D1815), QColor(0xFF142621), QColor(0xFF34D399), Qt::white, QColor(0xFFA7C5BA)},
    };
    return list;
}

const SlidePalette &palette(const QString &name)
{
    for (const SlidePalette &p : palettes()) {
        if (p.name == name)
            return p;
    }
    return palettes().first();
}

// For five slides this gives the opening slide, the first three sections as slides 2 to 4, and the
// closing slide 5.
QList<CarouselSlide> outline(const QString &topic, int slideCount)
{
    // With two slides the loop below does not run, leaving just the opening and the closing;
    // smaller counts are raised to that.
    const int n = std::max(2, slideCount);
    QList<CarouselSlide> slides;
    // Line breaks and repeated spaces in the topic become single spaces, so the title is one
    // paragraph.
    slides.append({1, topic.simplified(), u"The Unspoken Truth in 2026"_s,
                   u"90% of people approach this completely backward.\n\nSwipe through for the exact step-by-step breakdown 👇"_s});
    for (int k = 2; k <= n - 1; ++k) {
        // The sections start again when they run out: slide 7 takes the sixth, and slide 8 has (8
        // - 2) % 6 = 0, the first once more.
        const Section &s = kSections[(k - 2) % std::size(kSections)];
        slides.append({k, QString::fromUtf16(s.title), QString::fromUtf16(s.subtitle), QString::fromUtf16(s.body)});
    }
    slides.append({n, u"Summary & Action Step"_s, u"Save this for your next campaign"_s,
                   u"Found this valuable?\n\n📌 Save this carousel for future reference.\n♻️ Repost to share with your "
                   "network.\n💬 Drop your biggest takeaway below!"_s});
    return slides;
}

void renumber(QList<CarouselSlide> &slides)
{
    for (qsizetype i = 0; i < slides.size(); ++i)
        slides[i].number = int(i) + 1;
}

int addSlide(QList<CarouselSlide> &slides)
{
    const int number = int(slides.size()) + 1;
    slides.append({number, u"Slide %1: Key Insight"_s.arg(number), u"Subtitle or key takeaway"_s,
                   u"Add your slide bullet points or explanation here."_s});
    return number - 1;
}

// The index must lie in the deck. The slide is copied out before the insertion, which may move the
// list's elements.
int duplicateSlide(QList<CarouselSlide> &slides, int index)
{
    CarouselSlide copy = slides.at(index);
    copy.title += u" (Copy)"_s;
    slides.insert(index + 1, copy);
    renumber(slides);
    return index + 1;
}

// A deck of two is left untouched. Otherwise the index stays, so the following slide moves into
// view; after removing index 4 of five slides, min(4, 3) shows the new last one.
std::optional<int> deleteSlide(QList<CarouselSlide> &slides, int index)
{
    if (slides.size() <= 2)
        return std::nullopt;
    slides.removeAt(index);
    renumber(slides);
    return std::min(index, int(slides.size()) - 1);
}

QString copyText(const QList<CarouselSlide> &slides, const QString &topic)
{
    QString out = u"Carousel Deck: "_s + topic + u"\n\n"_s;
    for (const CarouselSlide &slide : slides) {
        // The title is filled in last, so that a "%1" typed into it is not taken for a
        // placeholder.
        out += u"=== SLIDE %1: %2 ===\n"_s.arg(slide.number).arg(slide.title.toUpper());
        if (!slide.subtitle.isEmpty())
            out += u"Subtitle: "_s + slide.subtitle + u"\n"_s;
        out += slide.body + u"\n\n"_s;
    }
    return out;
}

// Leaves out the deck heading and the slide markers of copyText and keeps the titles as written.
QString teleprompterScript(const QList<CarouselSlide> &slides)
{
    QString out;
    for (const CarouselSlide &slide : slides) {
        out += u"Slide %1: "_s.arg(slide.number) + slide.title + u"\n"_s;
        if (!slide.subtitle.isEmpty())
            out += slide.subtitle + u"\n"_s;
        out += slide.body + u"\n\n"_s;
    }
    return out;
}

} // namespace carousel
